#pragma once

#include "Features/crm_features/leads_features/data/lead_fields_meta.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"

#include <QCoroTask>

class ApiService;

// The add-lead form's own operations: the first page of leads and the field descriptions.
class AddLeadRepo {
public:
    virtual ~AddLeadRepo() = default;
    // Throws crm::UnexpectedError on every failure.
    virtual QCoro::Task<ApiResult<LeadsResponse>> getLeads() = 0;
    virtual QCoro::Task<ApiResult<LeadsFieldsResponse>> getLeadFields() = 0;
};

class AddLeadRepoImp : public AddLeadRepo {
public:
    explicit AddLeadRepoImp(ApiService &api) : api_(&api) {}

    QCoro::Task<ApiResult<LeadsResponse>> getLeads() override;
    QCoro::Task<ApiResult<LeadsFieldsResponse>> getLeadFields() override;

private:
    ApiService *api_;
};

// One lead with its field descriptions and values.
class EditLeadRepoImp {
public:
    explicit EditLeadRepoImp(ApiService &api) : api_(&api) {}

    QCoro::Task<ApiResult<GetLeadResponse>> getLead(int64_t id);

private:
    ApiService *api_;
};
