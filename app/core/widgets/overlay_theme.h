#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// What the overlays take from the active theme.
namespace overlay_theme {

// Whether the active theme is dark, as seen from context.
bool isDark(const QWidget *context);
// The theme's colour for text on surfaces.
QColor onSurface(const QWidget *context);
// A font of the theme's family, from context.
QFont baseFont(const QWidget *context);

} // namespace overlay_theme
