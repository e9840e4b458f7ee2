#include "Features/auth_feature/presentation/windows/circle_pattern_painter.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QPainter>
#include <QPainterPath>

using namespace signin;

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
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Circle &circle : circles(area)) {
        painter.setBrush(circle.color);
        painter.drawEllipse(circle.centre, circle.radius, circle.radius);
    }
    painter.restore();
}

void CurvedShapePainter::paint(QPainter &painter, QSizeF area) const {
    const qreal w = area.width();
    const qreal h = area.height();
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, 0.6 * h);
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
