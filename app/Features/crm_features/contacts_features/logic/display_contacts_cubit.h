#pragma once

#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/shared/logic/crm_list_cubit.h"

using DisplayContactsState = CrmListState<Contact, ContactsResponse>;
using ContactStatusFilter = CrmStatusFilter;

// The state of one contacts list, on the shared CRM list state holder over DisplayContactsRepoImp. Loads the
// status chips and page 1 as soon as it is made.
class DisplayContactsCubit : public CrmListCubit<Contact, ContactsResponse> {
public:
    explicit DisplayContactsCubit(QObject *parent = nullptr);

    QCoro::Task<void> fetchLeads(int page = 1) { return fetchPage(page); }
    QCoro::Task<void> loadMoreLeads() { return loadMore(); }
    void searchLeads(const QString &text) { search(text); }
    QCoro::Task<void> fetchContactStatuses() { return fetchStatuses(); }
    QCoro::Task<void> deleteLead(int64_t id) { return deleteRow(id); }

    static CrmListSource<Contact, ContactsResponse> contactsSource();
};
