#pragma once

#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/leads_features/data/lead_form_records.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/shared/data/crm_lookup.h"
#include "Features/crm_features/tickets_features/data/ticket_records.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

// The ticket form's state: its field metadata, the four look-up lists, the owner look-up, and the outcome of
// the last create and update. Each part has its own loading flag and error text.
struct AddTicketState {
    QList<TicketFieldMeta> ticketFields;
    bool isLoadingTicketFields = false;
    QString ticketFieldsError;

    QList<CrmLookupItem> leadStatuses; // ticket statuses
    bool isLoadingStatuses = false;
    QString statusError;
    QList<CrmLookupItem> ticketPriority;
    bool isLoadingIndustries = false; // priorities
    QString industryError;
    QList<CrmLookupItem> severities;
    bool isLoadingSource = false;
    QString sourceError;
    QList<CrmLookupItem> leadLanguages; // categories
    bool isLoadingLanguages = false;
    QString languageError;
    std::optional<OwendByResponse> leadOwners;
    bool isLoadingOwners = false;
    QString ownerError;
    // The entry the agent picked from each look-up list, by its metadata key ("ticket_status_id", …).
    QHash<QString, CrmLookupItem> pickedLookups;
    // What the edited ticket holds in a choice, with the name it was last listed under (empty when none
    // named it yet).
    struct StoredChoice {
        QString value;
        QString name;
    };
    // By field key: the four look-up keys ("ticket_status_id", …), "owner", "contact_id", "lead_id" and
    // "parent_id". A list that arrives without the stored value still offers it, so the form goes on showing
    // what the record holds and an untouched choice sends nothing.
    QHash<QString, StoredChoice> storedChoices;

    bool isAddingTicket = false;
    bool addTicketSuccess = false; // until the next create starts
    QString addTicketError;
    bool isUpdating = false;
    bool updateSuccess = false; // until the next update starts
    bool editTicketSuccess = false;
    QString errorMessage; // of the last update

    // The first pages of tickets, leads and contacts the compact edit page offers as related records.
    QList<Ticket> allTickets;
    QList<Lead> allLeads;
    QList<Contact> allContacts;
    bool isLoadingContacts = false;
    QString contactsError;
};

// The state holder of one ticket form page. Each operation reads the stored session anew; nothing is
// published after close.
class AddTicketCubit : public Cubit<AddTicketState> {
public:
    explicit AddTicketCubit(QObject *parent = nullptr) : Cubit(AddTicketState{}, parent) {}

    // The six loads a form page starts at once, in this order, none awaited.
    void startFormLoads();

    QCoro::Task<void> fetchTicketFields();
    QCoro::Task<void> fetchContactStatuses();
    QCoro::Task<void> fetchTicketPriority();
    QCoro::Task<void> fetchSeverities();
    QCoro::Task<void> fetchLeadLanguages();
    QCoro::Task<void> fetchLeadOwners();
    // The compact edit page's nine loads, in its order, none awaited; the leads and the contacts only when the
    // agent may browse them (leads, contacts), so a list the agent may not see is never asked for.
    void startCompactLoads(bool leads, bool contacts);
    // Failures of these two leave their lists as they were, without a text.
    QCoro::Task<void> fetchTickets();
    QCoro::Task<void> fetchLeads();
    QCoro::Task<void> fetchContacts();
    QCoro::Task<void> addTicket(AddTicketRequestBody body);
    // clearedKeys: the keys the agent emptied, which the server is to clear.
    QCoro::Task<void> updateTicket(int64_t id, EditTicketRequestBody body, QStringList clearedKeys = {});

    // The agent picked item from the look-up list of fieldKey ("ticket_status_id", …). A list that arrives later
    // without it keeps it, so the control goes on showing what the body sends.
    void keepPicked(const QString &fieldKey, const CrmLookupItem &item);
    // The edited ticket holds value in the choice of fieldKey (see storedChoices); name, when known, is how the
    // record names it. A list that holds the value names it from then on.
    void keepStored(const QString &fieldKey, const QString &value, const QString &name = {});

    // The options of the first field whose trimmed key is key, those with an id, as look-up items.
    static QList<CrmLookupItem> optionsAsLookupItems(const QList<TicketFieldMeta> &fields, const QString &key);

private:
    using LookupList = QList<CrmLookupItem> AddTicketState::*;
    using Flag = bool AddTicketState::*;
    using Text = QString AddTicketState::*;
    struct LookupSlot {
        const char *fieldKey;
        LookupList list;
        Flag loading;
        Text error;
    };
    static const LookupSlot &slotFor(const char *fieldKey);
    // The list that replaces the one of fieldKey, with the agent's pick added when it lacks it.
    static QList<CrmLookupItem> withPick(const AddTicketState &state, const char *fieldKey, QList<CrmLookupItem> items);
    // Names each stored choice that a list of next holds by that list's name for it.
    static void nameStoredChoices(AddTicketState &next);
    QCoro::Task<void> fetchLookup(const char *fieldKey, int which);
    QCoro::Task<void> fetchRelated(int which);
};
