#pragma once

#include "Features/crm_features/shared/logic/crm_list_cubit.h"
#include "Features/crm_features/tickets_features/data/ticket_records.h"

using DisplayTicketState = CrmListState<Ticket, TicketsResponse>;
using TicketStatusFilter = CrmStatusFilter;

// The state of the tickets list, on the shared CRM list state holder over DisplayTicketsRepoImp. Loads the
// status chips and page 1 as soon as it is made.
class DisplayTicketCubit : public CrmListCubit<Ticket, TicketsResponse> {
public:
    explicit DisplayTicketCubit(QObject *parent = nullptr);

    QCoro::Task<void> fetchTickets(int page = 1) { return fetchPage(page); }
    QCoro::Task<void> loadMoreTickets() { return loadMore(); }
    QCoro::Task<void> fetchTicketStatuses() { return fetchStatuses(); }
    void searchTickets(const QString &text) { search(text); }
    QCoro::Task<void> deleteTicket(int64_t id) { return deleteRow(id); }
    // "all" (any case, padded) clears the filter; a positive id or a status's name selects that status; a
    // name no status has changes nothing.
    void filterByStatus(const QString &text);

    static CrmListSource<Ticket, TicketsResponse> ticketsSource();
};
