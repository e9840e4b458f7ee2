/*
 * Reads the stored switch for showing phone numbers and judges by the words in a field's key,
 * label or type whether it describes one.
 */
#include "Features/crm_features/contacts_features/logic/contact_phone_rule.h"

#include "core/services/shared_pref.h"

#include <QRegularExpression>

namespace contacts_phone_rule {

bool shouldShowPhones() { return SharedPref::preferences().getBool(QStringLiteral("showCid")); }

bool looksPhoneLike(const std::optional<QString> &text) {
    if (!text)
        return false;
    const QString lowered = text->trimmed().toLower();
    if (lowered.isEmpty())
        return false;
    // Static, so the pattern is built once. It needs lower-cased input, since capitals would count
    // as separators.
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    for (const QString &token : lowered.split(separators, Qt::SkipEmptyParts)) {
        // Short words must match a whole token: "tel_no" matches through "tel", but "hotel" does
        // not.
        if (token == QLatin1String("tel") || token == QLatin1String("telephone") || token == QLatin1String("fax"))
            return true;
        if (token.contains(QLatin1String("phone")) || token.contains(QLatin1String("mobile")))
            return true;
    }
    return false;
}

bool isPhoneDescriptor(const std::optional<QString> &key, const std::optional<QString> &label,
                       const std::optional<QString> &type) {
    return looksPhoneLike(key) || looksPhoneLike(label) || looksPhoneLike(type);
}

} // namespace contacts_phone_rule
