/*
 * Pairs each API call with its kind, its reader and the text for a failure, and leaves the judging
 * to the shared helpers. Operations built on result return their failures inside the ApiResult.
 * getLeads, getLeadStatuses and both updateLead forms are built on valueOrThrow instead: they give
 * a success or throw UnexpectedError, so their callers must catch, or await them through settle.
 */
#include "Features/crm_features/shared/data/dial_repo_imp.h"

#include "Features/crm_features/contacts_features/data/display_contacts_repo_imp.h"
#include "core/networking/api_service.h"

using crm::Call;
using crm::invalidResponseText;

QCoro::Task<ApiResult<LeadsResponse>> DialRepoImp::getLeads(int page, std::optional<QString> search,
                                                            QList<int64_t> leadStatusIds) {
    CrmListQuery query;
    query.page = page;
    query.search = std::move(search);
    query.statusIds = crmStatusIdTexts(leadStatusIds);
    QCoro::Task<LeadsResponse> reading =
        crm::valueOrThrow<LeadsResponse>(api_->getLeads(query), Call::read, &LeadsResponse::fromJson, "getLeads");
    // A failure leaves the coroutine here as an exception, after any cause has been printed under
    // "getLeads"; the line below sees successes only.
    LeadsResponse response = co_await std::move(reading);
    co_return ApiResult<LeadsResponse>::success(std::move(response));
}

QCoro::Task<ApiResult<crm::Nothing>> DialRepoImp::deleteLead(int64_t id) {
    // The reader ignores the body, so any answer that is not a refusal counts as deleted. The text
    // below is shown only when a refusal brings no message of its own.
    return crm::result<crm::Nothing>(
        api_->deleteLead(id), Call::write, [](const Json &) { return crm::Nothing{}; },
        QStringLiteral("Failed to delete lead"));
}

QCoro::Task<ApiResult<LeadsStatusResponse>> DialRepoImp::getLeadStatuses() {
    // As a read, this throws on an empty 2xx answer, where a write would succeed.
    QCoro::Task<LeadsStatusResponse> reading = crm::valueOrThrow<LeadsStatusResponse>(
        api_->getLeadsStatus(), Call::read, &LeadsStatusResponse::fromJson, "getLeadStatuses");
    LeadsStatusResponse response = co_await std::move(reading);
    co_return ApiResult<LeadsStatusResponse>::success(std::move(response));
}

QCoro::Task<ApiResult<AddLeadResponse>> DialRepoImp::addLead(Json body) {
    // If the answer's body cannot be read, the lead is stored all the same, so the reader runs
    // again on an empty object and the result is still a success.
    return crm::result<AddLeadResponse>(api_->addLead(body), Call::write, &AddLeadResponse::fromJson,
                                        invalidResponseText);
}

QCoro::Task<ApiResult<LeadsUpdateResponse>> DialRepoImp::updateLead(int64_t id, Json body) {
    // A refusal such as {"status": false, "message": "No"} loses its "No" here: the caller gets
    // the fixed text of UnexpectedError, and nothing is printed.
    QCoro::Task<LeadsUpdateResponse> reading = crm::valueOrThrow<LeadsUpdateResponse>(
        api_->updateLead(id, body), Call::write, &LeadsUpdateResponse::fromJson, "updateLead");
    LeadsUpdateResponse response = co_await std::move(reading);
    co_return ApiResult<LeadsUpdateResponse>::success(std::move(response));
}

QCoro::Task<ApiResult<LeadsUpdateResponse>> DialRepoImp::updateLead(int64_t id, Json body, QStringList clearedKeys) {
    // Differs from the form above only in passing clearedKeys on; both print failures under the
    // same name.
    QCoro::Task<LeadsUpdateResponse> reading = crm::valueOrThrow<LeadsUpdateResponse>(
        api_->updateLead(id, body, clearedKeys), Call::write, &LeadsUpdateResponse::fromJson, "updateLead");
    LeadsUpdateResponse response = co_await std::move(reading);
    co_return ApiResult<LeadsUpdateResponse>::success(std::move(response));
}

QCoro::Task<ApiResult<OwendByResponse>> DialRepoImp::getOwendBy() {
    // An empty answer, say a 204, becomes a failure with invalidResponseText and the code 204.
    return crm::result<OwendByResponse>(api_->getOwnedBy(), Call::read, &OwendByResponse::fromJson,
                                        invalidResponseText);
}

QCoro::Task<ApiResult<CountryResponse>> DialRepoImp::getCountries() {
    return crm::result<CountryResponse>(api_->getCountries(), Call::read, &CountryResponse::fromJson,
                                        invalidResponseText);
}

QCoro::Task<ApiResult<LanguageResponse>> DialRepoImp::getLanguages() {
    // An answer that is not a JSON object gives a failure starting "Unexpected error: ", not
    // invalidResponseText.
    return crm::result<LanguageResponse>(api_->getLanguages(), Call::read, &LanguageResponse::fromJson,
                                         invalidResponseText);
}

QCoro::Task<ApiResult<CallLogsFieldsResponse>> DialRepoImp::getCallLogFields() {
    // result prints nothing, so the cause of a failure reaches the caller only through the
    // failure's text.
    return crm::result<CallLogsFieldsResponse>(api_->getCallLogFields(), Call::read, &CallLogsFieldsResponse::fromJson,
                                               invalidResponseText);
}

QCoro::Task<ApiResult<GetCallLogResponse>> DialRepoImp::getCallLog(int64_t id) {
    // Only writes are searched for a refusal, so a body with "status": false still goes to the
    // reader.
    return crm::result<GetCallLogResponse>(api_->getCallLog(id), Call::read, &GetCallLogResponse::fromJson,
                                           invalidResponseText);
}

QCoro::Task<ApiResult<AddCallLogResponse>> DialRepoImp::addCallLog(Json body) {
    return crm::result<AddCallLogResponse>(api_->addCallLog(body), Call::write, &AddCallLogResponse::fromJson,
                                           invalidResponseText);
}

QCoro::Task<ApiResult<EditCallLogResponse>> DialRepoImp::editCallLog(Json body, int64_t id) {
    // The body comes before the id here, the reverse of updateLead.
    return crm::result<EditCallLogResponse>(api_->editCallLog(body, id), Call::write, &EditCallLogResponse::fromJson,
                                            invalidResponseText);
}

QCoro::Task<ApiResult<EditCallLogResponse>> DialRepoImp::editCallLog(Json body, int64_t id, QStringList clearedKeys) {
    return crm::result<EditCallLogResponse>(api_->editCallLog(body, id, clearedKeys), Call::write,
                                            &EditCallLogResponse::fromJson, invalidResponseText);
}
