#pragma once

#include "core/theme/text_style.h"

#include <array>

// The roles of the type scale; widgets pick one through ThemeStyle::setTextRole.
enum class TextRole {
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
};

inline constexpr std::array allTextRoles{
    TextRole::headlineLarge, TextRole::headlineMedium, TextRole::headlineSmall, TextRole::titleLarge,
    TextRole::titleMedium,   TextRole::titleSmall,     TextRole::bodyLarge,     TextRole::bodyMedium,
    TextRole::bodySmall,     TextRole::labelLarge,     TextRole::labelMedium,
};

// "headlineLarge", "bodySmall" …: the role's name as used in style sheets.
const char *textRoleName(TextRole role);

// The type scale of one theme. Same sizes and weights in both; text colour #272727 in the light
// theme, #F6F6F6 in the dark one, some roles at half opacity.
struct TTextTheme {
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;

    const TextStyle &style(TextRole role) const;

    static TTextTheme lightTextTheme();
    static TTextTheme darkTextTheme();

    bool operator==(const TTextTheme &) const = default;
};
