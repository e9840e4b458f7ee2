/*
 * Runs one WebRTC audio call leg on a GStreamer pipeline built around webrtcbin. Each negotiation
 * step is a coroutine that starts a webrtcbin request and waits on step_ or gathering_; callbacks
 * on webrtcbin's threads post their results to the main thread, which resolves them, and close()
 * resolves both. Only one step may run at a time. Outgoing audio goes from the local track through
 * sender_ into an encoder bin chosen by the answer; incoming pads get a decoder bin that feeds
 * remoteTrack_ and, from its first audio, playback_.
 */
#include "libs/media/peer_connection.h"

#include "libs/media/appsink_track.h"
#include "libs/media/audio_playback.h"
#include "libs/media/gst_messages.h"
#include "libs/media/media_error.h"

#include <gst/app/gstappsink.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>
#include <nice/interfaces.h>

#include <QNetworkInterface>
#include <QUrl>

namespace kivora::media {

namespace {

const QString kClosed = QStringLiteral("the peer connection is closed");
// The values gathering_ is resolved with. A timeout is not a failure in itself: the candidates
// found so far are used if one of them is usable. Aborted comes from close() alone.
constexpr int kGatheringComplete = 1;
constexpr int kGatheringTimedOut = 0;
constexpr int kGatheringAborted = -1;
// Spent only when gathering has ended without a usable candidate; one that arrives within it ends
// the wait early.
constexpr std::chrono::milliseconds kLateCandidateGrace{500};
// ICE check pacing (Ta): fast while connecting; RFC 8445's 50 ms once connected, where
// libnice's timer keeps beating at it for the whole call.
constexpr int kIceCheckPacingConnectingMs = 5;
constexpr int kIceCheckPacingConnectedMs = 50;

PeerConnectionState fromGst(GstWebRTCPeerConnectionState state) {
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return PeerConnectionState::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return PeerConnectionState::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return PeerConnectionState::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return PeerConnectionState::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return PeerConnectionState::Closed;
    // Leaves the switch instead of returning, so that a value outside the listed states also comes
    // out as New.
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        break;
    }
    return PeerConnectionState::New;
}

// Lets configureIce probe before it sets: GObject only logs a warning for a property the class
// lacks, and which ones exist depends on the installed library.
bool hasProperty(gpointer object, const char *name) {
    return g_object_class_find_property(G_OBJECT_GET_CLASS(object), name) != nullptr;
}

// The outcome of a promise inside its change function, where it is already decided: reading
// it there never waits, unlike waiting on a pending promise in a webrtcbin callback.
QString promiseError(GstPromise *promise) {
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
        return QStringLiteral("webrtcbin dropped the request");
    const GstStructure *reply = gst_promise_get_reply(promise);
    GError *error = nullptr;
    // The error is copied out of the reply, so it is ours to free. An empty result from this
    // function means success, which is what the waiting steps test for.
    if (reply && gst_structure_has_field(reply, "error") &&
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr)) {
        const QString text = QString::fromUtf8(error->message);
        g_clear_error(&error);
        return text;
    }
    return {};
}

// libnice leaves out interfaces named like those of containers and virtual machines (veth*,
// docker*, virbr*, vnet*). On a machine whose only network is one of those it would gather
// nothing, so there the agent is given their addresses itself.
void addAddressesLibniceSkips(NiceAgent *agent) {
    GList *found = nice_interfaces_get_local_ips(FALSE);
    const bool libniceFindsSome = found != nullptr;
    g_list_free_full(found, g_free);
    // One address found is enough to leave the agent alone: once it is given addresses itself,
    // libnice gathers on those and no longer looks for others.
    if (libniceFindsSome)
        return;
    const auto usable = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        // Both flags have to be set, hence the comparison with the whole mask: an interface that
        // is up but has no running link is passed over.
        if ((interface.flags() & usable) != usable || interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLinkLocal() || ip.isLoopback())
                continue;
            NiceAddress address;
            nice_address_init(&address);
            if (nice_address_set_from_string(&address, ip.toString().toUtf8().constData()))
                nice_agent_add_local_address(agent, &address);
        }
    }
}

GstWebRTCSignalingState signalingStateOf(GstElement *webrtc) {
    GstWebRTCSignalingState state = GST_WEBRTC_SIGNALING_STATE_STABLE;
    g_object_get(webrtc, "signaling-state", &state, nullptr);
    return state;
}

// The decoders already give 48 kHz mono; the converter only settles the sample format.
const char *const kDecodedAudio = " ! audioconvert ! audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1"
                                  " ! level name=remote-level interval=100000000 post-messages=true"
                                  " ! appsink name=sink sync=false max-buffers=5 drop=true";

} // namespace

