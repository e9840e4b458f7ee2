#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QWidget>

#include <optional>

class DialPanelController;
class TapControl;

// The keypad that takes the call controls' place: the digits typed so far, each shown as sent, on
// its way or not sent (tap to forget them), twelve DTMF keys and the Hide pill.
class InCallKeypad : public QWidget {
    Q_OBJECT
public:
    explicit InCallKeypad(DialPanelController &controller, QWidget *parent = nullptr);
    void render(const DialPanelState &state);

    // The strip's digits, or those it shows with one status; empty while it is hidden.
    QString digitsShown(std::optional<DtmfDigitStatus> status = std::nullopt) const;
    TapControl *digitsStrip() const { return strip_; }
    TapControl *hidePill() const { return hide_; }

private:
    TapControl *strip_;
    TapControl *hide_;
};
