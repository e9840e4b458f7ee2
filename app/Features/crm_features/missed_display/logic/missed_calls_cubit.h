#pragma once

#include "Features/crm_features/missed_display/data/missed_response.h"
#include "Features/crm_features/shared/logic/call_list_cubit.h"

using MissedCallsState = CallListState<MissedCall, MissedResponse>;
using MissedCallsStatus = CallListStatus;

// The missed-calls list over DisplayMissedRepoImp; loads page 1 as soon as it is made, and marks a caller's
// missed calls done.
class MissedCallsCubit : public CallListCubit<MissedCall, MissedResponse> {
public:
    explicit MissedCallsCubit(QObject *parent = nullptr);

    QCoro::Task<void> fetchMissedCalls(int page = 1, std::optional<QString> startDate = std::nullopt,
                                       std::optional<QString> endDate = std::nullopt) {
        return fetch(page, std::move(startDate), std::move(endDate));
    }
    QCoro::Task<void> loadMoreMissedCalls() { return loadMore(); }
    void searchMissedCalls(const QString &text) { search(text); }
    QCoro::Task<void> clearDateFilterAsync() { return clearDateFilter(); }

    // True once the server has accepted; every loaded row of that number then shows the signed-in agent as
    // the one who dealt with it. False, with no change, when there is no session or the server refuses.
    QCoro::Task<bool> markMissedCallDone(QString callerNumber);
};
