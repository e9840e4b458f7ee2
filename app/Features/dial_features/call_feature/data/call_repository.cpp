/*
 * Passes the call screen's actions on to one SIP call, which is set at construction and may be
 * null, so each action checks for it first. Answering takes two steps: getLocalMediaStream opens
 * the microphone, and its stream is then given to answerCall. Hold and tones are only requested
 * here, and their outcome arrives later through call events or the tone callback.
 */
#include "Features/dial_features/call_feature/data/call_repository.h"

#include "core/platform/media_engine_provider.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/utils/sdp_offer_patch.h"

#include <QPointer>

using kivora::sip::CallState;

namespace {

// Built on first use and shared by all repositories, which is why setStreamOpener can be called
// before one exists.
CallRepository::StreamOpener &streamOpenerSlot() {
    static CallRepository::StreamOpener opener;
    return opener;
}

} // namespace

CallRepository::CallRepository(kivora::sip::UserAgent *userAgent, kivora::sip::CallPtr call, QObject *parent)
    : QObject(parent), userAgent_(userAgent), call_(std::move(call)) {}

void CallRepository::setStreamOpener(StreamOpener opener) { streamOpenerSlot() = std::move(opener); }

QString CallRepository::direction() const {
    return call_ ? kivora::sip::callDirectionName(call_->direction()) : QString();
}

QCoro::Task<kivora::media::MediaStreamPtr> CallRepository::getLocalMediaStream() {
    // The copy lives in the coroutine's frame, so replacing the shared opener during the wait does
    // not destroy the function object whose task is still running.
    const StreamOpener opener = streamOpenerSlot();
    std::optional<QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>>> opening;
    if (opener)
        opening.emplace(opener());
    else
        opening.emplace(MediaEngineProvider::engine().getUserMedia());
    const kivora::Result<kivora::media::MediaStreamPtr> stream = co_await std::move(*opening);
    // The error text ends in the log; callers see only a null stream and must test for it.
    if (!stream) {
        printLine(QStringLiteral("=== getUserMedia FAILED (mic/audio device error): ") + stream.error() +
                  QStringLiteral(" ==="));
        co_return kivora::media::MediaStreamPtr();
    }
    co_return *stream;
}

namespace {

// Each local description of the answered call, the answer and later re-offers, through the modifiers.
QString applySdpOfferModifiers(const QString &sdp, bool isOffer) {
    SessionDescription description{sdp, isOffer ? QStringLiteral("offer") : QStringLiteral("answer")};
    // Each modifier receives the result of the one before, so their order matters. If the last one
    // leaves no SDP, the unmodified text is used.
    for (const SdpModifier &modify : sdpOfferModifiers())
        description = modify(description);
    return description.sdp.value_or(sdp);
}

} // namespace

bool CallRepository::answerCall(const kivora::media::MediaStreamPtr &stream) {
    if (!call_)
        return false;
    // Set before answering, so that the answer's own description already passes through the
    // modifiers.
    call_->setLocalSdpModifier(&applySdpOfferModifiers);
    return call_->answer(WebRtcLocalStream::wrap(stream));
}

void CallRepository::hangUp() {
    if (!call_)
        return;
    // Read before unhold(), which may change it, because the wait below depends on how the call
    // stood at the start. A refused resume is only logged and the hang-up goes on.
    const bool wasHeld = call_->isOnHold();
    if (wasHeld && !call_->unhold())
        printLine(QStringLiteral("Error unholding call in repository before hangup: the call refused"));
    const kivora::sip::CallPtr call = call_;
    // The callback holds its own reference to the call. The call may end by itself during the
    // wait, hence the isEnded check; if ending with 603 is refused, a plain hangup is tried once.
    timers::singleShot(this, std::chrono::milliseconds(wasHeld ? 300 : 50), [call] {
        if (call->isEnded())
            return;
        if (!call->hangup(603)) {
            printLine(QStringLiteral("Error hanging up call after delay: status 603 refused"));
            if (!call->hangup())
                printLine(QStringLiteral("Final error hanging up call: the call refused"));
        }
    });
}

void CallRepository::muteAudio(bool mute) {
    if (call_)
        mute ? call_->mute() : call_->unmute();
}

bool CallRepository::isCallValidForHold() const {
    if (!call_)
        return false;
    switch (call_->state()) {
    case CallState::Ended:
    case CallState::Failed:
    case CallState::None:
    case CallState::Connecting:
    case CallState::Progress:
        return false;
    // States not listed count as valid, so a newly added state can be held unless it is put in the
    // list above.
    default:
        return true;
    }
}

bool CallRepository::holdCall(bool hold) {
    if (!call_)
        return false;
    if (!isCallValidForHold()) {
        printLine(QStringLiteral("Cannot toggle hold: call is not in a valid state (") + call_->stateText() +
                  QStringLiteral(")"));
        return false;
    }
    printLine(QStringLiteral("Attempting to ") + (hold ? QStringLiteral("hold") : QStringLiteral("unhold")) +
              QStringLiteral(" call in state: ") + call_->stateText());
    // True means only that the request was accepted for sending, not that the call is on hold now.
    if (!(hold ? call_->hold() : call_->unhold())) {
        printLine(QStringLiteral("Error toggling hold: the call refused"));
        return false;
    }
    return true;
}

void CallRepository::sendDTMF(const QString &tones, const ToneOutcome &onOutcome) {
    for (const QChar tone : tones) {
        // Told as sent only once the far end took it; the status of a failure stays in the log.
        const auto settle = [tone, onOutcome](const kivora::Result<> &outcome) {
            if (outcome)
                printLine(QStringLiteral("DTMF: Sent digit ") + tone + QStringLiteral(" via SIP INFO"));
            else
                printLine(QStringLiteral("DTMF: Failed to send digit ") + tone + QStringLiteral(": ") +
                          outcome.error());
            if (onOutcome)
                onOutcome(tone, outcome);
        };
        // Covers a missing call and a tone the call refuses at once. Both go through the same
        // settle function, so the callback may run before sendDTMF returns.
        if (!call_ || !call_->sendDtmf(tone, 100, settle))
            settle(kivora::Failure(QStringLiteral("the call is not connected (") +
                                       (call_ ? call_->stateText() : QStringLiteral("no call")) + QStringLiteral(")"),
                                   int(kivora::sip::DtmfFailure::CallEnded)));
    }
}
