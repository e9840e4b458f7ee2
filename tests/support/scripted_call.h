#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

#include "libs/sip/ua/call.h"

#include <QStringList>

#include <memory>
#include <vector>

// A call whose events the test sends itself; it writes down what the controller asked of it.
class ScriptedCall : public kivora::sip::Call {
public:
    ScriptedCall(QString id, kivora::sip::CallDirection direction, QString remote)
        : id_(std::move(id)), direction_(direction), remote_(std::move(remote)) {}

    QString id() const override { return id_; }
    QString callId() const override { return id_; }
    QString fromTag() const override { return {}; }
    QString toTag() const override { return {}; }
    QString localTag() const override { return {}; }
    QString remoteTag() const override { return {}; }
    kivora::sip::CallDirection direction() const override { return direction_; }
    kivora::sip::CallState state() const override { return state_; }
    QString stateText() const override { return kivora::sip::callStateName(state_); }
    QString remoteIdentity() const override { return remote_; }
    QString remoteDisplayName() const override { return {}; }
    QString remoteUri() const override { return QStringLiteral("sip:") + remote_ + QStringLiteral("@127.0.0.1"); }
    bool isEstablished() const override { return state_ == kivora::sip::CallState::Confirmed; }
    bool isEnded() const override {
        return state_ == kivora::sip::CallState::Ended || state_ == kivora::sip::CallState::Failed;
    }
    bool isOnHold() const override { return onHold; }
    bool isRemoteHold() const override { return false; }
    bool isMuted() const override { return false; }
    QString endCause() const override { return {}; }
    QString takesOverFrom() const override { return takesOver; }

    bool answer(std::shared_ptr<kivora::sip::LocalMediaStream>) override { return note(QStringLiteral("answer")); }
    bool hangup(int statusCode) override {
        note(QStringLiteral("hangup:%1").arg(statusCode));
        return statusCode == 0 || !refuseStatus;
    }
    bool hold() override { return note(QStringLiteral("hold")); }
    bool unhold() override { return note(QStringLiteral("unhold")); }
    bool mute() override { return note(QStringLiteral("mute")); }
    bool unmute() override { return note(QStringLiteral("unmute")); }
    bool sendDtmf(QChar digit, int, kivora::sip::DtmfOutcome onOutcome) override {
        dtmfOutcomes.push_back(std::move(onOutcome));
        return note(QStringLiteral("dtmf:") + digit);
    }
    std::shared_ptr<kivora::sip::ReferRequest> refer(const QString &) override { return nullptr; }
    std::shared_ptr<kivora::sip::ReferRequest> attendedRefer(const kivora::sip::Call &) override { return nullptr; }

    // Reports a state to the controller (or another listener) as the user agent would.
    void report(kivora::sip::UserAgentListener &controller, kivora::sip::CallState state,
                const std::shared_ptr<ScriptedCall> &self,
                kivora::sip::Originator originator = kivora::sip::Originator::Remote, int statusCode = 0,
                const QString &cause = {},
                kivora::sip::CallFailureKind failureKind = kivora::sip::CallFailureKind::None) {
        using kivora::sip::CallState;
        if (state != CallState::Hold && state != CallState::Unhold && state != CallState::HoldFailed &&
            state != CallState::UnholdFailed)
            state_ = state;
        controller.callStateChanged(self,
                                    kivora::sip::CallStateEvent{state, originator, statusCode, cause, failureKind});
    }

    // What the call reports for a digit behind one whose final answer is late.
    static kivora::Result<> slowDtmfAnswer() {
        return kivora::Failure(QStringLiteral("No final answer to the digit before it within 1000 ms"),
                               int(kivora::sip::DtmfFailure::SlowAnswer));
    }

    QStringList asked;
    // The outcome of each digit asked for, for the test to give.
    std::vector<kivora::sip::DtmfOutcome> dtmfOutcomes;
    bool refuseStatus = false; // a hang-up with a status code fails
    QString takesOver;         // the id of the call whose place this one takes (Replaces, a followed REFER)
    bool onHold = false;       // our hold as the far end took it; the test sets it with the HOLD it reports

private:
    bool note(const QString &step) {
        asked << step;
        return true;
    }

    QString id_;
    kivora::sip::CallDirection direction_;
    QString remote_;
    kivora::sip::CallState state_ = kivora::sip::CallState::None;
};
