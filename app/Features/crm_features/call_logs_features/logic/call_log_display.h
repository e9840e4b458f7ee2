#pragma once

#include "Features/crm_features/call_logs_features/data/call_logs_response.h"

#include <QList>
#include <QString>

#include <optional>

// The texts the call-logs section shows for one row, from its server-chosen index fields and the tenant's
// phone rule.
namespace call_log_display {

// The index fields a viewer may see: phone-like ones go while numbers are hidden.
QList<CallLogIndexField> visibleIndexFields(const CallLog &row, bool showPhones);
// An index field's value: "—" when absent, blank or an empty list; a list's elements joined with ", ".
QString indexFieldDisplay(const CallLogIndexField &field);
// The first visible field's text, else the number (when shown), the subject, or "Call Log".
QString title(const CallLog &row, bool showPhones);
// Whether the title is the row's own number (shown left to right in either language).
bool titleIsPhoneNumber(const CallLog &row, bool showPhones);
// Upper-cased first character of the title; "C" for an empty one.
QString initialOf(const QString &title);
// The number Call dials, whatever the phone rule says: the row's number, else the first phone, mobile or
// phone_number index field with a value.
std::optional<QString> callablePhone(const CallLog &row);
// The name a hidden-number call shows: the subject, else the first text of a field that is no phone, else
// "Call Log". Never a number.
QString callDisplayName(const CallLog &row);
// The card's badge: the visible "direction" field's text, else the row's direction, "None" when blank.
QString badgeText(const CallLog &row, bool showPhones);
// 0xRRGGBB of a badge text: incoming blue, outgoing orange, missed red, answered green, else grey.
quint32 badgeColor(const QString &text, bool dark);

} // namespace call_log_display
