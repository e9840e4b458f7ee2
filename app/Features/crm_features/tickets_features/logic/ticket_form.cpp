/*
 * Carries the ticket form's values from a ticket to a request body, with labels, required marks
 * and drop-down entries worked out from the AddTicketState on the way. For an edit, valuesOf fills
 * the values and resolveOwnerKey finds the look-up key for the owner, which must be in place
 * before the "before" snapshot is taken. validate then checks what the drop-downs can show, and
 * createBody or updateOf builds the request. The functions hold no state of their own apart from
 * the constant control table, so the same state and values give the same result.
 */
#include "Features/crm_features/tickets_features/logic/ticket_form.h"

#include "Features/crm_features/shared/logic/record_form.h"
#include "Features/crm_features/tickets_features/logic/ticket_display.h"

namespace ticket_form {

namespace {

// The whole selection must read as an integer; an empty or other text gives none rather than 0, so
// no false id reaches a body.
std::optional<int64_t> ticketSelectionId(const std::optional<QString> &selection) {
    if (!selection)
        return std::nullopt;
    bool ok = false;
    const qlonglong id = selection->toLongLong(&ok);
    return ok ? std::optional<int64_t>(id) : std::nullopt;
}

std::optional<QString> ticketTrimmedOrNone(const QString &text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

std::optional<QString> ticketDecimal(std::optional<int64_t> id) {
    return id ? std::optional<QString>(QString::number(*id)) : std::nullopt;
}

} // namespace

// Controls without a selection of their own, such as name or dueDate, fall through to the owner
// key, so callers must pass drop-down controls only.
std::optional<QString> &selectionOf(Values &values, Control control) {
    switch (control) {
    case Control::status:
        return values.status;
    case Control::priority:
        return values.priority;
    case Control::severity:
        return values.severity;
    case Control::category:
        return values.category;
    default:
        return values.ownerKey;
    }
}

const std::optional<QString> &selectionOf(const Values &values, Control control) {
    // The cast lets both overloads share one switch; nothing is written, and the slot goes back
    // out as const.
    return selectionOf(const_cast<Values &>(values), control);
}

const QList<ControlInfo> &controls() {
    // The order is the form order and the order validate checks in. The first key of status,
    // priority, severity and category is also the key lookupItems uses in storedChoices, so
    // putting another key first would lose the edited ticket's stored value.
    static const QList<ControlInfo> all{
        {Control::name, {"name"}, "Ticket Name", true, "Enter ticket subject", 1, {}},
        {Control::description, {"description"}, "Description", false, "Describe the issue or request", 4, {}},
        {Control::status, {"ticket_status_id"}, "Status", false, "Select Status", 1, "status"},
        {Control::priority, {"ticket_priority_id"}, "Priority", false, "Select Priority", 1, "priority"},
        {Control::severity, {"ticket_severity_id"}, "Severity", false, "Select Severity", 1, "severity"},
        {Control::category, {"ticket_category_id"}, "Category", false, "Select Category", 1, "category"},
        {Control::owner, {"ticket_owner_id", "owned_by"}, "Assigned To", false, "Select Owner", 1, "owner"},
        {Control::dueDate, {"due_date", "due_time"}, "Due Date", false, "Select Due Date", 1, {}},
        {Control::resolution, {"resolution"}, "Resolution", false, "Resolution notes (if applicable)", 3, {}},
        {Control::notes, {"notes"}, "Internal Notes", false, "Add any internal notes", 3, {}}};
    return all;
}

const ControlInfo &controlInfo(Control control) {
    for (const ControlInfo &each : controls())
        if (each.control == control)
            return each;
    // Every Control has a row in the table, so this is reached only if a new enumerator is added
    // without one.
    return controls().constFirst();
}

std::optional<TicketFieldMeta> findField(const QList<TicketFieldMeta> &fields, const QStringList &keys) {
    QStringList wanted;
    for (const QString &key : keys)
        if (const QString clean = key.trimmed().toLower(); !clean.isEmpty())
            wanted << clean;
    // Metadata order decides, not the order of keys: if both "ticket_owner_id" and "owned_by" are
    // described, the one the server lists first supplies the label and required mark.
    for (const TicketFieldMeta &field : fields)
        if (wanted.contains(field.key.value_or(QString()).trimmed().toLower()))
            return field;
    return std::nullopt;
}

QString fieldLabel(const QList<TicketFieldMeta> &fields, const ControlInfo &control) {
    const std::optional<TicketFieldMeta> field = findField(fields, control.keys);
    const QString label = field ? field->label.value_or(QString()).trimmed() : QString();
    return label.isEmpty() ? control.fallbackLabel : label;
}

bool fieldRequired(const QList<TicketFieldMeta> &fields, const ControlInfo &control) {
    // This also keeps validate from treating the date as a drop-down, where selectionOf would hand
    // it the owner key.
    if (control.control == Control::dueDate)
        return false;
    const std::optional<TicketFieldMeta> field = findField(fields, control.keys);
    if (!field)
        return control.fallbackRequired;
    // One mark is enough: a field that is not nullable is required even when its required flag is
    // false.
    return field->required || field->isRequiredFromValidation() || !field->nullable;
}

QList<OwnerItem> ownerItems(const std::optional<OwendByResponse> &owners) {
    QList<OwnerItem> items;
    if (!owners)
        return items;
    const crm::TextEntries groups = owners->groups();
    // A header is added only with entries beneath it, so an empty group or user list leaves no
    // bare heading.
    if (!groups.empty()) {
        items << OwnerItem{{}, QStringLiteral("Groups"), true, false};
        for (const auto &[key, name] : groups)
            items << OwnerItem{key, name, false, true};
    }
    const crm::TextEntries users = owners->users();
    if (!users.empty()) {
        items << OwnerItem{{}, QStringLiteral("Users"), true, false};
        for (const auto &[key, name] : users)
            items << OwnerItem{key, name, false, false};
    }
    return items;
}

bool isOwnerKey(const std::optional<OwendByResponse> &owners, const QString &key) {
    for (const OwnerItem &item : ownerItems(owners))
        if (!item.header && item.value == key)
            return true;
    return false;
}

QList<OwnerItem> ownerItems(const AddTicketState &state) {
    QList<OwnerItem> items = ownerItems(state.leadOwners);
    const auto stored = state.storedChoices.constFind(QStringLiteral("owner"));
    // The end test must come first, since the later parts dereference the iterator. An owner the
    // look-up already holds is not added twice.
    if (stored == state.storedChoices.cend() || stored->value.isEmpty() || isOwnerKey(state.leadOwners, stored->value))
        return items;
    items << OwnerItem{stored->value, storedChoiceText(*stored), false, false};
    return items;
}

// Accepts the stored owner as well as the look-up's, unlike the overload on the look-up alone;
// updateOf relies on that difference.
bool isOwnerKey(const AddTicketState &state, const QString &key) {
    for (const OwnerItem &item : ownerItems(state))
        if (!item.header && item.value == key)
            return true;
    return false;
}

QString storedChoiceText(const AddTicketState::StoredChoice &stored) {
    return record_form::storedChoiceText(stored.name);
}

QList<CrmLookupItem> lookupItems(const AddTicketState &state, Control control) {
    QList<CrmLookupItem> items;
    switch (control) {
    case Control::status:
        items = state.leadStatuses;
        break;
    case Control::priority:
        items = state.ticketPriority;
        break;
    case Control::severity:
        items = state.severities;
        break;
    case Control::category:
        items = state.leadLanguages;
        // Categories are read from leadLanguages and statuses from leadStatuses; the drop-downs
        // depend on these lists whatever their names suggest.
        break;
    default:
        return items;
    }
    const auto stored = state.storedChoices.constFind(controlInfo(control).keys.constFirst());
    const std::optional<int64_t> id =
        stored == state.storedChoices.cend() ? std::nullopt : ticketSelectionId(stored->value);
    if (!id)
        return items;
    // The stored value is appended only when its id is missing: with ids 1 to 4 loaded and 9
    // stored, the drop-down gets a fifth entry, and shownSelection can then show "9".
    for (const CrmLookupItem &item : items)
        if (item.id == *id)
            return items;
    items << CrmLookupItem{*id, storedChoiceText(*stored)};
    return items;
}

// A selection that no current entry carries shows as none, so a required drop-down fails
// validation even though values still holds a text. Ids are compared as decimal text, so "07" does
// not match id 7.
std::optional<QString> shownSelection(const AddTicketState &state, Control control, const Values &values) {
    const std::optional<QString> &selection = selectionOf(values, control);
    if (!selection || selection->isEmpty())
        return std::nullopt;
    if (control == Control::owner)
        return isOwnerKey(state, *selection) ? selection : std::nullopt;
    for (const CrmLookupItem &item : lookupItems(state, control))
        if (QString::number(item.id) == *selection)
            return selection;
    return std::nullopt;
}

QHash<Control, QString> validate(const AddTicketState &state, const Values &values) {
    QHash<Control, QString> messages;
    const QHash<Control, QString> texts{{Control::name, values.name},
                                        {Control::description, values.description},
                                        {Control::resolution, values.resolution},
                                        {Control::notes, values.notes}};
    for (const ControlInfo &control : controls()) {
        if (!fieldRequired(state.ticketFields, control))
            continue;
        if (texts.contains(control.control)) {
            // Text of blanks alone counts as missing. With the fallback label the name's message
            // reads "Please enter ticket name".
            if (texts.value(control.control).trimmed().isEmpty())
                messages.insert(control.control,
                                QStringLiteral("Please enter ") + fieldLabel(state.ticketFields, control).toLower());
            continue;
        }
        if (!shownSelection(state, control.control, values)) {
            const std::optional<TicketFieldMeta> field = findField(state.ticketFields, control.keys);
            // The label is looked up again without its fallback, so an unlabelled owner gives
            // "Please select owner" from the control's word instead of "Please select assigned
            // to".
            const QString label = field ? field->label.value_or(QString()).trimmed() : QString();
            messages.insert(control.control,
                            QStringLiteral("Please select ") + (label.isEmpty() ? control.word : label.toLower()));
        }
    }
    return messages;
}

std::optional<int64_t> ownerIdOf(const QString &ownerKey) {
    // The last dash separates the number, so "user-12" and "12" both give 12, and "user-" gives
    // none.
    const qsizetype dash = ownerKey.lastIndexOf(QLatin1Char('-'));
    bool ok = false;
    const qlonglong id = (dash < 0 ? ownerKey : ownerKey.mid(dash + 1)).toLongLong(&ok);
    return ok ? std::optional<int64_t>(id) : std::nullopt;
}

bool sendsOwnedBy(const QList<TicketFieldMeta> &fields, const QString &ownerKey) {
    if (ownerKey.isEmpty())
        return false;
    return fields.isEmpty() ||
           (findField(fields, {QStringLiteral("owned_by")}) && !findField(fields, {QStringLiteral("ticket_owner_id")}));
}

// Builds the body without checking it, so validate has to run first. An owner key can fill two
// fields: without metadata, "user-12" sets ownedBy to "user-12" and ticketOwnerId to 12.
AddTicketRequestBody createBody(const AddTicketState &state, const Values &values) {
    AddTicketRequestBody body;
    const QString ownerKey = values.ownerKey.value_or(QString()).trimmed();
    body.name = values.name.trimmed();
    if (values.dueDate)
        body.dueDate = values.dueDate->toString(QStringLiteral("yyyy-MM-dd"));
    if (sendsOwnedBy(state.ticketFields, ownerKey))
        body.ownedBy = ownerKey;
    body.description = ticketTrimmedOrNone(values.description);
    body.resolution = ticketTrimmedOrNone(values.resolution);
    body.notes = ticketTrimmedOrNone(values.notes);
    body.ticketOwnerId = ownerIdOf(ownerKey);
    body.ticketPriorityId = ticketSelectionId(values.priority);
    body.ticketStatusId = ticketSelectionId(values.status);
    body.ticketSeverityId = ticketSelectionId(values.severity);
    body.ticketCategoryId = ticketSelectionId(values.category);
    return body;
}

// The owner key set here is the bare owner number, which resolveOwnerKey can replace with a
// look-up key. The due date keeps its day only, and one that cannot be read becomes none.
Values valuesOf(const Ticket &ticket) {
    Values values;
    values.name = ticket.name().value_or(QString());
    values.description = ticket.description().value_or(QString());
    values.resolution = ticket.resolution().value_or(QString());
    values.notes = ticket.notes().value_or(QString());
    values.status = ticketDecimal(ticket.statusId());
    values.priority = ticketDecimal(ticket.priorityId());
    values.severity = ticketDecimal(ticket.severityId());
    values.category = ticketDecimal(ticket.categoryId());
    values.ownerKey = ticketDecimal(ticket.ticketOwnerId());
    values.dueDate = ticket_display::writtenDate(ticket.dueDate());
    return values;
}

std::optional<QString> resolveOwnerKey(const Ticket &ticket, const std::optional<OwendByResponse> &owners) {
    const QString kind = ticket.ownedByType().value_or(QString()).toLower();
    // The id must come from the same source as the kind: ownedById belongs to a named kind, and
    // ticketOwnerId is used when no kind is given.
    const std::optional<int64_t> id = kind.isEmpty() ? ticket.ticketOwnerId() : ticket.ownedById();
    if (!id)
        return std::nullopt;
    std::optional<QString> found;
    for (const OwnerItem &item : ownerItems(owners)) {
        if (item.header || ownerIdOf(item.value) != id)
            continue;
        const qsizetype dash = item.value.lastIndexOf(QLatin1Char('-'));
        const QString prefix = dash < 0 ? QString() : item.value.left(dash).toLower();
        // With a kind containing "user", "user-5" passes while "group-5" and a bare "5" are
        // skipped. Without a kind the prefix is not compared, so "user-5" and "group-5" both match
        // 5 and the result is none.
        if (!kind.isEmpty() && (prefix.isEmpty() || !kind.contains(prefix)))
            continue;
        if (found)
            return std::nullopt; // two owners answer to this number: pick none rather than the wrong one
        found = item.value;
    }
    return found;
}

// Compares each value with its snapshot and fills the body slot or the cleared keys only where
// they differ; an untouched form gives an empty update.
Update updateOf(const AddTicketState &state, const Values &before, const Values &now) {
    Update update;
    EditTicketRequestBody &body = update.body;
    const auto text = [&update](const char *key, const QString &was, const QString &is, std::optional<QString> &slot) {
        // Both sides are trimmed, so added outer blanks are no change. Notes going from "call
        // back" to blanks leave the slot empty and add "notes" to the cleared keys.
        if (was.trimmed() == is.trimmed())
            return;
        slot = ticketTrimmedOrNone(is);
        if (!slot)
            update.clearedKeys << QString::fromLatin1(key);
    };
    text("name", before.name, now.name, body.name);
    text("description", before.description, now.description, body.description);
    text("resolution", before.resolution, now.resolution, body.resolution);
    text("notes", before.notes, now.notes, body.notes);
    const auto choice = [&update](const char *key, const std::optional<QString> &was, const std::optional<QString> &is,
                                  std::optional<int64_t> &slot) {
        // An unset selection and an empty one count as equal, so opening a drop-down and keeping
        // its placeholder sends nothing.
        if (was.value_or(QString()) == is.value_or(QString()))
            return;
        slot = ticketSelectionId(is);
        // Clearing depends on the selection being empty, not on the slot, so a text that is no
        // number is not taken as a wish to clear.
        if (is.value_or(QString()).isEmpty())
            update.clearedKeys << QString::fromLatin1(key);
    };
    choice("ticket_priority_id", before.priority, now.priority, body.ticketPriorityId);
    choice("ticket_status_id", before.status, now.status, body.ticketStatusId);
    choice("ticket_severity_id", before.severity, now.severity, body.ticketSeverityId);
    choice("ticket_category_id", before.category, now.category, body.ticketCategoryId);
    // A day shown from a stored date-time goes back only when the agent picked another one.
    if (now.dueDate && now.dueDate != before.dueDate)
        body.dueDate = now.dueDate->toString(QStringLiteral("yyyy-MM-dd"));
    const QString ownerBefore = before.ownerKey.value_or(QString()).trimmed();
    const QString ownerNow = now.ownerKey.value_or(QString()).trimmed();
    if (ownerBefore != ownerNow) {
        if (ownerNow.isEmpty()) {
            // The former key decides whether "owned_by" is cleared too, because sendsOwnedBy
            // refuses the empty new one.
            if (sendsOwnedBy(state.ticketFields, ownerBefore))
                update.clearedKeys << QStringLiteral("owned_by");
            update.clearedKeys << QStringLiteral("ticket_owner_id");
        } else {
            // The test uses the look-up alone, not the whole state, so a stored owner that the
            // look-up lacks goes out through ticketOwnerId only.
            if (sendsOwnedBy(state.ticketFields, ownerNow) && isOwnerKey(state.leadOwners, ownerNow))
                body.ownedBy = ownerNow;
            body.ticketOwnerId = ownerIdOf(ownerNow);
        }
    }
    return update;
}

} // namespace ticket_form
