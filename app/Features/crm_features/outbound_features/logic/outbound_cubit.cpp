/*
 * Supplies the shared list cubit with its page loader and its Excel export, then starts it.
 */
#include "Features/crm_features/outbound_features/logic/outbound_cubit.h"
#include "Features/crm_features/shared/logic/call_workbooks.h"

#include "Features/crm_features/outbound_features/data/display_outbound_repo.h"

namespace {

// Holding the shared pointer by value keeps the service alive while the request is suspended; repo
// lives in the same coroutine frame.
QCoro::Task<ApiResult<OutboundResponse>> loadOutboundPage(std::shared_ptr<ApiService> api, CallPageQuery query) {
    DisplayOutboundRepoImp repo(*api);
    co_return co_await repo.getOutbound(query.page, query.startDate, query.endDate, query.search);
}

} // namespace

OutboundCubit::OutboundCubit(QObject *parent)
    : CallListCubit(&loadOutboundPage, &call_workbooks::exportOutboundCallsToExcel, parent) {
    start();
}
