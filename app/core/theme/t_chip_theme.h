/*
 * Holds the look of selectable chips. The member defaults are the part both themes share, and the
 * two factories add the label and disabled colours.
 */
#pragma once

#include "core/theme/c_colors.h"

// Selectable chips: brand green when selected, whatever the accent.
struct ChipThemeData {
    QColor selectedColor = CColors::primary;
    QColor checkmarkColor = CColors::white;
    int padding = 12;
    // Has no default: an invalid QColor until a factory sets it, like disabledColor.
    QColor labelColor;
    QColor disabledColor;

    bool operator==(const ChipThemeData &) const = default;
};

struct TChipTheme {
    static ChipThemeData lightChipTheme() {
        ChipThemeData t;
        t.labelColor = CColors::dark;
        // Disabled chips use the disabled grey at 40 % opacity here, so the page shows through.
        t.disabledColor = CColors::withOpacity(CColors::disabled, 0.4);
        return t;
    }
    static ChipThemeData darkChipTheme() {
        ChipThemeData t;
        t.labelColor = CColors::white;
        t.disabledColor = CColors::buttonDisabledDark;
        return t;
    }
};
