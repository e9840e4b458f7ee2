#include "core/widgets/animation_curves.h"

#include <algorithm>

namespace curves {

namespace {

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

QEasingCurve easeIn() { return cubic(0.42, 0.0, 1.0, 1.0); }
QEasingCurve easeOut() { return cubic(0.0, 0.0, 0.58, 1.0); }
QEasingCurve easeInOut() { return cubic(0.42, 0.0, 0.58, 1.0); }
QEasingCurve easeInCubic() { return cubic(0.55, 0.055, 0.675, 0.19); }
QEasingCurve easeOutCubic() { return cubic(0.215, 0.61, 0.355, 1.0); }
QEasingCurve easeOutBack() { return cubic(0.175, 0.885, 0.32, 1.275); }

QEasingCurve elasticOut() {
    QEasingCurve curve(QEasingCurve::OutElastic);
    curve.setAmplitude(1.0);
    curve.setPeriod(0.4);
    return curve;
}

qreal interval(const QEasingCurve &curve, qreal begin, qreal end, qreal t) {
    if (t <= begin)
        return 0.0;
    if (t >= end)
        return 1.0;
    return curve.valueForProgress((t - begin) / (end - begin));
}

} // namespace curves
