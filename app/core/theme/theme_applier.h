#pragma once

#include "core/theme/theme_data.h"

// Puts a theme into effect for the whole application: style, palette, default font, the generated
// style sheet and ActiveTheme, in that order. Needs a QApplication.
namespace ThemeApplier {

void apply(const ThemeData &theme);

} // namespace ThemeApplier
