#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>

class QWidget;

// Drops the mouse presses aimed at a widget or anything in it for a span on the application clock;
// keys and every other event pass. Owned by the widget.
class MousePressHold : public QObject {
    Q_OBJECT
public:
    MousePressHold(QWidget *area, std::chrono::milliseconds span);
    ~MousePressHold() override;

    bool isHolding() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();

    QWidget *area_;
    QDateTime until_;
    bool installed_ = false;
};
