#pragma once

#include "core/theme/t_bottom_sheet_theme.h"
#include "core/theme/t_checkbox_theme.h"
#include "core/theme/t_chip_theme.h"
#include "core/theme/t_elevated_button_theme.h"
#include "core/theme/t_outlined_button_theme.h"
#include "core/theme/t_text_form_field_theme.h"
#include "core/theme/t_text_theme.h"

#include <QColor>
#include <QString>

enum class Brightness { light, dark };

// The colours components derive from. primary and secondary follow the accent colour.
struct ColorScheme {
    Brightness brightness = Brightness::light;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor surface;
    QColor onSurface;
    QColor error;
    QColor onError;
    QColor outline;

    bool operator==(const ColorScheme &) const = default;
};

// Transparent bar at the top of a page, centred title.
struct AppBarThemeData {
    QColor background = Qt::transparent;
    bool centerTitle = true;
    TextStyle titleStyle;
    int iconSize = 24;
    QColor iconColor;

    bool operator==(const AppBarThemeData &) const = default;
};

// One complete visual theme. Values, cheap to copy; views read the active one through ActiveTheme.
struct ThemeData {
    Brightness brightness = Brightness::light;
    QString fontFamily;
    QColor primaryColor;
    QColor disabledColor;
    QColor scaffoldBackgroundColor; // page background
    ColorScheme colorScheme;
    AppBarThemeData appBarTheme;
    TTextTheme textTheme;
    InputDecorationThemeData inputDecorationTheme;
    ElevatedButtonThemeData elevatedButtonTheme;
    OutlinedButtonThemeData outlinedButtonTheme;
    BottomSheetThemeData bottomSheetTheme;
    CheckboxThemeData checkboxTheme;
    ChipThemeData chipTheme;

    bool isDark() const { return brightness == Brightness::dark; }
    // Body text colour of this theme (#272727 light, #F6F6F6 dark).
    QColor textColor() const { return textTheme.bodyMedium.color; }

    // The primary colour and the scheme's primary and secondary colours set to accent; filled
    // buttons, check boxes and chips keep the brand green.
    ThemeData withAccent(const QColor &accent) const;
    // Every text style of the theme in family.
    ThemeData withFontFamily(const QString &family) const;

    bool operator==(const ThemeData &) const = default;
};
