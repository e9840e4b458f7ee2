#pragma once

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

// Animates a control's look from what it shows now to a new target over a fixed time; the owner
// repaints on every step. Style needs operator== and a static Style lerp(const Style &, const Style &, double).
template <typename Style>
class StyleTransition {
public:
    StyleTransition(QWidget *owner, Style initial, int durationMs, QEasingCurve curve = QEasingCurve::Linear)
        : from_(initial), to_(initial), current_(initial), animation_(new QVariantAnimation(owner)) {
        animation_->setDuration(durationMs);
        animation_->setEasingCurve(curve);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        QObject::connect(animation_, &QVariantAnimation::valueChanged, owner, [this, owner](const QVariant &value) {
            current_ = Style::lerp(from_, to_, value.toDouble());
            owner->update();
            if (stepped_)
                stepped_();
        });
    }

    const Style &current() const { return current_; }
    // Called after every step (and jump), for effects beyond the owner's own repaint.
    void onStep(std::function<void()> stepped) { stepped_ = std::move(stepped); }
    const Style &target() const { return to_; }

    void setTarget(const Style &target) {
        if (target == to_)
            return;
        from_ = current_;
        to_ = target;
        animation_->stop();
        animation_->start();
    }
    // Jumps without animating (first show, theme change).
    void jumpTo(const Style &target) {
        animation_->stop();
        from_ = to_ = current_ = target;
        if (stepped_)
            stepped_();
    }

private:
    Style from_;
    Style to_;
    Style current_;
    QVariantAnimation *animation_;
    std::function<void()> stepped_;
};
