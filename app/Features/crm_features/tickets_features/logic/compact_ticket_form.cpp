/*
 * Backs the compact ticket edit page by turning a ticket into plain editable strings, describing
 * the fields that show them, and turning the edited strings into an update. holdersOf fills a
 * Holders from the ticket, choose and the text inputs change it, and updateOf compares the filled
 * and the edited copies so that differences drive what is sent. What a field looks like comes from
 * two static tables combined with the server's field metadata, while the options come from the
 * lists in AddTicketState. Apart from those tables nothing is kept here: each function works from
 * the state and holders passed in, so results follow the lists as they load.
 */
#include "Features/crm_features/tickets_features/logic/compact_ticket_form.h"

#include "Features/crm_features/tickets_features/logic/ticket_display.h"

namespace compact_ticket_form {

namespace {

QString compactTicketDecimal(std::optional<int64_t> id) { return id ? QString::number(*id) : QString(); }

// Blanks around the number are dropped, but the rest must be a whole decimal that fits 64 bits: "
// 12 " gives 12, while "12a", an empty text or an overflowing number gives no value.
std::optional<int64_t> compactTicketInteger(const QString &text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

// Holders mark "nothing chosen" with an empty string, ticket_form::Values with an absent optional;
// this bridges the two.
std::optional<QString> compactTicketSelection(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Appends one choice per record, in list order. A record without an id is skipped, since its
// choice would have no value to store; one without a name is still offered, with an empty text.
// name must return an optional string.
template <typename Record, typename Name>
void compactTicketRecordChoices(QList<Choice> &choices, const QList<Record> &records, Name name) {
    for (const Record &record : records)
        if (const std::optional<int64_t> id = record.id())
            choices << Choice{QString::number(*id), name(record).value_or(QString())};
}

} // namespace

// The page's sections and the order of fields in them. validate walks this table too, so a field
// left out here is never checked. The list is built once and the reference stays valid afterwards.
const QList<Section> &sections() {
    static const QList<Section> all{
        {QStringLiteral("Basic Information"), {Field::name, Field::dueDate, Field::description}},
        {QStringLiteral("Resolution Details"), {Field::resolution, Field::notes}},
        {QStringLiteral("Ticket Classification"), {Field::priority, Field::status, Field::severity, Field::category}},
        {QStringLiteral("Related Entities"), {Field::contact, Field::lead, Field::parent}},
        {QStringLiteral("Ownership"), {Field::owner}}};
    return all;
}

// Per field: metadata keys, default label, kind, a line count and the placeholder. Where two keys
// are given, either can match the server's metadata. For contact, lead and parent the first key is
// also the one their stored choice is looked up by, so it must match the key used in
// storedChoices.
const FieldInfo &infoOf(Field field) {
    static const QList<FieldInfo> all{
        {Field::name, {"name"}, "Ticket Name", Kind::text, 1, {}},
        {Field::dueDate, {"due_date", "due_time"}, "Due Date", Kind::date, 1, {}},
        {Field::description, {"description"}, "Description", Kind::text, 3, {}},
        {Field::resolution, {"resolution"}, "Resolution", Kind::text, 2, {}},
        {Field::notes, {"notes"}, "Notes", Kind::text, 2, {}},
        {Field::priority, {"ticket_priority_id"}, "Priority", Kind::choice, 1, "Select Priority"},
        {Field::status, {"ticket_status_id"}, "Status", Kind::choice, 1, "Select Status"},
        {Field::severity, {"ticket_severity_id"}, "Severity", Kind::choice, 1, "Select Severity"},
        {Field::category, {"ticket_category_id"}, "Category", Kind::choice, 1, "Select Category"},
        {Field::contact, {"contact_id"}, "Contact", Kind::choice, 1, "Select Contact"},
        {Field::lead, {"lead_id"}, "Lead", Kind::choice, 1, "Select Lead"},
        {Field::parent, {"parent_id"}, "Parent Ticket", Kind::choice, 1, "Select Parent Ticket"},
        {Field::owner, {"ticket_owner_id", "owned_by"}, "Owner", Kind::owner, 1, "Select Owner"}};
    for (const FieldInfo &info : all)
        if (info.field == field)
            return info;
    // Reached only for a field missing from the table; it then gets the entry of name, so a new
    // Field needs its own row.
    return all.constFirst();
}

// Takes the starting values of the form. Absent numbers and texts become empty strings, which the
// other functions read as "nothing entered". The result serves as the "before" side of updateOf,
// so a copy must be kept unedited.
Holders holdersOf(const Ticket &ticket) {
    Holders holders;
    holders.name = ticket.name().value_or(QString());
    // The date as written, never moved by a zone; a text that is no date stays as received.
    const std::optional<QDate> due = ticket_display::writtenDate(ticket.dueDate());
    holders.dueDate = due ? due->toString(Qt::ISODate) : ticket.dueDate().value_or(QString());
    holders.ownerKey = compactTicketDecimal(ticket.ownedById());
    holders.description = ticket.description().value_or(QString());
    holders.resolution = ticket.resolution().value_or(QString());
    holders.notes = ticket.notes().value_or(QString());
    holders.contact = compactTicketDecimal(ticket.integer("contact_id"));
    holders.account = compactTicketDecimal(ticket.integer("account_id"));
    holders.lead = compactTicketDecimal(ticket.integer("lead_id"));
    holders.parent = compactTicketDecimal(ticket.integer("parent_id"));
    holders.ownerNumber = compactTicketDecimal(ticket.ticketOwnerId());
    holders.priority = compactTicketDecimal(ticket.priorityId());
    holders.status = compactTicketDecimal(ticket.statusId());
    holders.severity = compactTicketDecimal(ticket.severityId());
    holders.category = compactTicketDecimal(ticket.categoryId());
    return holders;
}

QString &holderOf(Holders &holders, Field field) {
    switch (field) {
    case Field::name:
        return holders.name;
    case Field::dueDate:
        return holders.dueDate;
    case Field::description:
        return holders.description;
    case Field::resolution:
        return holders.resolution;
    case Field::notes:
        return holders.notes;
    case Field::priority:
        return holders.priority;
    case Field::status:
        return holders.status;
    case Field::severity:
        return holders.severity;
    case Field::category:
        return holders.category;
    case Field::contact:
        return holders.contact;
    case Field::lead:
        return holders.lead;
    case Field::parent:
        return holders.parent;
    // The owner's holder is the key, returned below the switch; ownerNumber is not reachable
    // through this function and is kept in step by choose.
    case Field::owner:
        break;
    }
    return holders.ownerKey;
}

// Shares the switch above. The cast is harmless to const holders because that overload only picks
// a member and the reference handed back is const again.
const QString &holderOf(const Holders &holders, Field field) { return holderOf(const_cast<Holders &>(holders), field); }

// While no metadata is there, every field shows; once there is some, only the fields it describes
// do.
bool isVisible(const QList<TicketFieldMeta> &fields, Field field) {
    return fields.isEmpty() || ticket_form::findField(fields, infoOf(field).keys).has_value();
}

QString labelOf(const QList<TicketFieldMeta> &fields, Field field) {
    const FieldInfo &info = infoOf(field);
    const std::optional<TicketFieldMeta> described = ticket_form::findField(fields, info.keys);
    const QString label = described ? described->label.value_or(QString()).trimmed() : QString();
    return label.isEmpty() ? info.defaultLabel : label;
}

bool isRequired(const QList<TicketFieldMeta> &fields, Field field) {
    // A due date is optional here whatever the metadata says.
    if (field == Field::dueDate)
        return false;
    const std::optional<TicketFieldMeta> described = ticket_form::findField(fields, infoOf(field).keys);
    // Without a description only the name is demanded, which keeps that rule in force before the
    // metadata arrives.
    if (!described)
        return field == Field::name;
    // One sign is enough: a field not flagged as required is still demanded when its validation
    // says so or when it may not be null.
    return described->required || described->isRequiredFromValidation() || !described->nullable;
}

// The first choice is always the placeholder with an empty value, so picking it empties the field.
// edited is the id of the ticket on the page, needed to keep it out of its own parent list.
QList<Choice> choicesOf(const AddTicketState &state, Field field, std::optional<int64_t> edited) {
    QList<Choice> choices{Choice{{}, infoOf(field).placeholder}};
    const auto lookups = [&](ticket_form::Control control) {
        for (const CrmLookupItem &item : ticket_form::lookupItems(state, control))
            choices << Choice{QString::number(item.id), item.name};
    };
    switch (field) {
    case Field::priority:
        lookups(ticket_form::Control::priority);
        break;
    case Field::status:
        lookups(ticket_form::Control::status);
        break;
    case Field::severity:
        lookups(ticket_form::Control::severity);
        break;
    case Field::category:
        lookups(ticket_form::Control::category);
        break;
    case Field::contact:
        compactTicketRecordChoices(choices, state.allContacts, [](const Contact &c) { return c.fullName(); });
        break;
    case Field::lead:
        compactTicketRecordChoices(choices, state.allLeads, [](const Lead &l) { return l.fullName(); });
        break;
    case Field::parent:
        // With no edited id the comparison excludes nothing, and every ticket that has an id is
        // offered.
        for (const Ticket &ticket : state.allTickets)
            if (const std::optional<int64_t> id = ticket.id(); id && id != edited)
                choices << Choice{QString::number(*id), ticket.name().value_or(QString())};
        break;
    case Field::owner:
        if (state.leadOwners) {
            // Users come before groups, and a title is added only when its group has entries.
            // Titles are flagged as headers, so the searches here and in shownOf pass over them.
            for (const auto &[title, value, entries] :
                 {std::tuple{QStringLiteral("Users"), QStringLiteral("users_header"), state.leadOwners->users()},
                  std::tuple{QStringLiteral("Groups"), QStringLiteral("groups_header"), state.leadOwners->groups()}}) {
                if (entries.empty())
                    continue;
                choices << Choice{value, title, true};
                for (const auto &[key, name] : entries)
                    choices << Choice{key, name};
            }
        }
        break;
    default:
        break;
    }
    // The edited ticket's own related record or owner, when no loaded list holds it: the field shows it still.
    const bool related = field == Field::contact || field == Field::lead || field == Field::parent;
    if (!related && field != Field::owner)
        return choices; // a look-up list carries it already
    // Stored contacts, leads and parents are filed under their metadata key, the owner under
    // "owner".
    const auto stored =
        state.storedChoices.constFind(related ? infoOf(field).keys.constFirst() : QStringLiteral("owner"));
    if (stored == state.storedChoices.cend() || stored->value.isEmpty() ||
        (field == Field::parent && edited && stored->value == QString::number(*edited)))
        return choices;
    // Avoids a duplicate. If contact 42 is stored and the list holds 7 and 9, the result is
    // placeholder, 7, 9, 42; if the list already holds 42, nothing is added.
    for (const Choice &choice : choices)
        if (!choice.header && choice.value == stored->value)
            return choices;
    choices << Choice{stored->value, ticket_form::storedChoiceText(*stored)};
    return choices;
}

// Gives the held value only when a selectable choice carries it, so a control is never told to
// show an entry it lacks. A value that no list offers gives nothing, and validate then treats the
// field as unselected.
std::optional<QString> shownOf(const AddTicketState &state, Field field, const Holders &holders,
                               std::optional<int64_t> edited) {
    const QString &value = holderOf(holders, field);
    if (value.isEmpty())
        return std::nullopt;
    for (const Choice &choice : choicesOf(state, field, edited))
        if (!choice.header && choice.value == value)
            return value;
    return std::nullopt;
}

void choose(Holders &holders, Field field, const QString &value) {
    const bool nothing = value.isEmpty() || value.endsWith(QLatin1String("_header"));
    if (field != Field::owner) {
        holderOf(holders, field) = value;
        return;
    }
    // The number is what follows the last dash of the key: "x-12" gives "12". A key without a dash
    // is taken whole, because the search yields -1 and the cut starts at 0. Empty values and the
    // two group titles clear both parts together.
    holders.ownerKey = nothing ? QString() : value;
    holders.ownerNumber = nothing ? QString() : value.mid(value.lastIndexOf(QLatin1Char('-')) + 1);
}

// Priority, severity and category loads do not count here; their choices fill in as they arrive.
bool isLoading(const AddTicketState &state) {
    return state.isLoadingContacts || state.isLoadingOwners || state.isLoadingStatuses || state.isLoadingTicketFields;
}

// The contacts error wins when both are set; errors of the other lists are not reported here.
QString loadError(const AddTicketState &state) {
    return !state.contactsError.isEmpty() ? state.contactsError : state.ticketFieldsError;
}

// Returns one message per failing field, so an empty result means the form may be sent. Fields
// that are hidden are passed over, since the agent could not fill them in. Choices are judged by
// shownOf and therefore depend on the lists loaded at that moment.
QHash<Field, QString> validate(const AddTicketState &state, const Holders &holders, std::optional<int64_t> edited) {
    QHash<Field, QString> messages;
    for (const Section &section : sections())
        for (const Field field : section.fields) {
            if (!isVisible(state.ticketFields, field) || !isRequired(state.ticketFields, field))
                continue;
            const Kind kind = infoOf(field).kind;
            // Blanks alone are no entry.
            if (kind == Kind::text && holderOf(holders, field).trimmed().isEmpty())
                messages.insert(field, QStringLiteral("Please enter ") + labelOf(state.ticketFields, field));
            else if ((kind == Kind::choice || kind == Kind::owner) && !shownOf(state, field, holders, edited))
                messages.insert(field, QStringLiteral("Please select a ") + labelOf(state.ticketFields, field));
        }
    return messages;
}

// Texts, look-ups and the owner are compared by ticket_form::updateOf; the due date and the
// related records are added here. Both sides go through the same conversion, so a difference can
// only come from the holders.
ticket_form::Update updateOf(const AddTicketState &state, const Holders &before, const Holders &now) {
    const auto values = [](const Holders &holders) {
        ticket_form::Values values;
        values.name = holders.name;
        values.description = holders.description;
        values.resolution = holders.resolution;
        values.notes = holders.notes;
        values.status = compactTicketSelection(holders.status);
        values.priority = compactTicketSelection(holders.priority);
        values.severity = compactTicketSelection(holders.severity);
        values.category = compactTicketSelection(holders.category);
        values.ownerKey = compactTicketSelection(holders.ownerKey);
        return values;
    };
    ticket_form::Update update = ticket_form::updateOf(state, values(before), values(now));
    EditTicketRequestBody &body = update.body;
    // Blanks around the date are no change, so an untouched date adds nothing to the body.
    if (before.dueDate.trimmed() != now.dueDate.trimmed()) {
        const std::optional<QDate> due = ticket_display::writtenDate(now.dueDate);
        // A typed text that is no date goes as typed, for the server to judge.
        body.dueDate = due ? due->toString(QStringLiteral("yyyy-MM-dd")) : now.dueDate.trimmed();
        // An emptied date is reported by its key in clearedKeys, not as an empty text in the body.
        if (body.dueDate->isEmpty()) {
            body.dueDate.reset();
            update.clearedKeys << QStringLiteral("due_date");
        }
    }
    // An unchanged id leaves the slot alone. Going from "7" to "9" puts 9 in the slot; going from
    // "7" to empty leaves the slot without a value and adds the key to clearedKeys, which is what
    // tells clearing apart from not touching.
    const auto related = [&](const char *key, const QString &was, const QString &is, std::optional<int64_t> &slot) {
        if (was.trimmed() == is.trimmed())
            return;
        slot = compactTicketInteger(is);
        if (is.trimmed().isEmpty())
            update.clearedKeys << QString::fromLatin1(key);
    };
    related("contact_id", before.contact, now.contact, body.contactId);
    related("account_id", before.account, now.account, body.accountId);
    related("lead_id", before.lead, now.lead, body.leadId);
    related("parent_id", before.parent, now.parent, body.parentId);
    return update;
}

} // namespace compact_ticket_form
