/*
 * Runs the common part of a call: its identity, its reports, its ending and the requests inside
 * its dialog. phase_ steers what is possible, while state_ holds the last reported state that
 * counts as progress of the call. Hangup, a lost connection, a media error and a BYE from the far
 * end all lead to terminate(), which stops the helpers, closes the media and reports the end
 * through report(). Requests of the far end enter at handleRequest(), ours leave through
 * sendInDialog(). Both reporting and sending use shared_from_this(), so a call must be owned by a
 * shared pointer before either happens.
 */
#include "libs/sip/ua/call_session.h"

#include "libs/sip/message/message_factory.h"
#include "libs/sip/ua/call_session_internal.h"
#include "libs/sip/ua/request_checks.h"
#include "libs/sip/ua/sip_bodies.h"

namespace kivora::sip {

Q_LOGGING_CATEGORY(lcCall, "kivora.sip.call")

using namespace call_detail;

// Used with a running user agent: the call makes and owns its own host.
CallSession::CallSession(UserAgentCore &core, CallDirection direction)
    : CallSession(callHostOf(core), nullptr, direction) {}

// The given host is only referred to and must outlive the call.
CallSession::CallSession(CallHost &host, CallDirection direction) : CallSession(nullptr, &host, direction) {}

// Exactly one of the two hosts is expected. host_ may refer to what ownHost_ holds, so ownHost_
// has to be initialised first, and host_ before okRetransmitter_, whose constructor already
// creates timers through it. The repeated 2xx goes out statelessly because the retransmission is
// driven from here and not by a transaction.
CallSession::CallSession(std::unique_ptr<CallHost> ownHost, CallHost *host, CallDirection direction)
    : ownHost_(std::move(ownHost)), host_(host ? *host : *ownHost_), direction_(direction),
      sessionTimer_([this](std::function<void()> onTimeout) { return host_.createTimer(std::move(onTimeout)); },
                    [this] { refreshSession(); }, [this] { sessionExpired(); }),
      okRetransmitter_([this](std::function<void()> onTimeout) { return host_.createTimer(std::move(onTimeout)); },
                       [this](const SipMessage &ok) { host_.transactions().sendStateless(ok); }, [this] { noAck(); }),
      dtmf_(host_, [this](QChar digit, int durationMs, std::function<void(const SipMessage &)> onFinal) {
          sendDtmfInfo(digit, durationMs, std::move(onFinal));
      }) {}

CallSession::~CallSession() = default;

namespace {

// A call's media session whose local offers and answers pass through the call's modifier.
class ModifiedLocalSdpSession : public MediaSession {
public:
    ModifiedLocalSdpSession(std::unique_ptr<MediaSession> inner, const Call::LocalSdpModifier &modifier)
        : inner_(std::move(inner)), modifier_(modifier) {}

    QCoro::Task<Result<QString>> createOffer(MediaDirection direction) override {
        // The offer is changed only after the inner session has made it, so this object must still
        // exist when the coroutine resumes and reads the modifier.
        Result<QString> offer = co_await inner_->createOffer(direction);
        co_return modified(std::move(offer), true);
    }
    QCoro::Task<Result<QString>> createAnswer(QString remoteOffer, MediaDirection direction) override {
        Result<QString> answer = co_await inner_->createAnswer(std::move(remoteOffer), direction);
        co_return modified(std::move(answer), false);
    }
    QCoro::Task<Result<>> applyAnswer(QString remoteAnswer) override {
        // Nothing local is produced here, so the inner task is handed on as it is.
        return inner_->applyAnswer(std::move(remoteAnswer));
    }
    QCoro::Task<Result<>> replaceAnswer(QString remoteAnswer) override {
        return inner_->replaceAnswer(std::move(remoteAnswer));
    }
    QCoro::Task<Result<>> rollbackLocalOffer() override { return inner_->rollbackLocalOffer(); }
    void setMicrophoneMuted(bool muted) override { inner_->setMicrophoneMuted(muted); }
    void setHeld(bool held) override { inner_->setHeld(held); }
    void close() override { inner_->close(); }

private:
    // A failed result passes through untouched, as does any SDP while no modifier is set.
    Result<QString> modified(Result<QString> sdp, bool isOffer) const {
        if (!sdp || !modifier_)
            return sdp;
        return modifier_(*sdp, isOffer);
    }

