#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

// Icons drawn from stroke outlines on a 24 × 24 grid (SVG shapes without the svg element), in one
// colour and stroke width, round caps and joins.
namespace line_icon {

void paint(QPainter &painter, const QRectF &rect, const char *outline, const QColor &color, qreal strokeWidth);

// The icon at size × size logical pixels for a screen of the given pixel ratio. Cached by outline, so
// outline must be a string that lives as long as the program (a literal).
QPixmap pixmap(const char *outline, int size, const QColor &color, qreal devicePixelRatio, qreal strokeWidth);

} // namespace line_icon
