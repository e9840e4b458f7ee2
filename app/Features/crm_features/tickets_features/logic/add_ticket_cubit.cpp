/*
 * Runs the loads and saves behind the ticket form and publishes their progress as new
 * AddTicketState values. A step copies the current state, changes its own part and emits the copy;
 * after a wait it copies afresh, because other loads may have emitted meanwhile. The loads run
 * side by side and may end in any order, so each new list is merged with the agent's pick and used
 * to name the stored choices before it is emitted. After a co_await the cubit may be gone or
 * closed, which is checked before it is touched again.
 */
#include "Features/crm_features/tickets_features/logic/add_ticket_cubit.h"

#include "Features/crm_features/contacts_features/data/display_contacts_repo_imp.h"
#include "Features/crm_features/shared/data/dial_repo_imp.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "Features/crm_features/tickets_features/data/ticket_repos.h"
#include "core/networking/api_service.h"
#include "core/utils/run_detached.h"

#include <QPointer>

#include <array>

namespace {

enum TicketRelatedKind { relatedTickets, relatedLeads, relatedContacts };

enum TicketLookupKind { statusesLookup, prioritiesLookup, severitiesLookup, categoriesLookup };

// The repository must outlive the returned task's use, so fetchLookup() keeps it as a local across
// the wait. A value outside the named kinds asks for the categories.
QCoro::Task<ApiResult<TicketLookupAnswer>> requestTicketLookup(AddTicketRepoImp &repository, int which) {
    switch (which) {
    case statusesLookup:
        return repository.getTicketStatus();
    case prioritiesLookup:
        return repository.getTicketPriority();
    case severitiesLookup:
        return repository.getTicketSeverities();
    default:
        return repository.getCategory();
    }
}

// The order is fixed: slotFor() and the four look-up loads take these by position, 0 for status, 1
// for priority, 2 for severity and 3 for category.
const std::array<const char *, 4> ticketLookupKeys{"ticket_status_id", "ticket_priority_id", "ticket_severity_id",
                                                   "ticket_category_id"};

} // namespace

// Ties a field key to the three state members its look-up fills: the list, the loading flag and
// the error. Go by this table and not by the members' names: priorities report through
// isLoadingIndustries and industryError, severities through isLoadingSource and sourceError, and
// categories fill leadLanguages.
const AddTicketCubit::LookupSlot &AddTicketCubit::slotFor(const char *fieldKey) {
    static const std::array<LookupSlot, 4> slots{
        LookupSlot{ticketLookupKeys[0], &AddTicketState::leadStatuses, &AddTicketState::isLoadingStatuses,
                   &AddTicketState::statusError},
        LookupSlot{ticketLookupKeys[1], &AddTicketState::ticketPriority, &AddTicketState::isLoadingIndustries,
                   &AddTicketState::industryError},
        LookupSlot{ticketLookupKeys[2], &AddTicketState::severities, &AddTicketState::isLoadingSource,
                   &AddTicketState::sourceError},
        LookupSlot{ticketLookupKeys[3], &AddTicketState::leadLanguages, &AddTicketState::isLoadingLanguages,
                   &AddTicketState::languageError}};
    for (const LookupSlot &slot : slots)
        if (qstrcmp(slot.fieldKey, fieldKey) == 0)
            return slot;
    // An unknown key gets the status slot, so pass only entries of ticketLookupKeys.
    return slots[0];
}

// Only remembers the pick. The lists stay as they are, and withPick() adds the item when the
// field's list is next replaced.
void AddTicketCubit::keepPicked(const QString &fieldKey, const CrmLookupItem &item) {
    AddTicketState next = state();
    next.pickedLookups.insert(fieldKey, item);
    emit(std::move(next));
}

// The given name is a stand-by: it is replaced at once if a loaded list knows the value, otherwise
// by whichever later load brings it.
void AddTicketCubit::keepStored(const QString &fieldKey, const QString &value, const QString &name) {
    AddTicketState next = state();
    next.storedChoices.insert(fieldKey, {value, name});
    nameStoredChoices(next);
    emit(std::move(next));
}

