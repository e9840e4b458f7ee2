#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>

class WebRtcSipMediaEngine;
namespace kivora::media {
class PeerConnection;
}
namespace kivora::sip {
class LocalMediaStream;
}

// Follows where the running call's far-end audio plays, so that the agent learns when no output
// takes it (the speakers unplugged, every output of the sound server failing): the customer is not
// heard until one takes it again. A call that goes on in a new dialog (Replaces, a REFER we follow)
// keeps its stream and gets a new leg: the newest leg of the stream is the one followed.
class FarEndPlaybackWatch : public QObject {
    Q_OBJECT
public:
    explicit FarEndPlaybackWatch(QObject *parent = nullptr);
    ~FarEndPlaybackWatch() override;

    // Follows the leg that legs made, or will make, for the call started or answered with stream.
    void follow(WebRtcSipMediaEngine &legs, const std::shared_ptr<kivora::sip::LocalMediaStream> &stream);
    // The call is over: nothing more is told, and the far end counts as heard again.
    void stop();

    // The far end's audio has started and plays on no output.
    bool isUnheard() const { return unheard_; }

Q_SIGNALS:
    void unheardChanged(bool unheard);

private:
    void attach();
    void detachLeg();
    void judge();

    QPointer<WebRtcSipMediaEngine> legs_;
    std::weak_ptr<kivora::sip::LocalMediaStream> stream_;
    QMetaObject::Connection made_;
    QPointer<kivora::media::PeerConnection> leg_;
    QList<QMetaObject::Connection> legLinks_;
    bool unheard_ = false;
};
