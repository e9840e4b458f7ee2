#pragma once

#include "libs/sip/dialog/dialog.h"
#include "libs/sip/message/sip_message.h"
#include "libs/sip/ua/answer_retransmitter.h"
#include "libs/sip/ua/call.h"
#include "libs/sip/ua/call_host.h"
#include "libs/sip/ua/dtmf_sender.h"
#include "libs/sip/ua/session_timer.h"
#include "libs/sip/ua/user_agent_core.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kivora::sip {

// One INVITE dialog and its media: the Call that listeners see. This one object holds the call's
// state; each operation has its own source: call_session.cpp (identity, reporting, ending, request
// routing), call_session_outgoing.cpp, call_session_incoming.cpp (with the 2xx until its ACK),
// call_session_modify.cpp (re-INVITE and UPDATE, hold and glare, session timer, mute, DTMF) and
// call_session_transfer.cpp.
class CallSession : public QObject, public Call, public std::enable_shared_from_this<CallSession> {
    Q_OBJECT
public:
    CallSession(UserAgentCore &core, CallDirection direction);
    // A call on a host of the caller's choosing (tests).
    CallSession(CallHost &host, CallDirection direction);
    ~CallSession() override;

    void startOutgoing(const Uri &target, std::shared_ptr<LocalMediaStream> stream, const OutgoingCallOptions &options);
    void startIncoming(const SipMessage &invite);
    // An INVITE with Replaces for `replaced`: takes over its stream and mute and answers at once;
    // `replaced` ends once this call is accepted (RFC 3891 3), and stays if this one fails first.
    void startReplacing(const SipMessage &invite, const std::shared_ptr<CallSession> &replaced);

    void handleRequest(const SipMessage &request);
    void handleCancel(const SipMessage &cancel);
    void handleStrayResponse(const SipMessage &response);
    // A 2xx to an INVITE of ours that no call wants (its call is gone): takes the dialog it opens
    // and leaves it at once with ACK and BYE (RFC 3261 13.2.2.4).
    static void endStrayAnswer(CallHost &host, const SipMessage &response);
    // Our connection dropped: ends a call still being set up; an answered one carries on.
    void transportLost();
    // Asks the far end of a confirmed call whether the dialog still exists (after our connection
    // was down, its BYE may be lost): UPDATE without SDP where it allows UPDATE, else OPTIONS.
    // A 481 or 408 ends the call.
    void probeDialog();
    // The connection to the server is up again: digits that wait for it go.
    void connectionRestored() { dtmf_.connectionRestored(); }
    // Ends the call without waiting, e.g. when the user agent stops.
    void shutDown();

    bool isIncomingInvite(const SipMessage &cancel) const;
    const std::optional<Dialog> &dialog() const { return dialog_; }
    std::shared_ptr<LocalMediaStream> localStream() const { return stream_; }
    // Sees every state change before listeners do (transfer progress reports).
    std::function<void(const CallStateEvent &)> observer;

    // Call
    QString id() const override;
    QString callId() const override;
    QString fromTag() const override;
    QString toTag() const override;
    QString localTag() const override;
    QString remoteTag() const override;
    CallDirection direction() const override { return direction_; }
    CallState state() const override { return state_; }
    QString stateText() const override;
    QString remoteIdentity() const override;
    QString remoteDisplayName() const override;
    QString remoteUri() const override;
    bool isEstablished() const override { return phase_ == Phase::Confirmed; }
    bool isEnded() const override { return phase_ == Phase::Cancelled || phase_ == Phase::Terminated; }
    bool isOnHold() const override { return localHold_; }
    bool isRemoteHold() const override { return remoteHold_; }
    bool isMuted() const override { return muted_; }
    QString endCause() const override { return endCause_; }
    QString takesOverFrom() const override { return takesOverFrom_; }
    bool answer(std::shared_ptr<LocalMediaStream> localStream) override;
    bool hangup(int statusCode = 0) override;
    bool hold() override { return changeHold(true); }
    bool unhold() override { return changeHold(false); }
    bool mute() override { return setMuted(true); }
    bool unmute() override { return setMuted(false); }
    bool sendDtmf(QChar digit, int durationMs = 100, DtmfOutcome onOutcome = {}) override;
    std::shared_ptr<ReferRequest> refer(const QString &target) override;
    std::shared_ptr<ReferRequest> attendedRefer(const Call &consultation) override;
    void setLocalSdpModifier(LocalSdpModifier modifier) override { localSdpModifier_ = std::move(modifier); }

private:
    CallSession(std::unique_ptr<CallHost> ownHost, CallHost *host, CallDirection direction);

    enum class Phase {
        Initial,
        // Outgoing: our INVITE is out (or its offer is being made) and nothing came back yet, so a
        // CANCEL must wait; Proceeding once a 100 came, Early once a 1xx above 100 came.
        Calling,
        Proceeding,
        Early,
        // Incoming: ringing here, then the answer being made.
        Ringing,
        Answering,
        // 2xx sent or received, ACK still due; then the call is up.
        Accepted,
        Confirmed,
        // Ended by us while our INVITE was still pending: a late 1xx gets a CANCEL, a late 2xx an
        // ACK and a BYE.
        Cancelled,
        Terminated,
    };
    // Our side of an offer/answer exchange within the confirmed dialog.
    enum class Modify {
        Idle,
        Offering,  // our re-INVITE (hold/unhold) is being made or awaits its answer
        Answering, // the far end's re-INVITE is being answered
    };

