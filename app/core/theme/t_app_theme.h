#pragma once

#include "core/theme/theme_data.h"

// The application's two themes, built once on first use. Both use the font "Poppins", the brand
// green as primary colour and #E0E0E0 as disabled colour.
struct TAppTheme {
    static inline const QString latinFontFamily = QStringLiteral("Poppins");
    static inline const QString arabicFontFamily = QStringLiteral("Arial");

    static const ThemeData &lightTheme();
    static const ThemeData &darkTheme();
};
