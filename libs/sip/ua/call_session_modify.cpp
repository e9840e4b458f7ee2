#include "libs/sip/ua/call_session.h"

#include "libs/sip/message/message_factory.h"
#include "libs/sip/ua/call_session_internal.h"
#include "libs/sip/ua/sip_bodies.h"

#include <QRandomGenerator>

#include <utility>

namespace kivora::sip {

using namespace call_detail;

// ---- the far end's offers: re-INVITE and UPDATE ------------------------------------------

// Our 200 to a request of the far end in this dialog, with the session timer it agrees to.
SipMessage CallSession::okTo(const SipMessage &request) {
    SipMessage ok = makeResponse(request, 200);
    addContact(ok);
    host_.addCommonHeaders(ok);
    sessionTimer_.answer(request, ok);
    return ok;
}

// A re-INVITE, or an UPDATE with SDP: the same offer/answer within the call. A 2xx to an INVITE is
// sent until its ACK; an UPDATE's is answered once.
QCoro::Task<> CallSession::answerOffer(SipMessage request) {
    const auto self = shared_from_this();
    const bool invite = request.method() == "INVITE";
    if (phase_ != Phase::Confirmed || modify_ != Modify::Idle) {
        // Glare with our own offer, or the first ACK is still due.
        host_.respond(request, modify_ == Modify::Offering ? 491 : 500, {},
                      [](SipMessage &response) { response.addHeader(HeaderId::RetryAfter, "1"); });
        co_return;
    }
    if (!isSdp(request)) {
        if (invite)
            offerInAnswer(request);
        else
            host_.respond(request, 488);
        co_return;
    }
    modify_ = Modify::Answering;
    const bool remoteHold = bodies::sdpIsHold(request.body());
    const Result<QString> answer = co_await media_->createAnswer(
        qs(request.body()), localHold_ ? MediaDirection::SendOnly : MediaDirection::SendRecv);
    modify_ = Modify::Idle;
    if (isEnded())
        co_return;
    if (!answer) {
        host_.respond(request, 488);
        co_return;
    }
    dialog_->refreshRemoteTarget(request);
    SipMessage ok = okTo(request);
    ok.setBody(answer->toStdString(), "application/sdp");
    if (invite)
        sendReliableOk(request, std::move(ok));
    else
        host_.transactions().respond(request, ok);

    if (remoteHold != remoteHold_) {
        remoteHold_ = remoteHold;
        report(remoteHold ? CallState::Hold : CallState::Unhold, Originator::Remote);
    }
    const ReinviteEvent event{remoteHold, qs(request.body())};
    host_.notifyListeners([&](UserAgentListener &listener) { listener.onNewReinvite(self, event); });
}

// A re-INVITE without SDP (late offer): our offer goes in the 2xx, the answer comes in the ACK.
QCoro::Task<> CallSession::offerInAnswer(SipMessage request) {
    const auto self = shared_from_this();
    modify_ = Modify::Offering;
    const Result<QString> offer = co_await media_->createOffer(offerDirection(localHold_));
    if (isEnded())
        co_return;
    if (!offer) {
        modify_ = Modify::Idle;
        host_.respond(request, 488);
        co_return;
    }
    dialog_->refreshRemoteTarget(request);
    SipMessage ok = okTo(request);
    ok.setBody(offer->toStdString(), "application/sdp");
    answerInAck_ = request.cseq()->number;
    sendReliableOk(request, std::move(ok));
}

void CallSession::handleUpdate(const SipMessage &update) {
    if (isSdp(update)) {
        answerOffer(update);
        return;
    }
    // No offer: a session refresh (RFC 3311, RFC 4028), welcome at any time.
    dialog_->refreshRemoteTarget(update);
    host_.transactions().respond(update, okTo(update));
}

// ---- our re-INVITE: hold and unhold -----------------------------------------------------

// A hold silences the call before its re-INVITE leaves, so the held party hears nothing from the
// moment it is asked; a resume sends again only once the far end took it.
bool CallSession::changeHold(bool hold) {
    // A retry of an earlier hold or resume that met a 491 is superseded by this request: fired
    // later, it would undo what is asked now, also when the call already is as asked.
    if (holdRetry_ && (localHold_ == hold || (phase_ == Phase::Confirmed && modify_ == Modify::Idle && media_)))
        holdRetry_->stop();
    if (phase_ != Phase::Confirmed || modify_ != Modify::Idle || localHold_ == hold || !media_)
        return false;
    modify_ = Modify::Offering;
    if (hold)
        media_->setHeld(true);
    sendReoffer(hold);
    return true;
}

// A hold or resume sent again after a 491 or 422; when it cannot go now (the far end's own offer is
// being answered), it counts as refused with the status that held it up.
void CallSession::retryHold(bool hold, int status, const QString &reason) {
    if (isEnded() || localHold_ == hold)
        return;
    if (!changeHold(hold))
        holdNotTaken(hold, Originator::Remote, status, reason);
}

void CallSession::holdNotTaken(bool hold, Originator originator, int status, const QString &reason) {
    qCWarning(lcCall) << (hold ? "hold" : "resume") << "not taken:" << status << reason;
    // A refused hold gives the microphone back; a refused resume leaves the call held, and silent.
    if (hold && media_)
        media_->setHeld(localHold_);
    report(hold ? CallState::HoldFailed : CallState::UnholdFailed, originator, status, reason);
}

MediaDirection CallSession::offerDirection(bool hold) const {
    if (hold)
        return remoteHold_ ? MediaDirection::Inactive : MediaDirection::SendOnly;
    return remoteHold_ ? MediaDirection::RecvOnly : MediaDirection::SendRecv;
}

// `refresh`: a session refresh that keeps the hold state as it is.
QCoro::Task<> CallSession::sendReoffer(bool hold, bool refresh) {
    const auto self = shared_from_this();
    const Result<QString> offer = co_await media_->createOffer(offerDirection(hold));
    if (isEnded())
        co_return;
    if (!offer) {
        modify_ = Modify::Idle;
        qCWarning(lcCall) << "re-offer failed:" << offer.error();
        if (!refresh)
            holdNotTaken(hold, Originator::System, 0, offer.error());
        co_return;
    }
    SipMessage reinvite = dialog_->createRequest("INVITE");
    addContact(reinvite);
    sessionTimer_.addRequestHeaders(reinvite);
    reinvite.setBody(offer->toStdString(), "application/sdp");
    sendInDialog(std::move(reinvite), [this, hold, refresh](const SipMessage &response, const SipMessage &sent) {
        onReofferResponse(response, sent, hold, refresh);
    });
}

void CallSession::onReofferResponse(const SipMessage &response, const SipMessage &sent, bool hold, bool refresh) {
    const int status = response.statusCode();
    if (status < 200 || isEnded())
        return;
    modify_ = Modify::Idle;
    if (status >= 300) {
        // Our offer is dead: left pending, it would make the media refuse every later offer.
        // Queued ahead of any retry's new offer.
        media_->rollbackLocalOffer();
        if (status == 491) {
            // Both ends re-offered at once (RFC 3261 14.1): try again after a random pause,
            // longer for the owner of the Call-ID so that the two ends do not collide again.
            const int t1 = static_cast<int>(host_.transactions().timerT1().count());
            const int pause = direction_ == CallDirection::Outgoing
                                  ? QRandomGenerator::global()->bounded(t1 * 21 / 5, t1 * 8)
                                  : QRandomGenerator::global()->bounded(0, t1 * 4);
            if (refresh) {
                refreshRetry_ = host_.createTimer([this] { refreshSession(); });
                refreshRetry_->start(std::chrono::milliseconds(pause));
            } else {
                holdRetry_ = host_.createTimer(
                    [this, hold, status, reason = qs(response.reasonPhrase())] { retryHold(hold, status, reason); });
                holdRetry_->start(std::chrono::milliseconds(pause));
            }
            return;
        }
        if (response.localCause() == LocalResponseCause::NotDelivered) {
            // It never reached the far end (RFC 3261 8.1.3.1: a transport failure counts as a 503):
            // the call stays as it was, and a refresh goes once the connection is back.
            if (refresh)
                refreshOwed_ = true;
            else
                holdNotTaken(hold, Originator::System, status, noConnection());
            return;
        }
        if (status == 422 && sessionTimer_.raiseTo(response)) {
            if (refresh)
                refreshSession();
            else
                retryHold(hold, status, qs(response.reasonPhrase()));
            return;
        }
        if (status == 408 || status == 481) {
            // The far end no longer knows this dialog.
            sendBye();
            terminate(CallState::Ended, Originator::System, status, qs(response.reasonPhrase()));
            return;
        }
        // Refused: the media stays as agreed before, and whoever asked must not show it changed.
        if (!refresh)
            holdNotTaken(hold, Originator::Remote, status, qs(response.reasonPhrase()));
        return;
    }
    host_.transactions().sendAck(dialog_->createAck(sent.cseq()->number));
    dialog_->refreshRemoteTarget(response);
    if (sessionTimer_.isRunning())
        sessionTimer_.confirm(response);
    if (isSdp(response))
        media_->applyAnswer(qs(response.body()));
    if (refresh)
        return;
    localHold_ = hold;
    media_->setHeld(hold);
    report(hold ? CallState::Hold : CallState::Unhold, Originator::Local);
}

// ---- session timer ------------------------------------------------------------------------

// Half the interval is over and we refresh: by UPDATE where the far end takes it (no media
// change), else by a re-INVITE that offers the media as it is.
void CallSession::refreshSession() {
    if (phase_ != Phase::Confirmed)
        return;
    if (remoteAllowsUpdate_) {
        SipMessage update = dialog_->createRequest("UPDATE");
        addContact(update);
        sessionTimer_.addRequestHeaders(update);
        sendInDialog(std::move(update),
                     [this](const SipMessage &response, const SipMessage &) { onRefreshResponse(response); });
        return;
    }
    if (modify_ != Modify::Idle) {
        // An offer exchange is under way; its own 2xx refreshes the session, else try again soon.
        refreshRetry_ = host_.createTimer([this] { refreshSession(); });
        refreshRetry_->start(host_.transactions().timerT1() * 4);
        return;
    }
    modify_ = Modify::Offering;
    sendReoffer(localHold_, true);
}

void CallSession::onRefreshResponse(const SipMessage &response) {
    const int status = response.statusCode();
    if (status < 200 || isEnded())
        return;
    if (status < 300) {
        sessionTimer_.confirm(response);
    } else if (response.localCause() == LocalResponseCause::NotDelivered) {
        refreshOwed_ = true; // the connection is down: tried again once it is back
    } else if (status == 422 && sessionTimer_.raiseTo(response)) {
        refreshSession();
    } else if (status == 408 || status == 481) {
        sendBye();
        terminate(CallState::Ended, Originator::System, status, qs(response.reasonPhrase()));
    }
    // Any other refusal: the session runs on until it expires.
}

void CallSession::probeDialog() {
    if (phase_ != Phase::Confirmed)
        return;
    if (std::exchange(refreshOwed_, false)) {
        // The refresh that could not go while the connection was down asks the far end as well.
        refreshSession();
        return;
    }
    SipMessage probe = dialog_->createRequest(remoteAllowsUpdate_ ? "UPDATE" : "OPTIONS");
    addContact(probe);
    if (remoteAllowsUpdate_ && sessionTimer_.isRunning())
        sessionTimer_.addRequestHeaders(probe);
    sendInDialog(std::move(probe),
                 [this](const SipMessage &response, const SipMessage &) { onProbeResponse(response); });
}

void CallSession::onProbeResponse(const SipMessage &response) {
    const int status = response.statusCode();
    if (status < 200 || isEnded())
        return;
    if (status < 300 && response.cseq() && response.cseq()->method == "UPDATE" && sessionTimer_.isRunning())
        sessionTimer_.confirm(response);
    if (status != 408 && status != 481)
        return; // any other answer: someone still holds the dialog
    qCWarning(lcCall) << "the far end no longer knows the call, ending it" << callId() << status;
    // 481: the dialog is gone there and a BYE would only be refused (RFC 5057).
    if (status == 408)
        sendBye();
    terminate(CallState::Ended, Originator::System, status, QStringLiteral("The far end left the call"));
}

void CallSession::sessionExpired() {
    qCWarning(lcCall) << "session expired without a refresh, ending call" << callId();
    sendBye();
    terminate(CallState::Ended, Originator::System, 408, QStringLiteral("Session expired"));
}

// ---- mute and DTMF ----------------------------------------------------------------------

bool CallSession::setMuted(bool muted) {
    if (isEnded())
        return false;
    if (muted_ == muted)
        return true;
    muted_ = muted;
    if (media_)
        media_->setMicrophoneMuted(muted);
    report(muted ? CallState::Muted : CallState::Unmuted, Originator::Local);
    return true;
}

bool CallSession::sendDtmf(QChar digit, int durationMs, DtmfOutcome onOutcome) {
    if (phase_ != Phase::Confirmed || !bodies::isDtmfDigit(digit))
        return false;
    dtmf_.add(digit, durationMs, std::move(onOutcome));
    return true;
}

void CallSession::sendDtmfInfo(QChar digit, int durationMs, std::function<void(const SipMessage &)> onFinal) {
    SipMessage info = dialog_->createRequest("INFO");
    info.setBody(bodies::dtmfRelay(digit, durationMs), "application/dtmf-relay");
    sendInDialog(std::move(info), [onFinal = std::move(onFinal)](const SipMessage &response, const SipMessage &) {
        if (response.statusCode() >= 200)
            onFinal(response);
    });
}

void CallSession::handleInfo(const SipMessage &info) {
    host_.respond(info, 200);
    InfoEvent event;
    if (const auto type = info.contentType())
        event.contentType = qs(type->value);
    event.body = QByteArray(info.body().data(), static_cast<qsizetype>(info.body().size()));
    if (event.contentType == QLatin1String("application/dtmf-relay")) {
        if (const auto digit = bodies::parseDtmfRelay(info.body()))
            event.dtmfDigit = *digit;
    }
    const auto self = shared_from_this();
    host_.notifyListeners([&](UserAgentListener &listener) { listener.onNewInfo(self, event); });
}

} // namespace kivora::sip
