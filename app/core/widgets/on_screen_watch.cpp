/*
 * Combines widget visibility, window exposure and the minimised state into one answer and signals
 * only when that answer flips. An event filter sits on the widget, its top level and the native
 * window, since each reports a different part. When the widget may have moved to another window,
 * followWindow shifts the filters before update evaluates.
 */
#include "core/widgets/on_screen_watch.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

OnScreenWatch::OnScreenWatch(QWidget *widget) : QObject(widget), widget_(widget) {
    widget_->installEventFilter(this);
    followWindow();
    update();
}

bool OnScreenWatch::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::WinIdChange:
        followWindow();
        update();
        break;
    case QEvent::Hide:
    case QEvent::Expose:
    case QEvent::WindowStateChange:
        update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The native window exists only once the top level has been shown, and changes with reparenting.
void OnScreenWatch::followWindow() {
    QWidget *topLevel = widget_->window();
    if (topLevel != topLevel_) {
        // A widget that is its own top level keeps its filter, which still has to report showing,
        // hiding and reparenting.
        if (topLevel_ && topLevel_ != widget_)
            topLevel_->removeEventFilter(this);
        topLevel_ = topLevel;
        if (topLevel_ != widget_)
            topLevel_->installEventFilter(this);
    }
    QWindow *window = topLevel_->windowHandle();
    if (window != window_) {
        if (window_)
            window_->removeEventFilter(this);
        window_ = window;
        if (window_)
            window_->installEventFilter(this);
    }
}

void OnScreenWatch::update() {
    // Without a native window the answer is false, so a widget watched before its first show
    // starts as off screen.
    const bool onScreen =
        widget_->isVisible() && window_ && window_->isExposed() && !(topLevel_->windowState() & Qt::WindowMinimized);
    if (onScreen == onScreen_)
        return;
    onScreen_ = onScreen;
    Q_EMIT onScreenChanged(onScreen_);
}
