/*
 * Turns left-button events and a timer into at most one tap or long press for each press. A press
 * sets pressed_ and starts the timer if a long press is set; a release, leaving the control or the
 * timer firing ends it.
 */
#include "Features/dial_features/dial_panel/presentation/tap_control.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

TapControl::TapControl(QWidget *parent) : QWidget(parent), longPressTimer_(new QTimer(this)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    longPressTimer_->setSingleShot(true);
    longPressTimer_->setInterval(longPressMs);
    connect(longPressTimer_, &QTimer::timeout, this, [this] {
        // Disabling the control clears pressed_ but leaves the timer running, so a timeout may
        // arrive with no press to act on.
        if (!pressed_ || !onLongPress_)
            return;
        longPressFired_ = true;
        setPressed(false);
        longPress();
    });
}

void TapControl::setEnabledForTaps(bool enabled) {
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    if (!enabled)
        setPressed(false);
    update();
}

void TapControl::tap() {
    if (isEnabled() && onTap_) {
        const auto action = onTap_; // the action may rebuild the view that owns this control
        action();
    }
}

void TapControl::longPress() {
    if (isEnabled() && onLongPress_) {
        // Copied as in tap(), so the running callable survives if the action replaces it or
        // destroys this control.
        const auto action = onLongPress_;
        action();
    }
}

void TapControl::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void TapControl::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void TapControl::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    longPressFired_ = false;
    setPressed(true);
    if (onLongPress_)
        longPressTimer_->start();
}

void TapControl::mouseMoveEvent(QMouseEvent *event) {
    // Coming back inside does not restore the press, so the later release is no tap.
    if (pressed_ && !rect().contains(event->position().toPoint())) {
        longPressTimer_->stop();
        setPressed(false);
    }
}

void TapControl::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    longPressTimer_->stop();
    // Read before setPressed() clears it. tap() comes last because its action may destroy the
    // control.
    const bool wasPressed = pressed_;
    setPressed(false);
    if (wasPressed && !longPressFired_ && rect().contains(event->position().toPoint()))
        tap();
}

void TapControl::setHovered(bool hovered) {
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    Q_EMIT hoverChanged(hovered);
    update();
}

void TapControl::setPressed(bool pressed) {
    if (pressed_ == pressed)
        return;
    pressed_ = pressed;
    Q_EMIT pressChanged(pressed);
    update();
}
