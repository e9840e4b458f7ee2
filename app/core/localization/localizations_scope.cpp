/*
 * Holds the active locale's two translation objects and lets widgets find them. setLocale replaces
 * both before it emits changed, so listeners read the new texts.
 */
#include "core/localization/localizations_scope.h"

#include "core/widgets/find_above.h"

#include <QWidget>

LocalizationsScope::LocalizationsScope(QObject *parent) : QObject(parent) {}

LocalizationsScope::~LocalizationsScope() = default;

LocalizationsScope *LocalizationsScope::of(const QWidget *context) {
    if (!context)
        return nullptr;
    if (auto *above = findAbove<LocalizationsScope>(context))
        return above;
    return context->window()->findChild<LocalizationsScope *>();
}

void LocalizationsScope::setLocale(const AppLocale &resolved) {
    // Before the first load generated_ is null, so even a locale equal to the default one gets
    // loaded.
    if (generated_ && resolved == locale_)
        return;
    locale_ = resolved;
    // Only the supported languages ever reach here (resolution falls back to one of them).
    generated_ = AppLocalizationsDelegate::isSupported(resolved) ? AppLocalizationsDelegate::load(resolved) : nullptr;
    table_ = assets::AppLocalizationsDelegate::isSupported(resolved) ? assets::AppLocalizationsDelegate::load(resolved)
                                                                     : nullptr;
    // The old objects are gone by now; listeners must fetch theirs again.
    Q_EMIT changed();
}

bool LocalizationsScope::isRightToLeft() const { return locale_.canonical().languageCode == QLatin1String("ar"); }
