#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QWidget>

class IconButton;

// The strip at the top of the in-call views: the call's state (incoming, connecting, on hold, or
// its timer) in the state's colour, and the keypad button once the call runs and the keypad is hidden.
class CallHeader : public QWidget {
    Q_OBJECT
public:
    explicit CallHeader(QWidget *parent = nullptr);

    void render(const DialPanelState &state);
    QString label() const { return label_; }
    QColor color() const { return color_; }
    IconButton *keypadButton() const { return keypad_; }

Q_SIGNALS:
    void keypadRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    QColor color_;
    bool ringing_ = false;
    IconButton *keypad_;
};
