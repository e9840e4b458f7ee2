#pragma once

#include <QString>

#include <optional>

// Whether the tenant lets agents see phone numbers, and whether a described field or column holds one.
// The CRM-wide rule is being added next to the lookup; this is the contacts screens' copy until then.
namespace contacts_phone_rule {

// The stored "showCid"; never stored reads as false (numbers hidden).
bool shouldShowPhones();

// A text is phone-like when, lower-cased and split at every run of characters other than a-z and 0-9, a
// token is "tel", "telephone" or "fax", or contains "phone" or "mobile".
bool looksPhoneLike(const std::optional<QString> &text);

// Key, then label, then type: the first phone-like one decides.
bool isPhoneDescriptor(const std::optional<QString> &key, const std::optional<QString> &label,
                       const std::optional<QString> &type = std::nullopt);

} // namespace contacts_phone_rule
