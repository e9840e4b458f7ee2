/*
 * Builds the ringing pair and the hang-up button once and lets render show one or the other by the
 * state's isRinging. A tap only calls the controller; the buttons shown change when render next
 * runs with a new state.
 */
#include "Features/dial_features/dial_panel/presentation/hangup_section.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

HangupSection::HangupSection(DialPanelController &controller, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hangupSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 14);
    ringingRow_ = new QWidget(this);
    auto *ringing = new QHBoxLayout(ringingRow_);
    ringing->setContentsMargins(0, 0, 0, 0);
    decline_ = new RoundCallButton(DialIcon::callEnd, DialPanelLook::redDeep, 55, ringingRow_);
    decline_->setObjectName(QStringLiteral("inCallDeclineButton"));
    decline_->setAccessibleName(QStringLiteral("Decline"));
    // The capture refers to the controller itself, not to the constructor's parameter, so it stays
    // valid after the constructor returns for as long as the controller lives.
    decline_->setOnTap([&controller] { controller.declineIncomingCall(); });
    answer_ = new RoundCallButton(DialIcon::call, DialPanelLook::brand, 55, ringingRow_);
    answer_->setObjectName(QStringLiteral("inCallAnswerButton"));
    answer_->setAccessibleName(QStringLiteral("Answer"));
    answer_->setOnTap([&controller] { controller.answerIncomingCall(); });
    // Equal stretches before, between and after the buttons spread them evenly over the row.
    ringing->addStretch(1);
    ringing->addWidget(decline_);
    ringing->addStretch(1);
    ringing->addWidget(answer_);
    ringing->addStretch(1);
    column->addWidget(ringingRow_);
    hangup_ = new RoundCallButton(DialIcon::callEnd, DialPanelLook::redDeep, 55, this);
    hangup_->setObjectName(QStringLiteral("hangupButton"));
    hangup_->setAccessibleName(QStringLiteral("Hang up"));
    hangup_->setOnTap([&controller] { controller.hangup(); });
    column->addWidget(hangup_, 0, Qt::AlignHCenter);
}

void HangupSection::render(const DialPanelState &state) {
    // The constructor hides neither set, so a render must come before the section is first seen.
    ringingRow_->setVisible(state.isRinging);
    hangup_->setVisible(!state.isRinging);
}
