#pragma once

#include "libs/sip/dialog/dialog.h"
#include "libs/sip/message/sip_message.h"
#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent_core.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kivora::sip {

// One INVITE dialog and its media: the Call that listeners see.
class CallSession : public QObject, public Call, public std::enable_shared_from_this<CallSession> {
    Q_OBJECT
public:
    CallSession(UserAgentCore &core, CallDirection direction);
    ~CallSession() override;

    void startOutgoing(const Uri &target, std::shared_ptr<LocalMediaStream> stream, const OutgoingCallOptions &options);
    void startIncoming(const SipMessage &invite);
    // An INVITE with Replaces for `replaced`: takes over its stream and answers at once.
    void startReplacing(const SipMessage &invite, const std::shared_ptr<CallSession> &replaced);

    void handleRequest(const SipMessage &request);
    void handleCancel(const SipMessage &cancel);
    void handleStrayResponse(const SipMessage &response);
    void transportLost();
    // Ends the call without waiting, e.g. when the user agent stops.
    void shutDown();

    bool isIncomingInvite(const SipMessage &cancel) const;
    const std::optional<Dialog> &dialog() const { return m_dialog; }
    std::shared_ptr<LocalMediaStream> localStream() const { return m_stream; }
    // Sees every state change before listeners do (transfer progress reports).
    std::function<void(const CallStateEvent &)> observer;

    // Call
    QString id() const override;
    QString callId() const override;
    QString fromTag() const override;
    QString toTag() const override;
    QString localTag() const override;
    QString remoteTag() const override;
    CallDirection direction() const override { return m_direction; }
    CallState state() const override { return m_state; }
    QString stateText() const override;
    QString remoteIdentity() const override;
    QString remoteDisplayName() const override;
    QString remoteUri() const override;
    bool isEstablished() const override { return m_phase == Phase::Confirmed; }
    bool isEnded() const override { return m_phase == Phase::Terminated; }
    bool isOnHold() const override { return m_localHold; }
    bool isRemoteHold() const override { return m_remoteHold; }
    bool isMuted() const override { return m_muted; }
    QString endCause() const override { return m_endCause; }
    bool answer(std::shared_ptr<LocalMediaStream> localStream) override;
    bool hangup(int statusCode = 0) override;
    bool hold() override { return changeHold(true); }
    bool unhold() override { return changeHold(false); }
    bool mute() override { return setMuted(true); }
    bool unmute() override { return setMuted(false); }
    bool sendDtmf(QChar digit, int durationMs = 100) override;
    std::shared_ptr<ReferRequest> refer(const QString &target) override;
    std::shared_ptr<ReferRequest> attendedRefer(const Call &consultation) override;

private:
    enum class Phase { Initial, Calling, Early, Ringing, Answering, Accepted, Confirmed, Terminated };

    void receiveInvite(const SipMessage &invite);

    QCoro::Task<> runOutgoing(Uri target, OutgoingCallOptions options);
    void onInviteResponse(const SipMessage &response, const SipMessage &sent);
    QCoro::Task<> completeOutgoing(SipMessage response, SipMessage sent);
    void sendCancel();
    QCoro::Task<> runAnswer();
    QCoro::Task<> answerReinvite(SipMessage request);
    QCoro::Task<> sendReoffer(bool hold);
    void onReofferResponse(const SipMessage &response, const SipMessage &sent, bool hold);

    void sendReliableOk(const SipMessage &request, SipMessage ok);
    void acknowledged(const SipMessage &ack);
    void sendInDialog(SipMessage request, UserAgentCore::ResponseHandler onResponse = {});
    void sendBye();

    bool changeHold(bool hold);
    bool setMuted(bool muted);
    std::shared_ptr<ReferRequest> sendRefer(const std::string &referTo);
    void handleNotify(const SipMessage &notify);
    void handleRefer(const SipMessage &refer);
    void sendReferNotify(std::uint32_t referCseq, int statusCode, const std::string &reason, bool final);
    void addContact(SipMessage &message) const;

    void report(CallState state, Originator originator = Originator::System, int statusCode = 0,
                const QString &cause = {});
    void terminate(CallState finalState, Originator originator, int statusCode, const QString &cause);

    UserAgentCore &m_core;
    CallDirection m_direction;
    Phase m_phase = Phase::Initial;
    CallState m_state = CallState::None;
    QString m_endCause;

    std::string m_callId;
    std::string m_localTag;
    NameAddress m_remote;
    std::optional<Dialog> m_dialog;
    std::optional<SipMessage> m_invite;         // the INVITE received
    std::optional<SipMessage> m_lastInviteSent; // our INVITE as last sent (for CANCEL)
    std::uint32_t m_inviteCseq = 0;
    bool m_cancelRequested = false;
    std::string m_cancelledBranch;
    bool m_provisionalSeen = false;

    std::shared_ptr<LocalMediaStream> m_stream;
    std::unique_ptr<MediaSession> m_media;
    bool m_localHold = false;
    bool m_remoteHold = false;
    bool m_muted = false;
    bool m_offerPending = false; // a re-INVITE of ours is under way

    // 2xx to an INVITE, sent again until the ACK arrives.
    std::optional<SipMessage> m_pendingOk;
    std::uint32_t m_pendingOkCseq = 0;
    QTimer m_okRetransmit;
    QTimer m_ackDeadline;
    std::chrono::milliseconds m_okInterval{0};

    std::map<std::uint32_t, std::shared_ptr<ReferRequest>> m_sentRefers; // by REFER CSeq
};

} // namespace kivora::sip
