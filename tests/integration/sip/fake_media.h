#pragma once

#include "libs/sip/ua/media_session.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace kivora::sip::testing {

// What the sessions of one engine did to their media, in order: the far-end answers applied
// ("answer" for the first answer to an offer, "replace", "withdraw" for our refused offer) and
// what a held call sends ("silent", "sending").
struct MediaJournal {
    void note(const QString &step) {
        answers << step;
        if (onAnswer)
            onAnswer(step);
    }
    QStringList answers;
    std::function<void(const QString &step)> onAnswer;
};

// Media side for signalling tests: a valid static audio SDP whose direction follows the
// request; records what the user agent asked of it. Nothing real can run media here.
class FakeMediaSession : public MediaSession {
public:
    explicit FakeMediaSession(std::chrono::milliseconds delay = {}, std::shared_ptr<MediaJournal> journal = {})
        : delay_(delay), journal_(std::move(journal)) {}

    QCoro::Task<Result<QString>> createOffer(MediaDirection direction) override;
    QCoro::Task<Result<QString>> createAnswer(QString remoteOffer, MediaDirection direction) override;
    QCoro::Task<Result<>> applyAnswer(QString remoteAnswer) override;
    QCoro::Task<Result<>> replaceAnswer(QString remoteAnswer) override;
    QCoro::Task<Result<>> rollbackLocalOffer() override;
    void setMicrophoneMuted(bool muted) override { microphoneMuted = muted; }
    void setHeld(bool isHeld) override;
    void close() override { closed = true; }

    QStringList remoteSdps;
    // Shared with the engine, which counts over all its sessions.
    std::shared_ptr<int> offersWithdrawn = std::make_shared<int>(0);
    bool microphoneMuted = false;
    bool held = false;
    bool closed = false;

private:
    // Real media takes a while (ICE gathering): answers arrive on a later turn of the loop.
    std::chrono::milliseconds delay_;
    std::shared_ptr<MediaJournal> journal_;
};

class FakeMediaEngine : public MediaEngine {
public:
    std::unique_ptr<MediaSession> createSession(std::shared_ptr<LocalMediaStream> localStream,
                                                const QList<IceServer> &iceServers) override;
    int sessionsCreated = 0;
    std::chrono::milliseconds delay{0}; // how long each SDP step takes
    QString failOffersWith;             // makes every offer fail with this error
    std::shared_ptr<MediaJournal> journal = std::make_shared<MediaJournal>();
    std::shared_ptr<int> offersWithdrawn = std::make_shared<int>(0);
};

QString staticSdp(MediaDirection direction);

} // namespace kivora::sip::testing
