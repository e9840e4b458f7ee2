/*
 * Copies a JSON object while replacing values whose keys suggest a secret or the other party's
 * number. redacted walks the keys and redactedValue decides on each value, calling redacted again
 * for nested objects. The decision rests on key names alone, never on what a value looks like.
 */
#include "services/diagnostics/log_redaction.h"

#include <array>
#include <atomic>

namespace LogRedaction {

namespace {

// Starts as true, so numbers are masked until the setting is known. Atomic, because it may be set
// on one thread while another builds a log entry.
std::atomic<bool> hideNumbers{true};

bool keyContainsAny(const QString &key, const auto &words) {
    for (const char *word : words) {
        if (key.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Json redactedValue(const QString &key, const Json &value) {
    // Tested before the object case, so an object under a secret key is replaced whole instead of
    // being searched.
    if (isSecretKey(key))
        return "***";
    if (value.is_object())
        return redacted(value);
    // Null stays null, which shows that there was no number. A string "1042" becomes four bullets,
    // keeping its length.
    if (hideCallerNumbers() && isCallerNumberKey(key) && !value.is_null()) {
        const QString plain = value.is_string() ? QString::fromStdString(value.get<std::string>()) : json::text(value);
        return maskNumber(plain).toStdString();
    }
    return value;
}

} // namespace

void setHideCallerNumbers(bool hide) { hideNumbers.store(hide); }

bool hideCallerNumbers() { return hideNumbers.load(); }

bool isSecretKey(const QString &key) {
    static constexpr std::array words{"password", "token"};
    return keyContainsAny(key, words);
}

bool isCallerNumberKey(const QString &key) {
    static constexpr std::array words{"number", "phone", "caller", "callee", "remote", "target", "destination"};
    return keyContainsAny(key, words);
}

QString maskNumber(const QString &value) { return QString(value.size(), QChar(0x2022)); }

Json redacted(const Json &context) {
    if (!context.is_object())
        return context;
    Json out = Json::object();
    for (const auto &[key, value] : context.items())
        out[key] = redactedValue(QString::fromStdString(key), value);
    return out;
}

} // namespace LogRedaction