// Marks one negotiation step as running for as long as the coroutine holds it. The flag is
// shared so that a coroutine resumed by close() never writes into a destroyed connection.
class PeerConnection::StepGuard {
public:
    explicit StepGuard(std::shared_ptr<bool> running) : running_(std::move(running)) { *running_ = true; }
    // Runs on return and on a throw alike, so a failed step never blocks the next one.
    ~StepGuard() { *running_ = false; }
    StepGuard(const StepGuard &) = delete;
    StepGuard &operator=(const StepGuard &) = delete;

private:
    std::shared_ptr<bool> running_;
};

// Made anew for each promise and deleted by the promise's destroy callback, so the callbacks must
// not keep it. The raw self stays valid because close(), which the destructor calls too, stops
// webrtcbin before the connection goes away.
struct PeerConnection::PromiseContext {
    PeerConnection *self;
    bool offer;
    QString remoteOffer; // for an answer: the offer it answers
};

PeerConnection::PeerConnection(PeerConnectionConfig config, std::unique_ptr<AudioPlayback> playback, QObject *parent)
    : QObject(parent), config_(std::move(config)), playback_(std::move(playback)),
      remoteTrack_(std::make_shared<MediaStreamTrack>(QStringLiteral("Remote audio"))) {
    // A new pipeline comes with a floating reference; sinking it turns that into the one reference
    // pipeline_ adopts. webrtc_ stays a plain pointer, as the pipeline owns the element once it is
    // added.
    pipeline_ = GstRef<GstElement>::adopt(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("call"))));
    webrtc_ = gst_element_factory_make("webrtcbin", "webrtc");
    g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency",
                 guint(config_.jitterBufferMs), nullptr);
    gst_bin_add(GST_BIN(pipeline_.get()), webrtc_);
    configureIce();

    // Asking for the pad makes webrtcbin create the audio transceiver, so an offer has its audio
    // line before any encoder exists. The encoder is linked to this pad later, in rebuildSender,
    // when an answer has settled the codec.
    sinkPad_ = GstRef<GstPad>::adopt(gst_element_request_pad_simple(webrtc_, "sink_%u"));
    GObject *transceiver = nullptr;
    g_object_get(sinkPad_.get(), "transceiver", &transceiver, nullptr);
    transceiver_ = GstRef<GObject>::adopt(transceiver);
    GstCaps *preferences = gst_caps_from_string(codecPreferenceCaps(config_.codecs).toUtf8().constData());
    // The direction stays sendrecv for the whole call as far as webrtcbin knows. Hold is written
    // into the SDP text that goes out, and applyAnswer carries it out by taking sender_'s target
    // away.
    g_object_set(transceiver_.get(), "codec-preferences", preferences, "direction",
                 GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
    gst_caps_unref(preferences);

    g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(&PeerConnection::onIceCandidate), this);
    g_signal_connect(webrtc_, "notify::ice-gathering-state", G_CALLBACK(&PeerConnection::onIceGatheringState), this);
    g_signal_connect(webrtc_, "notify::connection-state", G_CALLBACK(&PeerConnection::onConnectionState), this);
    g_signal_connect(webrtc_, "pad-added", G_CALLBACK(&PeerConnection::onPadAdded), this);
    g_signal_connect(pipeline_.get(), "deep-element-added", G_CALLBACK(&PeerConnection::onElementAdded), nullptr);
    GstBus *bus = gst_element_get_bus(pipeline_.get());
    // The handler runs on whichever thread posts a message and drops it there, so nothing piles up
    // on a bus that no main loop reads.
    gst_bus_set_sync_handler(bus, &PeerConnection::onBusMessage, this, nullptr);
    gst_object_unref(bus);

    // Playback is opened only when the first decoded audio arrives. The failure case is
    // remoteTrack_ being stopped by close() before any came, which needs no handling. Playback
    // that cannot start is logged, and the start of remote audio is still announced.
    connect(remoteTrack_.get(), &MediaStreamTrack::openFinished, this, [this](bool ok) {
        if (!ok)
            return;
        if (playback_) {
            if (const Result<> playing = playback_->play(remoteTrack_); !playing)
                qWarning("[PeerConnection] Remote audio cannot be played: %s", qPrintable(playing.error()));
        }
        Q_EMIT remoteAudioStarted();
    });
    gatheringTimer_.setSingleShot(true);
    // Serves both waits in completedLocalDescription, the one for gathering and the short one for
    // a late candidate, since both wait on gathering_.
    connect(&gatheringTimer_, &QTimer::timeout, this, [this] { gathering_.resolve(kGatheringTimedOut); });

    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        qWarning("[PeerConnection] The call pipeline could not start");
}

PeerConnection::~PeerConnection() { close(); }

