#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

// Paints the soft shadow of a rounded rectangle: colour, offset and blur radius as box shadows
// are usually given (sigma = 0.57735 × blur + 0.5). Shadows are cached by their look.
void paintSoftShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, const QColor &color, QPointF offset,
                     qreal blurRadius);