    void receiveInvite(const SipMessage &invite);
    void endReplacedCall();

    QCoro::Task<> runOutgoing(Uri target, OutgoingCallOptions options);
    void sendInvite(SipMessage invite);
    void onInviteResponse(const SipMessage &response, const SipMessage &sent);
    QCoro::Task<> applyEarlyAnswer(QString sdp);
    QCoro::Task<> completeOutgoing(SipMessage response, SipMessage sent);
    QCoro::Task<Result<>> applyFinalAnswer(SipMessage response);
    void sendCancel();
    void giveUpCancelledInvite();
    QCoro::Task<> runAnswer();
    QCoro::Task<> answerOffer(SipMessage request);
    QCoro::Task<> offerInAnswer(SipMessage request);
    QCoro::Task<> takeAnswerFromAck(SipMessage ack);
    void handleUpdate(const SipMessage &update);
    SipMessage okTo(const SipMessage &request);
    MediaDirection offerDirection(bool hold) const;
    QCoro::Task<> sendReoffer(bool hold, bool refresh = false);
    void onReofferResponse(const SipMessage &response, const SipMessage &sent, bool hold, bool refresh);
    void refreshSession();
    void onRefreshResponse(const SipMessage &response);
    void onProbeResponse(const SipMessage &response);
    void sessionExpired();

    void sendReliableOk(const SipMessage &request, SipMessage ok);
    void acknowledged(const SipMessage &ack);
    void noAck();
    void sendInDialog(SipMessage request, CallHost::ResponseHandler onResponse = {});
    void sendBye();
    void handleInfo(const SipMessage &info);
    void sendDtmfInfo(QChar digit, int durationMs, std::function<void(const SipMessage &response)> onFinal);

    bool changeHold(bool hold);
    void retryHold(bool hold, int status, const QString &reason);
    void holdNotTaken(bool hold, Originator originator, int status, const QString &reason);
    bool setMuted(bool muted);
    std::shared_ptr<ReferRequest> sendRefer(const std::string &referTo);
    void handleNotify(const SipMessage &notify);
    void handleRefer(const SipMessage &refer);
    void sendReferNotify(std::uint32_t referCseq, int statusCode, const std::string &reason, bool final);
    void addContact(SipMessage &message) const;

    void report(CallState state, Originator originator = Originator::System, int statusCode = 0,
                const QString &cause = {});
    // Ends the call once; `ending` is Cancelled when our INVITE is still pending.
    void terminate(CallState finalState, Originator originator, int statusCode, const QString &cause,
                   Phase ending = Phase::Terminated);
    // Ends the call because its media failed; mediaFailure is the MediaSession failure's kind.
    void endOverMedia(CallState finalState, int statusCode, const QString &error, int mediaFailure);

    std::unique_ptr<CallHost> ownHost_; // when made for a UserAgentCore
    CallHost &host_;
    CallDirection direction_;
    Phase phase_ = Phase::Initial;
    CallState state_ = CallState::None; // as last reported
    QString endCause_;
    CallFailureKind failureKind_ = CallFailureKind::None; // reported with the final state

    std::string callId_;
    std::string localTag_;
    NameAddress remote_;
    std::optional<Dialog> dialog_;
    std::optional<SipMessage> invite_;         // the INVITE received
    std::optional<SipMessage> lastInviteSent_; // our INVITE as last sent (for CANCEL)
    std::uint32_t inviteCseq_ = 0;
    std::string cancelledBranch_;

    std::shared_ptr<LocalMediaStream> stream_;
    QString takesOverFrom_;
    // The call an INVITE with Replaces replaces, until this call is accepted.
    std::weak_ptr<CallSession> replacing_;
    std::unique_ptr<MediaSession> media_;
    LocalSdpModifier localSdpModifier_;
    // The media session of this call, its local SDP passed through localSdpModifier_.
    std::unique_ptr<MediaSession> createMediaSession();
    // Independent of the phase: they may change before the call is up and outlive a re-INVITE.
    bool localHold_ = false;
    bool remoteHold_ = false;
    bool muted_ = false;
    Modify modify_ = Modify::Idle;
    // Our hold or resume sent again after a 491; a later hold or resume supersedes it.
    std::unique_ptr<CallTimer> holdRetry_;
    // A session refresh tried again: after a 491, or when it fell due during an offer exchange.
    std::unique_ptr<CallTimer> refreshRetry_;
    // A refresh fell due while the connection was down: it goes once we are registered again.
    bool refreshOwed_ = false;
    // Our 2xx carried our offer (the far end's INVITE had none): the CSeq whose ACK has the answer.
    std::optional<std::uint32_t> answerInAck_;
    // The far end's answer from a 1xx, applied before the 2xx (early media).
    QString earlyAnswer_;
    // Our CANCEL went out: the INVITE gets 64*T1 more for its final answer (RFC 3261 9.1).
    std::unique_ptr<CallTimer> cancelDeadline_;
    SessionTimer sessionTimer_;
    bool remoteAllowsUpdate_ = false;
    int sessionIntervalRetries_ = 0; // INVITEs sent again after a 422

    AnswerRetransmitter okRetransmitter_;
    DtmfSender dtmf_;

    std::map<std::uint32_t, std::shared_ptr<ReferRequest>> sentRefers_; // by REFER CSeq
};

} // namespace kivora::sip
