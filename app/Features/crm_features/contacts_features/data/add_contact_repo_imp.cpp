#include "Features/crm_features/contacts_features/data/add_contact_repo_imp.h"

#include "core/networking/api_service.h"

using crm::Call;
using crm::invalidResponseText;

namespace {

bool isBlankFormValue(const Json *value) {
    return !value || value->is_null() ||
           (value->is_string() && QString::fromStdString(value->get<std::string>()).trimmed().isEmpty());
}

} // namespace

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

QCoro::Task<ApiResult<AddContactResponse>> AddContactRepoImp::updateContactWithData(Json body, int64_t id,
                                                                                    QStringList clearedKeys) {
    return crm::result<AddContactResponse>(api_->updateContactData(id, body, clearedKeys), Call::write,
                                           &AddContactResponse::fromJson, invalidResponseText);
}

CrmUpdatePayload crmUpdatePayload(const Json &loaded, const Json &edited) {
    CrmUpdatePayload payload;
    if (!edited.is_object())
        return payload;
    for (const auto &[key, value] : edited.items()) {
        if (value.is_null())
            continue;
        if (!isBlankFormValue(&value)) {
            payload.body[key] = value;
        } else if (!isBlankFormValue(json::field(loaded, key))) {
            payload.body[key] = nullptr;
            payload.clearedKeys << QString::fromStdString(key);
        }
    }
    return payload;
}
