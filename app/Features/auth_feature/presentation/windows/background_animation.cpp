#include "Features/auth_feature/presentation/windows/background_animation.h"

#include <QVariantAnimation>

BackgroundAnimation::BackgroundAnimation(QObject *parent) : QObject(parent), animation_(new QVariantAnimation(this)) {
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(durationMs);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &raw) {
        const double next = raw.toDouble();
        if (qAbs(next - value_) < 1.0 / 600 && next >= value_)
            return;
        value_ = next;
        Q_EMIT ticked();
    });
    animation_->start();
}

void BackgroundAnimation::stopAt(double value) {
    animation_->stop();
    value_ = value;
    Q_EMIT ticked();
}
