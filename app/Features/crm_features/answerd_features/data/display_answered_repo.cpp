/*
 * Asks ApiService for one page of answered calls and passes the pending answer, with an error
 * text, to call_fetch::page.
 */
#include "Features/crm_features/answerd_features/data/display_answered_repo.h"

#include "Features/crm_features/shared/data/call_date_range.h"
#include "Features/crm_features/shared/data/call_record_fetch.h"
#include "core/networking/api_service.h"

// Not a coroutine itself: it issues the request and returns the task of call_fetch::page for the
// caller to await.
QCoro::Task<ApiResult<AnsweredResponse>> DisplayAnsweredRepoImp::getAnswerd(int page, std::optional<QString> startDate,
                                                                            std::optional<QString> endDate,
                                                                            std::optional<QString> search) {
    return call_fetch::page<AnsweredResponse>(api_->getAnswered(callDateRange(startDate, endDate), page, search),
                                              "Error fetching answered calls: ");
}
