/*
 * Turns running time into a looping value from 0 to 1 and announces each step with ticked. Need,
 * visibility and holding all meet in updateRunning, which alone starts and stops the timer.
 */
#include "Features/auth_feature/presentation/windows/background_animation.h"

#include "core/widgets/on_screen_watch.h"

#include <QWidget>

BackgroundAnimation::BackgroundAnimation(QWidget *screen) : QObject(screen), onScreen_(new OnScreenWatch(screen)) {
    ticks_.setInterval(tickMs);
    ticks_.setTimerType(Qt::CoarseTimer);
    connect(&ticks_, &QTimer::timeout, this, &BackgroundAnimation::tick);
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, &BackgroundAnimation::updateRunning);
}

void BackgroundAnimation::setNeeded(bool needed) {
    needed_ = needed;
    updateRunning();
}

void BackgroundAnimation::stopAt(double value) {
    // Nothing clears held_, so a later setNeeded(true) does not start the timer again.
    held_ = true;
    updateRunning();
    value_ = value;
    Q_EMIT ticked();
}

void BackgroundAnimation::updateRunning() {
    const bool run = needed_ && !held_ && onScreen_->isOnScreen();
    // Without this check a repeated call would restart sinceResume_ and lose time, or add the same
    // stretch twice.
    if (run == ticks_.isActive())
        return;
    if (run) {
        sinceResume_.start();
        ticks_.start();
    } else {
        elapsedBeforeResumeMs_ += sinceResume_.elapsed();
        ticks_.stop();
    }
}

void BackgroundAnimation::tick() {
    const qint64 elapsedMs = elapsedBeforeResumeMs_ + sinceResume_.elapsed();
    // After 45000 ms of running, the remainder is 5000 and the value 0.25.
    value_ = double(elapsedMs % durationMs) / durationMs;
    Q_EMIT ticked();
}

void repaintOnTick(BackgroundAnimation &animation, QWidget *widget,
                   std::function<QRegion(QSizeF area, double from, double to)> changed) {
    QObject::connect(&animation, &BackgroundAnimation::ticked, widget,
                     [&animation, widget, changed = std::move(changed), shown = animation.value()]() mutable {
                         widget->update(changed(widget->size(), shown, animation.value()));
                         shown = animation.value();
                     });
}
