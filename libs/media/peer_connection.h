#pragma once

#include "libs/media/appsrc_feeder.h"
#include "libs/media/audio_codec.h"
#include "libs/media/gst_ref.h"
#include "libs/media/ice_server.h"
#include "libs/media/media_direction.h"
#include "libs/media/media_stream.h"
#include "libs/media/pending.h"
#include "libs/media/sdp_text.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

typedef struct _GstPromise GstPromise;

namespace kivora::media {

class AudioPlayback;

enum class SdpType { Offer, Answer };
enum class PeerConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };

struct PeerConnectionConfig {
    QList<IceServer> iceServers;
    IceTransportPolicy iceTransportPolicy = IceTransportPolicy::All;
    int jitterBufferMs = 40;
    std::chrono::milliseconds iceGatheringTimeout{3000};
    bool loopbackCandidatesOnly = false;
    QList<AudioCodec> codecs{AudioCodec::Opus, AudioCodec::Pcmu};
};

// One audio call leg over webrtcbin, for signalling that exchanges complete SDP (SIP): every
// offer and answer it returns already holds all ICE candidates. One negotiation step runs at a
// time; results come back on the main thread. Remote audio plays on the engine's output.
//
// Hold is negotiated in the SDP text only: webrtcbin 1.22 refuses direction changes on a
// running transceiver, so it always sees sendrecv, and the agreed direction gates the sender.
// A leg we hold is agreed sendonly, so it is silenced as well (setHeld).
class PeerConnection : public QObject {
    Q_OBJECT
public:
    PeerConnection(PeerConnectionConfig config, std::unique_ptr<AudioPlayback> playback, QObject *parent = nullptr);
    ~PeerConnection() override;

    // The stream whose first audio track is sent. Can be set before or after negotiation.
    void setLocalStream(MediaStreamPtr stream);
    MediaStreamPtr localStream() const { return localStream_; }
    // Sends another track from now on, without renegotiation (a new microphone mid-call).
    void replaceTrack(MediaStreamTrackPtr track);
    MediaStreamTrackPtr senderTrack() const { return senderTrack_; }
    // While held the leg sends silence in place of whichever track it carries, leaving the track
    // itself (and so mute) alone: the held party hears nothing, the stream keeps flowing.
    void setHeld(bool held) { sender_.setSilenced(held); }
    bool isHeld() const { return sender_.isSilenced(); }
    // The decoded remote audio; it exists from the start and carries audio once media flows.
    MediaStreamTrackPtr remoteTrack() const { return remoteTrack_; }
    // Where the remote audio plays; null for a connection made without one.
    AudioPlayback *playback() const { return playback_.get(); }

    // Each throws MediaError on failure, or when closed or another step is still running.
    // direction is this side's wish: SendOnly or Inactive for hold, SendRecv to resume. An answer
    // takes what both the offer and the wish allow, so a call we hold stays held when the far
    // end re-offers sendrecv. Both fail when ICE found no address a peer could send to.
    QCoro::Task<QString> createOffer(MediaDirection direction = MediaDirection::SendRecv);
    // Fails, and the connection keeps the session it had, when the answer would turn down the
    // audio the offer wants.
    QCoro::Task<QString> createAnswer(MediaDirection direction = MediaDirection::SendRecv);
    // The far end's Opus sender parameters go first (withoutOpusSenderParameters). Its offer
    // replaces ours when ours is still unanswered (the signalling only hands it on once ours is
    // dead); an offer that moves our running format to another payload number is refused.
    QCoro::Task<void> setRemoteDescription(SdpType type, QString sdp);
    // Withdraws our offer after the far end refused it (a failed re-INVITE, 491 glare included):
    // the connection goes back to the last agreed session, ready for the next offer from either
    // side. Nothing to do when no offer of ours is outstanding.
    QCoro::Task<void> rollbackLocalOffer();