// Gives the stored choices the names found in the lists loaded so far. It works on a state about
// to be emitted and must run after the new list is put in. With "parent_id" stored as "42", the
// arrival of ticket 42 sets the choice's name to that ticket's name; until then the old name
// stays. Running it again does no harm, so each load that brings a list may call it.
void AddTicketCubit::nameStoredChoices(AddTicketState &next) {
    const auto named = [](const auto &records, const QString &value, auto idOf, auto nameOf) -> std::optional<QString> {
        for (const auto &record : records)
            if (idOf(record) == value)
                return nameOf(record);
        return std::nullopt;
    };
    // Stored values are texts, so ids are compared as texts. A record without an id gives an empty
    // text, which matches no real id.
    const auto recordId = [](const auto &record) {
        const std::optional<int64_t> id = record.id();
        return id ? QString::number(*id) : QString();
    };
    const auto recordName = [](const auto &record) { return record.fullName().value_or(QString()); };
    for (auto it = next.storedChoices.begin(); it != next.storedChoices.end(); ++it) {
        const QString &key = it.key();
        const QString &value = it->value;
        std::optional<QString> name;
        for (const char *lookup : ticketLookupKeys)
            if (key == QLatin1String(lookup))
                name = named(
                    next.*slotFor(lookup).list, value,
                    [](const CrmLookupItem &item) { return QString::number(item.id); },
                    [](const CrmLookupItem &item) { return item.name; });
        if (key == QLatin1String("owner") && next.leadOwners) {
            const auto entryKey = [](const std::pair<QString, QString> &entry) { return entry.first; };
            const auto entryName = [](const std::pair<QString, QString> &entry) { return entry.second; };
            // Users are searched before groups, so a user wins if both hold the same owner key.
            name = named(next.leadOwners->users(), value, entryKey, entryName);
            if (!name)
                name = named(next.leadOwners->groups(), value, entryKey, entryName);
        } else if (key == QLatin1String("contact_id")) {
            name = named(next.allContacts, value, recordId, recordName);
        } else if (key == QLatin1String("lead_id")) {
            name = named(next.allLeads, value, recordId, recordName);
        } else if (key == QLatin1String("parent_id")) {
            name = named(next.allTickets, value, recordId,
                         [](const Ticket &ticket) { return ticket.name().value_or(QString()); });
        }
        // A missing record and a record with an empty name both leave the earlier name in place,
        // so a stored choice never loses its name to a blank.
        if (name && !name->isEmpty())
            it->name = *name;
    }
}

// Keeps the agent's pick selectable when a new list replaces the one it was picked from. With item
// 9 picked, a list of 1, 2 and 3 becomes 1, 2, 3, 9; a list that already has 9 is returned
// unchanged, with its own name for it, so no item doubles.
QList<CrmLookupItem> AddTicketCubit::withPick(const AddTicketState &state, const char *fieldKey,
                                              QList<CrmLookupItem> items) {
    const auto picked = state.pickedLookups.constFind(QString::fromLatin1(fieldKey));
    if (picked == state.pickedLookups.cend())
        return items;
    for (const CrmLookupItem &item : items)
        if (item.id == picked->id)
            return items;
    items << *picked;
    return items;
}

// None of these loads waits for another, and each reports its own progress and error. Tickets,
// leads and contacts are not loaded here, so choices stored for them keep their given names until
// such a load runs.
void AddTicketCubit::startFormLoads() {
    runDetached(fetchTicketFields());
    runDetached(fetchContactStatuses());
    runDetached(fetchTicketPriority());
    runDetached(fetchSeverities());
    runDetached(fetchLeadLanguages());
    runDetached(fetchLeadOwners());
}

// Leads and contacts are loaded only on request, while the tickets, which name a stored
// "parent_id", are loaded in any case.
void AddTicketCubit::startCompactLoads(bool leads, bool contacts) {
    runDetached(fetchTicketFields());
    if (contacts)
        runDetached(fetchContacts());
    if (leads)
        runDetached(fetchLeads());
    runDetached(fetchTicketPriority());
    runDetached(fetchSeverities());
    runDetached(fetchLeadLanguages());
    runDetached(fetchTickets());
    runDetached(fetchLeadOwners());
    runDetached(fetchContactStatuses());
}

QCoro::Task<void> AddTicketCubit::fetchTickets() { return fetchRelated(relatedTickets); }
QCoro::Task<void> AddTicketCubit::fetchLeads() { return fetchRelated(relatedLeads); }
QCoro::Task<void> AddTicketCubit::fetchContacts() { return fetchRelated(relatedContacts); }

