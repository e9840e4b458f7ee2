#pragma once

#include "core/platform/sip_service_interface.h"

#include "libs/base/result.h"
#include "libs/media/media_stream.h"
#include "libs/media/peer_connection.h"
#include "libs/sip/ua/call_takeover.h"
#include "libs/sip/ua/user_agent.h"

#include <QObject>
#include <QPointer>

#include <functional>

class WebRtcSipMediaEngine;

// The desktop SIP service: registers the agent's account on the shared SIP user agent, places
// calls with a cached microphone stream and mirrors every transport, registration and call change
// into SipStateManager. The dial panel drives calls on the same user agent; this service sees
// their notifications like every listener.
//
// The audio-device service follows the microphone stream and the call's peer connection through
// liveLocalStreamChanged / livePeerConnectionChanged (both null after a release), for switching
// the microphone mid-call.
class SipUaService : public QObject, public SipServiceInterface, public kivora::sip::UserAgentListener {
    Q_OBJECT
public:
    using MicrophoneOpener = std::function<QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>>()>;
    using DevicesApplier = std::function<QCoro::Task<void>()>;

    SipUaService(kivora::sip::UserAgent &agent, WebRtcSipMediaEngine &media, QObject *parent = nullptr);
    ~SipUaService() override;

    // Applies the preferred input and output devices before a new microphone stream is opened.
    void setPreferredDevicesApplier(DevicesApplier applier) { applyPreferredDevices_ = std::move(applier); }
    // Opens the microphone; by default the media engine's chosen input (tests give a tone).
    void setMicrophoneOpener(MicrophoneOpener opener) { openMicrophone_ = std::move(opener); }

    QCoro::Task<void> registerAccount(QString extension, QString password, std::optional<QString> socketUrl,
                                      QString transport, QString registerUri,
                                      std::optional<QString> loginToken = std::nullopt,
                                      std::optional<QString> baseUrl = std::nullopt) override;
    QCoro::Task<void> unregister() override;
    QCoro::Task<void> makeCall(QString number, std::optional<QString> displayName = std::nullopt) override;
    QCoro::Task<void> endCall() override;
    void dispose() override;

    bool isRegistered() const override;
    bool isRegisteredAs(const QString &extension, const QString &password, const std::optional<QString> &socketUrl,
                        const QString &registerUri) const override;
    bool credentialsRefused() const override { return credentialsRefused_; }
    bool hasActiveCall() const override { return currentCall_ != nullptr; }
    SipState sipState() const override { return state_; }
    QString callState() const override;

    kivora::media::MediaStreamPtr liveLocalStream() const { return localStream_; }
    kivora::media::PeerConnection *livePeerConnection() const { return livePeerConnection_; }
    // Every open leg of the agent's calls (a consultation and the call it holds, too).
    QList<kivora::media::PeerConnection *> liveLegs() const;
    // The agent's call goes on in `call`, placed without this service (the consultation of a
    // transfer whose held caller left): the phone's state and media follow it.
    void followCall(const kivora::sip::CallPtr &call);

    // UserAgentListener
    void transportStateChanged(const kivora::sip::TransportStateEvent &event) override;
    void registrationStateChanged(const kivora::sip::RegistrationStateEvent &event) override;
    void callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) override;

    // A finished call shows as ended or failed this long before the state returns to none.
    static constexpr std::chrono::seconds callResetDelay{1};

Q_SIGNALS:
    void liveLocalStreamChanged(kivora::media::MediaStreamPtr stream);
    void livePeerConnectionChanged(kivora::media::PeerConnection *connection);

private:
    // The user agent's settings for the account, as registerAccount starts them.
    static kivora::sip::UaSettings settingsFor(const QString &extension, const QString &password,
                                               const std::optional<QString> &socketUrl, const QString &registerUri);
    void setConnection(SipConnectionStatus status, std::optional<QString> error = std::nullopt);
    void setCall(UnifiedCallState state, std::optional<CallDirection> direction);
    // The reset belongs to the call that just finished: any later call activity cancels it.
    void scheduleCallReset();
    // The call's own leg for calls placed here; for others (answered by the dial panel) the newest
    // open leg, as the stack does not say which leg a call has.
    void publishPeerConnection(const kivora::sip::CallPtr &call);
    QCoro::Task<kivora::media::MediaStreamPtr> localAudioStream();
    void releaseLocalAudioStream();

    QPointer<kivora::sip::UserAgent> agent_;
    WebRtcSipMediaEngine &media_;
    // The call the published state and the stream follow.
    kivora::sip::CallPtr currentCall_;
    kivora::sip::CallTakeover takeover_;
    // The last call placed here and the stream it was placed with.
    std::weak_ptr<kivora::sip::Call> placedCall_;
    std::weak_ptr<kivora::sip::LocalMediaStream> placedStream_;
    kivora::media::MediaStreamPtr localStream_;
    QPointer<kivora::media::PeerConnection> livePeerConnection_;
    SipState state_;
    quint64 callActivity_ = 0;
    bool disposed_ = false;
    bool credentialsRefused_ = false;
    DevicesApplier applyPreferredDevices_;
    MicrophoneOpener openMicrophone_;
};
