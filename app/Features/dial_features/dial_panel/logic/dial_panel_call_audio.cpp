// What the running call's audio lacks, for as long as it does: the microphone it sends, where the
// customer's audio plays, the sound server both go through, and a hold or resume that was refused.
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

#include "core/platform/media_engine_provider.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/utils/print_line.h"

#include "libs/media/media_engine.h"

namespace sip = kivora::sip;
namespace media = kivora::media;

namespace {

bool isUnusable(media::SoundServerState server) {
    return server == media::SoundServerState::NotAnswering || server == media::SoundServerState::Absent;
}

} // namespace

void DialPanelController::followCallAudio(const media::MediaStreamPtr &stream,
                                          std::shared_ptr<sip::LocalMediaStream> callStream) {
    const QList<media::MediaStreamTrackPtr> tracks = stream->getAudioTracks();
    // A stream without audio (a test's) leaves the media engine out of the call.
    if (tracks.isEmpty())
        return;
    WebRtcSipMediaEngine &legs = MediaEngineProvider::sipMediaEngine();
    // The call's leg sends the stream's track until another microphone is chosen during the call.
    const QPointer<WebRtcSipMediaEngine> legSource(&legs);
    sentMicrophone_.follow(tracks.constFirst(), [callStream, legSource]() -> media::MediaStreamTrackPtr {
        const media::PeerConnection *leg = legSource ? legSource->peerConnectionFor(callStream) : nullptr;
        return leg && !leg->isClosed() ? leg->senderTrack() : nullptr;
    });
    farEndPlayback_.follow(legs, callStream);
}

void DialPanelController::onSentMicrophoneChanged() {
    const CallAudio::Microphone microphone = sentMicrophone_.microphone();
    const QString label = sentMicrophone_.standInLabel();
    update([microphone, &label](DialPanelState &next) {
        next.callAudio.microphone = microphone;
        next.callAudio.standInLabel = label;
    });
}

void DialPanelController::followSoundServer(media::MediaEngine &engine) {
    // Without system audio the engine captures silence and plays nowhere on purpose; its server is
    // always "absent" and never the call's trouble.
    soundServerFollowed_ = engine.options().systemAudio;
    if (!soundServerFollowed_)
        return;
    connect(&engine, &media::MediaEngine::soundServerStateChanged, this, &DialPanelController::onSoundServerChanged,
            Qt::UniqueConnection);
    onSoundServerChanged(engine.soundServerState());
}

void DialPanelController::onSoundServerChanged(media::SoundServerState server) {
    const bool wasUsable = !isUnusable(state().soundServer);
    update([server](DialPanelState &next) { next.soundServer = server; });
    if (!isUnusable(server) || !wasUsable)
        return;
    printLine(QStringLiteral("[DialPanel] The sound server cannot be used: ") +
              (server == media::SoundServerState::Absent ? QStringLiteral("absent") : QStringLiteral("not answering")));
    // A running call loses its sound: the bar says why (its microphone's own bar, just before, could
    // not tell), and the call's views keep saying it.
    if (state().isInCall && localStream_)
        Q_EMIT notice(DialPanelNotice{*soundServerNotice(), QString()});
}

std::optional<DialPanelNoticeKind> DialPanelController::soundServerNotice() const {
    if (!soundServerFollowed_)
        return std::nullopt;
    switch (state().soundServer) {
    case media::SoundServerState::NotAnswering:
        return DialPanelNoticeKind::soundServerNotAnswering;
    case media::SoundServerState::Absent:
        return DialPanelNoticeKind::soundServerAbsent;
    case media::SoundServerState::Connecting:
    case media::SoundServerState::Answering:
        break;
    }
    return std::nullopt;
}

void DialPanelController::setRefusal(CallAudio::Refusal refusal) {
    update([refusal](DialPanelState &next) { next.callAudio.refused = refusal; });
}
