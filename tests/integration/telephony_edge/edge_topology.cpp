/*
 * Starts the media relay and the SIP proxy, and plays the application's side of calls with a
 * baresip phone through them. EdgeTopology::start() has to succeed before
 * AgentSide::registerAccount(), which connects to the proxy's WebSocket address. From then on
 * callStateChanged() records the newest call and its states, and connectCall() waits on that
 * record. With the call connected, expectHears() and expectPhoneReceives() check the audio, one
 * direction each.
 */
#include "edge_topology.h"

#include "local_ports.h"

#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "integration/media/media_test_support.h"
#include "unit/server/test_support.h"

#include <QScopeGuard>
#include <QTest>

namespace edge_test {

namespace sip = kivora::sip;
using kivora::sip::testing::KamailioServer;

bool EdgeTopology::start(const Addresses &addresses) {
    QStringList mediaAddresses{addresses.ipv4};
    if (!addresses.ipv6.isEmpty())
        mediaAddresses << addresses.ipv6;
    // Kamailio checks the relay when it starts, so the relay goes first.
    if (!rtpEngine.start(mediaAddresses))
        return false;
    // The port is picked here so that the same string serves as Kamailio's listener and, through
    // phoneRegistrar(), as the phones' registrar.
    m_phoneRegistrar = QStringLiteral("%1:%2").arg(addresses.ipv4).arg(freeUdpPort(addresses.ipv4));
    kamailio.addDefine(QStringLiteral("WITH_EDGE"));
    kamailio.addDefine(QStringLiteral("EDGE_UDP_LISTEN=udp:%1").arg(m_phoneRegistrar));
    if (!addresses.ipv6.isEmpty())
        kamailio.addDefine(
            QStringLiteral("EDGE_UDP_LISTEN6=udp:[%1]:%2").arg(addresses.ipv6).arg(freeUdpPort(addresses.ipv6)));
    kamailio.addDefine(QStringLiteral("EDGE_RTPENGINE_SOCK=\"%1\"").arg(rtpEngine.controlSocket()));
    if (!kamailio.start())
        return false;
    // Set for the whole process, so it stays in place after this object is gone.
    qputenv("KIVORA_SIP_CA_FILE", kamailio.caFile().toUtf8());
    return true;
}

QString EdgeTopology::logs() const {
    return QStringLiteral("--- kamailio\n%1\n--- rtpengine\n%2").arg(kamailio.log(), rtpEngine.log());
}

AgentSide::AgentSide() = default;

// The user agent is shared and outlives this object, so a listener left on it would dangle. This
// also covers a registration that failed, where unregister() does nothing.
AgentSide::~AgentSide() {
    if (m_listening)
        SipServiceFactory::sipUaHelper().removeListener(this);
}

// The answer tone is made and the listener added before registering, because an incoming call can
// arrive as soon as the registration stands and callStateChanged() answers it with that tone.
bool AgentSide::registerAccount(const EdgeTopology &topology) {
    m_answerTone = media_test::awaitValue(MediaEngineProvider::engine().createToneStream(kMicrophoneHz));
    SipServiceFactory::sipUaHelper().addListener(this);
    m_listening = true;
    SipUaService &service = SipServiceFactory::desktopService();
    service.setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(kMicrophoneHz); });
    server_test::await(service.registerAccount(QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")),
                                               topology.kamailio.wssUrl().toString(), QStringLiteral("wss"), uri()));
    m_registered = QTest::qWaitFor([&service] { return service.isRegistered(); }, 10000);
    return m_registered;
}

void AgentSide::unregister() {
    if (!m_registered)
        return;
    server_test::await(SipServiceFactory::instance().unregister());
    SipServiceFactory::sipUaHelper().removeListener(this);
    m_listening = false;
    m_registered = false;
}

// The old call is forgotten first, so the wait below does not end on its state. A failed check
// returns from this function only; the caller has to test for the failure before going on.
void AgentSide::connectCall(BaresipPhone &phone, sip::CallDirection direction) {
    forgetCall();
    phone.clearEvents();
    if (direction == sip::CallDirection::Outgoing)
        server_test::await(SipServiceFactory::desktopService().makeCall(phone.user()));
    else
        QVERIFY(phone.command(QStringLiteral("dial"), uri()));
    // An ended call stops the wait too, so a refused one fails at once with its end cause, not
    // after 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(call && (call->isEstablished() || call->isEnded()), 10000);
    QVERIFY2(call->isEstablished(), qPrintable(call->endCause()));
    QTRY_VERIFY_WITH_TIMEOUT(phone.sawEvent(QStringLiteral("CALL_ESTABLISHED")), 5000);
}

void AgentSide::expectHears(double hz) {
    kivora::media::PeerConnection *leg = SipServiceFactory::desktopService().livePeerConnection();
    QVERIFY(leg && leg->remoteTrack());
    media_test::ToneProbe probe;
    leg->remoteTrack()->addSink(&probe);
    // Declared after the probe and so run before its destruction, also when the check below fails
    // and returns early.
    auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&probe); });
    QTRY_VERIFY2_WITH_TIMEOUT(
        probe.hears(hz), qPrintable(QStringLiteral("agent hears %1 Hz at %2").arg(probe.frequency()).arg(probe.rms())),
        8000);
}

void AgentSide::expectPhoneReceives(BaresipPhone &phone) {
    // The mark makes earlier packets not count: at 300 received, the check passes from 325 on.
    phone.markReceived();
    QTRY_VERIFY2_WITH_TIMEOUT(
        phone.receivesAudio(),
        qPrintable(QStringLiteral("the phone received %1 RTP packets").arg(phone.receivedPackets())), 12000);
}

void AgentSide::callStateChanged(const sip::CallPtr &changed, const sip::CallStateEvent &event) {
    // `states` belongs to one call only, so the first event of another call starts the list
    // afresh.
    if (changed != call) {
        call = changed;
        states.clear();
    }
    states << event.state;
    if (changed->direction() == sip::CallDirection::Incoming && event.state == sip::CallState::Progress)
        changed->answer(WebRtcLocalStream::wrap(m_answerTone));
}

} // namespace edge_test
