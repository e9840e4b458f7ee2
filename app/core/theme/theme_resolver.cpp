/*
 * Picks the base theme from the mode, then lays accent and font over a copy of it.
 */
#include "core/theme/theme_resolver.h"

#include "core/theme/t_app_theme.h"

namespace ThemeResolver {

QString fontFamilyFor(const QString &languageCode) {
    return languageCode == QLatin1String("ar") ? TAppTheme::arabicFontFamily : TAppTheme::latinFontFamily;
}

ThemeData resolve(ThemeMode mode, bool systemIsDark, const QColor &accent, const QString &languageCode) {
    // systemIsDark counts only in system mode; a fixed light or dark choice ignores it.
    const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && systemIsDark);
    const ThemeData &base = dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme();
    return base.withAccent(accent).withFontFamily(fontFamilyFor(languageCode));
}

} // namespace ThemeResolver
