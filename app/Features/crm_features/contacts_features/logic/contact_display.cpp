/*
 * Derives the texts, initials, badge colours and table columns shown for contacts, without keeping
 * state of its own. The resolvers mostly try the contact's own value first, then its index fields,
 * then a placeholder. For the table, tableColumns fixes the columns from the first row, and
 * cellText then finds each column's value in a given row by its normalised key. Both go through
 * visibleIndexFields, so phone-like fields drop out of headings and cells alike while numbers are
 * hidden.
 */
#include "Features/crm_features/contacts_features/logic/contact_display.h"

#include "Features/crm_features/shared/logic/crm_phone_visibility.h"

namespace contact_display {
namespace {

QString trimmedText(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }

// Rule A without the dash: the text of a value, "" for absent values and empty lists.
QString plainValueText(const Json &value) {
    if (value.is_null())
        return {};
    if (value.is_array()) {
        QStringList parts;
        for (const Json &element : value)
            parts << json::text(element);
        // Trimmed after joining, so an empty list, like a blank text, comes out as "" and callers
        // need only one emptiness test.
        return parts.join(QStringLiteral(", ")).trimmed();
    }
    return json::text(value).trimmed();
}

// Rejects the two placeholders, so that "N/A" does not produce the initial "N".
bool usableName(const QString &name) { return !name.isEmpty() && name != notAvailable && name != noValue; }

// An absent key becomes "". Keys compared with this result must already be trimmed and lower-case.
QString normalisedKey(const ContactIndexField &field) { return trimmedText(field.key()).toLower(); }

// The pointer leads into the caller's list, which must outlive it. With duplicate keys the first
// field wins.
const ContactIndexField *fieldWithKey(const QList<ContactIndexField> &fields, const QString &key) {
    for (const ContactIndexField &field : fields)
        if (normalisedKey(field) == key)
            return &field;
    return nullptr;
}

} // namespace

QString indexFieldDisplay(const Json &value) {
    const QString text = plainValueText(value);
    return text.isEmpty() ? noValue : text;
}

// The order of the contact's fields decides, not the order of keys: with {"full_name", "name"}, a
// "name" field that stands first wins. A blank match is passed over, so a later one can still
// supply the text.
QString indexFieldRawValue(const Contact &contact, const QStringList &keys) {
    for (const ContactIndexField &field : contact.indexFields()) {
        if (!keys.contains(normalisedKey(field)))
            continue;
        const QString text = plainValueText(field.valueJson());
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QList<ContactIndexField> visibleIndexFields(const Contact &contact, bool showPhones) {
    QList<ContactIndexField> fields = contact.indexFields();
    if (!showPhones)
        fields.removeIf(
            [](const ContactIndexField &field) { return crmIsPhoneDescriptor(field.key(), field.label()); });
    return fields;
}

// Goes from the most specific source to the least: the full name, an indexed full name, the
// contact's own first and last name, the indexed pair, the first visible field, then "N/A".
QString resolveName(const Contact &contact, bool showPhones) {
    if (const QString full = trimmedText(contact.fullName()); !full.isEmpty())
        return full;
    if (const QString named = indexFieldRawValue(contact, {QStringLiteral("full_name"), QStringLiteral("name")});
        !named.isEmpty())
        return named;
    // The outer trim removes the joining space when one part is missing: "Ann" with no last name
    // gives "Ann", and two missing parts give "".
    const QString own =
        (trimmedText(contact.firstName()) + QLatin1Char(' ') + trimmedText(contact.lastName())).trimmed();
    if (!own.isEmpty())
        return own;
    const QString indexed = (indexFieldRawValue(contact, {QStringLiteral("first_name")}) + QLatin1Char(' ') +
                             indexFieldRawValue(contact, {QStringLiteral("last_name")}))
                                .trimmed();
    if (!indexed.isEmpty())
        return indexed;
    // Uses the filtered list, so a hidden phone field cannot stand in for the name. Only the first
    // visible field is tried; if it is blank, the result is "N/A".
    const QList<ContactIndexField> visible = visibleIndexFields(contact, showPhones);
    if (!visible.isEmpty()) {
        const QString first = indexFieldDisplay(visible.constFirst().valueJson());
        if (first != noValue)
            return first;
    }
    return notAvailable;
}

QString resolveInitial(const Contact &contact, bool showPhones) {
    const QString name = resolveName(contact, showPhones);
    return usableName(name) ? name.left(1).toUpper() : QStringLiteral("U");
}

QString initialOf(const QString &nameText, const Contact &contact, bool showPhones) {
    return usableName(nameText) ? nameText.left(1).toUpper() : resolveInitial(contact, showPhones);
}

// The contact's own department and job title come before any index field.
QString resolveCompany(const Contact &contact) {
    for (const char *own : {"department", "job_title"})
        if (const QString text = trimmedText(contact.text(own)); !text.isEmpty())
            return text;
    // Looked up one group at a time, so department beats job_title whatever the field order;
    // company and lead_company share a group, where the earlier field wins.
    for (const QStringList &keys : {QStringList{QStringLiteral("department")}, QStringList{QStringLiteral("job_title")},
                                    QStringList{QStringLiteral("company"), QStringLiteral("lead_company")}})
        if (const QString text = indexFieldRawValue(contact, keys); !text.isEmpty())
            return text;
    return notAvailable;
}

QString resolveEmail(const Contact &contact) {
    if (const QString own = trimmedText(contact.email()); !own.isEmpty())
        return own;
    const QString indexed = indexFieldRawValue(contact, {QStringLiteral("email")});
    return indexed.isEmpty() ? notAvailable : indexed;
}

// Tests the rule before looking anything up, since resolveActionPhone ignores it.
QString resolvePhone(const Contact &contact, bool showPhones) {
    if (!showPhones)
        return notAvailable;
    return resolveActionPhone(contact).value_or(notAvailable);
}

// Gives nullopt instead of a placeholder, so a caller cannot take "N/A" for a number to dial.
std::optional<QString> resolveActionPhone(const Contact &contact) {
    if (const QString own = trimmedText(contact.phone()); !own.isEmpty())
        return own;
    const QString indexed = indexFieldRawValue(contact, {QStringLiteral("phone"), QStringLiteral("mobile")});
    return indexed.isEmpty() ? std::nullopt : std::optional<QString>(indexed);
}

// Prefers the status nested in the contact, then the name of the chip with its status id, then an
// index field, and last the caller's fallback.
QString resolveStatus(const Contact &contact, const QList<CrmStatusFilter> &statuses, const QString &fallback) {
    if (const auto nested = contact.contactStatus())
        if (const QString name = trimmedText(nested->name()); !name.isEmpty())
            return name;
    if (const auto id = contact.contactStatusId()) {
        for (const CrmStatusFilter &chip : statuses) {
            if (chip.id != *id)
                continue;
            if (const QString name = chip.name.trimmed(); !name.isEmpty())
                return name;
            // The id has been found but its chip has a blank name, so the search ends and the
            // index fields are tried.
            break;
        }
    }
    const QString indexed = indexFieldRawValue(
        contact, {QStringLiteral("contact_status"), QStringLiteral("contact_status_id"), QStringLiteral("status")});
    return indexed.isEmpty() ? fallback : indexed;
}

// Compares without regard to case or outer spaces: " In Progress " gives 0xF59E0B.
quint32 statusColor(const QString &status) {
    const QString key = status.trimmed().toLower();
    if (key == QLatin1String("new"))
        return 0x3B82F6;
    if (key == QLatin1String("in progress"))
        return 0xF59E0B;
    if (key == QLatin1String("test"))
        return 0x8B5CF6;
    if (key == QLatin1String("trash"))
        return 0xEF4444;
    return 0x10B981; // "approved" and anything else
}

QList<TableColumn> tableColumns(const QList<Contact> &rows, bool showPhones) {
    using Kind = TableColumn::Kind;
    // Only the first row shapes the table; no rows means no fields, and so the fixed columns.
    const QList<ContactIndexField> fields =
        rows.isEmpty() ? QList<ContactIndexField>() : visibleIndexFields(rows.constFirst(), showPhones);
    QList<TableColumn> columns;
    // Also taken when the first row has fields but all of them are phone-like and hidden.
    if (fields.isEmpty()) {
        columns << TableColumn{Kind::name, {}, QStringLiteral("Name"), {}};
        if (showPhones)
            columns << TableColumn{Kind::phone, {}, QStringLiteral("Phone"), {}};
        columns << TableColumn{Kind::email, {}, QStringLiteral("Email"), {}}
                << TableColumn{Kind::company, {}, QStringLiteral("Company"), {}}
                << TableColumn{Kind::status, {}, QStringLiteral("Status"), {}};
        return columns;
    }
    for (const ContactIndexField &field : fields) {
        const QString label = trimmedText(field.label());
        // The first visible field becomes the name column whatever it holds: fields "full_name"
        // and "email" give a name column keyed "full_name" and an index-field column keyed
        // "email".
        if (columns.isEmpty())
            columns << TableColumn{Kind::name, normalisedKey(field), label.isEmpty() ? QStringLiteral("Name") : label,
                                   field.text("type")};
        else
            columns << TableColumn{Kind::indexField, normalisedKey(field), label, field.text("type")};
    }
    return columns;
}

QString cellText(const Contact &contact, const TableColumn &column, bool showPhones,
                 const QList<CrmStatusFilter> &statuses) {
    using Kind = TableColumn::Kind;
    switch (column.kind) {
    case Kind::name: {
        // An empty key means the fixed Name column, or a first field that came without a key.
        if (column.key.isEmpty())
            return resolveName(contact, showPhones);
        // Kept in a named local because field points into it.
        const QList<ContactIndexField> visible = visibleIndexFields(contact, showPhones);
        const ContactIndexField *field = fieldWithKey(visible, column.key);
        // A row that lacks the field falls back to the resolved name, while a field that is
        // present but blank shows the dash.
        return field ? indexFieldDisplay(field->valueJson()) : resolveName(contact, showPhones);
    }
    case Kind::indexField: {
        // Filtered again for this row, since its field may carry a phone-like label that the first
        // row's field with the same key did not have.
        const QList<ContactIndexField> visible = visibleIndexFields(contact, showPhones);
        const ContactIndexField *field = fieldWithKey(visible, column.key);
        return field ? indexFieldDisplay(field->valueJson()) : noValue;
    }
    case Kind::phone:
        return resolvePhone(contact, showPhones);
    case Kind::email:
        return resolveEmail(contact);
    case Kind::company:
        return resolveCompany(contact);
    case Kind::status:
        return resolveStatus(contact, statuses, notAvailable);
    }
    return noValue;
}

// A name column gives false even when it was built from an index field; index-field columns are
// judged by key and title.
bool columnReadsLeftToRight(const TableColumn &column) {
    using Kind = TableColumn::Kind;
    return column.kind == Kind::phone || column.kind == Kind::email ||
           (column.kind == Kind::indexField && crmReadsLeftToRight(column.key, column.title));
}

} // namespace contact_display
