/*
 * Builds each easing curve on its first use and hands out a reference to that one object; interval
 * then fits a curve into part of a transition.
 */
#include "core/widgets/animation_curves.h"

#include <QPointF>

#include <algorithm>

namespace curves {

namespace {

// The segment starts at Qt's implicit (0, 0) and ends at (1, 1); only the two control points vary.
QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

const QEasingCurve &easeIn() {
    static const QEasingCurve curve = cubic(0.42, 0.0, 1.0, 1.0);
    return curve;
}
const QEasingCurve &easeOut() {
    static const QEasingCurve curve = cubic(0.0, 0.0, 0.58, 1.0);
    return curve;
}
const QEasingCurve &easeInOut() {
    static const QEasingCurve curve = cubic(0.42, 0.0, 0.58, 1.0);
    return curve;
}
const QEasingCurve &easeInCubic() {
    static const QEasingCurve curve = cubic(0.55, 0.055, 0.675, 0.19);
    return curve;
}
const QEasingCurve &easeOutCubic() {
    static const QEasingCurve curve = cubic(0.215, 0.61, 0.355, 1.0);
    return curve;
}
// The second control point lies above 1, so the curve passes its end value before coming back to
// it.
const QEasingCurve &easeOutBack() {
    static const QEasingCurve curve = cubic(0.175, 0.885, 0.32, 1.275);
    return curve;
}

const QEasingCurve &elasticOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve elastic(QEasingCurve::OutElastic);
        elastic.setAmplitude(1.0);
        elastic.setPeriod(0.4);
        return elastic;
    }();
    return curve;
}

// With begin 0 and end 0.6, t = 0.3 reads the curve at 0.5. The two early returns also keep an
// empty interval from dividing by zero.
qreal interval(const QEasingCurve &curve, qreal begin, qreal end, qreal t) {
    if (t <= begin)
        return 0.0;
    if (t >= end)
        return 1.0;
    return curve.valueForProgress((t - begin) / (end - begin));
}

} // namespace curves
