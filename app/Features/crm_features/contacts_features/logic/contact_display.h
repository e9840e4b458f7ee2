#pragma once

#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/shared/logic/crm_list_cubit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The texts the contacts section shows for one contact, from its own values, its server-chosen index fields
// and the tenant's phone rule. Every text taken from the contact is trimmed first.
namespace contact_display {

inline const QString notAvailable = QStringLiteral("N/A");
inline const QString noValue = QStringLiteral("\u2014");

// An index field's value: "—" when absent, blank or an empty list; a list's elements joined with ", ".
QString indexFieldDisplay(const Json &value);
// The first non-blank value among the index fields whose trimmed, lower-cased key is one of keys; "" when none.
QString indexFieldRawValue(const Contact &contact, const QStringList &keys);
// The index fields a viewer may see: phone-like ones go while numbers are hidden.
QList<ContactIndexField> visibleIndexFields(const Contact &contact, bool showPhones);

QString resolveName(const Contact &contact, bool showPhones);
// Upper-cased first character of the name; "U" when there is no usable name.
QString resolveInitial(const Contact &contact, bool showPhones);
// The initial of a shown name text, else of the contact's resolved name.
QString initialOf(const QString &nameText, const Contact &contact, bool showPhones);
QString resolveCompany(const Contact &contact);
QString resolveEmail(const Contact &contact);
// The number shown: "N/A" while numbers are hidden.
QString resolvePhone(const Contact &contact, bool showPhones);
// The number Call dials, whatever the phone rule says.
std::optional<QString> resolveActionPhone(const Contact &contact);
QString resolveStatus(const Contact &contact, const QList<CrmStatusFilter> &statuses, const QString &fallback);
// 0xRRGGBB of a status text: new blue, approved green, in progress amber, test violet, trash red, else green.
quint32 statusColor(const QString &status);

// One column of the contacts table. Index-field columns are matched by key in every row, so a row whose
// fields differ from the first row's never puts a value under another column's title.
struct TableColumn {
    enum class Kind { name, indexField, phone, email, company, status };
    Kind kind = Kind::indexField;
    QString key; // the trimmed, lower-cased index-field key; empty for the fixed columns
    QString title;
    std::optional<QString> type; // the field's type, when the server gives one
};

// The columns before "Actions": from the first row's visible index fields, else the fixed ones.
QList<TableColumn> tableColumns(const QList<Contact> &rows, bool showPhones);

// The text of one cell; the status cell gives the status text for the badge.
QString cellText(const Contact &contact, const TableColumn &column, bool showPhones,
                 const QList<CrmStatusFilter> &statuses);
// Whether a column holds values that read left to right in either language: phone numbers, e-mail
// addresses, extensions.
bool columnReadsLeftToRight(const TableColumn &column);

} // namespace contact_display
