#pragma once

#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"

#include <QCoroTask>

class ApiService;

// The contacts list's server operations.
class DisplayContactsRepo {
public:
    virtual ~DisplayContactsRepo() = default;
    // Throws crm::UnexpectedError on every failure.
    virtual QCoro::Task<ApiResult<ContactsResponse>> getContacts(QList<int64_t> contactStatusIds, int page,
                                                                 std::optional<QString> search) = 0;
    virtual QCoro::Task<ApiResult<LeadsStatusResponse>> getContactStatuses() = 0;
    virtual QCoro::Task<ApiResult<crm::Nothing>> deleteContact(int64_t id) = 0;
};

class DisplayContactsRepoImp : public DisplayContactsRepo {
public:
    explicit DisplayContactsRepoImp(ApiService &api) : api_(&api) {}

    // GET "/contacts" with page, per_page 20, the trimmed search when not blank and the status ids joined by
    // ",".
    QCoro::Task<ApiResult<ContactsResponse>> getContacts(QList<int64_t> contactStatusIds, int page,
                                                         std::optional<QString> search) override;
    QCoro::Task<ApiResult<LeadsStatusResponse>> getContactStatuses() override;
    QCoro::Task<ApiResult<crm::Nothing>> deleteContact(int64_t id) override;

private:
    ApiService *api_;
};

// The status ids of a list query, in decimal.
QStringList crmStatusIdTexts(const QList<int64_t> &ids);
