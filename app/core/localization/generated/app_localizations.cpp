/*
 * Picks the translation object for a locale by its canonical language code, ignoring the country,
 * and finds the one that serves a widget. isSupported accepts the same two codes that
 * lookupAppLocalizations can build, so asking it first avoids the exception.
 */
#include "core/localization/generated/app_localizations.h"

#include "core/localization/generated/app_localizations_ar.h"
#include "core/localization/generated/app_localizations_en.h"
#include "core/localization/localizations_scope.h"

#include <stdexcept>

const QList<AppLocale> &AppLocalizations::supportedLocales() {
    static const QList<AppLocale> locales{{QStringLiteral("ar"), {}}, {QStringLiteral("en"), {}}};
    return locales;
}

const AppLocalizations &AppLocalizations::of(const QWidget *context) {
    const LocalizationsScope *scope = LocalizationsScope::of(context);
    // A missing scope and a scope without translations both throw; L10n::of is the variant that
    // falls back to English.
    if (!scope || !scope->generated())
        throw std::logic_error("no translations are provided above this view");
    return *scope->generated();
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const AppLocale &locale) {
    const QString language = locale.canonical().languageCode;
    if (language == QLatin1String("ar"))
        return std::make_unique<AppLocalizationsAr>();
    if (language == QLatin1String("en"))
        return std::make_unique<AppLocalizationsEn>();
    // The message names the locale as it was given, not its canonical form.
    throw std::invalid_argument("AppLocalizations has no translations for the locale \"" + locale.name().toStdString() +
                                "\"");
}

bool AppLocalizationsDelegate::isSupported(const AppLocale &locale) {
    const QString language = locale.canonical().languageCode;
    return language == QLatin1String("ar") || language == QLatin1String("en");
}
