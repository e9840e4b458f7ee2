#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSizeF>

class QPainter;

// The slowly drifting filled circles behind the brand panel and the brand sidebar.
class AnimatedCirclePatternPainter {
public:
    struct Circle {
        QPointF centre;
        qreal radius;
        QColor color;
    };

    AnimatedCirclePatternPainter(double value, double scale) : value_(value), scale_(scale) {}

    // The circles for an area, in painting order.
    QList<Circle> circles(QSizeF area) const;
    void paint(QPainter &painter, QSizeF area) const;
    // The pixels that differ from previous's: the circles that moved, where they were and are.
    QRegion changedRegion(const AnimatedCirclePatternPainter &previous, QSizeF area) const;
    // Where a circle's picture goes: the square around it at whole pixels, with a pixel more on each
    // side for the antialiased edge. The picture is copied there, never resampled, so the circles
    // step a pixel at a time and a tick that moves none by a whole pixel repaints nothing.
    static QRect placement(const Circle &circle);

private:
    double value_;
    double scale_;
};

// The curved band across the top of the compact layout.
class CurvedShapePainter {
public:
    explicit CurvedShapePainter(bool dark) : dark_(dark) {}
    void paint(QPainter &painter, QSizeF area) const;

private:
    bool dark_;
};
