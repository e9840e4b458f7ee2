/*
 * Draws the moving discs and the curved band behind the sign-in forms. The discs are worked out
 * afresh from value_ and scale_ on each call. paint() copies a ready picture of each disc to the
 * whole-pixel square from placement(), and changedRegion() compares those same squares, so the
 * repainted region matches what was drawn.
 */
#include "Features/auth_feature/presentation/windows/circle_pattern_painter.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "core/widgets/cached_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

using namespace signin;

// value_ moves the centres and scale_ alone sets the radii: in an area 1000 wide the first centre
// goes from x 100 at value 0 to x 120 at value 1. The middle circle never moves.
QList<AnimatedCirclePatternPainter::Circle> AnimatedCirclePatternPainter::circles(QSizeF area) const {
    const qreal w = area.width();
    const qreal h = area.height();
    const qreal v = value_;
    const qreal s = scale_;
    return {
        {{w * (0.10 + 0.02 * v), h * (0.15 + 0.03 * v)}, 120 * s, white(0.06)},
        {{w * (0.95 - 0.02 * v), h * (0.10 + 0.02 * v)}, 80 * s, white(0.06)},
        {{w * (0.85 - 0.03 * v), h * (0.75 + 0.02 * v)}, 150 * s, white(0.06)},
        {{w * (0.15 + 0.02 * v), h * (0.90 - 0.02 * v)}, 100 * s, white(0.06)},
        {{w * 0.5, h * 0.5}, 250 * s, white(0.03)},
    };
}

void AnimatedCirclePatternPainter::paint(QPainter &painter, QSizeF area) const {
    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    for (const Circle &circle : circles(area)) {
        const QRect at = placement(circle);
        // The key names radius and colour but not position, so one picture serves a disc all along
        // its drift.
        const QPixmap disc =
            sharedPicture(QStringLiteral("disc/%1/%2").arg(circle.radius).arg(circle.color.rgba()), at.size(),
                          pixelRatio, [circle](QPainter &p, QSize size) {
                              p.setRenderHint(QPainter::Antialiasing);
                              p.setPen(Qt::NoPen);
                              p.setBrush(circle.color);
                              p.drawEllipse(QRectF(QPointF(), size).center(), circle.radius, circle.radius);
                          });
        painter.drawPixmap(at.topLeft(), disc);
    }
}

QRect AnimatedCirclePatternPainter::placement(const Circle &circle) {
    // A radius of 72 gives a side of 146; a centre at x 100.3 then puts the left edge at 27.3,
    // rounded to 27.
    const int side = qCeil(2 * circle.radius) + 2;
    return {QPoint(qRound(circle.centre.x() - side / 2.0), qRound(circle.centre.y() - side / 2.0)), QSize(side, side)};
}

QRegion AnimatedCirclePatternPainter::changedRegion(const AnimatedCirclePatternPainter &previous, QSizeF area) const {
    const QList<Circle> now = circles(area);
    const QList<Circle> before = previous.circles(area);
    QRegion changed;
    // Both lists come from circles(), so index i is the same disc in each.
    for (qsizetype i = 0; i < now.size(); ++i) {
        const QRect was = placement(before[i]);
        const QRect is = placement(now[i]);
        if (was != is)
            changed += QRegion(was) + is;
    }
    return changed;
}

void CurvedShapePainter::paint(QPainter &painter, QSizeF area) const {
    const qreal w = area.width();
    const qreal h = area.height();
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, 0.6 * h);
    // The control point lies below the area, but the curve itself reaches down only to about 0.86
    // of the height.
    path.quadTo(0.5 * w, 1.2 * h, 0, 0.4 * h);
    path.closeSubpath();
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, brandGreen(dark_ ? 0.20 : 0.12));
    gradient.setColorAt(1, brandGreen(dark_ ? 0.05 : 0.03));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, gradient);
    painter.restore();
}
