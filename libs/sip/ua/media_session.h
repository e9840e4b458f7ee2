#pragma once

#include "libs/base/result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace kivora::sip {

// An ICE server from the settings, handed to the media side unchanged.
struct IceServer {
    QString url;
    QString username;
    QString credential;
};

// The caller's local media (the microphone stream). Opaque here: the media library subclasses it
// and the user agent only hands it to the media session of the call it was given for.
class LocalMediaStream {
public:
    virtual ~LocalMediaStream() = default;
};

enum class MediaDirection { SendRecv, SendOnly, RecvOnly, Inactive };

// The causes a MediaSession's failures name (their Failure kind), where the call acts on them.
enum class MediaFailureKind { Other = 0, NoNetworkAddress = 1 };

// The media of one call, as the user agent drives it through offer/answer. SDP is complete
// (all ICE candidates gathered): SIP here does not trickle. Results may take time (ICE
// gathering), hence the tasks; they complete on the Qt main thread.
class MediaSession {
public:
    virtual ~MediaSession() = default;

    // An offer for a new call or a re-offer within one; `direction` is sendonly/inactive for hold.
    // Each SDP step gives the SDP text or the media side's failure.
    virtual QCoro::Task<Result<QString>> createOffer(MediaDirection direction) = 0;
    // The answer to the far end's offer (a new call or its re-INVITE). `direction` limits what
    // we send, e.g. sendonly while we hold the call.
    virtual QCoro::Task<Result<QString>> createAnswer(QString remoteOffer, MediaDirection direction) = 0;
    // Applies the far end's answer to our last offer. An answer in a 1xx (early media: ringback,
    // announcements) is applied the same way, so that its audio plays before the call is answered.
    virtual QCoro::Task<Result<>> applyAnswer(QString remoteAnswer) = 0;
    // The far end answered our last offer anew after an answer was applied: the 2xx after an early
    // answer in a 1xx, with another session. The media follows the new answer.
    virtual QCoro::Task<Result<>> replaceAnswer(QString remoteAnswer) = 0;
    // Withdraws our last offer after the far end refused it (any final failure of a re-INVITE,
    // 491 included): the session returns to the last agreed one, so that the next offer from
    // either side works. Nothing to do when no offer is outstanding.
    virtual QCoro::Task<Result<>> rollbackLocalOffer() = 0;
    virtual void setMicrophoneMuted(bool muted) = 0;
    // While held, the call sends silence in place of the microphone: a sendonly hold still sends,
    // and the held party must not hear the agent. Apart from mute, which the agent sets.
    virtual void setHeld(bool held) = 0;
    // Ends the media; called once when the call ends.
    virtual void close() = 0;
};

// Makes the media session of each call. `localStream` is what the caller gave to call() or
// answer(); it may be null for a call the user agent starts itself (a transfer it was asked to
// make reuses the stream of the call that asked).
class MediaEngine {
public:
    virtual ~MediaEngine() = default;
    virtual std::unique_ptr<MediaSession> createSession(std::shared_ptr<LocalMediaStream> localStream,
                                                        const QList<IceServer> &iceServers) = 0;
};

} // namespace kivora::sip
