#pragma once

#include "Features/crm_features/call_logs_features/data/call_log_records.h"
#include "Features/crm_features/leads_features/data/lead_form_records.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"

#include <QCoroTask>
#include <QStringList>

class ApiService;

// The CRM operations that leads, contacts, tickets and call logs share: leads, the owner, country and
// language look-ups, and call logs.
class DialRepo {
public:
    virtual ~DialRepo() = default;

    // Throws crm::UnexpectedError on every failure.
    virtual QCoro::Task<ApiResult<LeadsResponse>> getLeads(int page = 1, std::optional<QString> search = std::nullopt,
                                                           QList<int64_t> leadStatusIds = {}) = 0;
    virtual QCoro::Task<ApiResult<crm::Nothing>> deleteLead(int64_t id) = 0;
    // Throws crm::UnexpectedError on every failure.
    virtual QCoro::Task<ApiResult<LeadsStatusResponse>> getLeadStatuses() = 0;
    virtual QCoro::Task<ApiResult<AddLeadResponse>> addLead(Json body) = 0;
    // Throws crm::UnexpectedError on every failure.
    virtual QCoro::Task<ApiResult<LeadsUpdateResponse>> updateLead(int64_t id, Json body) = 0;
    virtual QCoro::Task<ApiResult<OwendByResponse>> getOwendBy() = 0;
    virtual QCoro::Task<ApiResult<CountryResponse>> getCountries() = 0;
    virtual QCoro::Task<ApiResult<LanguageResponse>> getLanguages() = 0;
    virtual QCoro::Task<ApiResult<CallLogsFieldsResponse>> getCallLogFields() = 0;
    virtual QCoro::Task<ApiResult<GetCallLogResponse>> getCallLog(int64_t id) = 0;
    virtual QCoro::Task<ApiResult<AddCallLogResponse>> addCallLog(Json body) = 0;
    virtual QCoro::Task<ApiResult<EditCallLogResponse>> editCallLog(Json body, int64_t id) = 0;
};

// Each operation wraps one endpoint over the ApiService it was built with; bodies are compacted by it.
class DialRepoImp : public DialRepo {
public:
    explicit DialRepoImp(ApiService &api) : api_(&api) {}

    QCoro::Task<ApiResult<LeadsResponse>> getLeads(int page = 1, std::optional<QString> search = std::nullopt,
                                                   QList<int64_t> leadStatusIds = {}) override;
    QCoro::Task<ApiResult<crm::Nothing>> deleteLead(int64_t id) override;
    QCoro::Task<ApiResult<LeadsStatusResponse>> getLeadStatuses() override;
    QCoro::Task<ApiResult<AddLeadResponse>> addLead(Json body) override;
    QCoro::Task<ApiResult<LeadsUpdateResponse>> updateLead(int64_t id, Json body) override;
    // As above; each of clearedKeys without a value in body is sent as null, so the server empties it.
    QCoro::Task<ApiResult<LeadsUpdateResponse>> updateLead(int64_t id, Json body, QStringList clearedKeys);
    QCoro::Task<ApiResult<OwendByResponse>> getOwendBy() override;
    QCoro::Task<ApiResult<CountryResponse>> getCountries() override;
    QCoro::Task<ApiResult<LanguageResponse>> getLanguages() override;
    QCoro::Task<ApiResult<CallLogsFieldsResponse>> getCallLogFields() override;
    QCoro::Task<ApiResult<GetCallLogResponse>> getCallLog(int64_t id) override;
    QCoro::Task<ApiResult<AddCallLogResponse>> addCallLog(Json body) override;
    QCoro::Task<ApiResult<EditCallLogResponse>> editCallLog(Json body, int64_t id) override;
    // As above, and the keys in clearedKeys left blank are sent as null: emptied on purpose.
    QCoro::Task<ApiResult<EditCallLogResponse>> editCallLog(Json body, int64_t id, QStringList clearedKeys);

private:
    ApiService *api_;
};
