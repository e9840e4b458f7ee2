#include "core/platform/sip_ua_service.h"

#include "core/app/environment_file.h"
#include "core/platform/sip_registration_settings.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/sip_state_mapping.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "services/wake_lock_service.h"

#include <stdexcept>

namespace sip = kivora::sip;
namespace media = kivora::media;

namespace {

// The PEM file of a private PBX's certificate authority, trusted besides the system ones.
const char *const extraCaFileKey = "KIVORA_SIP_CA_FILE";
const char *const versionNameKey = "WINDOWS_VERSION_NAME";

// The installation's environment file first, then the process environment.
std::optional<QString> environmentValue(const char *key) {
    const EnvironmentFile &file = EnvironmentFile::instance();
    const QString name = QString::fromLatin1(key);
    if (file.isLoaded() && !file.value(name).trimmed().isEmpty())
        return file.value(name).trimmed();
    const QString fromProcess = qEnvironmentVariable(key).trimmed();
    return fromProcess.isEmpty() ? std::nullopt : std::optional<QString>(fromProcess);
}

bool hasUsableTrack(const media::MediaStreamPtr &stream) {
    const auto tracks = stream->getAudioTracks();
    return std::any_of(tracks.begin(), tracks.end(), [](const media::MediaStreamTrackPtr &track) {
        return track->enabled() && track->readyState() == media::MediaStreamTrack::ReadyState::Live;
    });
}

} // namespace

SipUaService::SipUaService(sip::UserAgent &agent, WebRtcSipMediaEngine &media, QObject *parent)
    : QObject(parent), agent_(&agent), media_(media) {
    openMicrophone_ = [this] { return media_.mediaEngine().getUserMedia(); };
    agent.addListener(this);
    printLine(QStringLiteral("[SipUaService] SIP stack logging set to VERBOSE"));
}

SipUaService::~SipUaService() {
    if (!disposed_ && agent_)
        agent_->removeListener(this);
}

QCoro::Task<void> SipUaService::registerAccount(QString extension, QString password, std::optional<QString> socketUrl,
                                                QString, QString registerUri, std::optional<QString>,
                                                std::optional<QString>) {
    std::exception_ptr failure;
    try {
        setConnection(SipConnectionStatus::connecting);
        credentialsRefused_ = false;
        printLine(QStringLiteral("[SipUaService] Registering SIP account"));
        const sip::UaSettings wanted = settingsFor(extension, password, socketUrl, registerUri);
        if (!agent_)
            throw std::runtime_error("SIP user agent is gone");
        // Registering again (the registration tick, a Retry) runs on the running stack: restarting
        // it would end the agent's calls. Only another account or server takes a new one.
        if (!agent_->isStarted() || sip::needsRestart(agent_->settings(), wanted))
            agent_->start(wanted);
        agent_->registerAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = errorText(failure);
        printLine(QStringLiteral("Error registering SIP UA: ") + text);
        setConnection(SipConnectionStatus::failed, text);
        std::rethrow_exception(failure);
    }

    QString wakeLockFailure;
    try {
        QCoro::Task<void> enable = WakeLockService::instance().enable();
        co_await std::move(enable);
    } catch (const std::exception &e) {
        wakeLockFailure = QString::fromUtf8(e.what());
    }
    if (!wakeLockFailure.isNull())
        printLine(QStringLiteral("Error enabling wakelock: ") + wakeLockFailure);
}

