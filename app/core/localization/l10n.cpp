/*
 * Gives bilingual views their language test, with English standing in when no scope or
 * translations are found.
 */
#include "core/localization/l10n.h"

#include "core/localization/generated/app_localizations_en.h"
#include "core/localization/localizations_scope.h"

const AppLocalizations &L10n::of(const QWidget *context) {
    if (const LocalizationsScope *scope = LocalizationsScope::of(context)) {
        if (const AppLocalizations *generated = scope->generated())
            return *generated;
    }
    // One shared instance, built on first use, keeps the returned reference valid after the call.
    static const AppLocalizationsEn english;
    return english;
}

bool L10n::isEnglish(const QWidget *context) {
    return dynamic_cast<const AppLocalizationsEn *>(&of(context)) != nullptr;
}

QString L10n::text(const QWidget *context, const QString &english, const QString &arabic) {
    return isEnglish(context) ? english : arabic;
}
