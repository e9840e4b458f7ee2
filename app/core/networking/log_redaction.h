#pragma once

#include "core/networking/http_client.h"
#include "core/utils/json_utils.h"

#include <QString>
#include <QUrl>

// What the console may see of requests and answers: secret-looking keys and headers are masked.
namespace redaction {

inline constexpr const char *mask = "***";

// Passwords, tokens, keys, "savedUsers", "Authorization" and cookies, in any letter case.
bool isSecretName(QStringView name);
// A copy with the value of every secret key masked, at any depth.
Json redactSecrets(const Json &value);
// Whether a key, label or type names a phone number: lower-cased and split at every run of characters other
// than a-z and 0-9, a token is "tel", "telephone" or "fax", or contains "phone" or "mobile".
bool isPhoneName(QStringView name);
// Whether a key is one under which call records carry a caller's or a dialled number: "caller_number",
// "dialed_number", "numder", "src", "dst", "did" and "search" (an agent's search is often a number), in any
// letter case.
bool isCallRecordNumberKey(QStringView name);
// A copy with every phone-like key's and call-record number key's value masked, and the "value" and
// "display_value" of every field or column object whose "key" or "label" is phone-like, at any depth.
Json redactPhoneNumbers(const Json &value);
// The most of a JSON body the console gets, in bytes of its masked UTF-8 text.
inline constexpr qsizetype loggedBodyLimit = 64 * 1024;
// The most of a body read for the console: the log runs on the UI thread, so its work stays bounded however
// large the answer (a little more than it prints, as masking shortens the text).
inline constexpr qsizetype loggedBodyReadLimit = loggedBodyLimit + loggedBodyLimit / 4;
// A body for the console: JSON with secrets and phone numbers masked, cut after loggedBodyLimit bytes with the
// rest summarised as "… (N bytes)", N the bytes left out. A body longer than loggedBodyReadLimit, or JSON that
// breaks off, shows what its first loggedBodyReadLimit bytes hold, masked alike (an open field's "value" and
// "display_value" always), and ends "… (N bytes in all)", N the body's size. Other text is shortened to its
// first 200 characters.
QString bodyForLog(const QByteArray &body);
// What the console may see of a request body: its top-level keys, never its values.
QString requestBodyForLog(const Json &body);
QString requestBodyForLog(const QByteArray &body);
// A URL for the console, with the values of its "phone" and "search" query items masked, and the segment after
// "/missed-done/" (a caller's number).
QString urlForLog(const QUrl &url);
QString headersForLog(const HttpHeaders &headers);

} // namespace redaction
