#pragma once

#include <QString>

// Which of the two themes is shown: a fixed one, or the one the operating system prefers.
enum class ThemeMode { light, dark, system };

// "light" and "dark" name their modes; any other text means following the system.
ThemeMode themeModeFromName(const QString &name);
QString themeModeName(ThemeMode mode);
