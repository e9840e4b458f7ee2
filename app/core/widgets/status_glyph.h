#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The small pictograms of dialogs and toasts, drawn as vector paths on a 24-unit grid.
enum class StatusGlyph {
    close,          // ×
    check,          // ✓
    warningOutline, // triangle outline with "!"
    infoOutline,    // "i" in a circle outline
    helpOutline,    // "?" in a circle outline
    checkCircle,    // filled circle with a check mark cut out
    errorCircle,    // filled circle with "!" cut out
    warningFilled,  // filled triangle with "!" cut out
    infoCircle,     // filled circle with "i" cut out
};

void paintStatusGlyph(QPainter &painter, const QRectF &box, StatusGlyph glyph, const QColor &color);