    std::unique_ptr<MediaSession> inner_;
    const Call::LocalSdpModifier &modifier_; // the call's, which outlives its media session
};

} // namespace

// The wrapper gets a reference to the member and not a copy, so a modifier set after the session
// was made still applies to the next offer or answer.
std::unique_ptr<MediaSession> CallSession::createMediaSession() {
    return std::make_unique<ModifiedLocalSdpSession>(host_.media().createSession(stream_, host_.settings().iceServers),
                                                     localSdpModifier_);
}

// ---- identity ---------------------------------------------------------------------------

QString CallSession::id() const { return callId() + fromTag(); }

QString CallSession::callId() const { return QString::fromStdString(callId_); }

QString CallSession::fromTag() const {
    // The dialog knows the tags once it exists. Before that, the From tag is the caller's: our own
    // on an outgoing call, the one in the INVITE on an incoming one.
    if (dialog_)
        return QString::fromStdString(dialog_->fromTag());
    return direction_ == CallDirection::Outgoing
               ? QString::fromStdString(localTag_)
               : QString::fromStdString(tagOf(invite_ ? invite_->from() : std::nullopt));
}

QString CallSession::toTag() const {
    if (dialog_)
        return QString::fromStdString(dialog_->toTag());
    // Before the dialog only an incoming call has a To tag, namely ours; on an outgoing call the
    // far end has yet to choose it.
    return direction_ == CallDirection::Incoming ? QString::fromStdString(localTag_) : QString();
}

QString CallSession::localTag() const { return QString::fromStdString(localTag_); }

QString CallSession::remoteTag() const { return dialog_ ? QString::fromStdString(dialog_->remoteTag()) : QString(); }

QString CallSession::stateText() const { return QStringLiteral("CallState.") + callStateName(state_); }

QString CallSession::remoteIdentity() const { return QString::fromStdString(remote_.uri.user); }

QString CallSession::remoteDisplayName() const { return QString::fromStdString(remote_.displayName); }

QString CallSession::remoteUri() const { return QString::fromStdString(remote_.uri.toString()); }

// ---- reporting --------------------------------------------------------------------------

void CallSession::report(CallState state, Originator originator, int statusCode, const QString &cause) {
    // Mute, hold, media and transfer events do not change the call's phase.
    switch (state) {
    case CallState::Stream:
    case CallState::Muted:
    case CallState::Unmuted:
    case CallState::Hold:
    case CallState::Unhold:
    case CallState::HoldFailed:
    case CallState::UnholdFailed:
    case CallState::Refer:
        break;
    default:
        // Set before anyone is told, so state() already agrees with the event. A Hold event on a
        // confirmed call, in contrast, leaves state() at Confirmed.
        state_ = state;
    }
    const auto self = shared_from_this();
    CallStateEvent event{state, originator, statusCode, cause};
    // The failure kind has to be set before terminate() is called, as it is copied into the final
    // event here.
    if (state == CallState::Failed || state == CallState::Ended)
        event.failureKind = failureKind_;
    // The observer hears each event before the listeners do.
    if (observer)
        observer(event);
    host_.notifyListeners([&](UserAgentListener &listener) { listener.callStateChanged(self, event); });
}

void CallSession::terminate(CallState finalState, Originator originator, int statusCode, const QString &cause,
                            Phase ending) {
    // A call ends once; whichever cause comes second is dropped, so there is a single final event.
    if (isEnded())
        return;
    // The phase changes before anything is reported. If a listener calls hangup() on a call just
    // cancelled, it finds Phase::Cancelled and gets false.
    phase_ = ending;
    endCause_ = cause;
    // From here on no timer of the call may send or end anything again.
    okRetransmitter_.stop();
    holdRetry_.reset();
    refreshRetry_.reset();
    sessionTimer_.stop();
    if (media_)
        media_->close();
    // Transfers still without a result get a final status, so that whoever waits on them is not
    // left hanging.
    for (auto &[cseq, refer] : sentRefers_)
        refer->reportStatus(487, QStringLiteral("Call ended"));
    sentRefers_.clear();
    // Keeps the call alive to the end of this method, even if a listener or the host lets go of
    // the last other reference.
    const auto self = shared_from_this();
    report(finalState, originator, statusCode, cause);
    // Told after the final event, so listeners learn of the end of the call before the outcome of
    // its remaining digits.
    dtmf_.callEnded();
    host_.callEnded(this);
}

void CallSession::endOverMedia(CallState finalState, int statusCode, const QString &error, int mediaFailure) {
    // Only a missing network address is told apart; any other media failure counts as a general
    // one.
    failureKind_ = mediaFailure == int(MediaFailureKind::NoNetworkAddress) ? CallFailureKind::NoNetworkAddress
                                                                           : CallFailureKind::Media;
    terminate(finalState, Originator::Local, statusCode, QStringLiteral("Media error: ") + error);
}

// ---- ending -----------------------------------------------------------------------------

bool CallSession::hangup(int statusCode) {
    // The phase decides how the far end is told. In the cases that send something, the message
    // goes out before terminate(), which changes phase_ and stops the helpers.
    switch (phase_) {
    case Phase::Initial:
    case Phase::Cancelled:
    case Phase::Terminated:
        return false;
    // The given status code plays no part for an outgoing call, which is reported as 487 whatever
    // was passed.
    case Phase::Calling:
    case Phase::Proceeding:
    case Phase::Early: {
        // A CANCEL may go only once something came back; otherwise the first 1xx sends it.
        if (phase_ != Phase::Calling)
            sendCancel();
        // Reported now; a late 2xx is acknowledged and ended with BYE.
        terminate(CallState::Failed, Originator::Local, 487, QStringLiteral("Canceled"), Phase::Cancelled);
        return true;
    }
    case Phase::Ringing:
    case Phase::Answering: {
        // Only a final failure code can reject an INVITE: 486 and 603 are kept, while 0 or 200
        // become 480.
        const int status = statusCode >= 300 && statusCode < 700 ? statusCode : 480;
        host_.respond(*invite_, status, localTag_, [this](SipMessage &response) { host_.addCommonHeaders(response); });
        // Reports the status really sent, with its standard reason phrase.
        terminate(CallState::Failed, Originator::Local, status, qs(defaultReasonPhrase(status)));
        return true;
    }
    case Phase::Accepted:
    case Phase::Confirmed:
        sendBye();
        terminate(CallState::Ended, Originator::Local, 0, QStringLiteral("Terminated"));
        return true;
    }
    return false;
}

void CallSession::transportLost() {
    // An answered call outlives its connection: the media has a path of its own, the dialog's
    // requests wait for the reconnection, and a 2xx still awaiting its ACK goes on being sent over
    // the new flow until 64*T1 (RFC 3261 13.3.1.4). A call still being set up does not.
    if (phase_ == Phase::Accepted || phase_ == Phase::Confirmed)
        return;
    // Tells this failure apart from a refusal by the far end, which the empty status code alone
    // would not.
    failureKind_ = CallFailureKind::NoConnection;
    terminate(CallState::Failed, Originator::System, 0, QStringLiteral("Connection lost"));
}

// The code matters only for a call that is still ringing here; a call in another phase is
// cancelled or ended with BYE as usual.
void CallSession::shutDown() { hangup(480); }

// ---- in-dialog requests -----------------------------------------------------------------

void CallSession::handleRequest(const SipMessage &request) {
    const std::string_view method = request.method();
    // Taken out before the checks below: an ACK repeats the CSeq number of its INVITE, and SIP
    // allows no response to it, so it must reach neither the 500 nor the 481.
    if (method == "ACK") {
        acknowledged(request);
        return;
    }
    // From here on the request needs a CSeq and the call a dialog; both are used unchecked. An
    // out-of-order number is refused before the method is looked at, so a stale request changes
    // nothing.
    if (!dialog_->acceptRemoteCseq(request.cseq()->number)) {
        host_.respond(request, 500, {}, [](SipMessage &response) { response.addHeader(HeaderId::RetryAfter, "1"); });
        return;
    }
    // The order matters for a late request: one that is also out of order has already got the 500
    // above.
    if (isEnded()) {
        host_.respond(request, 481);
        return;
    }
    if (method == "BYE") {
        host_.respond(request, 200);
        // Remembered now because terminate() overwrites phase_. A BYE on an answered call gives
        // Ended, one during ringing gives Failed.
        const bool wasUp = phase_ == Phase::Confirmed || phase_ == Phase::Accepted;
        // The INVITE still ringing here is answered too (RFC 3261 15.1.2).
        if (phase_ == Phase::Ringing || phase_ == Phase::Answering)
            host_.respond(*invite_, 487, localTag_);
        terminate(wasUp ? CallState::Ended : CallState::Failed, Originator::Remote, 0, QStringLiteral("Terminated"));
    } else if (method == "INVITE") {
        answerOffer(request);
    } else if (method == "UPDATE") {
        handleUpdate(request);
    } else if (method == "INFO") {
        handleInfo(request);
    } else if (method == "NOTIFY") {
        handleNotify(request);
    } else if (method == "REFER") {
        handleRefer(request);
    } else if (method == "OPTIONS") {
        host_.respond(request, 200, {}, [](SipMessage &response) { describeCapabilities(response); });
    } else {
        host_.respond(request, 405, {}, [this](SipMessage &response) { host_.addCommonHeaders(response); });
    }
}

void CallSession::addContact(SipMessage &message) const { message.setHeader(HeaderId::Contact, host_.contact()); }

void CallSession::sendInDialog(SipMessage request, CallHost::ResponseHandler onResponse) {
    host_.addCommonHeaders(request);
    // The handler holds the call until the response has been dealt with. This matters most for
    // BYE, whose answer comes after the call was reported as ended.
    const auto self = shared_from_this();
    host_.send(std::move(request), [self, onResponse](const SipMessage &response, const SipMessage &sent) {
        // The number is taken from the request the host hands back as sent, not from the one
        // passed in, and noted before onResponse runs, which may create the next request from the
        // dialog.
        if (self->dialog_ && sent.cseq())
            self->dialog_->noteLocalCseq(sent.cseq()->number);
        if (onResponse)
            onResponse(response, sent);
    });
}

void CallSession::sendBye() {
    // Without a dialog there is nothing to address a BYE to.
    if (!dialog_)
        return;
    sendInDialog(dialog_->createRequest("BYE"));
}

} // namespace kivora::sip