// Page 1 of tickets, leads or contacts; only the contacts load reports its progress and failure.
QCoro::Task<void> AddTicketCubit::fetchRelated(int which) {
    if (isClosed())
        co_return;
    const bool contacts = which == relatedContacts;
    if (contacts) {
        AddTicketState starting = state();
        starting.isLoadingContacts = true;
        starting.contactsError.clear();
        emit(std::move(starting));
    }
    // For tickets and leads this does nothing, so a failed load just leaves the earlier list. For
    // contacts an empty text still ends the loading, but shows no error, as the last one was
    // cleared at the start.
    auto fail = [this, contacts](const QString &text) {
        if (!contacts)
            return;
        AddTicketState next = state();
        next.isLoadingContacts = false;
        if (!text.isEmpty())
            next.contactsError = text;
        emit(std::move(next));
    };
    // This pointer stays in the coroutine until it ends and keeps the service alive during the
    // wait; the repositories below hold only a plain pointer to it.
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        fail(crmMissingSessionText);
        co_return;
    }
    // Turns null if the cubit is destroyed during the wait. It must be tested before isClosed(),
    // which would otherwise be called on a dead object.
    QPointer<AddTicketCubit> self(this);
    if (which == relatedTickets) {
        DisplayTicketsRepoImp repository(*api);
        // getTickets() reports failures by throwing, so its task goes through crm::settle and the
        // failure is read from the outcome.
        QCoro::Task<crm::Settled<TicketsResponse>> loading =
            crm::settle(repository.getTickets(1, std::nullopt, std::nullopt));
        const crm::Settled<TicketsResponse> outcome = co_await std::move(loading);
        if (!self || isClosed() || outcome.failureText())
            co_return;
        // The copy must be taken after the wait. One taken before it would, when emitted, undo
        // what the other loads have published since.
        AddTicketState next = state();
        next.allTickets = outcome.value()->tickets();
        nameStoredChoices(next);
        emit(std::move(next));
    } else if (which == relatedLeads) {
        DialRepoImp repository(*api);
        QCoro::Task<crm::Settled<LeadsResponse>> loading = crm::settle(repository.getLeads(1));
        const crm::Settled<LeadsResponse> outcome = co_await std::move(loading);
        if (!self || isClosed() || outcome.failureText())
            co_return;
        AddTicketState next = state();
        next.allLeads = outcome.value()->leads();
        nameStoredChoices(next);
        emit(std::move(next));
    } else {
        DisplayContactsRepoImp repository(*api);
        QCoro::Task<crm::Settled<ContactsResponse>> loading = crm::settle(repository.getContacts({}, 1, std::nullopt));
        const crm::Settled<ContactsResponse> outcome = co_await std::move(loading);
        if (!self || isClosed())
            co_return;
        if (const auto failure = outcome.failureText()) {
            fail(*failure);
            co_return;
        }
        AddTicketState next = state();
        next.allContacts = outcome.value()->contacts();
        next.isLoadingContacts = false;
        next.contactsError.clear();
        nameStoredChoices(next);
        emit(std::move(next));
    }
}

// Reads a field's own choices out of the form metadata. Only the first field with the key counts,
// even if it has no options, and an option whose id is no integer is dropped: ids 1, "2" and "x"
// give two items. An empty result tells the callers that the metadata offers no choices for this
// key.
QList<CrmLookupItem> AddTicketCubit::optionsAsLookupItems(const QList<TicketFieldMeta> &fields, const QString &key) {
    QList<CrmLookupItem> items;
    for (const TicketFieldMeta &field : fields) {
        if (field.key.value_or(QString()).trimmed() != key)
            continue;
        for (const TicketFieldOption &option : field.options)
            if (const std::optional<int64_t> id = ticketOptionId(option.id))
                items << CrmLookupItem{*id, option.name.value_or(QString())};
        break;
    }
    return items;
}

