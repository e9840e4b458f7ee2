#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;
class QWidget;

// Icons drawn from stroke outlines on a 24 × 24 grid (SVG shapes without the svg element), in one
// colour and stroke width, round caps and joins.
namespace line_icon {

void paint(QPainter &painter, const QRectF &rect, const char *outline, const QColor &color, qreal strokeWidth);

// The icon at size × size logical pixels for a screen of the given pixel ratio. Cached by outline, so
// outline must be a string that lives as long as the program (a literal).
QPixmap pixmap(const char *outline, int size, const QColor &color, qreal devicePixelRatio, qreal strokeWidth);

// A magnifier, the search fields' icon.
inline constexpr const char *searchOutline = R"(<circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5 5"/>)";

// The icon at the widget's pixel ratio, in the toolbars' 1.8 stroke.
QIcon icon(const char *outline, const QColor &color, const QWidget *widget, int size = 18);

} // namespace line_icon
