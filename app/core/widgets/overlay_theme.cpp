/*
 * Looks up theme values for a context on each call and keeps none, so callers ask again after a
 * theme change.
 */
#include "core/widgets/overlay_theme.h"

#include "core/theme/active_theme.h"
#include "core/theme/t_helper_functions.h"

namespace overlay_theme {

bool isDark(const QWidget *context) { return THelperFunctions::isDarkMode(context); }

QColor onSurface(const QWidget *context) { return ActiveTheme::of(context).colorScheme.onSurface; }

QFont baseFont(const QWidget *context) {
    // Only the family is the theme's; size and weight stay the application's defaults.
    QFont font;
    font.setFamily(ActiveTheme::of(context).fontFamily);
    return font;
}

} // namespace overlay_theme
