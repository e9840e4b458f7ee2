#pragma once

#include "Features/crm_features/tickets_features/logic/add_ticket_cubit.h"
#include "Features/crm_features/tickets_features/logic/ticket_form.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The compact ticket edit form: thirteen fields in five sections whose labels, required marks and presence
// follow the server's field metadata, kept as texts the agent edits, and the update built from them.
namespace compact_ticket_form {

enum class Field {
    name,
    dueDate,
    description,
    resolution,
    notes,
    priority,
    status,
    severity,
    category,
    contact,
    lead,
    parent,
    owner
};
enum class Kind { text, date, choice, owner };

struct FieldInfo {
    Field field;
    QStringList keys;
    QString defaultLabel;
    Kind kind;
    int lines = 1;
    QString placeholder; // the choice's first entry, which chooses nothing
};

struct Section {
    QString title;
    QList<Field> fields;
};

const QList<Section> &sections();
const FieldInfo &infoOf(Field field);

// Everything the form edits, as text: empty when the ticket has no value; ids in decimal.
struct Holders {
    QString name, dueDate, ownerKey, description, resolution, notes;
    QString contact, account, lead, parent, ownerNumber;
    QString priority, status, severity, category;
};
Holders holdersOf(const Ticket &ticket);
// The holder a text, date or look-up field edits (the owner's is the owner key).
QString &holderOf(Holders &holders, Field field);
const QString &holderOf(const Holders &holders, Field field);

// Without metadata every field is shown; with it, only those it describes.
bool isVisible(const QList<TicketFieldMeta> &fields, Field field);
QString labelOf(const QList<TicketFieldMeta> &fields, Field field);
// Only the name is required without a description of its own; the due date never is.
bool isRequired(const QList<TicketFieldMeta> &fields, Field field);

struct Choice {
    QString value; // empty for the placeholder
    QString text;
    bool header = false;
};
// The placeholder, then one entry per loaded item; the owner's users, then its groups, each under a header.
// edited: the ticket the form edits, which is never offered as its own parent.
QList<Choice> choicesOf(const AddTicketState &state, Field field, std::optional<int64_t> edited = std::nullopt);
// The value a choice shows: the holder's, when an entry carries it.
std::optional<QString> shownOf(const AddTicketState &state, Field field, const Holders &holders,
                               std::optional<int64_t> edited = std::nullopt);
// The placeholder or a header empties the holder (both owner holders for the owner).
void choose(Holders &holders, Field field, const QString &value);

// The form waits for contacts, owners, statuses and the metadata; a failed contacts or metadata load replaces it.
bool isLoading(const AddTicketState &state);
QString loadError(const AddTicketState &state);

// The message under each visible field whose check fails.
QHash<Field, QString> validate(const AddTicketState &state, const Holders &holders,
                               std::optional<int64_t> edited = std::nullopt);

// The update from the holders as the form showed them (before, the owner key resolved) to the holders now: only
// what the agent changed, as the desktop page sends it, and what they emptied or chose the placeholder for as
// cleared. A due date that reads as a date goes as yyyy-MM-dd, any other typed text as typed.
ticket_form::Update updateOf(const AddTicketState &state, const Holders &before, const Holders &now);

} // namespace compact_ticket_form
