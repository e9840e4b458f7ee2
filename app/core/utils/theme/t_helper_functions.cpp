/*
 * Tells whether the theme found for the widget is dark.
 */
#include "core/utils/theme/t_helper_functions.h"

#include "core/utils/theme/active_theme.h"

bool THelperFunctions::isDarkMode(const QWidget *context) { return ActiveTheme::of(context).isDark(); }
