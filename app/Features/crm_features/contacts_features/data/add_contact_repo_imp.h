/*
 * Gives a contact form its server calls as an abstract interface, with one implementation that
 * reaches the server through an ApiService. Each call returns a coroutine task to await, whose
 * ApiResult holds the typed answer. Callers that hold only the abstract class can be given another
 * implementation.
 */
#pragma once

#include "Features/crm_features/contacts_features/data/contact_fields_meta.h"
#include "Features/crm_features/contacts_features/data/contact_form_records.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"

#include <QCoroTask>
#include <QStringList>

class ApiService;

// The contact form's server operations: field descriptions, the status and source look-ups, one contact,
// create and update.
class AddContactRepo {
public:
    virtual ~AddContactRepo() = default;
    // Throws crm::UnexpectedError on every failure.
    virtual QCoro::Task<ApiResult<LeadsSourceResponse>> getLeadSource() = 0;
    // Throws crm::UnexpectedError on every failure.
    virtual QCoro::Task<ApiResult<LeadsStatusResponse>> getContactsStatus() = 0;
    virtual QCoro::Task<ApiResult<ContactsFieldsResponse>> getContactFields() = 0;
    // The body is taken by value, since a coroutine that took a reference could find the caller's
    // object gone after its first suspension.
    virtual QCoro::Task<ApiResult<AddContactResponse>> addContactWithData(Json body) = 0;
    virtual QCoro::Task<ApiResult<GetContactResponse>> getContact(int64_t id) = 0;
    // clearedKeys: keys emptied on purpose, sent as null.
    virtual QCoro::Task<ApiResult<AddContactResponse>> updateContactWithData(Json body, int64_t id,
                                                                             QStringList clearedKeys = {}) = 0;
};

class AddContactRepoImp : public AddContactRepo {
public:
    // Keeps only the address of api, so the ApiService has to outlive this repository.
    explicit AddContactRepoImp(ApiService &api) : api_(&api) {}

    QCoro::Task<ApiResult<LeadsSourceResponse>> getLeadSource() override;
    QCoro::Task<ApiResult<LeadsStatusResponse>> getContactsStatus() override;
    QCoro::Task<ApiResult<ContactsFieldsResponse>> getContactFields() override;
    QCoro::Task<ApiResult<AddContactResponse>> addContactWithData(Json body) override;
    QCoro::Task<ApiResult<GetContactResponse>> getContact(int64_t id) override;
    // A default argument follows the static type of the call, so this one has to stay equal to the
    // one in AddContactRepo.
    QCoro::Task<ApiResult<AddContactResponse>> updateContactWithData(Json body, int64_t id,
                                                                     QStringList clearedKeys = {}) override;

private:
    ApiService *api_;
};
