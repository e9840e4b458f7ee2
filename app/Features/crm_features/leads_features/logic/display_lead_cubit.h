#pragma once

#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/shared/logic/crm_list_cubit.h"

using DisplayLeadState = CrmListState<Lead, LeadsResponse>;

// The state of one leads list, on the shared CRM list state holder over DialRepoImp. Loads the status chips
// and page 1 as soon as it is made.
class DisplayLeadCubit : public CrmListCubit<Lead, LeadsResponse> {
public:
    explicit DisplayLeadCubit(QObject *parent = nullptr);

    QCoro::Task<void> fetchLeads(int page = 1) { return fetchPage(page); }
    QCoro::Task<void> loadMoreLeads() { return loadMore(); }
    void searchLeads(const QString &text) { search(text); }
    QCoro::Task<void> fetchLeadStatuses() { return fetchStatuses(); }
    QCoro::Task<void> deleteLead(int64_t id) { return deleteRow(id); }

    static CrmListSource<Lead, LeadsResponse> leadsSource();
};
