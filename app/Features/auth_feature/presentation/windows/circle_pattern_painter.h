#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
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
    bool shouldRepaint(const AnimatedCirclePatternPainter &previous) const { return previous.value_ != value_; }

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
