#pragma once

#include <QWidget>

#include <functional>

class QTimer;

// A painted control that keeps its own hover and press flags: a tap runs on release inside the
// control, a press that leaves it is cancelled, and a long press (only when one is set) replaces the
// tap. Takes no keyboard focus, so tapping it leaves the focus where it was.
class TapControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;

    explicit TapControl(QWidget *parent = nullptr);

    void setOnTap(std::function<void()> action) { onTap_ = std::move(action); }
    void setOnLongPress(std::function<void()> action) { onLongPress_ = std::move(action); }
    void setEnabledForTaps(bool enabled);

    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }

    // What a tap or a long press does, as from the mouse.
    void tap();
    void longPress();

Q_SIGNALS:
    void hoverChanged(bool hovered);
    void pressChanged(bool pressed);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);
    void setPressed(bool pressed);

    std::function<void()> onTap_;
    std::function<void()> onLongPress_;
    QTimer *longPressTimer_;
    bool hovered_ = false;
    bool pressed_ = false;
    bool longPressFired_ = false;
};
