/*
 * Judges fields described by the server from the words in their key, label and type. The helpers
 * lowercase a text, split it into runs of a-z and digits, and look for known words; the public
 * functions combine those verdicts, with the left-to-right test building on the phone and date
 * tests. Apart from that, a stored flag decides whether phone numbers are shown.
 */
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"

#include "core/services/shared_pref.h"

#include <QRegularExpression>

namespace {

// Short words must match a whole token, so "hotel" is not "tel"; "phone" and "mobile" also match
// inside one, as in "homephone".
bool looksPhoneLike(const std::optional<QString> &text) {
    if (!text)
        return false;
    const QString lowered = text->trimmed().toLower();
    if (lowered.isEmpty())
        return false;
    // Text without Latin letters or digits yields no tokens and therefore never matches.
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    const QStringList tokens = lowered.split(separators, Qt::SkipEmptyParts);
    return std::any_of(tokens.begin(), tokens.end(), [](const QString &token) {
        return token == QLatin1String("tel") || token == QLatin1String("telephone") || token == QLatin1String("fax") ||
               token.contains(QLatin1String("phone")) || token.contains(QLatin1String("mobile"));
    });
}

// "ext" must be a whole token, otherwise the common type "text" would match; "mail" may be part of
// one, as in "email".
bool looksAddressLike(const std::optional<QString> &text) {
    if (!text)
        return false;
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    const QStringList tokens = text->trimmed().toLower().split(separators, Qt::SkipEmptyParts);
    return std::any_of(tokens.begin(), tokens.end(), [](const QString &token) {
        return token.contains(QLatin1String("mail")) || token == QLatin1String("website") ||
               token == QLatin1String("url") || token == QLatin1String("domain") ||
               token == QLatin1String("extension") || token == QLatin1String("ext");
    });
}

// A date or a time: a key or label with the word "date", "time", "datetime" or "timestamp", a key such as
// "created_at", or a type of that kind. Set in right-to-left text as it is, "2026-01-05 09:12" shows its
// time before its date.
bool looksDateLike(const std::optional<QString> &text, bool isKey) {
    if (!text)
        return false;
    const QString lowered = text->trimmed().toLower();
    // The split would turn "created_at" into "created" and "at", which match nothing, so the
    // suffix is tested first.
    if (isKey && lowered.endsWith(QLatin1String("_at")))
        return true;
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    const QStringList tokens = lowered.split(separators, Qt::SkipEmptyParts);
    // Whole tokens only: "update" and "candidate" contain "date" but are not dates.
    return std::any_of(tokens.begin(), tokens.end(), [](const QString &token) {
        return token == QLatin1String("date") || token == QLatin1String("time") || token == QLatin1String("datetime") ||
               token == QLatin1String("timestamp");
    });
}

} // namespace

bool crmShouldShowPhones() {
    const SharedPref &prefs = SharedPref::preferences();
    // The store is read only when open; a closed one hides the numbers.
    return prefs.isOpen() && prefs.getBool(QStringLiteral("showCid"));
}

bool crmIsPhoneDescriptor(const std::optional<QString> &key, const std::optional<QString> &label,
                          const std::optional<QString> &type) {
    return looksPhoneLike(key) || looksPhoneLike(label) || looksPhoneLike(type);
}

bool crmReadsLeftToRight(const std::optional<QString> &key, const std::optional<QString> &label,
                         const std::optional<QString> &type) {
    // The label is not tested for address words: label "Website" with key "field_7" and type
    // "text" gives false.
    return crmIsPhoneDescriptor(key, label, type) || looksAddressLike(key) || looksAddressLike(type) ||
           crmIsDateDescriptor(key, label, type);
}

bool crmIsDateDescriptor(const std::optional<QString> &key, const std::optional<QString> &label,
                         const std::optional<QString> &type) {
    // Only the key may match by the "_at" ending.
    return looksDateLike(key, true) || looksDateLike(label, false) || looksDateLike(type, false);
}
