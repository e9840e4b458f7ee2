/*
 * Joins the shared CallListCubit to answered calls: it supplies the page loader and the Excel
 * exporter, then starts the list.
 */
#include "Features/crm_features/answerd_features/logic/answerd_calls_cubit.h"
#include "Features/crm_features/shared/logic/call_workbooks.h"

#include "Features/crm_features/answerd_features/data/display_answered_repo.h"

namespace {

// The frame holds the shared_ptr, so the service outlives the repo's raw pointer to it.
QCoro::Task<ApiResult<AnsweredResponse>> loadAnsweredPage(std::shared_ptr<ApiService> api, CallPageQuery query) {
    DisplayAnsweredRepoImp repo(*api);
    co_return co_await repo.getAnswerd(query.page, query.startDate, query.endDate, query.search);
}

} // namespace

AnswerdCallsCubit::AnswerdCallsCubit(QObject *parent)
    : CallListCubit(&loadAnsweredPage, &call_workbooks::exportAnswerdCallsToExcel, parent) {
    start();
}
