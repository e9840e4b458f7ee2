#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRegion>
#include <QTimer>

#include <functional>

class OnScreenWatch;
class QWidget;

// The screen's 20-second background animation, 0 to 1 and again from 0, shared by every decoration.
// The decorations drift a few pixels over the whole run, so a few ticks a second move them by a
// fraction of a pixel each: smooth to the eye at a fraction of a display's frame rate. It runs only
// while a decoration needs it and the screen can be seen, and goes on from where it paused.
class BackgroundAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr int durationMs = 20000;
    static constexpr int tickMs = durationMs / 120;

    // Runs while screen is on screen; screen owns the animation.
    explicit BackgroundAnimation(QWidget *screen);

    double value() const { return value_; }
    bool isRunning() const { return ticks_.isActive(); }
    // Whether any decoration of the current arrangement moves with it.
    void setNeeded(bool needed);
    // Tests and screenshots hold the decorations at a chosen place.
    void stopAt(double value);

Q_SIGNALS:
    void ticked();

private:
    void updateRunning();
    void tick();

    OnScreenWatch *onScreen_;
    QTimer ticks_;
    QElapsedTimer sinceResume_;
    qint64 elapsedBeforeResumeMs_ = 0;
    double value_ = 0;
    bool needed_ = false;
    bool held_ = false;
};

// Repaints, on each tick, only the part of widget that changed(size, from, to) names: what the moving
// shapes covered before and cover now.
void repaintOnTick(BackgroundAnimation &animation, QWidget *widget,
                   std::function<QRegion(QSizeF area, double from, double to)> changed);