QCoro::Task<void> AddTicketCubit::fetchTicketFields() {
    if (isClosed())
        co_return;
    AddTicketState starting = state();
    starting.isLoadingTicketFields = true;
    starting.ticketFieldsError.clear();
    emit(std::move(starting));
    // The text is taken over even when empty, so a failure without a text ends the loading with no
    // error shown.
    auto fail = [this](const QString &text) {
        AddTicketState next = state();
        next.isLoadingTicketFields = false;
        next.ticketFieldsError = text;
        emit(std::move(next));
    };
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        fail(crmMissingSessionText);
        co_return;
    }
    QPointer<AddTicketCubit> self(this);
    AddTicketRepoImp repository(*api);
    QCoro::Task<crm::Settled<TicketsFieldsResponse>> loading = crm::settle(repository.getTicketFields());
    const crm::Settled<TicketsFieldsResponse> outcome = co_await std::move(loading);
    if (!self || isClosed())
        co_return;
    if (const auto failure = outcome.failureText()) {
        fail(*failure);
        co_return;
    }
    const TicketsFieldsResponse &answer = *outcome.value();
    AddTicketState next = state();
    // An answer without data empties the fields, also those of an earlier load.
    next.ticketFields = answer.data ? answer.data->normalizedCreateUpdateFields() : QList<TicketFieldMeta>();
    // The metadata's own choices win over the look-up lists, whichever answer comes last.
    for (const char *key : ticketLookupKeys) {
        // This covers the case where the look-up came first: its list is replaced here. If the
        // metadata comes first, fetchLookup() sees its options and leaves the list alone. A field
        // without options keeps the look-up's list. The fields must already be in next, since they
        // are read from there.
        const QList<CrmLookupItem> options = optionsAsLookupItems(next.ticketFields, QString::fromLatin1(key));
        if (!options.isEmpty())
            next.*slotFor(key).list = withPick(next, key, options);
    }
    next.isLoadingTicketFields = false;
    next.ticketFieldsError.clear();
    nameStoredChoices(next);
    emit(std::move(next));
}

// Loads one look-up list into the slot of its field. The key picks the state members and the kind
// picks the request, and nothing checks that they belong together, so the callers must pair them
// rightly.
QCoro::Task<void> AddTicketCubit::fetchLookup(const char *fieldKey, int which) {
    if (isClosed())
        co_return;
    const LookupSlot slot = slotFor(fieldKey);
    AddTicketState starting = state();
    starting.*slot.loading = true;
    (starting.*slot.error).clear();
    emit(std::move(starting));
    auto fail = [this, slot](const QString &text) {
        AddTicketState next = state();
        next.*slot.loading = false;
        if (!text.isEmpty())
            next.*slot.error = text;
        emit(std::move(next));
    };
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        fail(crmMissingSessionText);
        co_return;
    }
    QPointer<AddTicketCubit> self(this);
    AddTicketRepoImp repository(*api);
    QCoro::Task<crm::Settled<TicketLookupAnswer>> loading = crm::settle(requestTicketLookup(repository, which));
    const crm::Settled<TicketLookupAnswer> outcome = co_await std::move(loading);
    if (!self || isClosed())
        co_return;
    if (const auto failure = outcome.failureText()) {
        fail(*failure);
        co_return;
    }
    AddTicketState next = state();
    // Asked after the wait, so metadata that arrived in the meantime counts. If it has options,
    // the look-up's entries are dropped, but the loading still ends and the error is still
    // cleared.
    const bool metadataChooses = !optionsAsLookupItems(next.ticketFields, QString::fromLatin1(slot.fieldKey)).isEmpty();
    // An answer without entries leaves the list as it was, while an empty set of entries replaces
    // it, with only the agent's pick kept.
    if (const std::optional<crm::TextEntries> entries = outcome.value()->user(); entries && !metadataChooses)
        next.*slot.list = withPick(next, slot.fieldKey, crmLookupItems(*entries));
    next.*slot.loading = false;
    (next.*slot.error).clear();
    nameStoredChoices(next);
    emit(std::move(next));
}

// The names differ from what is loaded: this one brings the ticket statuses, and
// fetchLeadLanguages() the ticket categories.
QCoro::Task<void> AddTicketCubit::fetchContactStatuses() { return fetchLookup(ticketLookupKeys[0], statusesLookup); }
QCoro::Task<void> AddTicketCubit::fetchTicketPriority() { return fetchLookup(ticketLookupKeys[1], prioritiesLookup); }
QCoro::Task<void> AddTicketCubit::fetchSeverities() { return fetchLookup(ticketLookupKeys[2], severitiesLookup); }
QCoro::Task<void> AddTicketCubit::fetchLeadLanguages() { return fetchLookup(ticketLookupKeys[3], categoriesLookup); }

