/*
 * Joins the two optional dates into one range, starts the GET for a page of outbound calls and
 * hands the pending request to the shared page fetch, along with the text that opens this list's
 * error message.
 */
#include "Features/crm_features/outbound_features/data/display_outbound_repo.h"

#include "Features/crm_features/shared/data/call_date_range.h"
#include "Features/crm_features/shared/data/call_record_fetch.h"
#include "core/networking/api_service.h"

QCoro::Task<ApiResult<OutboundResponse>> DisplayOutboundRepoImp::getOutbound(int page, std::optional<QString> startDate,
                                                                             std::optional<QString> endDate,
                                                                             std::optional<QString> search) {
    return call_fetch::page<OutboundResponse>(api_->getOutbound(callDateRange(startDate, endDate), page, search),
                                              "Error fetching outbound calls: ");
}
