#pragma once

#include "Features/crm_features/leads_features/data/lead_form_records.h"
#include "Features/crm_features/shared/data/crm_lookup.h"
#include "Features/crm_features/tickets_features/data/ticket_records.h"
#include "Features/crm_features/tickets_features/logic/add_ticket_cubit.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The fixed ticket form of the add and edit pages: ten controls whose labels and required marks come from
// the server's field metadata, their checks, and the body built from their values.
namespace ticket_form {

enum class Control { name, description, status, priority, severity, category, owner, dueDate, resolution, notes };

struct ControlInfo {
    Control control;
    QStringList keys; // the metadata keys that describe it
    QString fallbackLabel;
    bool fallbackRequired = false;
    QString hint;
    int lines = 1; // text inputs
    QString word;  // a drop-down's noun in its message when it has no usable label
};

// Every control in form order.
const QList<ControlInfo> &controls();
const ControlInfo &controlInfo(Control control);

// The first field, in metadata order, whose trimmed lower-case key is one of keys; none when none is.
std::optional<TicketFieldMeta> findField(const QList<TicketFieldMeta> &fields, const QStringList &keys);
QString fieldLabel(const QList<TicketFieldMeta> &fields, const ControlInfo &control);
// The due-date picker is never required.
bool fieldRequired(const QList<TicketFieldMeta> &fields, const ControlInfo &control);

// What the agent has entered. A selection is the decimal id of a look-up item, or an owner key.
struct Values {
    QString name;
    QString description;
    QString resolution;
    QString notes;
    std::optional<QString> status;
    std::optional<QString> priority;
    std::optional<QString> severity;
    std::optional<QString> category;
    std::optional<QString> ownerKey;
    std::optional<QDate> dueDate;
};

// One entry of the owner drop-down: a header ("Groups", "Users") that cannot be chosen, or an owner.
struct OwnerItem {
    QString value; // empty for a header
    QString text;
    bool header = false;
    bool group = false;
};
// The selection slot of a drop-down control (the owner key for the owner drop-down).
std::optional<QString> &selectionOf(Values &values, Control control);
const std::optional<QString> &selectionOf(const Values &values, Control control);

QList<OwnerItem> ownerItems(const std::optional<OwendByResponse> &owners);
bool isOwnerKey(const std::optional<OwendByResponse> &owners, const QString &key);
// The owner drop-down's entries: the look-up's, then the edited ticket's own owner when the look-up lacks it.
QList<OwnerItem> ownerItems(const AddTicketState &state);
bool isOwnerKey(const AddTicketState &state, const QString &key);

// The text of a stored choice no list names: its last listed name, else "Unknown".
QString storedChoiceText(const AddTicketState::StoredChoice &stored);

// The look-up list a drop-down offers, with the edited ticket's own value when the list lacks it.
QList<CrmLookupItem> lookupItems(const AddTicketState &state, Control control);
// The selection a drop-down shows: only one its items hold.
std::optional<QString> shownSelection(const AddTicketState &state, Control control, const Values &values);

// The message under each control whose check fails, by control.
QHash<Control, QString> validate(const AddTicketState &state, const Values &values);

// The number after the last "-" of an owner key, or the whole key without one; none when not an integer.
std::optional<int64_t> ownerIdOf(const QString &ownerKey);
// Whether "owned_by" is sent for this owner key: without metadata, or when the metadata knows "owned_by"
// and not "ticket_owner_id".
bool sendsOwnedBy(const QList<TicketFieldMeta> &fields, const QString &ownerKey);

// The create body of the values.
AddTicketRequestBody createBody(const AddTicketState &state, const Values &values);

// The values an edit page starts with, taken from the ticket as written.
Values valuesOf(const Ticket &ticket);
// The owner look-up key of the ticket's owner: the key whose number matches its owner id and, when the ticket
// names its owner's kind, whose prefix names the same kind. None when no key or more than one matches.
std::optional<QString> resolveOwnerKey(const Ticket &ticket, const std::optional<OwendByResponse> &owners);

// An update: its body, and the keys the agent emptied, which the server is to clear. The server has no read of
// one ticket, so the form starts from a list row that may be stale; it keeps every key a body leaves out. So
// only what the agent changed goes: a status another agent set since, or a due date stored with its time,
// survives an edit of the notes.
struct Update {
    EditTicketRequestBody body;
    QStringList clearedKeys;
};
// before: the values the form showed when it opened (with the owner key as resolved); now: the values at submit.
// A text goes trimmed, a blank one as cleared when it showed text; a due date only when the agent picked another
// day; "owned_by" goes only with an owner key of the look-up, never a bare number.
Update updateOf(const AddTicketState &state, const Values &before, const Values &now);

} // namespace ticket_form
