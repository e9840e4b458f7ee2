#pragma once

#include "core/theme/t_text_theme.h"

class QAbstractButton;
class QWidget;

// How a widget asks the generated style sheet for one of the theme's looks: it carries a dynamic
// property the sheet selects on, e.g. QLabel[textRole="headlineLarge"], QPushButton[variant="elevated"].
namespace ThemeStyle {

inline constexpr char textRoleProperty[] = "textRole";
inline constexpr char variantProperty[] = "variant";
inline constexpr char surfaceProperty[] = "surface";
inline constexpr char errorProperty[] = "error";

enum class ButtonVariant {
    elevated, // filled brand green
    outlined, // thin grey border
    chip,     // checkable; brand green when checked
    text,     // no frame, accent-coloured label
};

enum class Surface {
    page,        // page background
    appBar,      // transparent bar with a centred title (QLabel[textRole="appBarTitle"])
    bottomSheet, // white / #232323, rounded 16
    container,   // slightly raised block: #F6F6F6 light, white at 10 % dark
};

const char *buttonVariantName(ButtonVariant variant);
const char *surfaceName(Surface surface);

// Sets the property and re-polishes the widget so the new look shows at once.
void setTextRole(QWidget *widget, TextRole role);
void setAppBarTitle(QWidget *widget);
void setButtonVariant(QAbstractButton *button, ButtonVariant variant);
void setSurface(QWidget *widget, Surface surface);
// Red outline on a text field in error (2 px while focused).
void setFieldError(QWidget *field, bool inError);

} // namespace ThemeStyle