QCoro::Task<void> AddTicketCubit::fetchLeadOwners() {
    if (isClosed())
        co_return;
    AddTicketState starting = state();
    starting.isLoadingOwners = true;
    starting.ownerError.clear();
    emit(std::move(starting));
    auto fail = [this](const QString &text) {
        AddTicketState next = state();
        next.isLoadingOwners = false;
        if (!text.isEmpty())
            next.ownerError = text;
        emit(std::move(next));
    };
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        fail(crmMissingSessionText);
        co_return;
    }
    QPointer<AddTicketCubit> self(this);
    DialRepoImp repository(*api);
    QCoro::Task<crm::Settled<OwendByResponse>> loading = crm::settle(repository.getOwendBy());
    const crm::Settled<OwendByResponse> outcome = co_await std::move(loading);
    if (!self || isClosed())
        co_return;
    if (const auto failure = outcome.failureText()) {
        fail(*failure);
        co_return;
    }
    AddTicketState next = state();
    // Users and groups arrive in one answer and are replaced together, before nameStoredChoices()
    // looks up the stored "owner" in them.
    next.leadOwners = *outcome.value();
    next.isLoadingOwners = false;
    next.ownerError.clear();
    nameStoredChoices(next);
    emit(std::move(next));
}

// Saves a new ticket. The body is taken by value, so it belongs to the coroutine and doesn't
// depend on the caller's copy. Success and error are reset first, so the outcome of an earlier
// save can't be taken for this one's.
QCoro::Task<void> AddTicketCubit::addTicket(AddTicketRequestBody body) {
    if (isClosed())
        co_return;
    AddTicketState starting = state();
    starting.isAddingTicket = true;
    starting.addTicketSuccess = false;
    starting.addTicketError.clear();
    emit(std::move(starting));
    // An empty error means success here, so a failure must never be passed on with an empty text.
    auto finish = [this](const QString &error) {
        AddTicketState next = state();
        next.isAddingTicket = false;
        next.addTicketSuccess = error.isEmpty();
        next.addTicketError = error;
        emit(std::move(next));
    };
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        finish(crmMissingSessionText);
        co_return;
    }
    QPointer<AddTicketCubit> self(this);
    AddTicketRepoImp repository(*api);
    QCoro::Task<crm::Settled<TicketWriteAnswer>> saving = crm::settle(repository.addTicket(std::move(body)));
    const crm::Settled<TicketWriteAnswer> outcome = co_await std::move(saving);
    // The request has been sent by now: a cubit closed during the wait reports nothing, though the
    // ticket may have been stored.
    if (!self || isClosed())
        co_return;
    const std::optional<QString> failure = outcome.failureText();
    // No failure gives an empty text and so success; a failure with an empty text gets the
    // fallback, as it would otherwise pass for success; any other failure keeps its own text.
    finish(!failure ? QString() : failure->isEmpty() ? QStringLiteral("Failed to add ticket") : *failure);
}

// Works as addTicket() does, but on its own members, so a create and an update don't overwrite
// each other's progress. The keys in clearedKeys go along with the body to the repository.
QCoro::Task<void> AddTicketCubit::updateTicket(int64_t id, EditTicketRequestBody body, QStringList clearedKeys) {
    if (isClosed())
        co_return;
    AddTicketState starting = state();
    starting.isUpdating = true;
    starting.errorMessage.clear();
    starting.updateSuccess = false;
    starting.editTicketSuccess = false;
    emit(std::move(starting));
    auto finish = [this](const QString &error) {
        AddTicketState next = state();
        next.isUpdating = false;
        // Both success flags are set alike, here and at the start, so a listener to either sees
        // the same result.
        next.updateSuccess = error.isEmpty();
        next.editTicketSuccess = error.isEmpty();
        next.errorMessage = error;
        emit(std::move(next));
    };
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        finish(crmMissingSessionText);
        co_return;
    }
    QPointer<AddTicketCubit> self(this);
    AddTicketRepoImp repository(*api);
    QCoro::Task<crm::Settled<TicketWriteAnswer>> saving =
        crm::settle(repository.editTicket(std::move(body), id, std::move(clearedKeys)));
    const crm::Settled<TicketWriteAnswer> outcome = co_await std::move(saving);
    if (!self || isClosed())
        co_return;
    const std::optional<QString> failure = outcome.failureText();
    // The fallback text keeps a failure without words from reaching finish() as an empty text,
    // which would count as success.
    finish(!failure ? QString() : failure->isEmpty() ? QStringLiteral("Failed to update ticket") : *failure);
}
