#pragma once

#include <QComboBox>

// A drop-down for a page that scrolls. Closed, it never takes the wheel, focused or not: the wheel goes on to
// the page around it. A plain QComboBox steps its value on the wheel and reports that step as the agent's pick
// (activated), so a page scrolled with the pointer resting on a box changed a record's status or the call's
// microphone unseen. Its value changes only through the open list or the keyboard.
class WheelSafeComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit WheelSafeComboBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