QCoro::Task<void> SipUaService::unregister() {
    std::exception_ptr failure;
    try {
        if (agent_)
            agent_->unregisterAccount();
        releaseLocalAudioStream();
        setConnection(SipConnectionStatus::disconnected);
        ++callActivity_;
        setCall(UnifiedCallState::none, CallDirection::none);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        printLine(QStringLiteral("Error unregistering SIP UA: ") + errorText(failure));

    QString wakeLockFailure;
    try {
        QCoro::Task<void> disable = WakeLockService::instance().disable();
        co_await std::move(disable);
    } catch (const std::exception &e) {
        wakeLockFailure = QString::fromUtf8(e.what());
    }
    if (!wakeLockFailure.isNull())
        printLine(QStringLiteral("Error disabling wakelock: ") + wakeLockFailure);
}

QCoro::Task<void> SipUaService::makeCall(QString number, std::optional<QString>) {
    // While a call is tracked the phone's state stays that call's, whatever becomes of this one.
    if (!currentCall_) {
        ++callActivity_;
        setCall(UnifiedCallState::outgoingRinging, CallDirection::outgoing);
    }
    std::exception_ptr failure;
    bool placed = false;
    try {
        QCoro::Task<media::MediaStreamPtr> streamTask = localAudioStream();
        const media::MediaStreamPtr stream = co_await std::move(streamTask);
        if (!agent_)
            throw std::runtime_error("SIP user agent is gone");
        const std::shared_ptr<sip::LocalMediaStream> wrapped = WebRtcLocalStream::wrap(stream);
        placedStream_ = wrapped;
        const sip::CallPtr call = agent_->call(number, wrapped);
        placed = call != nullptr;
        if (!call) {
            // The stack places nothing while it is not connected; say why instead of ringing
            // forever. The stack's text may quote the number, which may be one the agent must not see.
            const bool connected = agent_->isConnected();
            throw std::runtime_error(connected ? "the number is not a valid call target"
                                               : "SIP user agent is not connected");
        }
        placedCall_ = call;
        if (call == currentCall_)
            publishPeerConnection(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        printLine(QStringLiteral("Error making call: ") + errorText(failure));
        // No call carries the microphone: it closes now, not at some later call's end.
        if (!currentCall_) {
            if (!placed)
                releaseLocalAudioStream();
            ++callActivity_;
            setCall(UnifiedCallState::failed, std::nullopt);
            scheduleCallReset();
        }
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> SipUaService::endCall() {
    if (!currentCall_)
        co_return;
    const sip::CallPtr call = std::exchange(currentCall_, nullptr);
    call->hangup();
    currentCall_.reset();
    releaseLocalAudioStream();
    ++callActivity_;
    setCall(UnifiedCallState::ended, std::nullopt);
    scheduleCallReset();
}

void SipUaService::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    if (agent_)
        agent_->removeListener(this);
    releaseLocalAudioStream();
}

bool SipUaService::isRegistered() const { return agent_ && agent_->isRegistered(); }

bool SipUaService::isRegisteredAs(const QString &extension, const QString &password,
                                  const std::optional<QString> &socketUrl, const QString &registerUri) const {
    if (!isRegistered())
        return false;
    try {
        return !sip::needsRestart(agent_->settings(), settingsFor(extension, password, socketUrl, registerUri));
    } catch (...) {
        return false; // an account that cannot be built is not the one registered
    }
}

sip::UaSettings SipUaService::settingsFor(const QString &extension, const QString &password,
                                          const std::optional<QString> &socketUrl, const QString &registerUri) {
    SipRegistrationSettings::Account account;
    account.extension = extension.trimmed();
    account.password = password;
    account.socketUrl = socketUrl;
    account.registerUri = registerUri;
    account.versionName = environmentValue(versionNameKey);
    account.extraCaFile = environmentValue(extraCaFileKey).value_or(QString());
    return SipRegistrationSettings::build(account).toUaSettings();
}

QList<media::PeerConnection *> SipUaService::liveLegs() const { return media_.openPeerConnections(); }

void SipUaService::followCall(const sip::CallPtr &call) {
    if (!call || call->isEnded() || call == currentCall_)
        return;
    ++callActivity_;
    currentCall_ = call;
    publishPeerConnection(call);
    const bool incoming = call->direction() == sip::CallDirection::Incoming;
    setCall(SipStateMapping::callStateOf(call->state(), incoming),
            incoming ? CallDirection::incoming : CallDirection::outgoing);
}

QString SipUaService::callState() const { return currentCall_ ? currentCall_->stateText() : QStringLiteral("none"); }

void SipUaService::transportStateChanged(const sip::TransportStateEvent &event) {
    if (const auto change = SipStateMapping::forTransport(event.state, state_.connectionStatus))
        setConnection(change->status, change->error);
}

void SipUaService::registrationStateChanged(const sip::RegistrationStateEvent &event) {
    if (event.state == sip::RegistrationState::Registered)
        credentialsRefused_ = false;
    else if (event.state == sip::RegistrationState::RegistrationFailed)
        credentialsRefused_ = event.statusCode == 401 || event.statusCode == 403 || event.statusCode == 407;
    if (const auto change = SipStateMapping::forRegistration(event))
        setConnection(change->status, change->error);
}

void SipUaService::callStateChanged(const sip::CallPtr &call, const sip::CallStateEvent &event) {
    // A call that takes the place over carries the stream and the published state on.
    if (!takeover_.follow(currentCall_, call, event, [this](const sip::CallPtr &successor) {
            currentCall_ = successor;
            publishPeerConnection(successor);
        }))
        return;
    // A call refused from within its first event (busy while a dial is under way) reports its end to
    // every listener before the rest of them see that first event: a late start of an ended call
    // would be tracked for good.
    const bool ends = event.state == sip::CallState::Ended || event.state == sip::CallState::Failed;
    if (call->isEnded() && !ends)
        return;
    // An end is news only of the call the phone follows. A refused call ends before this service saw
    // it begin; while no call is tracked (a dial not yet out, an account without the phone) its end
    // would show as the phone's own failed call.
    if (ends && call != currentCall_)
        return;
    // The phone has one call: the first that reports while none is tracked. Another call's events
    // (one refused as busy, a consultation leg) leave its stream and its published state alone.
    if (currentCall_ && call != currentCall_)
        return;
    ++callActivity_;
    currentCall_ = call;
    publishPeerConnection(call);
    const bool incoming = call->direction() == sip::CallDirection::Incoming;
    setCall(SipStateMapping::callStateOf(event.state, incoming),
            incoming ? CallDirection::incoming : CallDirection::outgoing);
    if (ends) {
        currentCall_.reset();
        releaseLocalAudioStream();
        scheduleCallReset();
    }
}

void SipUaService::setConnection(SipConnectionStatus status, std::optional<QString> error) {
    state_ = state_.withConnectionStatus(status, error);
    SipStateManager::instance().updateConnectionStatus(status, std::move(error));
}

void SipUaService::setCall(UnifiedCallState state, std::optional<CallDirection> direction) {
    state_ = state_.withCallState(state, direction);
    SipStateManager::instance().updateCallState(state, direction);
}

void SipUaService::scheduleCallReset() {
    const quint64 activity = callActivity_;
    timers::singleShot(this, callResetDelay, [this, activity] {
        if (activity == callActivity_)
            setCall(UnifiedCallState::none, CallDirection::none);
    });
}

void SipUaService::publishPeerConnection(const sip::CallPtr &call) {
    media::PeerConnection *connection = nullptr;
    const std::shared_ptr<sip::LocalMediaStream> placedStream = placedStream_.lock();
    if (call && placedStream && call == placedCall_.lock())
        connection = media_.peerConnectionFor(placedStream);
    if (!connection)
        connection = media_.newestOpenPeerConnection();
    if (connection == livePeerConnection_)
        return;
    livePeerConnection_ = connection;
    Q_EMIT livePeerConnectionChanged(connection);
}

QCoro::Task<media::MediaStreamPtr> SipUaService::localAudioStream() {
    if (localStream_ && hasUsableTrack(localStream_)) {
        // A named copy: GCC 12 moves a member named in co_return, which would empty the cache.
        media::MediaStreamPtr cached = localStream_;
        co_return cached;
    }
    releaseLocalAudioStream();
    if (applyPreferredDevices_) {
        QCoro::Task<void> apply = applyPreferredDevices_();
        co_await std::move(apply);
    }
    QCoro::Task<kivora::Result<media::MediaStreamPtr>> open = openMicrophone_();
    const kivora::Result<media::MediaStreamPtr> opened = co_await std::move(open);
    // Placing a call reports every failure thrown; a microphone that cannot open is one of them.
    if (!opened)
        throw std::runtime_error(opened.error().toStdString());
    media::MediaStreamPtr stream = *opened;
    localStream_ = stream;
    Q_EMIT liveLocalStreamChanged(stream);
    co_return stream;
}

void SipUaService::releaseLocalAudioStream() {
    if (!localStream_)
        return;
    const media::MediaStreamPtr stream = std::exchange(localStream_, nullptr);
    for (const media::MediaStreamTrackPtr &track : stream->getAudioTracks()) {
        try {
            track->stop();
        } catch (const std::exception &e) {
            printLine(QStringLiteral("Error stopping local media track: ") + QString::fromUtf8(e.what()));
        }
    }
    try {
        stream->dispose();
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Error disposing local media stream: ") + QString::fromUtf8(e.what()));
    }
    livePeerConnection_ = nullptr;
    Q_EMIT liveLocalStreamChanged(nullptr);
    Q_EMIT livePeerConnectionChanged(nullptr);
}
