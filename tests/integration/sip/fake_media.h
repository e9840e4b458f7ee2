#pragma once

#include "libs/sip/ua/media_session.h"

#include <QStringList>

namespace kivora::sip::testing {

// Media side for signalling tests: a valid static audio SDP whose direction follows the
// request; records what the user agent asked of it. Nothing real can run media here.
class FakeMediaSession : public MediaSession {
public:
    QCoro::Task<SdpResult> createOffer(MediaDirection direction) override;
    QCoro::Task<SdpResult> createAnswer(QString remoteOffer, MediaDirection direction) override;
    QCoro::Task<QString> applyAnswer(QString remoteAnswer) override;
    void setMicrophoneMuted(bool muted) override { microphoneMuted = muted; }
    void close() override { closed = true; }

    QStringList remoteSdps;
    bool microphoneMuted = false;
    bool closed = false;
};

class FakeMediaEngine : public MediaEngine {
public:
    std::unique_ptr<MediaSession> createSession(std::shared_ptr<LocalMediaStream> localStream,
                                                const QList<IceServer> &iceServers) override;
    int sessionsCreated = 0;
    QString failOffersWith; // makes every offer fail with this error
};

QString staticSdp(MediaDirection direction);

} // namespace kivora::sip::testing