// Runs before the pipeline starts, so the agent is set up before it can gather anything. Each
// setting is applied only if the object has it, and a missing agent leaves the rest of the
// configuration in force.
void PeerConnection::configureIce() {
    GObject *ice = nullptr;
    g_object_get(webrtc_, "ice-agent", &ice, nullptr);
    if (ice) {
        if (hasProperty(ice, "ice-tcp"))
            g_object_set(ice, "ice-tcp", FALSE, nullptr);
        NiceAgent *agent = nullptr;
        if (hasProperty(ice, "agent"))
            g_object_get(ice, "agent", &agent, nullptr);
        if (agent) {
            // UPnP discovery adds ~200 ms to gathering and multicasts off the host.
            if (hasProperty(agent, "upnp"))
                g_object_set(agent, "upnp", FALSE, nullptr);
            if (hasProperty(agent, "ice-tcp"))
                g_object_set(agent, "ice-tcp", FALSE, nullptr);
            // libnice paces its checks at 20 ms, and regular nomination needs two of those beats
            // after the first answer: 40 ms of every call set-up. RFC 8445 allows a Ta of 5 ms.
            if (hasProperty(agent, "stun-pacing-timer")) {
                g_object_set(agent, "stun-pacing-timer", guint(kIceCheckPacingConnectingMs), nullptr);
                // Kept only when the pacing can be changed, because onConnectionState takes a set
                // iceAgent_ as leave to slow the checks down again.
                iceAgent_ = GstRef<GObject>::share(G_OBJECT(agent));
            }
            if (config_.loopbackCandidatesOnly) {
                NiceAddress address;
                nice_address_init(&address);
                nice_address_set_from_string(&address, "127.0.0.1");
                nice_agent_add_local_address(agent, &address);
            } else {
                addAddressesLibniceSkips(agent);
            }
            g_object_unref(agent);
        }
        g_object_unref(ice);
    }

    // With this policy webrtcbin uses relayed candidates only, so without a working TURN server
    // completedLocalDescription ends in noNetworkAddress.
    if (config_.iceTransportPolicy == IceTransportPolicy::Relay)
        g_object_set(webrtc_, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);

    bool stunSet = false;
    for (const IceServer &server : std::as_const(config_.iceServers)) {
        const auto uri = toWebRtcBinUri(server);
        if (!uri) {
            qWarning("[PeerConnection] Ignoring ICE server that is not a STUN or TURN address");
            continue;
        }
        // Unlike STUN servers, every TURN server is added. From a list of two STUN and two TURN
        // servers, the first STUN server and both TURN servers are used.
        if (uri->startsWith(u"stun")) {
            // webrtcbin takes a single STUN server; the first one listed wins.
            if (!stunSet)
                g_object_set(webrtc_, "stun-server", uri->toUtf8().constData(), nullptr);
            stunSet = true;
        } else {
            gboolean added = FALSE;
            g_signal_emit_by_name(webrtc_, "add-turn-server", uri->toUtf8().constData(), &added);
            // The address carries the credentials; only the host is worth telling.
            if (!added)
                qWarning("[PeerConnection] The TURN server %s was refused", qPrintable(QUrl(*uri).host()));
        }
    }
}

void PeerConnection::setLocalStream(MediaStreamPtr stream) {
    localStream_ = std::move(stream);
    // Only the first audio track is sent. A null stream, or one without tracks, detaches the
    // sender.
    const auto tracks = localStream_ ? localStream_->getAudioTracks() : QList<MediaStreamTrackPtr>{};
    replaceTrack(tracks.isEmpty() ? nullptr : tracks.constFirst());
}

// Swaps what is sent without a new negotiation: sender_ and the encoder behind it stay, and only
// the track feeding them changes. The old track lets go first, so two tracks never push into
// sender_ together. After close() the track is kept but not attached.
void PeerConnection::replaceTrack(MediaStreamTrackPtr track) {
    if (senderTrack_)
        senderTrack_->removeSink(&sender_);
    senderTrack_ = std::move(track);
    if (senderTrack_ && !closed_)
        senderTrack_->addSink(&sender_);
}

QCoro::Task<QString> PeerConnection::createOffer(MediaDirection direction) {
    if (closed_)
        throw MediaError(kClosed);
    if (*stepRunning_)
        throw MediaError(QStringLiteral("another negotiation step is still running"));
    StepGuard guard(stepRunning_);
    // The failure is carried out of the catch block because C++ does not allow co_await inside a
    // handler, and the rollback has to be awaited.
    std::exception_ptr failure;
    try {
        const QString offer = withAudioDirection(co_await createLocalDescription(true), direction);
        // Remembered until the answer comes: setRemoteDescription combines it with the far end's
        // direction to get the one in force.
        offeredDirection_ = direction;
        localSdp_ = offer;
        co_return offer;
    } catch (...) {
        failure = std::current_exception();
    }
    // An offer that cannot go out must not stay pending, or the far end's next offer is refused.
    if (!closed_)
        co_await rollback(true);
    // Reached only when the rollback worked or was not needed. If it throws itself, the caller
    // gets that error instead of the first one.
    std::rethrow_exception(failure);
}

