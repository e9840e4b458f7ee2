/*
 * Converts between theme modes and their stored names; the three names survive a round trip.
 */
#include "core/theme/theme_mode.h"

ThemeMode themeModeFromName(const QString &name) {
    // The comparison is exact and case-sensitive: "Light" or an empty string ends up as system.
    if (name == QLatin1String("light"))
        return ThemeMode::light;
    if (name == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

QString themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}
