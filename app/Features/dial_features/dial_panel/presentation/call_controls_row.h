/*
 * Declares a row widget that passes taps to a controller but does not listen to it: whoever owns
 * the row must hand each new state to render.
 */
#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QWidget>

class CircleControlButton;
class DialPanelController;

// Mute, Keypad, Hold and Transfer, spaced evenly; always enabled (the actions check the call).
class CallControlsRow : public QWidget {
    Q_OBJECT
public:
    explicit CallControlsRow(DialPanelController &controller, QWidget *parent = nullptr);
    void render(const DialPanelState &state);

    CircleControlButton *muteButton() const { return mute_; }
    CircleControlButton *keypadButton() const { return keypad_; }
    CircleControlButton *holdButton() const { return hold_; }
    CircleControlButton *transferButton() const { return transfer_; }

private:
    // Children of the row, made once in the constructor and deleted with it by Qt.
    CircleControlButton *mute_;
    CircleControlButton *keypad_;
    CircleControlButton *hold_;
    CircleControlButton *transfer_;
};
