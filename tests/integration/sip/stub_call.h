/*
 * Gives tests a complete Call whose queries return fixed neutral values and whose actions return
 * false or null, with no state behind any of them. A test derives from it and overrides just the
 * answers its subject reads. The answers are independent of one another, so overriding state()
 * does not change isEstablished() or isEnded(): override each one the code under test asks for.
 */
#pragma once

#include "libs/sip/ua/call.h"

namespace kivora::sip::testing {

// A call that does nothing: every question answers empty or false and every action is refused.
// A test overrides the few answers it is about.
class StubCall : public Call {
public:
    QString id() const override { return {}; }
    QString callId() const override { return {}; }
    QString fromTag() const override { return {}; }
    QString toTag() const override { return {}; }
    QString localTag() const override { return {}; }
    QString remoteTag() const override { return {}; }
    // The enum has no neutral value to return here, so a test about outgoing calls has to override
    // this.
    CallDirection direction() const override { return CallDirection::Incoming; }
    CallState state() const override { return CallState::None; }
    QString stateText() const override { return {}; }
    QString remoteIdentity() const override { return {}; }
    QString remoteDisplayName() const override { return {}; }
    QString remoteUri() const override { return {}; }
    bool isEstablished() const override { return false; }
    bool isEnded() const override { return false; }
    bool isOnHold() const override { return false; }
    bool isRemoteHold() const override { return false; }
    bool isMuted() const override { return false; }
    QString endCause() const override { return {}; }
    bool answer(std::shared_ptr<LocalMediaStream>) override { return false; }
    bool hangup(int) override { return false; }
    bool hold() override { return false; }
    bool unhold() override { return false; }
    bool mute() override { return false; }
    bool unmute() override { return false; }
    bool sendDtmf(QChar, int, kivora::sip::DtmfOutcome) override { return false; }
    // Null is the refusal for transfers, as false is for the other actions.
    std::shared_ptr<ReferRequest> refer(const QString &) override { return nullptr; }
    std::shared_ptr<ReferRequest> attendedRefer(const Call &) override { return nullptr; }
};

} // namespace kivora::sip::testing
