/*
 * Answers the dark-mode question by asking ActiveTheme for the widget's theme.
 */
#include "core/theme/t_helper_functions.h"

#include "core/theme/active_theme.h"

bool THelperFunctions::isDarkMode(const QWidget *context) { return ActiveTheme::of(context).isDark(); }
