#pragma once

#include "core/networking/http_client.h"
#include "core/utils/json_utils.h"

#include <QString>

// What the console may see of requests and answers: secret-looking keys and headers are masked.
namespace redaction {

inline constexpr const char *mask = "***";

// Passwords, tokens, keys, "savedUsers", "Authorization" and cookies, in any letter case.
bool isSecretName(QStringView name);
// A copy with the value of every secret key masked, at any depth.
Json redactSecrets(const Json &value);
// A body for the console: JSON with secrets masked; other text shortened to its first 200 characters.
QString bodyForLog(const QByteArray &body);
QString headersForLog(const HttpHeaders &headers);

} // namespace redaction
