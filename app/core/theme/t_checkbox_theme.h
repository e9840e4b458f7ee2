#pragma once

#include "core/theme/c_colors.h"

// Check boxes: brand green when ticked, whatever the accent.
struct CheckboxThemeData {
    int borderRadius = 4;
    QColor checkedFill = CColors::primary;
    QColor uncheckedFill = Qt::transparent;
    QColor checkedMark = CColors::white;
    QColor uncheckedMark = CColors::dark;
    QColor outlineColor; // border of an empty box: the theme's text colour, so it shows on either page

    bool operator==(const CheckboxThemeData &) const = default;
};

struct TCheckboxTheme {
    static CheckboxThemeData lightCheckboxTheme() {
        CheckboxThemeData t;
        t.outlineColor = CColors::textPrimary;
        return t;
    }
    static CheckboxThemeData darkCheckboxTheme() {
        CheckboxThemeData t;
        t.outlineColor = CColors::textWhite;
        return t;
    }
};
