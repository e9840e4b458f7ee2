#pragma once

#include "core/utils/json_utils.h"

#include <QString>

// Keeps secrets and hidden caller numbers out of diagnostic files and the console. The log and
// the crash breadcrumbs are files an agent can open from the settings.
namespace LogRedaction {

// While true (the tenant's "showCid" is false, which is also its default) values under caller
// number keys are masked. Process-wide; the session code sets it from the stored flag.
void setHideCallerNumbers(bool hide);
bool hideCallerNumbers();

// Keys holding a password or token ("sipPassword", "accessToken").
bool isSecretKey(const QString &key);
// Keys holding a phone number of the other party ("callerNumber", "remoteIdentity", "target").
bool isCallerNumberKey(const QString &key);

// The value with every character replaced by "•", as the dial panel masks a hidden number.
QString maskNumber(const QString &value);

// A copy of an object (nested objects included) with secret values replaced by "***" and, while
// numbers are hidden, caller numbers masked. Anything but an object comes back unchanged.
Json redacted(const Json &context);

} // namespace LogRedaction
