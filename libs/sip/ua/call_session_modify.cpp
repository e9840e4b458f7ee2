#include "libs/sip/ua/call_session.h"

#include "libs/sip/message/message_factory.h"
#include "libs/sip/ua/call_session_internal.h"
#include "libs/sip/ua/sip_bodies.h"

#include <QRandomGenerator>

namespace kivora::sip {

using namespace call_detail;

// ---- the far end's re-INVITE ------------------------------------------------------------

QCoro::Task<> CallSession::answerReinvite(SipMessage request) {
    const auto self = shared_from_this();
    if (phase_ != Phase::Confirmed || modify_ != Modify::Idle) {
        // Glare with our own re-INVITE, or the first ACK is still due.
        host_.respond(request, modify_ != Modify::Idle ? 491 : 500, {},
                      [](SipMessage &response) { response.addHeader(HeaderId::RetryAfter, "1"); });
        co_return;
    }
    if (!isSdp(request)) {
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
    SipMessage ok = makeResponse(request, 200);
    addContact(ok);
    host_.addCommonHeaders(ok);
    ok.setBody(answer->toStdString(), "application/sdp");
    sendReliableOk(request, std::move(ok));

    if (remoteHold != remoteHold_) {
        remoteHold_ = remoteHold;
        report(remoteHold ? CallState::Hold : CallState::Unhold, Originator::Remote);
    }
    const ReinviteEvent event{remoteHold, qs(request.body())};
    host_.notifyListeners([&](UserAgentListener &listener) { listener.onNewReinvite(self, event); });
}

// ---- our re-INVITE: hold and unhold -----------------------------------------------------

bool CallSession::changeHold(bool hold) {
    if (phase_ != Phase::Confirmed || modify_ != Modify::Idle || localHold_ == hold || !media_)
        return false;
    modify_ = Modify::Offering;
    sendReoffer(hold);
    return true;
}

QCoro::Task<> CallSession::sendReoffer(bool hold) {
    const auto self = shared_from_this();
    MediaDirection direction;
    if (hold)
        direction = remoteHold_ ? MediaDirection::Inactive : MediaDirection::SendOnly;
    else
        direction = remoteHold_ ? MediaDirection::RecvOnly : MediaDirection::SendRecv;
    const Result<QString> offer = co_await media_->createOffer(direction);
    if (isEnded())
        co_return;
    if (!offer) {
        modify_ = Modify::Idle;
        qCWarning(lcCall) << "re-offer failed:" << offer.error();
        co_return;
    }
    SipMessage reinvite = dialog_->createRequest("INVITE");
    addContact(reinvite);
    reinvite.setBody(offer->toStdString(), "application/sdp");
    sendInDialog(std::move(reinvite), [this, hold](const SipMessage &response, const SipMessage &sent) {
        onReofferResponse(response, sent, hold);
    });
}

void CallSession::onReofferResponse(const SipMessage &response, const SipMessage &sent, bool hold) {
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
            reofferRetry_ = host_.createTimer([this, hold] { changeHold(hold); });
            reofferRetry_->start(std::chrono::milliseconds(pause));
            return;
        }
        if (status == 408 || status == 481) {
            // The far end no longer knows this dialog.
            sendBye();
            terminate(CallState::Ended, Originator::System, status, qs(response.reasonPhrase()));
        }
        return;
    }
    host_.transactions().sendAck(dialog_->createAck(sent.cseq()->number));
    dialog_->refreshRemoteTarget(response);
    if (isSdp(response))
        media_->applyAnswer(qs(response.body()));
    localHold_ = hold;
    report(hold ? CallState::Hold : CallState::Unhold, Originator::Local);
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

bool CallSession::sendDtmf(QChar digit, int durationMs) {
    if (phase_ != Phase::Confirmed || !bodies::isDtmfDigit(digit))
        return false;
    SipMessage info = dialog_->createRequest("INFO");
    info.setBody(bodies::dtmfRelay(digit, durationMs), "application/dtmf-relay");
    sendInDialog(std::move(info), [](const SipMessage &response, const SipMessage &) {
        if (response.statusCode() >= 300)
            qCWarning(lcCall) << "DTMF INFO refused:" << response.statusCode();
    });
    return true;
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
