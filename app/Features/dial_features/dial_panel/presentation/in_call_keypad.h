#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QWidget>

class DialPanelController;
class ElidedLabel;
class TapControl;

// The keypad that takes the call controls' place: the digits sent so far (tap to forget them),
// twelve DTMF keys and the Hide pill.
class InCallKeypad : public QWidget {
    Q_OBJECT
public:
    explicit InCallKeypad(DialPanelController &controller, QWidget *parent = nullptr);
    void render(const DialPanelState &state);

    // The strip's digits; empty while it is hidden.
    QString digitsShown() const;
    TapControl *digitsStrip() const { return strip_; }
    TapControl *hidePill() const { return hide_; }

private:
    TapControl *strip_;
    ElidedLabel *digits_;
    TapControl *hide_;
};
