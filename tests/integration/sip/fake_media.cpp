/*
 * Stands in for the media side of a call, so that signalling can be tested with fixed SDP text and
 * no real audio. The engine hands out sessions that share its journal and its counter of withdrawn
 * offers, so a test can read the order of steps over several calls in one place. A session keeps
 * the remote SDPs it was given, notes the step, waits for the configured delay and then succeeds.
 * Failure is chosen when a session is created, not per call.
 */
#include "fake_media.h"

#include <QCoroTimer>

namespace kivora::sip::testing {

namespace {

QString directionAttribute(MediaDirection direction) {
    switch (direction) {
    case MediaDirection::SendRecv:
        return QStringLiteral("sendrecv");
    case MediaDirection::SendOnly:
        return QStringLiteral("sendonly");
    case MediaDirection::RecvOnly:
        return QStringLiteral("recvonly");
    case MediaDirection::Inactive:
        return QStringLiteral("inactive");
    }
    return {};
}

// What we may send given what the offer lets us do.
MediaDirection answerDirection(MediaDirection offered, MediaDirection wanted) {
    // Directions are named from the side that wrote them, so the peer's RecvOnly is what lets us
    // send. An offer of SendOnly with SendRecv wanted gives weSend false and weReceive true, hence
    // RecvOnly; with SendOnly wanted both are false, hence Inactive.
    const bool weSend = (offered == MediaDirection::SendRecv || offered == MediaDirection::RecvOnly) &&
                        (wanted == MediaDirection::SendRecv || wanted == MediaDirection::SendOnly);
    const bool weReceive = (offered == MediaDirection::SendRecv || offered == MediaDirection::SendOnly) &&
                           (wanted == MediaDirection::SendRecv || wanted == MediaDirection::RecvOnly);
    if (weSend && weReceive)
        return MediaDirection::SendRecv;
    if (weSend)
        return MediaDirection::SendOnly;
    if (weReceive)
        return MediaDirection::RecvOnly;
    return MediaDirection::Inactive;
}

// An SDP without a direction attribute counts as sendrecv, which is the default in SDP.
MediaDirection offeredDirection(const QString &sdp) {
    if (sdp.contains(QLatin1String("a=sendonly")))
        return MediaDirection::SendOnly;
    if (sdp.contains(QLatin1String("a=recvonly")))
        return MediaDirection::RecvOnly;
    if (sdp.contains(QLatin1String("a=inactive")))
        return MediaDirection::Inactive;
    return MediaDirection::SendRecv;
}

} // namespace

QString staticSdp(MediaDirection direction) {
    return QStringLiteral(
               "v=0\r\n"
               "o=- 4611731400430051336 2 IN IP4 127.0.0.1\r\n"
               "s=-\r\n"
               "t=0 0\r\n"
               "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
               "c=IN IP4 0.0.0.0\r\n"
               "a=rtpmap:111 opus/48000/2\r\n"
               "a=ice-ufrag:abcd\r\n"
               "a=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
               "a=fingerprint:sha-256 "
               "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF\r\n"
               "a=setup:actpass\r\n"
               "a=candidate:1 1 UDP 2130706431 127.0.0.1 40000 typ host\r\n"
               "a=%1\r\n")
        .arg(directionAttribute(direction));
}

// With a zero delay nothing suspends, so the task is already complete when the caller gets it; a
// positive delay makes it finish from the event loop.
QCoro::Task<Result<QString>> FakeMediaSession::createOffer(MediaDirection direction) {
    if (delay_.count() > 0)
        co_await QCoro::sleepFor(delay_);
    co_return staticSdp(direction);
}

// The offer is taken by value because the coroutine still reads it after the sleep, when the
// caller's string may be gone.
QCoro::Task<Result<QString>> FakeMediaSession::createAnswer(QString remoteOffer, MediaDirection direction) {
    // Recorded before the wait, so a test can see the offer while the answer is still pending.
    remoteSdps << remoteOffer;
    if (delay_.count() > 0)
        co_await QCoro::sleepFor(delay_);
    co_return staticSdp(answerDirection(offeredDirection(remoteOffer), direction));
}

QCoro::Task<Result<>> FakeMediaSession::applyAnswer(QString remoteAnswer) {
    remoteSdps << remoteAnswer;
    // Sessions built without a journal skip the note. It comes before the delay, so the journal
    // shows when a step was asked for, not when it finished.
    if (journal_)
        journal_->note(QStringLiteral("answer"));
    if (delay_.count() > 0)
        co_await QCoro::sleepFor(delay_);
    co_return Result<>();
}

QCoro::Task<Result<>> FakeMediaSession::replaceAnswer(QString remoteAnswer) {
    remoteSdps << remoteAnswer;
    if (journal_)
        journal_->note(QStringLiteral("replace"));
    if (delay_.count() > 0)
        co_await QCoro::sleepFor(delay_);
    co_return Result<>();
}

QCoro::Task<Result<>> FakeMediaSession::rollbackLocalOffer() {
    // The pointer is shared, so this also raises the engine's total; there is no delay here.
    ++*offersWithdrawn;
    if (journal_)
        journal_->note(QStringLiteral("withdraw"));
    co_return Result<>();
}

void FakeMediaSession::setHeld(bool isHeld) {
    // Only changes reach the journal: setHeld(true) twice leaves one "silent".
    if (held == isHeld)
        return;
    held = isHeld;
    if (journal_)
        journal_->note(isHeld ? QStringLiteral("silent") : QStringLiteral("sending"));
}

std::unique_ptr<MediaSession> FakeMediaEngine::createSession(std::shared_ptr<LocalMediaStream>,
                                                             const QList<IceServer> &) {
    ++sessionsCreated;
    if (!failOffersWith.isEmpty()) {
        // Overrides the offer alone, so answering still works. It is built with the default delay
        // and journal, so its offer fails at once and its steps are not noted. The error is
        // copied, so changing failOffersWith later affects new sessions only.
        class FailingSession : public FakeMediaSession {
        public:
            explicit FailingSession(QString error) : error_(std::move(error)) {}
            QCoro::Task<Result<QString>> createOffer(MediaDirection) override { co_return Failure(error_); }

        private:
            QString error_;
        };
        auto session = std::make_unique<FailingSession>(failOffersWith);
        session->offersWithdrawn = offersWithdrawn;
        return session;
    }
    auto session = std::make_unique<FakeMediaSession>(delay, journal);
    // Delay is copied here too, so a new value applies from the next session on.
    session->offersWithdrawn = offersWithdrawn;
    return session;
}

} // namespace kivora::sip::testing
