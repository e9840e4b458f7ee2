#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QLabel>

#include <cstdlib>

// The colour an icon is drawn in: that of its most opaque pixel.
inline QColor drawnIconColor(const QIcon &icon) {
    const QImage image = icon.pixmap(18).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > found.alpha() || !found.isValid())
                found = pixel;
    return found;
}

// Whether two colours are the same but for the rounding of a drawn edge.
inline bool sameDrawnColor(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
           std::abs(a.blue() - b.blue()) <= 6;
}

// The colour a label's text is drawn in, its style sheet's included.
inline QColor drawnTextColor(QLabel *label) {
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}
