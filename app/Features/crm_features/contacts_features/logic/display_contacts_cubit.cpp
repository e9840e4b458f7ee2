/*
 * Supplies the shared CRM list holder with the contact-specific steps: loading a page, taking its
 * rows, loading the statuses and deleting a row. The loaders build a repository for the call,
 * await it and pass on its result.
 */
#include "Features/crm_features/contacts_features/logic/display_contacts_cubit.h"

#include "Features/crm_features/contacts_features/data/display_contacts_repo_imp.h"

namespace {

using ContactsListSource = CrmListSource<Contact, ContactsResponse>;

// Taking api by value keeps the service alive in the coroutine frame while the repository, which
// holds only a raw pointer, is in use.
QCoro::Task<ApiResult<ContactsResponse>> loadContacts(std::shared_ptr<ApiService> api,
                                                      ContactsListSource::PageRequest request) {
    DisplayContactsRepoImp repository(*api);
    QCoro::Task<ApiResult<ContactsResponse>> loading =
        repository.getContacts(request.statusIds, request.page, request.search);
    co_return co_await std::move(loading);
}

// The function argument is part of the expected signature and is ignored here.
QCoro::Task<ApiResult<crm::TextEntries>> loadContactStatuses(std::shared_ptr<ApiService> api, std::function<bool()>) {
    DisplayContactsRepoImp repository(*api);
    QCoro::Task<ApiResult<LeadsStatusResponse>> loading = repository.getContactStatuses();
    const ApiResult<LeadsStatusResponse> answer = co_await std::move(loading);
    if (!answer.value())
        co_return ApiResult<crm::TextEntries>::failure(*answer.error());
    // An answer without a status map counts as a success with no entries.
    co_return ApiResult<crm::TextEntries>::success(answer.value()->user().value_or(crm::TextEntries()));
}

QCoro::Task<ApiResult<crm::Nothing>> deleteContact(std::shared_ptr<ApiService> api, int64_t id) {
    DisplayContactsRepoImp repository(*api);
    QCoro::Task<ApiResult<crm::Nothing>> deleting = repository.deleteContact(id);
    co_return co_await std::move(deleting);
}

} // namespace

ContactsListSource DisplayContactsCubit::contactsSource() {
    ContactsListSource source;
    source.loadPage = loadContacts;
    source.rowsOf = [](const ContactsResponse &response) { return response.contacts(); };
    source.loadStatuses = loadContactStatuses;
    source.deleteRow = deleteContact;
    return source;
}

// Calls start() in the body, once the base has received its source.
DisplayContactsCubit::DisplayContactsCubit(QObject *parent) : CrmListCubit(contactsSource(), parent) { start(); }
