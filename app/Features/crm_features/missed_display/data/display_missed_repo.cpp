/*
 * Fetches pages of missed calls and marks a caller's calls as done, over the shared API service.
 * Reading hands its request to the shared page fetcher, while the write judges its own response.
 */
#include "Features/crm_features/missed_display/data/display_missed_repo.h"

#include "Features/crm_features/shared/data/call_date_range.h"
#include "Features/crm_features/shared/data/call_record_fetch.h"
#include "core/networking/api_service.h"

QCoro::Task<ApiResult<MissedResponse>> DisplayMissedRepoImp::getMissed(int page, std::optional<QString> startDate,
                                                                       std::optional<QString> endDate,
                                                                       std::optional<QString> search) {
    return call_fetch::page<MissedResponse>(api_->getMissed(callDateRange(startDate, endDate), page, search),
                                            "Error fetching missed calls: ");
}

QCoro::Task<ApiResult<bool>> DisplayMissedRepoImp::markMissedDone(QString callerNumber) {
    crm::Outcome outcome;
    // A bad response and a thrown exception are both reduced to one outcome, so a single path
    // below decides. The cause is only printed; the caller gets the fixed MarkMissedDoneError
    // whatever went wrong.
    try {
        const HttpResponse response = co_await api_->markMissedDone(callerNumber);
        outcome = crm::outcomeOf(response, crm::Call::write, QStringLiteral("Failed to mark missed call as done"));
    } catch (...) {
        outcome = crm::outcomeOf(std::current_exception());
    }
    if (!outcome.failure)
        co_return ApiResult<bool>::success(true);
    if (outcome.error)
        call_fetch::printCause("Error marking missed call done: ", outcome.error);
    throw MarkMissedDoneError();
}
