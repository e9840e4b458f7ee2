#pragma once

#include "core/locale/app_locale.h"

#include <QList>

#include <optional>

struct AppLocalizationsSetup {
    // In this order: the first one is the fallback of the resolution.
    static const QList<AppLocale> &supportedLocales();

    // The supported locale with the wanted language and country (compared in canonical form); the
    // first supported locale when none matches or nothing is wanted; the wanted one unchanged when
    // the supported list is empty.
    static std::optional<AppLocale> localeResolutionCallback(const std::optional<AppLocale> &wanted,
                                                             const QList<AppLocale> &supported);
};
