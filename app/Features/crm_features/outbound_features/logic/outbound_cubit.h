/*
 * Gives the shared call-list cubit its outbound types and outbound names for its operations. Each
 * method forwards to the base, which holds the list state, so calls through either name act on the
 * same list.
 */
#pragma once

#include "Features/crm_features/outbound_features/data/outbound_response.h"
#include "Features/crm_features/shared/logic/call_list_cubit.h"

using OutboundState = CallListState<OutboundCall, OutboundResponse>;
using OutboundStateStatus = CallListStatus;

// The outbound-calls list over DisplayOutboundRepoImp; loads page 1 as soon as it is made.
class OutboundCubit : public CallListCubit<OutboundCall, OutboundResponse> {
public:
    explicit OutboundCubit(QObject *parent = nullptr);

    // With no arguments this asks for page 1 without dates, which is how the views load and retry.
    QCoro::Task<void> fetchOutboundCalls(int page = 1, std::optional<QString> startDate = std::nullopt,
                                         std::optional<QString> endDate = std::nullopt) {
        return fetch(page, std::move(startDate), std::move(endDate));
    }
    QCoro::Task<void> loadMoreOutboundCalls() { return loadMore(); }
    void searchOutboundCalls(const QString &text) { search(text); }
    QCoro::Task<void> clearDateFilterAsync() { return clearDateFilter(); }
};
