#pragma once

#include <QEasingCurve>

// The easing curves the application's transitions are specified with, as cubic Béziers where the
// curve is one (so they match their common definitions exactly) and Qt's own elastic and back curves.
// Each is built once and shared.
namespace curves {

const QEasingCurve &easeIn();
const QEasingCurve &easeOut();
const QEasingCurve &easeInOut();
const QEasingCurve &easeInCubic();
const QEasingCurve &easeOutCubic();
const QEasingCurve &easeOutBack();
// Springs past its end and settles; period 0.4.
const QEasingCurve &elasticOut();

// The straight line from a (t = 0) to b (t = 1).
inline qreal lerp(qreal a, qreal b, qreal t) { return a + (b - a) * t; }

// The curve over a sub-interval [begin, end] of a transition: 0 before it, 1 after it.
qreal interval(const QEasingCurve &curve, qreal begin, qreal end, qreal t);

} // namespace curves
