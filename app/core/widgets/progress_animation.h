#pragma once

#include <QEasingCurve>
#include <QObject>

#include <chrono>

class QVariantAnimation;

// A transition's progress from 0 to 1, run forwards or backwards over its own time each way.
// Starting from part-way takes the matching part of the time. The running animation is a child
// of this object, so it stops and goes away with its owner.
class ProgressAnimation : public QObject {
    Q_OBJECT
public:
    enum class Status { dismissed, forward, reverse, completed };

    ProgressAnimation(std::chrono::milliseconds forwardDuration, std::chrono::milliseconds reverseDuration,
                      QObject *parent);
    ProgressAnimation(std::chrono::milliseconds duration, QObject *parent)
        : ProgressAnimation(duration, duration, parent) {}

    qreal value() const { return value_; }
    Status status() const { return status_; }
    bool isAnimating() const;

    void forward();
    void reverse();
    // Runs towards 1 when on is true, towards 0 otherwise (for hover and press looks).
    void animateTo(bool on) { on ? forward() : reverse(); }
    void stop();
    void setValue(qreal value);

    // The value through curve, or through reverseCurve while running backwards.
    qreal curved(const QEasingCurve &curve, const QEasingCurve &reverseCurve) const;
    qreal curved(const QEasingCurve &curve) const { return curve.valueForProgress(value_); }

    // The animation that drives the value, for tests that look for running animations.
    QVariantAnimation *animation() const { return animation_; }

Q_SIGNALS:
    void valueChanged();
    void statusChanged(ProgressAnimation::Status status);

private:
    void runTo(qreal target, std::chrono::milliseconds fullDuration, Status running);
    void setStatus(Status status);

    QVariantAnimation *animation_;
    std::chrono::milliseconds forwardDuration_;
    std::chrono::milliseconds reverseDuration_;
    qreal value_ = 0.0;
    Status status_ = Status::dismissed;
};
