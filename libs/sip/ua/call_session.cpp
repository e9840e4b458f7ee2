#include "libs/sip/ua/call_session.h"

#include "libs/sip/message/message_factory.h"
#include "libs/sip/message/sip_ids.h"
#include "libs/sip/ua/sip_bodies.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

namespace kivora::sip {

Q_LOGGING_CATEGORY(lcCall, "kivora.sip.call")

using namespace std::chrono_literals;

namespace {

constexpr auto timerT2 = 4s;

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool isSdp(const SipMessage &message) {
    const auto type = message.contentType();
    return type && type->value == "application/sdp" && !message.body().empty();
}

std::string tagOf(const std::optional<NameAddress> &address) {
    if (!address || !address->tag())
        return {};
    return std::string(*address->tag());
}

} // namespace

CallSession::CallSession(UserAgentCore &core, CallDirection direction) : m_core(core), m_direction(direction) {
    m_okRetransmit.setSingleShot(true);
    m_ackDeadline.setSingleShot(true);
    connect(&m_okRetransmit, &QTimer::timeout, this, [this] {
        // Timer G style: T1, 2*T1, ... capped at T2.
        if (!m_pendingOk)
            return;
        m_core.transactions().sendStateless(*m_pendingOk);
        m_okInterval = std::min<std::chrono::milliseconds>(m_okInterval * 2, timerT2);
        m_okRetransmit.start(m_okInterval);
    });
    connect(&m_ackDeadline, &QTimer::timeout, this, [this] {
        m_pendingOk.reset();
        m_okRetransmit.stop();
        qCWarning(lcCall) << "no ACK for our 2xx, ending call" << callId();
        sendBye();
        terminate(CallState::Ended, Originator::System, 408, QStringLiteral("No ACK"));
    });
}

CallSession::~CallSession() = default;

// ---- identity ---------------------------------------------------------------------------

QString CallSession::id() const { return callId() + fromTag(); }

QString CallSession::callId() const { return QString::fromStdString(m_callId); }

QString CallSession::fromTag() const {
    if (m_dialog)
        return QString::fromStdString(m_dialog->fromTag());
    return m_direction == CallDirection::Outgoing
               ? QString::fromStdString(m_localTag)
               : QString::fromStdString(tagOf(m_invite ? m_invite->from() : std::nullopt));
}

QString CallSession::toTag() const {
    if (m_dialog)
        return QString::fromStdString(m_dialog->toTag());
    return m_direction == CallDirection::Incoming ? QString::fromStdString(m_localTag) : QString();
}

QString CallSession::localTag() const { return QString::fromStdString(m_localTag); }

QString CallSession::remoteTag() const { return m_dialog ? QString::fromStdString(m_dialog->remoteTag()) : QString(); }

QString CallSession::stateText() const { return QStringLiteral("CallState.") + callStateName(m_state); }

QString CallSession::remoteIdentity() const { return QString::fromStdString(m_remote.uri.user); }

QString CallSession::remoteDisplayName() const { return QString::fromStdString(m_remote.displayName); }

QString CallSession::remoteUri() const { return QString::fromStdString(m_remote.uri.toString()); }

// ---- reporting --------------------------------------------------------------------------

void CallSession::report(CallState state, Originator originator, int statusCode, const QString &cause) {
    // Mute, hold, media and transfer events do not change the call's phase.
    switch (state) {
    case CallState::Stream:
    case CallState::Muted:
    case CallState::Unmuted:
    case CallState::Hold:
    case CallState::Unhold:
    case CallState::Refer:
        break;
    default:
        m_state = state;
    }
    const auto self = shared_from_this();
    const CallStateEvent event{state, originator, statusCode, cause};
    if (observer)
        observer(event);
    m_core.notifyListeners([&](UserAgentListener &listener) { listener.callStateChanged(self, event); });
}

void CallSession::terminate(CallState finalState, Originator originator, int statusCode, const QString &cause) {
    if (m_phase == Phase::Terminated)
        return;
    m_phase = Phase::Terminated;
    m_endCause = cause;
    m_okRetransmit.stop();
    m_ackDeadline.stop();
    m_pendingOk.reset();
    if (m_media)
        m_media->close();
    for (auto &[cseq, refer] : m_sentRefers)
        refer->reportStatus(487, QStringLiteral("Call ended"));
    m_sentRefers.clear();
    const auto self = shared_from_this();
    report(finalState, originator, statusCode, cause);
    m_core.callEnded(this);
}

// ---- outgoing ---------------------------------------------------------------------------

void CallSession::startOutgoing(const Uri &target, std::shared_ptr<LocalMediaStream> stream,
                                const OutgoingCallOptions &options) {
    m_stream = std::move(stream);
    m_callId = ids::newCallId();
    m_localTag = ids::newTag();
    m_remote.uri = target;
    m_remote.uri.headers.clear();
    m_phase = Phase::Calling;
    report(CallState::CallInitiation, Originator::Local);
    runOutgoing(m_remote.uri, options);
}

QCoro::Task<> CallSession::runOutgoing(Uri target, OutgoingCallOptions options) {
    const auto self = shared_from_this();
    m_media = m_core.media().createSession(m_stream, m_core.settings().iceServers);
    const SdpResult offer = co_await m_media->createOffer(MediaDirection::SendRecv);
    if (isEnded())
        co_return;
    if (!offer.ok()) {
        terminate(CallState::Failed, Originator::Local, 0, QStringLiteral("Media error: ") + offer.error);
        co_return;
    }
    if (m_cancelRequested) {
        terminate(CallState::Failed, Originator::Local, 487, QStringLiteral("Canceled"));
        co_return;
    }
    if (m_muted)
        m_media->setMicrophoneMuted(true);

    SipMessage invite = SipMessage::makeRequest("INVITE", target);
    NameAddress from = m_core.localAddress();
    from.params.set("tag", m_localTag);
    NameAddress to;
    to.uri = target;
    invite.addHeader(HeaderId::MaxForwards, "70");
    invite.addHeader(HeaderId::From, from.toString());
    invite.addHeader(HeaderId::To, to.toString());
    invite.addHeader(HeaderId::CallId, m_callId);
    invite.addHeader(HeaderId::CSeq, "1 INVITE");
    addContact(invite);
    if (options.replaces)
        invite.addHeader(HeaderId::Replaces, *options.replaces);
    if (options.referredBy)
        invite.addHeader(HeaderId::ReferredBy, *options.referredBy);
    m_core.addCommonHeaders(invite);
    invite.setBody(offer.sdp.toStdString(), "application/sdp");

    report(CallState::Connecting, Originator::Local);
    if (isEnded())
        co_return;
    m_core.send(
        std::move(invite),
        [self](const SipMessage &response, const SipMessage &sent) { self->onInviteResponse(response, sent); },
        [self] { return !self->m_cancelRequested; });
}

void CallSession::onInviteResponse(const SipMessage &response, const SipMessage &sent) {
    m_lastInviteSent = sent;
    const int status = response.statusCode();
    if (status >= 200 && status < 300) {
        completeOutgoing(response, sent);
        return;
    }
    if (status < 200 && m_cancelRequested) {
        // Hung up before anything was heard back: the INVITE can be cancelled only now.
        m_provisionalSeen = true;
        sendCancel();
        return;
    }
    if (m_phase == Phase::Terminated)
        return;
    if (status < 200) {
        m_provisionalSeen = true;
        if (status > 100) {
            m_phase = Phase::Early;
            report(CallState::Progress, Originator::Remote, status, qs(response.reasonPhrase()));
        }
        return;
    }
    if (m_cancelRequested && status == 487)
        terminate(CallState::Failed, Originator::Local, status, QStringLiteral("Canceled"));
    else
        terminate(CallState::Failed, Originator::Remote, status, qs(response.reasonPhrase()));
}

QCoro::Task<> CallSession::completeOutgoing(SipMessage response, SipMessage sent) {
    const auto self = shared_from_this();
    if (m_dialog && m_dialog->matches(response.callId(), m_localTag, tagOf(response.to()))) {
        // A retransmitted 2xx: our ACK was lost.
        m_core.transactions().sendAck(m_dialog->createAck(m_inviteCseq));
        co_return;
    }
    auto dialog = Dialog::asClient(sent, response);
    if (!dialog) {
        terminate(CallState::Failed, Originator::System, 502, QStringLiteral("Invalid answer"));
        co_return;
    }
    if (m_dialog) {
        // A second fork answered: take it and leave it at once.
        m_core.transactions().sendAck(dialog->createAck(sent.cseq()->number));
        SipMessage bye = dialog->createRequest("BYE");
        m_core.addCommonHeaders(bye);
        m_core.send(std::move(bye), [self](const SipMessage &, const SipMessage &) {});
        co_return;
    }
    m_dialog = std::move(*dialog);
    m_inviteCseq = sent.cseq()->number;
    m_core.transactions().sendAck(m_dialog->createAck(m_inviteCseq));
    if (m_phase == Phase::Terminated || m_cancelRequested) {
        // Answered while we were giving up.
        sendBye();
        terminate(CallState::Failed, Originator::Local, 487, QStringLiteral("Canceled"));
        co_return;
    }
    m_phase = Phase::Accepted;
    const QString error =
        isSdp(response) ? co_await m_media->applyAnswer(qs(response.body())) : QStringLiteral("No SDP answer");
    if (isEnded())
        co_return;
    if (!error.isEmpty()) {
        sendBye();
        terminate(CallState::Failed, Originator::Local, 488, QStringLiteral("Media error: ") + error);
        co_return;
    }
    report(CallState::Stream, Originator::Remote);
    report(CallState::Accepted, Originator::Remote, response.statusCode());
    if (isEnded())
        co_return;
    m_phase = Phase::Confirmed;
    report(CallState::Confirmed, Originator::Local);
}

void CallSession::sendCancel() {
    if (!m_lastInviteSent)
        return;
    const SipMessage &invite = *m_lastInviteSent;
    // Once per INVITE: after a digest challenge the INVITE that rings has a new branch.
    const std::string branch(invite.topVia()->branch().value_or(std::string_view()));
    if (branch == m_cancelledBranch)
        return;
    m_cancelledBranch = branch;
    SipMessage cancel = SipMessage::makeRequest("CANCEL", invite.requestUri());
    if (const auto via = invite.headerValue(HeaderId::Via))
        cancel.addHeader(HeaderId::Via, *via);
    for (const auto &route : invite.headerValues(HeaderId::Route))
        cancel.addHeader(HeaderId::Route, route);
    cancel.addHeader(HeaderId::MaxForwards, "70");
    cancel.addHeader(HeaderId::From, *invite.headerValue(HeaderId::From));
    cancel.addHeader(HeaderId::To, *invite.headerValue(HeaderId::To));
    cancel.addHeader(HeaderId::CallId, invite.callId());
    cancel.addHeader(HeaderId::CSeq, std::to_string(invite.cseq()->number) + " CANCEL");
    m_core.addCommonHeaders(cancel);
    m_core.transactions().sendCancel(cancel, [](const SipMessage &) {});
}

// ---- incoming ---------------------------------------------------------------------------

// Takes the dialog the INVITE opens and tells the caller it arrived.
void CallSession::receiveInvite(const SipMessage &invite) {
    m_invite = invite;
    m_callId = std::string(invite.callId());
    m_localTag = ids::newTag();
    if (const auto from = invite.from())
        m_remote = *from;
    m_remote.params.clear();
    m_dialog = Dialog::asServer(invite, m_localTag);
    m_inviteCseq = invite.cseq()->number;
    m_phase = Phase::Ringing;
    m_core.respond(invite, 100);
}

void CallSession::startIncoming(const SipMessage &invite) {
    receiveInvite(invite);
    report(CallState::CallInitiation, Originator::Remote);
    if (isEnded() || m_phase != Phase::Ringing)
        return;
    m_core.respond(invite, 180, m_localTag, [this](SipMessage &ringing) { addContact(ringing); });
    report(CallState::Progress, Originator::Local, 180, QStringLiteral("Ringing"));
}

void CallSession::startReplacing(const SipMessage &invite, const std::shared_ptr<CallSession> &replaced) {
    receiveInvite(invite);
    const auto stream = replaced->localStream();
    replaced->sendBye();
    replaced->terminate(CallState::Ended, Originator::Remote, 0, QStringLiteral("Replaced"));
    report(CallState::CallInitiation, Originator::Remote);
    answer(stream);
}

bool CallSession::isIncomingInvite(const SipMessage &cancel) const {
    if (!m_invite || m_direction != CallDirection::Incoming)
        return false;
    const auto a = m_invite->topVia();
    const auto b = cancel.topVia();
    return a && b && a->branch() && b->branch() && *a->branch() == *b->branch() &&
           m_invite->callId() == cancel.callId();
}

bool CallSession::answer(std::shared_ptr<LocalMediaStream> localStream) {
    if (m_phase != Phase::Ringing || m_direction != CallDirection::Incoming)
        return false;
    m_stream = std::move(localStream);
    m_phase = Phase::Answering;
    runAnswer();
    return true;
}

QCoro::Task<> CallSession::runAnswer() {
    const auto self = shared_from_this();
    if (!isSdp(*m_invite)) {
        m_core.respond(*m_invite, 488, m_localTag);
        terminate(CallState::Failed, Originator::Local, 488, QStringLiteral("No SDP offer"));
        co_return;
    }
    m_media = m_core.media().createSession(m_stream, m_core.settings().iceServers);
    m_remoteHold = bodies::sdpIsHold(m_invite->body());
    const SdpResult answer = co_await m_media->createAnswer(qs(m_invite->body()), MediaDirection::SendRecv);
    if (isEnded())
        co_return;
    if (!answer.ok()) {
        m_core.respond(*m_invite, 488, m_localTag);
        terminate(CallState::Failed, Originator::Local, 488, QStringLiteral("Media error: ") + answer.error);
        co_return;
    }
    if (m_muted)
        m_media->setMicrophoneMuted(true);
    report(CallState::Stream, Originator::Local);
    if (isEnded())
        co_return;
    SipMessage ok = makeResponse(*m_invite, 200, m_localTag);
    addContact(ok);
    m_core.addCommonHeaders(ok);
    ok.setBody(answer.sdp.toStdString(), "application/sdp");
    m_phase = Phase::Accepted;
    sendReliableOk(*m_invite, std::move(ok));
    report(CallState::Accepted, Originator::Local, 200);
}

void CallSession::sendReliableOk(const SipMessage &request, SipMessage ok) {
    m_core.transactions().respond(request, ok);
    m_pendingOk = std::move(ok);
    m_pendingOkCseq = request.cseq()->number;
    m_okInterval = m_core.transactions().timerT1();
    m_okRetransmit.start(m_okInterval);
    m_ackDeadline.start(m_core.transactions().timerT1() * 64);
}

void CallSession::acknowledged(const SipMessage &ack) {
    if (!m_pendingOk || ack.cseq()->number != m_pendingOkCseq)
        return;
    m_pendingOk.reset();
    m_okRetransmit.stop();
    m_ackDeadline.stop();
    if (m_phase == Phase::Accepted) {
        m_phase = Phase::Confirmed;
        report(CallState::Confirmed, Originator::Remote);
    }
}

void CallSession::handleCancel(const SipMessage &cancel) {
    m_core.respond(cancel, 200);
    if (m_phase != Phase::Ringing && m_phase != Phase::Answering)
        return;
    m_core.respond(*m_invite, 487, m_localTag);
    terminate(CallState::Failed, Originator::Remote, 487, QStringLiteral("Canceled"));
}

// ---- in-dialog requests -----------------------------------------------------------------

void CallSession::handleRequest(const SipMessage &request) {
    const std::string_view method = request.method();
    if (method == "ACK") {
        acknowledged(request);
        return;
    }
    if (!m_dialog->acceptRemoteCseq(request.cseq()->number)) {
        m_core.respond(request, 500, {}, [](SipMessage &response) { response.addHeader(HeaderId::RetryAfter, "1"); });
        return;
    }
    if (m_phase == Phase::Terminated) {
        m_core.respond(request, 481);
        return;
    }
    if (method == "BYE") {
        m_core.respond(request, 200);
        const bool wasUp = m_phase == Phase::Confirmed || m_phase == Phase::Accepted;
        terminate(wasUp ? CallState::Ended : CallState::Failed, Originator::Remote, 0, QStringLiteral("Terminated"));
    } else if (method == "INVITE") {
        answerReinvite(request);
    } else if (method == "INFO") {
        m_core.respond(request, 200);
        InfoEvent event;
        if (const auto type = request.contentType())
            event.contentType = qs(type->value);
        event.body = QByteArray(request.body().data(), static_cast<qsizetype>(request.body().size()));
        if (event.contentType == QLatin1String("application/dtmf-relay")) {
            if (const auto digit = bodies::parseDtmfRelay(request.body()))
                event.dtmfDigit = *digit;
        }
        const auto self = shared_from_this();
        m_core.notifyListeners([&](UserAgentListener &listener) { listener.onNewInfo(self, event); });
    } else if (method == "NOTIFY") {
        handleNotify(request);
    } else if (method == "REFER") {
        handleRefer(request);
    } else if (method == "OPTIONS") {
        m_core.respond(request, 200);
    } else {
        m_core.respond(request, 405, {}, [this](SipMessage &response) { m_core.addCommonHeaders(response); });
    }
}

void CallSession::handleStrayResponse(const SipMessage &response) {
    const auto cseq = response.cseq();
    if (cseq && cseq->method == "INVITE" && response.statusCode() >= 200 && response.statusCode() < 300)
        completeOutgoing(response, m_lastInviteSent ? *m_lastInviteSent : response);
}

QCoro::Task<> CallSession::answerReinvite(SipMessage request) {
    const auto self = shared_from_this();
    if (m_phase != Phase::Confirmed || m_offerPending) {
        // Glare with our own re-INVITE, or the first ACK is still due.
        m_core.respond(request, m_offerPending ? 491 : 500, {},
                       [](SipMessage &response) { response.addHeader(HeaderId::RetryAfter, "1"); });
        co_return;
    }
    if (!isSdp(request)) {
        m_core.respond(request, 488);
        co_return;
    }
    m_offerPending = true;
    const bool remoteHold = bodies::sdpIsHold(request.body());
    const SdpResult answer = co_await m_media->createAnswer(qs(request.body()), m_localHold ? MediaDirection::SendOnly
                                                                                            : MediaDirection::SendRecv);
    m_offerPending = false;
    if (isEnded())
        co_return;
    if (!answer.ok()) {
        m_core.respond(request, 488);
        co_return;
    }
    m_dialog->refreshRemoteTarget(request);
    SipMessage ok = makeResponse(request, 200);
    addContact(ok);
    m_core.addCommonHeaders(ok);
    ok.setBody(answer.sdp.toStdString(), "application/sdp");
    sendReliableOk(request, std::move(ok));

    if (remoteHold != m_remoteHold) {
        m_remoteHold = remoteHold;
        report(remoteHold ? CallState::Hold : CallState::Unhold, Originator::Remote);
    }
    const ReinviteEvent event{remoteHold, qs(request.body())};
    m_core.notifyListeners([&](UserAgentListener &listener) { listener.onNewReinvite(self, event); });
}

// ---- our in-dialog requests -------------------------------------------------------------

void CallSession::addContact(SipMessage &message) const { message.setHeader(HeaderId::Contact, m_core.contact()); }

void CallSession::sendInDialog(SipMessage request, UserAgentCore::ResponseHandler onResponse) {
    m_core.addCommonHeaders(request);
    const auto self = shared_from_this();
    m_core.send(std::move(request), [self, onResponse](const SipMessage &response, const SipMessage &sent) {
        if (self->m_dialog && sent.cseq())
            self->m_dialog->noteLocalCseq(sent.cseq()->number);
        if (onResponse)
            onResponse(response, sent);
    });
}

void CallSession::sendBye() {
    if (!m_dialog)
        return;
    sendInDialog(m_dialog->createRequest("BYE"));
}

bool CallSession::hangup(int statusCode) {
    switch (m_phase) {
    case Phase::Initial:
    case Phase::Terminated:
        return false;
    case Phase::Calling:
    case Phase::Early:
        m_cancelRequested = true;
        if (m_provisionalSeen)
            sendCancel();
        // Reported now; a late 2xx is acknowledged and ended with BYE.
        terminate(CallState::Failed, Originator::Local, 487, QStringLiteral("Canceled"));
        return true;
    case Phase::Ringing:
    case Phase::Answering: {
        const int status = statusCode >= 300 && statusCode < 700 ? statusCode : 480;
        m_core.respond(*m_invite, status, m_localTag,
                       [this](SipMessage &response) { m_core.addCommonHeaders(response); });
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
    const bool wasUp = m_phase == Phase::Confirmed || m_phase == Phase::Accepted;
    terminate(wasUp ? CallState::Ended : CallState::Failed, Originator::System, 0, QStringLiteral("Connection lost"));
}

void CallSession::shutDown() { hangup(480); }

bool CallSession::changeHold(bool hold) {
    if (m_phase != Phase::Confirmed || m_offerPending || m_localHold == hold || !m_media)
        return false;
    m_offerPending = true;
    sendReoffer(hold);
    return true;
}

QCoro::Task<> CallSession::sendReoffer(bool hold) {
    const auto self = shared_from_this();
    MediaDirection direction;
    if (hold)
        direction = m_remoteHold ? MediaDirection::Inactive : MediaDirection::SendOnly;
    else
        direction = m_remoteHold ? MediaDirection::RecvOnly : MediaDirection::SendRecv;
    const SdpResult offer = co_await m_media->createOffer(direction);
    if (isEnded())
        co_return;
    if (!offer.ok()) {
        m_offerPending = false;
        qCWarning(lcCall) << "re-offer failed:" << offer.error;
        co_return;
    }
    SipMessage reinvite = m_dialog->createRequest("INVITE");
    addContact(reinvite);
    reinvite.setBody(offer.sdp.toStdString(), "application/sdp");
    sendInDialog(std::move(reinvite), [this, hold](const SipMessage &response, const SipMessage &sent) {
        onReofferResponse(response, sent, hold);
    });
}

void CallSession::onReofferResponse(const SipMessage &response, const SipMessage &sent, bool hold) {
    const int status = response.statusCode();
    if (status < 200 || isEnded())
        return;
    m_offerPending = false;
    if (status >= 300) {
        if (status == 491) {
            // Both ends re-offered at once (RFC 3261 §14.1): try again after a random pause,
            // longer for the caller so that the two ends do not collide again.
            const auto self = shared_from_this();
            const int t1 = static_cast<int>(m_core.transactions().timerT1().count());
            const int pause = m_direction == CallDirection::Outgoing
                                  ? QRandomGenerator::global()->bounded(t1 * 21 / 5, t1 * 8)
                                  : QRandomGenerator::global()->bounded(0, t1 * 4);
            QTimer::singleShot(pause, this, [self, hold] { self->changeHold(hold); });
            return;
        }
        if (status == 408 || status == 481) {
            // The far end no longer knows this dialog.
            sendBye();
            terminate(CallState::Ended, Originator::System, status, qs(response.reasonPhrase()));
        }
        return;
    }
    m_core.transactions().sendAck(m_dialog->createAck(sent.cseq()->number));
    m_dialog->refreshRemoteTarget(response);
    if (isSdp(response))
        m_media->applyAnswer(qs(response.body()));
    m_localHold = hold;
    report(hold ? CallState::Hold : CallState::Unhold, Originator::Local);
}

bool CallSession::setMuted(bool muted) {
    if (isEnded())
        return false;
    if (m_muted == muted)
        return true;
    m_muted = muted;
    if (m_media)
        m_media->setMicrophoneMuted(muted);
    report(muted ? CallState::Muted : CallState::Unmuted, Originator::Local);
    return true;
}

bool CallSession::sendDtmf(QChar digit, int durationMs) {
    if (m_phase != Phase::Confirmed || !bodies::isDtmfDigit(digit))
        return false;
    SipMessage info = m_dialog->createRequest("INFO");
    info.setBody(bodies::dtmfRelay(digit, durationMs), "application/dtmf-relay");
    sendInDialog(std::move(info), [](const SipMessage &response, const SipMessage &) {
        if (response.statusCode() >= 300)
            qCWarning(lcCall) << "DTMF INFO refused:" << response.statusCode();
    });
    return true;
}

// ---- transfer ---------------------------------------------------------------------------

std::shared_ptr<ReferRequest> CallSession::refer(const QString &target) {
    if (m_phase != Phase::Confirmed && m_phase != Phase::Accepted)
        return nullptr;
    const auto uri = m_core.normalizeTarget(target);
    if (!uri)
        return nullptr;
    return sendRefer('<' + uri->toString() + '>');
}

std::shared_ptr<ReferRequest> CallSession::attendedRefer(const Call &consultation) {
    if (m_phase != Phase::Confirmed && m_phase != Phase::Accepted)
        return nullptr;
    if (consultation.fromTag().isEmpty() || consultation.toTag().isEmpty())
        return nullptr;
    const auto uri = m_core.normalizeTarget(consultation.remoteIdentity());
    if (!uri)
        return nullptr;
    // RFC 3891 from the receiver's view: to-tag is the consultation callee's, from-tag ours.
    const std::string replaces = consultation.callId().toStdString() + ";to-tag=" + consultation.toTag().toStdString() +
                                 ";from-tag=" + consultation.fromTag().toStdString();
    return sendRefer('<' + uri->toString() + "?Replaces=" + bodies::escapeUriHeaderValue(replaces) + '>');
}

std::shared_ptr<ReferRequest> CallSession::sendRefer(const std::string &referTo) {
    if (m_phase != Phase::Confirmed && m_phase != Phase::Accepted)
        return nullptr;
    SipMessage refer = m_dialog->createRequest("REFER");
    refer.addHeader(HeaderId::ReferTo, referTo);
    NameAddress referredBy;
    referredBy.uri = m_core.accountUri();
    referredBy.uri.params.clear();
    refer.addHeader(HeaderId::ReferredBy, referredBy.toString());
    addContact(refer);
    auto request = std::make_shared<ReferRequest>();
    const std::weak_ptr<ReferRequest> weakRequest = request;
    sendInDialog(std::move(refer), [this, weakRequest](const SipMessage &response, const SipMessage &sent) {
        const int status = response.statusCode();
        const auto request = weakRequest.lock();
        if (status < 200 || !request)
            return;
        if (status >= 300) {
            m_sentRefers.erase(sent.cseq()->number);
            request->reportStatus(status, qs(response.reasonPhrase()));
            return;
        }
        m_sentRefers[sent.cseq()->number] = request;
    });
    // Also keyed by the CSeq it left with, in case a NOTIFY overtakes the 202.
    m_sentRefers[m_dialog->localCseq()] = request;
    connect(request.get(), &ReferRequest::accepted, this, [this] {
        // The far end has the transferee now: this leg is done.
        hangup();
    });
    return request;
}

void CallSession::handleNotify(const SipMessage &notify) {
    m_core.respond(notify, 200);
    const NotifyEvent event = notifyEventOf(notify);
    const auto self = shared_from_this();
    m_core.notifyListeners([&](UserAgentListener &listener) { listener.onNewNotify(self, event); });

    const auto eventHeader = notify.event();
    if (!eventHeader || eventHeader->value != "refer" || isEnded())
        return;
    const auto status = bodies::parseSipfragStatus(notify.body());
    if (!status)
        return;
    std::shared_ptr<ReferRequest> request;
    if (const auto id = eventHeader->params.value("id")) {
        const auto it =
            m_sentRefers.find(static_cast<std::uint32_t>(std::strtoul(std::string(*id).c_str(), nullptr, 10)));
        if (it != m_sentRefers.end())
            request = it->second;
    } else if (!m_sentRefers.empty()) {
        request = m_sentRefers.rbegin()->second;
    }
    if (!request)
        return;
    if (*status >= 200) {
        for (auto it = m_sentRefers.begin(); it != m_sentRefers.end();)
            it = it->second == request ? m_sentRefers.erase(it) : std::next(it);
    }
    request->reportStatus(*status, QString::fromUtf8(event.body).trimmed());
}

void CallSession::handleRefer(const SipMessage &refer) {
    const auto referTo = refer.referTo();
    if (!referTo || !referTo->uri.isSip()) {
        m_core.respond(refer, 400);
        return;
    }
    if (m_phase != Phase::Confirmed || !m_core.settings().acceptIncomingRefer) {
        m_core.respond(refer, 603);
        return;
    }
    const std::uint32_t referCseq = refer.cseq()->number;
    m_core.respond(refer, 202, {}, [this](SipMessage &response) { addContact(response); });
    report(CallState::Refer, Originator::Remote);
    if (isEnded())
        return;
    sendReferNotify(referCseq, 100, "Trying", false);

    OutgoingCallOptions options;
    if (const auto replaces = referTo->uri.header("Replaces"))
        options.replaces = std::string(*replaces);
    if (const auto referredBy = refer.headerValue(HeaderId::ReferredBy))
        options.referredBy = std::string(*referredBy);
    Uri target = referTo->uri;
    target.headers.clear();
    const auto call = std::static_pointer_cast<CallSession>(m_core.placeCall(target, m_stream, options));
    if (!call) {
        sendReferNotify(referCseq, 503, "Service Unavailable", true);
        return;
    }
    const std::weak_ptr<CallSession> weakSelf = shared_from_this();
    call->observer = [weakSelf, referCseq](const CallStateEvent &event) {
        const auto self = weakSelf.lock();
        if (!self || self->isEnded())
            return;
        if (event.state == CallState::Progress && event.statusCode > 100)
            self->sendReferNotify(referCseq, event.statusCode, event.cause.toStdString(), false);
        else if (event.state == CallState::Confirmed)
            self->sendReferNotify(referCseq, 200, "OK", true);
        else if (event.state == CallState::Failed)
            self->sendReferNotify(referCseq, event.statusCode >= 300 ? event.statusCode : 503,
                                  event.cause.isEmpty() ? "Service Unavailable" : event.cause.toStdString(), true);
    };
}

void CallSession::sendReferNotify(std::uint32_t referCseq, int statusCode, const std::string &reason, bool final) {
    if (!m_dialog || isEnded())
        return;
    SipMessage notify = m_dialog->createRequest("NOTIFY");
    notify.addHeader(HeaderId::Event, "refer;id=" + std::to_string(referCseq));
    notify.addHeader(HeaderId::SubscriptionState, final ? "terminated;reason=noresource" : "active;expires=60");
    addContact(notify);
    notify.setBody(bodies::sipfrag(statusCode, reason), "message/sipfrag;version=2.0");
    sendInDialog(std::move(notify));
}

} // namespace kivora::sip
