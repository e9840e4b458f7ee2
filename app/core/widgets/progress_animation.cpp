/*
 * Drives one value between 0 and 1 with a QVariantAnimation and tracks which way it is heading.
 * Both directions go through runTo, which replaces any run in progress and starts from the current
 * value, so reversing midway does not jump. Listeners get valueChanged for each step and
 * statusChanged only on a real change.
 */
#include "core/widgets/progress_animation.h"

#include <QVariantAnimation>

#include <cmath>

ProgressAnimation::ProgressAnimation(std::chrono::milliseconds forwardDuration,
                                     std::chrono::milliseconds reverseDuration, QObject *parent)
    : QObject(parent), animation_(new QVariantAnimation(this)), forwardDuration_(forwardDuration),
      reverseDuration_(reverseDuration) {
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        value_ = v.toReal();
        Q_EMIT valueChanged();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        value_ = animation_->endValue().toReal();
        setStatus(value_ >= 1.0 ? Status::completed : Status::dismissed);
    });
}

bool ProgressAnimation::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

void ProgressAnimation::forward() { runTo(1.0, forwardDuration_, Status::forward); }

void ProgressAnimation::reverse() { runTo(0.0, reverseDuration_, Status::reverse); }

// Leaves value and status as they are: a stopped run does not report finished, so the status may
// still say forward or reverse.
void ProgressAnimation::stop() { animation_->stop(); }

void ProgressAnimation::setValue(qreal value) {
    animation_->stop();
    value_ = std::clamp(value, 0.0, 1.0);
    Q_EMIT valueChanged();
    // A value in between counts as forward although nothing runs; isAnimating() tells the two
    // apart.
    setStatus(value_ >= 1.0 ? Status::completed : value_ <= 0.0 ? Status::dismissed : Status::forward);
}

qreal ProgressAnimation::curved(const QEasingCurve &curve, const QEasingCurve &reverseCurve) const {
    return (status_ == Status::reverse ? reverseCurve : curve).valueForProgress(value_);
}

void ProgressAnimation::runTo(qreal target, std::chrono::milliseconds fullDuration, Status running) {
    animation_->stop();
    // Time shrinks with the distance left: at 0.75 a full 300 ms gives 225 ms back to 0 but 75 ms
    // on to 1.
    const int duration = int(std::lround(double(fullDuration.count()) * std::abs(target - value_)));
    // Already at the target, or with no time to spend, the run ends at once and its signals go out
    // before the call returns.
    if (duration <= 0) {
        if (value_ != target) {
            value_ = target;
            Q_EMIT valueChanged();
        }
        setStatus(target >= 1.0 ? Status::completed : Status::dismissed);
        return;
    }
    setStatus(running);
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->setDuration(duration);
    animation_->start();
}

void ProgressAnimation::setStatus(Status status) {
    if (status == status_)
        return;
    status_ = status;
    Q_EMIT statusChanged(status);
}
