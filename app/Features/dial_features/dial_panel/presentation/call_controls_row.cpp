/*
 * Builds four circle buttons whose taps go straight to the controller, and gives them their looks
 * from the state handed to render. A tap changes no look here: mute and hold turn green only when
 * a later state says they are on. The constructor sets neither icon nor label, so render has to
 * run before the row reads properly.
 */
#include "Features/dial_features/dial_panel/presentation/call_controls_row.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"

#include <QHBoxLayout>

CallControlsRow::CallControlsRow(DialPanelController &controller, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("callControlsRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    mute_ = new CircleControlButton(this);
    mute_->setObjectName(QStringLiteral("muteControl"));
    // The lambdas keep a reference, so the controller must outlive the buttons.
    mute_->setOnTap([&controller] { controller.toggleMute(); });
    keypad_ = new CircleControlButton(this);
    keypad_->setObjectName(QStringLiteral("keypadControl"));
    keypad_->setOnTap([&controller] { controller.setShowInCallKeypad(true); });
    hold_ = new CircleControlButton(this);
    hold_->setObjectName(QStringLiteral("holdControl"));
    hold_->setOnTap([&controller] { controller.toggleHold(); });
    transfer_ = new CircleControlButton(this);
    transfer_->setObjectName(QStringLiteral("transferControl"));
    transfer_->setOnTap([&controller] { controller.transferCall(); });
    // With this stretch and one after each button, five equal stretches share the spare width.
    row->addStretch(1);
    for (CircleControlButton *button : {mute_, keypad_, hold_, transfer_}) {
        row->addWidget(button);
        row->addStretch(1);
    }
}

void CallControlsRow::render(const DialPanelState &state) {
    using namespace dial_texts;
    // The label names what the next tap does, the green what holds now: a muted call reads as
    // unmute, in green.
    mute_->setLook(state.isMuted ? DialIcon::micOff : DialIcon::mic, pick(this, state.isMuted ? unmute : mute),
                   state.isMuted);
    keypad_->setLook(DialIcon::dialpad, pick(this, keypad), false);
    hold_->setLook(state.isOnHold ? DialIcon::play : DialIcon::pause, pick(this, state.isOnHold ? resume : hold),
                   state.isOnHold);
    transfer_->setLook(DialIcon::swapCalls, QString::fromUtf16(dial_texts::transfer), false);
}
