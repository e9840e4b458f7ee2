#pragma once

#include "core/platform/platform_channels.h"

#include "libs/base/result.h"
#include "libs/media/media_stream.h"
#include "libs/sip/ua/media_session.h"
#include "libs/sip/ua/user_agent_listener.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace kivora::sip {
class UserAgent;
}

// The native side of the SIP engine plug-in, played in process for tests: answers the plug-in's method
// channel with a real user agent and reports its registration and calls on the plug-in's event
// channels, as the phone's engine would.
class FakeNativeSipEngine : public QObject, public kivora::sip::UserAgentListener {
    Q_OBJECT
public:
    using StreamOpener = std::function<QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>>()>;

    // caFile: the private PBX's CA, trusted besides the system's.
    FakeNativeSipEngine(kivora::sip::UserAgent &agent, QString caFile, StreamOpener microphone);
    ~FakeNativeSipEngine() override;

    // The methods called, in order.
    const QStringList &methods() const { return methods_; }
    const kivora::sip::CallPtr &currentCall() const { return call_; }
    // The microphone of the last call placed.
    const std::shared_ptr<kivora::sip::LocalMediaStream> &microphone() const { return microphoneStream_; }

    void registrationStateChanged(const kivora::sip::RegistrationStateEvent &event) override;
    void callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) override;

private:
    QCoro::Task<QVariant> handle(QString method, QVariantMap arguments);

    QPointer<kivora::sip::UserAgent> agent_;
    QString caFile_;
    StreamOpener microphone_;
    QStringList methods_;
    kivora::sip::CallPtr call_;
    std::shared_ptr<kivora::sip::LocalMediaStream> microphoneStream_;
};