// Answers the offer last given to setRemoteDescription. Success ends the exchange and makes it the
// session later rollbacks return to; failure puts the previous session back, if there was one, and
// passes the cause on.
QCoro::Task<QString> PeerConnection::createAnswer(MediaDirection direction) {
    if (closed_)
        throw MediaError(kClosed);
    if (*stepRunning_)
        throw MediaError(QStringLiteral("another negotiation step is still running"));
    StepGuard guard(stepRunning_);
    // The caller's wish, narrowed by what the far end's offer leaves us; setRemoteDescription
    // derived answerDirection_ from that offer.
    const MediaDirection agreed = common(direction, answerDirection_);
    std::exception_ptr failure;
    try {
        const QString answer = withAudioDirection(co_await createLocalDescription(false), agreed);
        localSdp_ = answer;
        // The agreed pair changes only here and when a remote answer is accepted, always both
        // halves together, because rollback needs a local and a remote description that belong to
        // the same exchange.
        agreedLocalSdp_ = answer;
        agreedRemoteSdp_ = remoteSdp_;
        applyAnswer(answer, agreed);
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    // The offer is not taken: the call keeps the session it had.
    if (!closed_)
        co_await rollback(false);
    std::rethrow_exception(failure);
}

// Takes the far end's offer or answer. All checks that need only the text come before the guard
// and before webrtcbin is touched, so a description refused by them leaves the running call and
// any pending offer as they were.
QCoro::Task<void> PeerConnection::setRemoteDescription(SdpType type, QString sdp) {
    if (closed_)
        throw MediaError(kClosed);
    if (*stepRunning_)
        throw MediaError(QStringLiteral("another negotiation step is still running"));
    // webrtcbin gets a copy that always says sendrecv, in line with its transceiver. The direction
    // the far end really asked for is read from the original text further down.
    const QString accepted = withAudioDirection(withoutOpusSenderParameters(sdp), MediaDirection::SendRecv);
    if (!isParsableSdp(sdp) || !isParsableSdp(accepted))
        throw MediaError(QStringLiteral("the remote SDP cannot be parsed"));
    if (type == SdpType::Offer)
        refuseMovedSendFormat(accepted);
    StepGuard guard(stepRunning_);

    if (type == SdpType::Offer) {
        preferCodecsOf(sdp);
        // Both ends have made an offer at once. webrtcbin takes no remote offer while a local one
        // is pending, so ours is withdrawn first; with no agreed session yet, rollback does
        // nothing and webrtcbin decides.
        if (hasPendingOffer(true))
            co_await rollback(true);
    }

    const MediaDirection remoteDirection = audioDirection(sdp);
    const QString error = co_await applyRemote(type, accepted);
    // close() resolves the step with this very text. It is told apart so that callers see the same
    // message as from any call on a closed connection, not a refused description.
    if (error == kClosed)
        throw MediaError(kClosed);
    if (!error.isEmpty())
        throw MediaError(QStringLiteral("the remote description was refused: %1").arg(error));
    // Stored as it came, not in the rewritten form, and only once webrtcbin has accepted it.
    // rollback therefore has to rewrite it again before using it.
    remoteSdp_ = sdp;
    if (type == SdpType::Offer) {
        pendingRemoteOffer_ = accepted;
        answerDirection_ = reversed(remoteDirection);
    } else {
        // A remote answer completes our offer, so the pair becomes the agreed session, and the
        // sender is set up from the codec the answer chose.
        agreedLocalSdp_ = localSdp_;
        agreedRemoteSdp_ = sdp;
        applyAnswer(sdp, common(offeredDirection_, reversed(remoteDirection)));
    }
}

// Withdraws an offer the far end has not answered. Does nothing when none is pending or when no
// session was agreed before it.
QCoro::Task<void> PeerConnection::rollbackLocalOffer() {
    if (closed_)
        throw MediaError(kClosed);
    if (*stepRunning_)
        throw MediaError(QStringLiteral("another negotiation step is still running"));
    StepGuard guard(stepRunning_);
    co_await rollback(true);
}

bool PeerConnection::hasPendingOffer(bool local) const {
    // Asks webrtcbin instead of keeping a flag, since a request can fail before or after the state
    // has changed.
    return signalingStateOf(webrtc_) ==
           (local ? GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER : GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER);
}

// webrtcbin 1.22 refuses rollback descriptions in every state, so the last agreed session is
// negotiated again instead: our pending offer gets the far end's last description as its
// answer, or the far end's pending offer is replaced by its last one and answered. Neither
// changes ICE credentials, DTLS roles or formats, so media runs on untouched.
QCoro::Task<void> PeerConnection::rollback(bool localOffer) {
    // A first offer has no earlier session to return to, so it stays as it is and no error is
    // raised.
    if (!hasPendingOffer(localOffer) || agreedRemoteSdp_.isEmpty())
        co_return;
    const QString agreedRemote =
        withAudioDirection(withoutOpusSenderParameters(agreedRemoteSdp_), MediaDirection::SendRecv);
    // The far end's last description may have been an offer or an answer. To close our pending
    // offer it has to read as an answer; to replace theirs it serves as an offer.
    const QString restored = localOffer ? asAnswerTo(agreedRemote, agreedLocalSdp_) : agreedRemote;
    QString error = co_await applyRemote(localOffer ? SdpType::Answer : SdpType::Offer, restored);
    if (error.isEmpty() && !localOffer) {
        // The offer being withdrawn had set its own payload numbers as preferences, so those of
        // the agreed session are put back before answering.
        preferCodecsOf(agreedRemote);
        pendingRemoteOffer_ = agreedRemote;
        try {
            // The answer is made only to bring webrtcbin back to a stable state. Its text is
            // dropped, as the far end never sees this exchange.
            co_await createLocalDescription(false);
        } catch (const MediaError &failure) {
            // Turned back into text so that both directions share the checks below; the closed
            // message survives the round trip and is still recognised there.
            error = QString::fromUtf8(failure.what());
        }
    }
    if (error == kClosed)
        throw MediaError(kClosed);
    if (!error.isEmpty())
        throw MediaError(
            QStringLiteral("the %1 offer could not be withdrawn: %2").arg(localOffer ? u"local" : u"remote", error));
    // Our own record follows webrtcbin back to the agreed session, including the direction in
    // force, so nothing of the withdrawn offer reaches the next step.
    localSdp_ = agreedLocalSdp_;
    remoteSdp_ = agreedRemoteSdp_;
    offeredDirection_ = direction_;
    pendingRemoteOffer_.clear();
}

// webrtcbin cannot move a running sender to another payload number, and once it has seen such
// an offer it refuses our running format for good.
void PeerConnection::refuseMovedSendFormat(const QString &offer) const {
    // With Opus being sent as 111, an offer that keeps Opus at 111 or leaves it out passes, while
    // one that lists it as 96 is refused. Before the first sender is built there is nothing to
    // compare and every offer passes.
    const auto offered = payloadTypesOffered(offer);
    if (!sendCodec_ || !offered.contains(sendCodec_->codec) ||
        offered.value(sendCodec_->codec) == sendCodec_->payloadType)
        return;
    throw MediaError(QStringLiteral("the offer moves %1 from payload type %2 to %3, which a running call cannot do")
                         .arg(codecName(sendCodec_->codec))
                         .arg(sendCodec_->payloadType)
                         .arg(offered.value(sendCodec_->codec)));
}

// An answer must use the offer's payload numbers, or webrtcbin finds no common codec.
void PeerConnection::preferCodecsOf(const QString &offer) {
    // The codecs are still those configured for this call; the offer contributes the payload
    // numbers.
    const QString caps = codecPreferenceCaps(config_.codecs, payloadTypesOffered(offer));
    GstCaps *preferences = gst_caps_from_string(caps.toUtf8().constData());
    g_object_set(transceiver_.get(), "codec-preferences", preferences, nullptr);
    gst_caps_unref(preferences);
}

// Resolves with the error text, empty on success, rather than throwing, because its two callers
// word the failure differently. The text must be parsable, which setRemoteDescription has checked
// before it gets here.
QCoro::Task<QString> PeerConnection::applyRemote(SdpType type, QString sdp) {
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message);
    // The description takes over the parsed message, so freeing the description below frees both.
    GstWebRTCSessionDescription *description = gst_webrtc_session_description_new(
        type == SdpType::Offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    // Each step gets a fresh Pending. The callbacks and close() resolve it through step_, and the
    // copy held here is the one awaited, so it stays valid even if the connection is destroyed
    // meanwhile.
    Pending<QString> step = step_ = Pending<QString>();
    GstPromise *promise =
        gst_promise_new_with_change_func(&PeerConnection::onDescriptionSet, new PromiseContext{this, false, {}},
                                         [](gpointer context) { delete static_cast<PromiseContext *>(context); });
    g_signal_emit_by_name(webrtc_, "set-remote-description", description, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
    const QString error = co_await step;
    co_return error;
}

// One wait covers two webrtcbin requests: onOfferOrAnswerCreated checks the new description and
// applies it locally, and only onDescriptionSet then finishes the step. A failure in either one
// ends up here as text.
QCoro::Task<QString> PeerConnection::createLocalDescription(bool offer) {
    Pending<QString> step = step_ = Pending<QString>();
    GstPromise *promise =
        gst_promise_new_with_change_func(&PeerConnection::onOfferOrAnswerCreated,
                                         new PromiseContext{this, offer, offer ? QString() : pendingRemoteOffer_},
                                         [](gpointer context) { delete static_cast<PromiseContext *>(context); });
    g_signal_emit_by_name(webrtc_, offer ? "create-offer" : "create-answer", nullptr, promise);
    gst_promise_unref(promise);

    const QString error = co_await step;
    if (error == kClosed)
        throw MediaError(kClosed);
    if (!error.isEmpty())
        throw MediaError(QStringLiteral("the %1 could not be made: %2").arg(offer ? u"offer" : u"answer", error));
    // The text is handed over only once candidates are in it, as they are not sent to the far end
    // separately.
    co_return co_await completedLocalDescription();
}

QCoro::Task<QString> PeerConnection::completedLocalDescription() {
    // Skipped when gathering is already complete, as in a later negotiation on the same addresses,
    // so a hold or resume does not wait again.
    if (!gatheringComplete_) {
        Pending<int> gathering = gathering_ = Pending<int>();
        gatheringTimer_.start(config_.iceGatheringTimeout);
        const int outcome = co_await gathering;
        if (outcome == kGatheringAborted)
            throw MediaError(kClosed);
        // A timer left running would later resolve gathering_ with a timeout in the middle of the
        // next wait.
        gatheringTimer_.stop();
        if (outcome == kGatheringTimedOut)
            qWarning("[PeerConnection] ICE gathering did not finish in %lld ms; sending the candidates found so far",
                     static_cast<long long>(config_.iceGatheringTimeout.count()));
    }
    // webrtcbin can announce the end of gathering just before it hands over the last candidate
    // (seen with the answerer's relayed one): give a candidate still on its way a moment.
    if (!hasUsableCandidate(candidates_) && gatheringComplete_) {
        // Gathering that ends after 120 ms without a usable candidate thus fails at about 620 ms.
        // After a timeout this extra wait is left out, as gathering is not complete then.
        Pending<int> late = gathering_ = Pending<int>();
        gatheringTimer_.start(kLateCandidateGrace);
        const int outcome = co_await late;
        if (outcome == kGatheringAborted)
            throw MediaError(kClosed);
        gatheringTimer_.stop();
    }
    // Without one the SDP would say 0.0.0.0 port 9, which gateways take for hold: a call that
    // rings and never carries audio.
    if (!hasUsableCandidate(candidates_))
        throw MediaError(
            config_.iceTransportPolicy == IceTransportPolicy::Relay
                ? QStringLiteral("no network address for the call's audio: no TURN server gave a relayed one")
                : QStringLiteral("no network address for the call's audio: no usable network interface"),
            MediaErrorKind::noNetworkAddress);
    co_return completeLocalSdp(readLocalDescription(), candidates_);
}

QString PeerConnection::readLocalDescription() const {
    // The property hands out a copy, so both it and the text made from it are freed here. Before
    // any local description is set the result is empty.
    GstWebRTCSessionDescription *description = nullptr;
    g_object_get(webrtc_, "local-description", &description, nullptr);
    if (!description)
        return {};
    gchar *text = gst_sdp_message_as_text(description->sdp);
    const QString sdp = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(description);
    return sdp;
}

// Puts a finished exchange into effect, whichever side wrote the answer. The encoder is rebuilt
// only when the codec or its payload number changed, so hold and resume merely take away or give
// back the target and the running encoder stays.
void PeerConnection::applyAnswer(const QString &answerSdp, MediaDirection direction) {
    direction_ = direction;
    const auto codec = codecFromAnswer(answerSdp);
    if (!codec)
        qWarning("[PeerConnection] The answer holds no codec this engine can send");
    else if (!sendCodec_ || sendCodec_->codec != codec->codec || sendCodec_->payloadType != codec->payloadType)
        rebuildSender(*codec);
    // On hold (recvonly or inactive) no audio goes out, as RFC 3264 asks.
    sender_.setTarget(sends(direction_) ? senderSource_ : nullptr);
}

void PeerConnection::rebuildSender(NegotiatedCodec codec) {
    // The track pushes audio from its own thread, so it must lose the old source before that is
    // taken apart.
    sender_.setTarget(nullptr);
    if (senderBin_) {
        GstPad *oldSource = gst_element_get_static_pad(senderBin_, "src");
        gst_pad_unlink(oldSource, sinkPad_.get());
        gst_object_unref(oldSource);
        // GStreamer wants an element in the NULL state before its last reference goes, and
        // removing the bin drops the pipeline's.
        gst_element_set_state(senderBin_, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(pipeline_.get()), senderBin_);
        senderBin_ = nullptr;
        senderSource_ = nullptr;
    }
    // Tracks carry 48 kHz mono S16, which every encoder chain takes as it is.
    const QByteArray description = QByteArray(kTrackAppSrc) + " ! " + encoderChain(codec).toUtf8();
    GError *error = nullptr;
    // TRUE gives the bin ghost pads for the chain's open ends, which is where the src pad used
    // below comes from.
    GstElement *bin = gst_parse_bin_from_description(description.constData(), TRUE, &error);
    if (!bin) {
        qWarning("[PeerConnection] The %s sender cannot be built: %s", qPrintable(codecName(codec.codec)),
                 error ? error->message : "unknown error");
        g_clear_error(&error);
        return;
    }
    gst_bin_add(GST_BIN(pipeline_.get()), bin);
    GstPad *source = gst_element_get_static_pad(bin, "src");
    const GstPadLinkReturn linked = gst_pad_link(source, sinkPad_.get());
    gst_object_unref(source);
    if (linked != GST_PAD_LINK_OK) {
        qWarning("[PeerConnection] The %s sender cannot be linked (%d)", qPrintable(codecName(codec.codec)), linked);
        // The bin was never started, so it can be removed without going through NULL first.
        gst_bin_remove(GST_BIN(pipeline_.get()), bin);
        return;
    }
    // Started only after linking: a running source with no peer would stop with a not-linked error
    // on its first buffer.
    gst_element_sync_state_with_parent(bin);
    senderBin_ = bin;
    // This looks up the element named src inside the bin, the one sender_ feeds, not the ghost pad
    // of the same name.
    senderSource_ = gst_bin_get_by_name(GST_BIN(bin), "src");
    gst_object_unref(senderSource_); // the bin keeps it alive
    sendCodec_ = codec;
    Q_EMIT sendCodecChanged(codec);
}

// Shuts the connection down for good; further calls do nothing, so the destructor can call it as
// well. The inputs go first, then the pipeline, then the tracks and state, and the waiting
// coroutines last.
void PeerConnection::close() {
    if (closed_)
        return;
    // Set before anything else, so that slots called during the shutdown already find the
    // connection closed and every new step is refused.
    closed_ = true;
    if (senderTrack_)
        senderTrack_->removeSink(&sender_);
    sender_.setTarget(nullptr);
    if (playback_)
        playback_->stop();
    g_signal_handlers_disconnect_by_data(webrtc_, this);
    // NULL stops webrtcbin's and every streaming thread, so no callback can come after this.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(pipeline_.get());
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    // Only after the pipeline has stopped: until then its appsink still delivers into this track
    // through a plain pointer.
    remoteTrack_->stop();
    gatheringTimer_.stop();
    setState(PeerConnectionState::Closed);
    // Last: a coroutine resumed here must find the connection already shut.
    step_.resolve(kClosed);
    gathering_.resolve(kGatheringAborted);
}

void PeerConnection::setState(PeerConnectionState state) {
    // A state change posted by webrtcbin before close() may still be queued and arrive afterwards;
    // it must not bring a closed connection back to life.
    if (state_ == state || (closed_ && state != PeerConnectionState::Closed))
        return;
    state_ = state;
    Q_EMIT connectionStateChanged(state);
}

void PeerConnection::post(std::function<void()> action) {
    // Brings work from webrtcbin's threads to the main thread. Qt drops a queued call whose
    // receiver is destroyed first, which is why the posted lambdas may capture self as a plain
    // pointer.
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void PeerConnection::finishStep(const QString &error) { step_.resolve(error); }

void PeerConnection::onOfferOrAnswerCreated(GstPromise *promise, gpointer data) {
    auto *context = static_cast<PromiseContext *>(data);
    PeerConnection *self = context->self;
    const QString error = promiseError(promise);
    if (!error.isEmpty()) {
        self->post([self, error] { self->finishStep(error); });
        return;
    }
    const GstStructure *reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription *description = nullptr;
    // The reply names its field after the request, so the context has to say which of the two was
    // made.
    if (reply)
        gst_structure_get(reply, context->offer ? "offer" : "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description,
                          nullptr);
    if (!description) {
        self->post([self] { self->finishStep(QStringLiteral("webrtcbin returned no description")); });
        return;
    }
    if (!context->offer) {
        gchar *text = gst_sdp_message_as_text(description->sdp);
        // Checked before the answer is applied: the remote offer is still pending in webrtcbin
        // then, so createAnswer can still roll it back and keep the session the call had.
        const bool rejects = answerRejectsOfferedMedia(context->remoteOffer, QString::fromUtf8(text));
        g_free(text);
        if (rejects) {
            // webrtcbin turns down a media line it finds no common format for; said as port 0 in
            // our answer, the far end stops sending and the call goes silent without a word.
            gst_webrtc_session_description_free(description);
            self->post([self] {
                self->finishStep(QStringLiteral("it would turn down the call's audio: no format of the offer fits"));
            });
            return;
        }
    }
    // Chained, never awaited: this runs on webrtcbin's own thread.
    GstPromise *next = gst_promise_new_with_change_func(
        &PeerConnection::onDescriptionSet, new PromiseContext{self, context->offer, {}},
        [](gpointer context) { delete static_cast<PromiseContext *>(context); });
    g_signal_emit_by_name(self->webrtc_, "set-local-description", description, next);
    gst_promise_unref(next);
    gst_webrtc_session_description_free(description);
}

// The last link for local and remote descriptions alike. The error is read here and posted as a
// plain string, so the promise need not outlive this callback.
void PeerConnection::onDescriptionSet(GstPromise *promise, gpointer data) {
    PeerConnection *self = static_cast<PromiseContext *>(data)->self;
    const QString error = promiseError(promise);
    self->post([self, error] { self->finishStep(error); });
}

void PeerConnection::onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data) {
    auto *self = static_cast<PeerConnection *>(data);
    // The candidate text belongs to the signal, so it is copied before posting. The list is
    // touched on the main thread only and needs no lock.
    LocalCandidate local{int(mline), QString::fromUtf8(candidate)};
    self->post([self, local] {
        self->candidates_ << local;
        // Ends only the short wait for a late candidate. While gathering still runs, a first host
        // candidate must not cut it short, or a relayed one that comes later would be left out of
        // the SDP.
        if (self->gatheringComplete_ && hasUsableCandidate(self->candidates_))
            self->gathering_.resolve(kGatheringComplete);
    });
}

void PeerConnection::onIceGatheringState(GObject *webrtc, GParamSpec *, gpointer data) {
    auto *self = static_cast<PeerConnection *>(data);
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    const bool complete = state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE;
    self->post([self, complete] {
        // Also set back to false when gathering starts again, so that the next description waits
        // for the new candidates.
        self->gatheringComplete_ = complete;
        if (complete)
            self->gathering_.resolve(kGatheringComplete);
    });
}

void PeerConnection::onConnectionState(GObject *webrtc, GParamSpec *, gpointer data) {
    auto *self = static_cast<PeerConnection *>(data);
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    const PeerConnectionState mapped = fromGst(state);
    // Done right here rather than posted, as it concerns only the agent. Going from 5 ms to 50 ms
    // lowers the timer from 200 beats a second to 20.
    if (mapped == PeerConnectionState::Connected && self->iceAgent_)
        g_object_set(self->iceAgent_.get(), "stun-pacing-timer", guint(kIceCheckPacingConnectedMs), nullptr);
    self->post([self, mapped] { self->setState(mapped); });
}

void PeerConnection::onPadAdded(GstElement *, GstPad *pad, gpointer data) {
    auto *self = static_cast<PeerConnection *>(data);
    // The signal is raised for sink pads as well; only source pads carry received audio.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstCaps *caps = gst_pad_get_current_caps(pad);
    // A pad may be announced before its caps are fixed; what it could carry then has to tell the
    // encoding.
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const QString encoding =
        QString::fromUtf8(gst_structure_get_string(gst_caps_get_structure(caps, 0), "encoding-name"));
    gst_caps_unref(caps);

    // Built here, on the streaming thread, so that no packet waits for the main thread.
    const auto decoder = decoderChain(encoding);
    // An encoding without a decoder still gets a sink that discards it, because a pad left
    // unlinked would return an error upstream with its first packet.
    QByteArray description = decoder ? decoder->toUtf8() + kDecodedAudio : QByteArray("fakesink sync=false");
    GError *error = nullptr;
    GstElement *bin = gst_parse_bin_from_description(description.constData(), TRUE, &error);
    if (!bin) {
        g_clear_error(&error);
        return;
    }
    // Only the decoding chain has an element named sink, so the discarding bin skips this. The
    // track is passed as a plain pointer, which holds because the pipeline is stopped before the
    // track is released.
    if (GstElement *sink = gst_bin_get_by_name(GST_BIN(bin), "sink")) {
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = deliverSampleToTrack;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, self->remoteTrack_.get(), nullptr);
        gst_object_unref(sink);
    }
    gst_bin_add(GST_BIN(self->pipeline_.get()), bin);
    // The reverse order of rebuildSender: here data comes from webrtcbin, so the bin must be
    // running before the link lets packets in, or the first ones would be refused.
    gst_element_sync_state_with_parent(bin);
    GstPad *sinkPad = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    if (!decoder)
        self->post([encoding] { qWarning("[PeerConnection] Cannot decode %s audio", qPrintable(encoding)); });
}

void PeerConnection::onElementAdded(GstBin *, GstBin *, GstElement *element, gpointer) {
    // webrtcbin holds every outgoing packet on a clocksync until its timestamp plus the encoder's
    // latency has passed on the clock. The audio already comes paced by its capture, so that
    // only adds a frame of delay and a timed wait per packet.
    GstElementFactory *factory = gst_element_get_factory(element);
    // Compared by factory, since an element's own name is usually generated and says nothing
    // certain about its type.
    if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "clocksync") == 0)
        g_object_set(element, "sync", FALSE, nullptr);
}

GstBusSyncReply PeerConnection::onBusMessage(GstBus *, GstMessage *message, gpointer data) {
    auto *self = static_cast<PeerConnection *>(data);
    // Pipeline errors are only logged. Whether the call still stands is told by webrtcbin's
    // connection state.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        const QString text = errorText(message);
        self->post([text] { qWarning("[PeerConnection] %s", qPrintable(text)); });
    } else if (const auto level = levelFromMessage(message)) {
        MediaStreamTrack *track = self->remoteTrack_.get();
        const double value = *level;
        // Queued to the track itself rather than to the connection, so the call is dropped if the
        // track is gone by then.
        QMetaObject::invokeMethod(
            track, [track, value] { track->publishLevel(value); }, Qt::QueuedConnection);
    }
    // A sync handler that drops a message has to release it as well.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace kivora::media
