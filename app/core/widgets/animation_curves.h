#pragma once

#include <QEasingCurve>

// The easing curves the application's transitions are specified with, as cubic Béziers where the
// curve is one (so they match their common definitions exactly) and Qt's own elastic and back curves.
namespace curves {

QEasingCurve easeIn();
QEasingCurve easeOut();
QEasingCurve easeInOut();
QEasingCurve easeInCubic();
QEasingCurve easeOutCubic();
QEasingCurve easeOutBack();
// Springs past its end and settles; period 0.4.
QEasingCurve elasticOut();

// The curve over a sub-interval [begin, end] of a transition: 0 before it, 1 after it.
qreal interval(const QEasingCurve &curve, qreal begin, qreal end, qreal t);

} // namespace curves