    const PeerConnectionConfig &config() const { return config_; }
    QString localDescription() const { return localSdp_; }
    QString remoteDescription() const { return remoteSdp_; }
    std::optional<NegotiatedCodec> negotiatedCodec() const { return sendCodec_; }
    // The direction agreed by the last completed offer/answer, from this side's point of view.
    MediaDirection currentDirection() const { return direction_; }
    PeerConnectionState connectionState() const { return state_; }
    bool isClosed() const { return closed_; }

    // Stops media and ICE for good. Pending steps fail with "closed".
    void close();

Q_SIGNALS:
    void connectionStateChanged(kivora::media::PeerConnectionState state);
    // The first decoded audio from the far end.
    void remoteAudioStarted();
    void sendCodecChanged(kivora::media::NegotiatedCodec codec);

private:
    class StepGuard;
    struct PromiseContext;

    void configureIce();
    QCoro::Task<QString> createLocalDescription(bool offer);
    QCoro::Task<void> rollback(bool localOffer);
    // Hands the far end's description to webrtcbin; the error text, empty on success.
    QCoro::Task<QString> applyRemote(SdpType type, QString sdp);
    void preferCodecsOf(const QString &offer);
    void refuseMovedSendFormat(const QString &offer) const;
    bool hasPendingOffer(bool local) const;
    QCoro::Task<QString> completedLocalDescription();
    void startStep(const char *signal, GstPromise *promise);
    void finishStep(const QString &error);
    void applyAnswer(const QString &answerSdp, MediaDirection direction);
    void rebuildSender(NegotiatedCodec codec);
    void setState(PeerConnectionState state);
    void post(std::function<void()> action);
    QString readLocalDescription() const;

    static void onOfferOrAnswerCreated(GstPromise *promise, gpointer context);
    static void onDescriptionSet(GstPromise *promise, gpointer context);
    static void onIceCandidate(GstElement *webrtc, guint mline, gchar *candidate, gpointer self);
    static void onIceGatheringState(GObject *webrtc, GParamSpec *, gpointer self);
    static void onConnectionState(GObject *webrtc, GParamSpec *, gpointer self);
    static void onPadAdded(GstElement *webrtc, GstPad *pad, gpointer self);
    static void onElementAdded(GstBin *pipeline, GstBin *bin, GstElement *element, gpointer);
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer self);

    PeerConnectionConfig config_;
    std::unique_ptr<AudioPlayback> playback_;
    GstRef<GstElement> pipeline_;
    GstElement *webrtc_ = nullptr; // owned by the pipeline
    GstRef<GstPad> sinkPad_;
    GstRef<GObject> transceiver_;
    GstRef<GObject> iceAgent_;           // libnice's agent inside webrtcbin, for its check pacing
    GstElement *senderBin_ = nullptr;    // owned by the pipeline
    GstElement *senderSource_ = nullptr; // the appsrc inside senderBin_
    AppSrcFeeder sender_;

    MediaStreamPtr localStream_;
    MediaStreamTrackPtr senderTrack_;
    MediaStreamTrackPtr remoteTrack_;

    std::optional<NegotiatedCodec> sendCodec_;
    MediaDirection offeredDirection_ = MediaDirection::SendRecv;
    MediaDirection answerDirection_ = MediaDirection::SendRecv;
    MediaDirection direction_ = MediaDirection::SendRecv;
    QString localSdp_;
    QString remoteSdp_;
    // The descriptions of the last completed offer/answer, what a rollback returns to.
    QString agreedLocalSdp_;
    QString agreedRemoteSdp_;
    // The far end's offer as webrtcbin got it, to check the answer against.
    QString pendingRemoteOffer_;
    QList<LocalCandidate> candidates_;
    bool gatheringComplete_ = false;
    Pending<int> gathering_; // 1 complete, 0 timed out, -1 closed
    QTimer gatheringTimer_;
    std::shared_ptr<bool> stepRunning_ = std::make_shared<bool>(false);
    Pending<QString> step_;
    PeerConnectionState state_ = PeerConnectionState::New;
    bool closed_ = false;
};

} // namespace kivora::media
