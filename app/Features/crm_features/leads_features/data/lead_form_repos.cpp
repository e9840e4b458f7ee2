/*
 * Runs the lead forms' requests over a borrowed ApiService, taking the leads through DialRepoImp
 * and reading the field and single-lead answers with crm::result.
 */
#include "Features/crm_features/leads_features/data/lead_form_repos.h"

#include "Features/crm_features/shared/data/dial_repo_imp.h"
#include "core/networking/api_service.h"

using crm::Call;
using crm::invalidResponseText;

QCoro::Task<ApiResult<LeadsResponse>> AddLeadRepoImp::getLeads() {
    // The DialRepoImp temporary dies with this statement, before the await, so getLeads must not
    // need that object once it has returned its task.
    QCoro::Task<ApiResult<LeadsResponse>> loading = DialRepoImp(*api_).getLeads(1);
    co_return co_await std::move(loading);
}

QCoro::Task<ApiResult<LeadsFieldsResponse>> AddLeadRepoImp::getLeadFields() {
    return crm::result<LeadsFieldsResponse>(api_->getLeadFields(), Call::read, &LeadsFieldsResponse::fromJson,
                                            invalidResponseText);
}

QCoro::Task<ApiResult<GetLeadResponse>> EditLeadRepoImp::getLead(int64_t id) {
    return crm::result<GetLeadResponse>(api_->getLead(id), Call::read, &GetLeadResponse::fromJson, invalidResponseText);
}
