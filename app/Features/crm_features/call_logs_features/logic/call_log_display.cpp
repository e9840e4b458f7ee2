/*
 * Turns one call-log row into the title, initial, badge and colour the list shows, and picks the
 * number to dial. title and badgeText start from visibleIndexFields, which applies the phone rule;
 * callablePhone reads the unfiltered fields. Field values are formatted by contact_display, where
 * "—" stands for no value, and rawText turns that back into empty text for lookups. Nothing is
 * kept between calls.
 */
#include "Features/crm_features/call_logs_features/logic/call_log_display.h"

#include "Features/crm_features/contacts_features/logic/contact_display.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"

namespace call_log_display {

namespace {

const QString &noValue() { return contact_display::noValue; }

// The field's text, or empty for a value that shows as "—".
QString rawText(const CallLogIndexField &field) {
    const QString shown = indexFieldDisplay(field);
    return shown == noValue() ? QString() : shown.trimmed();
}

} // namespace

// Filters the list built for this call; the row itself keeps its phone fields, which callablePhone
// still needs.
QList<CallLogIndexField> visibleIndexFields(const CallLog &row, bool showPhones) {
    QList<CallLogIndexField> fields = row.indexFields();
    if (!showPhones)
        fields.removeIf([](const CallLogIndexField &f) { return crmIsPhoneDescriptor(f.key(), f.label()); });
    return fields;
}

QString indexFieldDisplay(const CallLogIndexField &field) {
    return contact_display::indexFieldDisplay(field.valueJson());
}

// The first visible field decides even when it has no value: the title is then "—", and the number
// and subject are not tried.
QString title(const CallLog &row, bool showPhones) {
    const QList<CallLogIndexField> visible = visibleIndexFields(row, showPhones);
    if (!visible.isEmpty())
        return indexFieldDisplay(visible.constFirst());
    if (showPhones && row.value("phone_number"))
        return *row.phoneNumber();
    if (const auto subject = row.subject())
        return *subject;
    return QStringLiteral("Call Log");
}

// title() prefers a visible index field to the row's number, so one such field makes this false
// even if its text equals the number.
bool titleIsPhoneNumber(const CallLog &row, bool showPhones) {
    return showPhones && visibleIndexFields(row, showPhones).isEmpty() && row.phoneNumber() &&
           title(row, showPhones) == *row.phoneNumber();
}

QString initialOf(const QString &title) { return title.isEmpty() ? QStringLiteral("C") : title.left(1).toUpper(); }

// With a blank "phone_number" and an index field keyed " Mobile " holding "555", the result is
// "555": keys are trimmed and lower-cased before they are compared.
std::optional<QString> callablePhone(const CallLog &row) {
    if (const QString number = row.phoneNumber().value_or(QString()).trimmed(); !number.isEmpty())
        return number;
    for (const CallLogIndexField &field : row.indexFields()) {
        const QString key = field.key().value_or(QString()).trimmed().toLower();
        if (key != QLatin1String("phone") && key != QLatin1String("mobile") && key != QLatin1String("phone_number"))
            continue;
        if (const QString text = rawText(field); !text.isEmpty())
            return text;
    }
    return std::nullopt;
}

QString callDisplayName(const CallLog &row) {
    if (const QString subject = row.subject().value_or(QString()).trimmed(); !subject.isEmpty())
        return subject;
    for (const CallLogIndexField &field : row.indexFields()) {
        if (crmIsPhoneDescriptor(field.key(), field.label()))
            continue;
        if (const QString text = rawText(field); !text.isEmpty())
            return text;
        break;
    }
    return QStringLiteral("Call Log");
}

// The key must be exactly "direction"; a field without a key never matches. The first match
// settles the badge: if it has no value the text is "None", and the row's own direction is not
// consulted.
QString badgeText(const CallLog &row, bool showPhones) {
    for (const CallLogIndexField &field : visibleIndexFields(row, showPhones)) {
        if (field.key() != QStringLiteral("direction"))
            continue;
        const QString shown = indexFieldDisplay(field);
        return shown == noValue() ? QStringLiteral("None") : shown;
    }
    const QString direction = row.direction().value_or(QString());
    return direction.trimmed().isEmpty() ? QStringLiteral("None") : direction;
}

// Matches on trimmed, lower-cased text, so "Incoming " is blue, while "inbound" and "None" fall
// through to grey. Only that grey depends on the theme.
quint32 badgeColor(const QString &text, bool dark) {
    const QString lowered = text.trimmed().toLower();
    if (lowered == QLatin1String("incoming"))
        return 0x2196F3;
    if (lowered == QLatin1String("outgoing"))
        return 0xFF9800;
    if (lowered == QLatin1String("missed"))
        return 0xF44336;
    if (lowered == QLatin1String("answered"))
        return 0x4CAF50;
    return dark ? 0x94A3B8 : 0x64748B;
}

} // namespace call_log_display
