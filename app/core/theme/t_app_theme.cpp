/*
 * Assembles the light and dark ThemeData from the colour constants and the per-component
 * factories. buildLight and buildDark set the same members in the same order, so a member added to
 * one normally belongs in the other too. Both results carry the brand primary colour and the Latin
 * font; accent and language are applied to copies through withAccent and withFontFamily.
 */
#include "core/theme/t_app_theme.h"

#include "core/theme/c_colors.h"

namespace {

ThemeData buildLight() {
    ThemeData t;
    t.brightness = Brightness::light;
    t.fontFamily = TAppTheme::latinFontFamily;
    t.primaryColor = CColors::primary;
    t.disabledColor = CColors::disabled;
    t.scaffoldBackgroundColor = CColors::white;
    // Filled by position in ColorScheme's order: brightness, primary, onPrimary, secondary,
    // onSecondary, surface, onSurface, error, onError, outline. Nine of these are QColor, so
    // reordering the struct would still compile but swap colours here.
    t.colorScheme = {Brightness::light, CColors::primary,     CColors::white, CColors::primary, CColors::white,
                     CColors::white,    CColors::textPrimary, CColors::error, CColors::white,   CColors::disabled};
    t.appBarTheme.titleStyle = {18, 600, CColors::dark};
    t.appBarTheme.iconColor = CColors::dark;
    t.textTheme = TTextTheme::lightTextTheme();
    t.inputDecorationTheme = TTextFormFieldTheme::lightInputDecorationTheme();
    t.elevatedButtonTheme = TElevatedButtonTheme::lightElevatedButtonTheme();
    t.outlinedButtonTheme = TOutlinedButtonTheme::lightOutlinedButtonTheme();
    t.bottomSheetTheme = TBottomSheetTheme::lightBottomSheetTheme();
    t.checkboxTheme = TCheckboxTheme::lightCheckboxTheme();
    t.chipTheme = TChipTheme::lightChipTheme();
    return t;
}

ThemeData buildDark() {
    ThemeData t;
    t.brightness = Brightness::dark;
    t.fontFamily = TAppTheme::latinFontFamily;
    t.primaryColor = CColors::primary;
    t.disabledColor = CColors::disabled;
    t.scaffoldBackgroundColor = CColors::dark;
    // Same positions as in buildLight; surface, onSurface and outline are the entries whose
    // colours differ.
    t.colorScheme = {Brightness::dark, CColors::primary,   CColors::white, CColors::primary, CColors::white,
                     CColors::dark,    CColors::textWhite, CColors::error, CColors::white,   CColors::grey};
    t.appBarTheme.titleStyle = {18, 600, CColors::white};
    t.appBarTheme.iconColor = CColors::white;
    t.textTheme = TTextTheme::darkTextTheme();
    t.inputDecorationTheme = TTextFormFieldTheme::darkInputDecorationTheme();
    t.elevatedButtonTheme = TElevatedButtonTheme::darkElevatedButtonTheme();
    t.outlinedButtonTheme = TOutlinedButtonTheme::darkOutlinedButtonTheme();
    t.bottomSheetTheme = TBottomSheetTheme::darkBottomSheetTheme();
    t.checkboxTheme = TCheckboxTheme::darkCheckboxTheme();
    t.chipTheme = TChipTheme::darkChipTheme();
    return t;
}

} // namespace

const ThemeData &TAppTheme::lightTheme() {
    // Initialised on the first call and kept until the program exits, so callers may hold the
    // reference; a changed theme has to start from a copy.
    static const ThemeData theme = buildLight();
    return theme;
}

const ThemeData &TAppTheme::darkTheme() {
    static const ThemeData theme = buildDark();
    return theme;
}
