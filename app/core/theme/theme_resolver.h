#pragma once

#include "core/theme/theme_data.h"
#include "core/theme/theme_mode.h"

// Turns the three application-wide choices into the one theme to show.
namespace ThemeResolver {

// "Arial" for Arabic, else "Poppins".
QString fontFamilyFor(const QString &languageCode);

// Light or dark from mode (system: systemIsDark decides), with the accent and the language's
// font applied.
ThemeData resolve(ThemeMode mode, bool systemIsDark, const QColor &accent, const QString &languageCode);

} // namespace ThemeResolver
