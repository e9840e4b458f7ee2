/*
 * Answers the SIP plugin's method channel by driving a user agent from the SIP library, and turns
 * that agent's listener callbacks back into plugin events. Requests enter through handle(), whose
 * return value does not tell how a registration or call went; that comes later through
 * registrationStateChanged() and callStateChanged(). Both directions share call_, which the call
 * events set and clear and a hangup request reads.
 */
#include "support/fake_native_sip_engine.h"

#include "core/platform/sip_registration_settings.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_plugin.h"

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent.h"

namespace {

void sendPluginEvent(const QString &channel, const QVariantMap &event) {
    Q_EMIT PlatformChannels::instance().eventChannel(channel).event(event);
}

} // namespace

FakeNativeSipEngine::FakeNativeSipEngine(kivora::sip::UserAgent &agent, QString caFile, StreamOpener microphone)
    : agent_(&agent), caFile_(std::move(caFile)), microphone_(std::move(microphone)) {
    agent.addListener(this);
    PlatformChannels::instance().setMethodHandler(
        WebrtcSipPlugin::methodChannel,
        [this](QString method, QVariantMap arguments) { return handle(std::move(method), std::move(arguments)); });
}

FakeNativeSipEngine::~FakeNativeSipEngine() {
    // The installed handler captures this, so it is taken out here; a method call arriving later
    // would otherwise run on a destroyed object.
    PlatformChannels::instance().setMethodHandler(WebrtcSipPlugin::methodChannel, nullptr);
    if (agent_)
        agent_->removeListener(this);
}

QCoro::Task<QVariant> FakeNativeSipEngine::handle(QString method, QVariantMap arguments) {
    // Noted before any branch, so unknown methods and requests that fail further down are in the
    // list too.
    methods_.append(method);
    if (method == u"register") {
        SipRegistrationSettings::Account account;
        account.extension = arguments.value(QStringLiteral("username")).toString();
        account.password = arguments.value(QStringLiteral("password")).toString();
        account.socketUrl = arguments.value(QStringLiteral("wsUrl")).toString();
        // Username 101 and domain pbx give sip:101@pbx.
        account.registerUri =
            QStringLiteral("sip:%1@%2").arg(account.extension, arguments.value(QStringLiteral("domain")).toString());
        account.extraCaFile = caFile_;
        agent_->start(SipRegistrationSettings::build(account).toUaSettings());
    } else if (method == u"call") {
        const QString target = arguments.value(QStringLiteral("target")).toString();
        // The coroutine can suspend here until the microphone opens, so method and arguments are
        // taken by value to outlive the caller's. A failed microphone throws MIC before the agent
        // is asked to call; a refusal by the agent throws CALL.
        const kivora::Result<kivora::media::MediaStreamPtr> stream = co_await microphone_();
        if (!stream)
            throw PlatformChannelError(QStringLiteral("MIC"), stream.error());
        microphoneStream_ = WebRtcLocalStream::wrap(*stream);
        if (!agent_->call(target, microphoneStream_))
            throw PlatformChannelError(QStringLiteral("CALL"), agent_->lastError());
    } else if (method == u"hangup") {
        // Without a current call the request does nothing and still succeeds.
        if (call_)
            call_->hangup();
    } else if (method == u"unregister") {
        agent_->unregisterAccount();
    } else if (method == u"canAppearOnTop" || method == u"requestAppearOnTopPermission") {
        co_return true;
    }
    co_return QVariant();
}

void FakeNativeSipEngine::registrationStateChanged(const kivora::sip::RegistrationStateEvent &event) {
    using kivora::sip::RegistrationState;
    // Stands for every state not matched below.
    QString state = QStringLiteral("PROGRESS");
    if (event.state == RegistrationState::Registered)
        state = QStringLiteral("OK");
    else if (event.state == RegistrationState::RegistrationFailed)
        state = QStringLiteral("FAILED");
    else if (event.state == RegistrationState::Unregistered)
        state = QStringLiteral("CLEARED");
    QVariantMap report{{QStringLiteral("state"), state}};
    if (!event.cause.isEmpty())
        report.insert(QStringLiteral("reason"), event.cause);
    sendPluginEvent(WebrtcSipPlugin::registrationChannel, report);
}

void FakeNativeSipEngine::callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) {
    using kivora::sip::CallState;
    QString state;
    switch (event.state) {
    case CallState::CallInitiation:
        call_ = call;
        state = call->direction() == kivora::sip::CallDirection::Outgoing ? QStringLiteral("OUTGOING")
                                                                          : QStringLiteral("INCOMING");
        break;
    case CallState::Confirmed:
        state = QStringLiteral("CONNECTED");
        break;
    case CallState::Ended:
    case CallState::Failed:
        // Only the current call is forgotten: if call_ is A and B starts, call_ becomes B, and A
        // ending later leaves B there for hangup. ENDED is still sent for A, with A's remoteUri.
        if (call_ == call)
            call_.reset();
        state = QStringLiteral("ENDED");
        break;
    default:
        // Stages in between send no event.
        return;
    }
    sendPluginEvent(WebrtcSipPlugin::callChannel,
                    {{QStringLiteral("state"), state}, {QStringLiteral("remoteUri"), call->remoteUri()}});
}
