/*
 * Runs the server calls of the contacts list: one page with search and status filter, the
 * statuses, and deletion. Each starts a request on api_ and gives it to a crm helper together with
 * the reader for its answer.
 */
#include "Features/crm_features/contacts_features/data/display_contacts_repo_imp.h"

#include "core/networking/api_service.h"

// Keeps order and duplicates: 3 and 12 become "3" and "12", and no ids give an empty list.
QStringList crmStatusIdTexts(const QList<int64_t> &ids) {
    QStringList texts;
    for (const int64_t id : ids)
        texts << QString::number(id);
    return texts;
}

QCoro::Task<ApiResult<ContactsResponse>> DisplayContactsRepoImp::getContacts(QList<int64_t> contactStatusIds, int page,
                                                                             std::optional<QString> search) {
    CrmListQuery query;
    query.page = page;
    query.search = std::move(search);
    query.statusIds = crmStatusIdTexts(contactStatusIds);
    // The query is a local of this coroutine, so it lives in its frame across the await.
    QCoro::Task<ContactsResponse> reading = crm::valueOrThrow<ContactsResponse>(
        api_->getContacts(query), crm::Call::read, &ContactsResponse::fromJson, "getContacts");
    ContactsResponse response = co_await std::move(reading);
    // Only success is returned here, so a failure leaves this coroutine as an exception from the
    // await.
    co_return ApiResult<ContactsResponse>::success(std::move(response));
}

QCoro::Task<ApiResult<LeadsStatusResponse>> DisplayContactsRepoImp::getContactStatuses() {
    return crm::result<LeadsStatusResponse>(api_->getContactsStatus(), crm::Call::read, &LeadsStatusResponse::fromJson,
                                            crm::invalidResponseText);
}

QCoro::Task<ApiResult<crm::Nothing>> DisplayContactsRepoImp::deleteContact(int64_t id) {
    // The reader ignores the answer's JSON, so deletion does not depend on its shape.
    return crm::result<crm::Nothing>(
        api_->deleteContact(id), crm::Call::write, [](const Json &) { return crm::Nothing{}; },
        QStringLiteral("Failed to delete contact"));
}
