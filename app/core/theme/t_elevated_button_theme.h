/*
 * Describes filled buttons. The defaults cover nearly everything, since these buttons look alike
 * in both themes, and the factories add only the disabled background.
 */
#pragma once

#include "core/theme/c_colors.h"
#include "core/theme/text_style.h"

// Filled buttons. They keep the brand green whatever accent is chosen.
struct ElevatedButtonThemeData {
    QColor background = CColors::primary;
    QColor foreground = CColors::textWhite; // text and icons
    // Size 16, weight 600. The label carries its own colour, separate from foreground, so changing
    // one leaves the other as it was.
    TextStyle labelStyle{16, 600, CColors::white};
    QColor borderColor = CColors::primary;
    int borderWidth = 1;
    int paddingVertical = 18;
    int paddingHorizontal = 0;
    int borderRadius = 12;
    // The one member without a default; a value created outside the factories has an invalid
    // colour here.
    QColor disabledBackground;
    QColor disabledForeground = CColors::grey;

    bool operator==(const ElevatedButtonThemeData &) const = default;
};

struct TElevatedButtonTheme {
    static ElevatedButtonThemeData lightElevatedButtonTheme() {
        ElevatedButtonThemeData t;
        t.disabledBackground = CColors::buttonDisabledLight;
        return t;
    }
    static ElevatedButtonThemeData darkElevatedButtonTheme() {
        ElevatedButtonThemeData t;
        t.disabledBackground = CColors::buttonDisabledDark;
        return t;
    }
};
