/*
 * Binds the shared call list to answered calls and gives its operations the names that the
 * answered screens use. The methods forward to CallListCubit, which holds the list state.
 */
#pragma once

#include "Features/crm_features/answerd_features/data/answered_response.h"
#include "Features/crm_features/shared/logic/call_list_cubit.h"

using AnswerdCallsState = CallListState<AnsweredCall, AnsweredResponse>;
using AnswerdCallsStateCallsStatus = CallListStatus;

// The answered-calls list over DisplayAnsweredRepoImp; loads page 1 as soon as it is made.
class AnswerdCallsCubit : public CallListCubit<AnsweredCall, AnsweredResponse> {
public:
    explicit AnswerdCallsCubit(QObject *parent = nullptr);

    // Fetches answered calls despite the name, through the loader given to the base; without
    // arguments it asks for page 1 with no dates.
    QCoro::Task<void> fetchMissedCalls(int page = 1, std::optional<QString> startDate = std::nullopt,
                                       std::optional<QString> endDate = std::nullopt) {
        return fetch(page, std::move(startDate), std::move(endDate));
    }
    QCoro::Task<void> loadMoreMissedCalls() { return loadMore(); }
    void searchMissedCalls(const QString &text) { search(text); }
    QCoro::Task<void> clearDateFilterAsync() { return clearDateFilter(); }
};
