/*
 * Names the locales the UI offers and resolves a wanted one against a list, whose order decides
 * what a failed match yields.
 */
#include "core/locale/app_localizations_setup.h"

const QList<AppLocale> &AppLocalizationsSetup::supportedLocales() {
    static const QList<AppLocale> locales{{QStringLiteral("ar"), {}}, {QStringLiteral("en"), {}}};
    return locales;
}

std::optional<AppLocale> AppLocalizationsSetup::localeResolutionCallback(const std::optional<AppLocale> &wanted,
                                                                         const QList<AppLocale> &supported) {
    if (supported.isEmpty())
        return wanted;
    if (wanted) {
        for (const AppLocale &locale : supported) {
            // The country counts too: "en_US" does not match a plain "en" entry.
            if (locale.matches(*wanted))
                return locale;
        }
    }
    return supported.constFirst();
}
