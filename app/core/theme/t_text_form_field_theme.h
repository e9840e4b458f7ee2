/*
 * Describes text fields in their enabled, focused and error states. Sizes and the error and icon
 * colours are member defaults; the factories choose the border and text colours that must stand
 * out against a light or dark page.
 */
#pragma once

#include "core/theme/c_colors.h"
#include "core/theme/text_style.h"

// Outlined, unfilled text fields.
struct InputDecorationThemeData {
    int borderRadius = 12;
    int borderWidth = 1;
    QColor enabledBorderColor;
    QColor focusedBorderColor;
    QColor errorBorderColor = CColors::error;
    // Twice the normal borderWidth, so a focused field in error differs from an unfocused one by
    // more than colour.
    int focusedErrorBorderWidth = 2;
    TextStyle labelStyle;
    TextStyle hintStyle;
    QColor floatingLabelColor;
    QColor iconColor = CColors::grey; // icons before and after the text
    int errorMaxLines = 3;

    bool operator==(const InputDecorationThemeData &) const = default;
};

struct TTextFormFieldTheme {
    static InputDecorationThemeData lightInputDecorationTheme() {
        InputDecorationThemeData t;
        t.enabledBorderColor = CColors::disabled;
        t.focusedBorderColor = CColors::textPrimary;
        t.labelStyle = {16, 400, CColors::dark};
        t.hintStyle = {14, 400, CColors::dark};
        // The floating label uses the label's colour at 80 % opacity, which sets it back a little
        // from the field's text.
        t.floatingLabelColor = CColors::withOpacity(CColors::dark, 0.8);
        t.errorMaxLines = 3;
        return t;
    }
    static InputDecorationThemeData darkInputDecorationTheme() {
        InputDecorationThemeData t;
        t.enabledBorderColor = CColors::grey;
        t.focusedBorderColor = CColors::white;
        t.labelStyle = {16, 400, CColors::white};
        t.hintStyle = {14, 400, CColors::white};
        t.floatingLabelColor = CColors::withOpacity(CColors::white, 0.8);
        // Overrides the default of 3, so error text gets one line less in the dark theme than in
        // the light one.
        t.errorMaxLines = 2;
        return t;
    }
};
