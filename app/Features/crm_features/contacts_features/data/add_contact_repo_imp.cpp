/*
 * Turns contact requests to the API service into typed results, naming for each one whether it is
 * a read or a write and which fromJson parses the answer. The form's source and status lists are
 * awaited and wrapped here; the other requests pass on the task that crm::result makes.
 */
#include "Features/crm_features/contacts_features/data/add_contact_repo_imp.h"

#include "core/networking/api_service.h"

using crm::Call;
using crm::invalidResponseText;

// Builds only a success result, so a failure can leave this method only as an exception from the
// await, and callers have to be ready for one. getContactsStatus() works the same way.
QCoro::Task<ApiResult<LeadsSourceResponse>> AddContactRepoImp::getLeadSource() {
    QCoro::Task<LeadsSourceResponse> reading = crm::valueOrThrow<LeadsSourceResponse>(
        api_->getContactsSource(), Call::read, &LeadsSourceResponse::fromJson, "getLeadSource");
    LeadsSourceResponse response = co_await std::move(reading);
    co_return ApiResult<LeadsSourceResponse>::success(std::move(response));
}

QCoro::Task<ApiResult<LeadsStatusResponse>> AddContactRepoImp::getContactsStatus() {
    QCoro::Task<LeadsStatusResponse> reading = crm::valueOrThrow<LeadsStatusResponse>(
        api_->getContactsStatus(), Call::read, &LeadsStatusResponse::fromJson, "getContactsStatus");
    LeadsStatusResponse response = co_await std::move(reading);
    co_return ApiResult<LeadsStatusResponse>::success(std::move(response));
}

// Not a coroutine itself: it returns the task unawaited, and the outcome arrives when the caller
// awaits it.
QCoro::Task<ApiResult<ContactsFieldsResponse>> AddContactRepoImp::getContactFields() {
    return crm::result<ContactsFieldsResponse>(api_->getContactFields(), Call::read, &ContactsFieldsResponse::fromJson,
                                               invalidResponseText);
}

QCoro::Task<ApiResult<AddContactResponse>> AddContactRepoImp::addContactWithData(Json body) {
    return crm::result<AddContactResponse>(api_->addContactData(body), Call::write, &AddContactResponse::fromJson,
                                           invalidResponseText);
}

QCoro::Task<ApiResult<GetContactResponse>> AddContactRepoImp::getContact(int64_t id) {
    return crm::result<GetContactResponse>(api_->getContact(id), Call::read, &GetContactResponse::fromJson,
                                           invalidResponseText);
}

// clearedKeys travels beside the body as a separate argument to the service.
QCoro::Task<ApiResult<AddContactResponse>> AddContactRepoImp::updateContactWithData(Json body, int64_t id,
                                                                                    QStringList clearedKeys) {
    return crm::result<AddContactResponse>(api_->updateContactData(id, body, clearedKeys), Call::write,
                                           &AddContactResponse::fromJson, invalidResponseText);
}
