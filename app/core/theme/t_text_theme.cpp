/*
 * Builds the type scale and maps each TextRole to its name and its style. Both themes go through
 * textThemeIn and differ only in the colour passed in, which keeps sizes and weights identical. A
 * new role needs an entry in the enum, allTextRoles, the struct, the table and both switches.
 */
#include "core/theme/t_text_theme.h"

#include "core/theme/c_colors.h"

namespace {

TTextTheme textThemeIn(const QColor &color) {
    const QColor half = CColors::withOpacity(color, 0.5);
    // Filled by position in TTextTheme's member order as size, weight, colour. The first row is
    // the three headlines and three titles; the second is bodyLarge to labelMedium, where
    // bodySmall and labelMedium take the half-opaque colour.
    return {
        {32, 700, color}, {24, 600, color}, {18, 600, color}, {16, 600, color}, {16, 500, color}, {16, 400, color},
        {12, 500, color}, {12, 400, color}, {12, 500, half},  {12, 400, color}, {12, 400, half},
    };
}

} // namespace

const char *textRoleName(TextRole role) {
    switch (role) {
    case TextRole::headlineLarge:
        return "headlineLarge";
    case TextRole::headlineMedium:
        return "headlineMedium";
    case TextRole::headlineSmall:
        return "headlineSmall";
    case TextRole::titleLarge:
        return "titleLarge";
    case TextRole::titleMedium:
        return "titleMedium";
    case TextRole::titleSmall:
        return "titleSmall";
    case TextRole::bodyLarge:
        return "bodyLarge";
    case TextRole::bodyMedium:
        return "bodyMedium";
    case TextRole::bodySmall:
        return "bodySmall";
    case TextRole::labelLarge:
        return "labelLarge";
    case TextRole::labelMedium:
        return "labelMedium";
    }
    // Reached only by a value outside the enum; style() falls back to the same role, so name and
    // look still agree.
    return "bodyMedium";
}

// The reference points into this object and is valid only as long as it lives.
const TextStyle &TTextTheme::style(TextRole role) const {
    switch (role) {
    case TextRole::headlineLarge:
        return headlineLarge;
    case TextRole::headlineMedium:
        return headlineMedium;
    case TextRole::headlineSmall:
        return headlineSmall;
    case TextRole::titleLarge:
        return titleLarge;
    case TextRole::titleMedium:
        return titleMedium;
    case TextRole::titleSmall:
        return titleSmall;
    case TextRole::bodyLarge:
        return bodyLarge;
    case TextRole::bodyMedium:
        return bodyMedium;
    case TextRole::bodySmall:
        return bodySmall;
    case TextRole::labelLarge:
        return labelLarge;
    case TextRole::labelMedium:
        return labelMedium;
    }
    return bodyMedium;
}

TTextTheme TTextTheme::lightTextTheme() { return textThemeIn(CColors::textPrimary); }

TTextTheme TTextTheme::darkTextTheme() { return textThemeIn(CColors::textWhite); }
