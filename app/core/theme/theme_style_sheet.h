#pragma once

#include "core/theme/theme_data.h"

#include <QPalette>
#include <QString>

// The application-wide look generated from one theme: a palette for everything Qt draws by itself
// and one style sheet for the theme's components (see ThemeStyle for the selectors it offers).
namespace ThemeStyleSheet {

QString build(const ThemeData &theme);
QPalette palette(const ThemeData &theme);

// "#rrggbb", or "rgba(r, g, b, a)" when not fully opaque: colours as style sheets spell them.
QString cssColor(const QColor &color);

} // namespace ThemeStyleSheet
