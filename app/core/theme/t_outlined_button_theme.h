/*
 * Describes outlined buttons: border, padding and radius come from the member defaults, while each
 * factory supplies the text colours for its theme.
 */
#pragma once

#include "core/theme/c_colors.h"
#include "core/theme/text_style.h"

// Outlined buttons: a thin grey border around the label.
struct OutlinedButtonThemeData {
    QColor borderColor = CColors::borderPrimary;
    int borderWidth = 1;
    QColor foreground; // text and icons
    // Without a factory this would be TextStyle's own default of size 12, weight 400 and an
    // invalid colour.
    TextStyle labelStyle;
    int paddingVertical = 18;
    int paddingHorizontal = 20;
    int borderRadius = 12;

    bool operator==(const OutlinedButtonThemeData &) const = default;
};

struct TOutlinedButtonTheme {
    static OutlinedButtonThemeData lightOutlinedButtonTheme() {
        OutlinedButtonThemeData t;
        t.foreground = CColors::textPrimary;
        // The label colour is set apart from foreground, so a new text colour has to be applied to
        // both.
        t.labelStyle = {16, 600, CColors::dark};
        return t;
    }
    static OutlinedButtonThemeData darkOutlinedButtonTheme() {
        OutlinedButtonThemeData t;
        t.foreground = CColors::textWhite;
        t.labelStyle = {16, 600, CColors::white};
        return t;
    }
};
