#pragma once

#include <QString>

#include <optional>

// Whether the company lets its agents see phone numbers: the stored "showCid" (false until a
// sign-in stored true). Read anew at every call.
bool crmShouldShowPhones();

// Whether a server-described field or column holds a phone number: its key, else its label, else
// its type has a word "tel", "telephone" or "fax", or a word containing "phone" or "mobile".
bool crmIsPhoneDescriptor(const std::optional<QString> &key, const std::optional<QString> &label,
                          const std::optional<QString> &type = std::nullopt);

// Whether a server-described field or column holds a value that reads left to right in every language: a
// phone number (by the rule above), by its key or type an e-mail address, a web address, a domain or an
// extension, or by its key, label or type a date or a time ("created_at", "Call Date", "datetime").
bool crmReadsLeftToRight(const std::optional<QString> &key, const std::optional<QString> &label,
                         const std::optional<QString> &type = std::nullopt);

// Whether a server-described field or column holds a date or a time: by its key ("created_at", "call_date"),
// label ("Call Date") or type ("datetime").
bool crmIsDateDescriptor(const std::optional<QString> &key, const std::optional<QString> &label,
                         const std::optional<QString> &type = std::nullopt);
