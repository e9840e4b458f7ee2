#include "edge_topology.h"

#include "local_ports.h"

#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "integration/media/media_test_support.h"
#include "unit/server/test_support.h"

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
    m_phoneRegistrar = QStringLiteral("%1:%2").arg(addresses.ipv4).arg(freeUdpPort(addresses.ipv4));
    kamailio.addDefine(QStringLiteral("WITH_EDGE"));
    kamailio.addDefine(QStringLiteral("EDGE_UDP_LISTEN=udp:%1").arg(m_phoneRegistrar));
    if (!addresses.ipv6.isEmpty())
        kamailio.addDefine(
            QStringLiteral("EDGE_UDP_LISTEN6=udp:[%1]:%2").arg(addresses.ipv6).arg(freeUdpPort(addresses.ipv6)));
    kamailio.addDefine(QStringLiteral("EDGE_RTPENGINE_SOCK=\"%1\"").arg(rtpEngine.controlSocket()));
    if (!kamailio.start())
        return false;
    qputenv("KIVORA_SIP_CA_FILE", kamailio.caFile().toUtf8());
    return true;
}

QString EdgeTopology::logs() const {
    return QStringLiteral("--- kamailio\n%1\n--- rtpengine\n%2").arg(kamailio.log(), rtpEngine.log());
}

AgentSide::AgentSide() = default;

AgentSide::~AgentSide() { SipServiceFactory::sipUaHelper().removeListener(this); }

bool AgentSide::registerAccount(const EdgeTopology &topology) {
    m_answerTone = media_test::awaitValue(MediaEngineProvider::engine().createToneStream(kMicrophoneHz));
    SipServiceFactory::sipUaHelper().addListener(this);
    SipUaService &service = SipServiceFactory::desktopService();
    service.setMicrophoneOpener([] { return MediaEngineProvider::engine().createToneStream(kMicrophoneHz); });
    server_test::await(service.registerAccount(QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")),
                                               topology.kamailio.wssUrl().toString(), QStringLiteral("wss"),
                                               QStringLiteral("sip:1001@127.0.0.1")));
    return QTest::qWaitFor([&service] { return service.isRegistered(); }, 10000);
}

void AgentSide::unregister() {
    server_test::await(SipServiceFactory::instance().unregister());
    SipServiceFactory::sipUaHelper().removeListener(this);
}

void AgentSide::callStateChanged(const sip::CallPtr &changed, const sip::CallStateEvent &event) {
    if (changed != call) {
        call = changed;
        states.clear();
    }
    states << event.state;
    if (changed->direction() == sip::CallDirection::Incoming && event.state == sip::CallState::Progress)
        changed->answer(WebRtcLocalStream::wrap(m_answerTone));
}

} // namespace edge_test
