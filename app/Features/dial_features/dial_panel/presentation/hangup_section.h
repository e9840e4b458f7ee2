#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QWidget>

class DialPanelController;
class RoundCallButton;

// The bottom of the in-call views: Decline and Answer while the call rings, else one hang-up button.
class HangupSection : public QWidget {
    Q_OBJECT
public:
    explicit HangupSection(DialPanelController &controller, QWidget *parent = nullptr);
    void render(const DialPanelState &state);

    RoundCallButton *hangupButton() const { return hangup_; }
    RoundCallButton *declineButton() const { return decline_; }
    RoundCallButton *answerButton() const { return answer_; }

private:
    QWidget *ringingRow_;
    RoundCallButton *hangup_;
    RoundCallButton *decline_;
    RoundCallButton *answer_;
};
