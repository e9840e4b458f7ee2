#pragma once

#include "core/platform/sip_service_factory.h"
#include "kamailio_server.h"
#include "libs/sip/transport/websocket_transport.h"
#include "libs/sip/ua/user_agent.h"

#include <QtTest>

#include <cstdio>

namespace telephony_test {

// A private Kamailio with its test CA, trusted by the application through the CA-file setting
// (certificate checks stay on).
inline void startTrustedKamailio(kivora::sip::testing::KamailioServer &server) {
    QVERIFY(server.start());
    qputenv("KIVORA_SIP_CA_FILE", server.caFile().toUtf8());
}

// Why the application's phone is not registered: its transport as it sees it, then the server's side.
inline QString registrationDiagnosis(const kivora::sip::testing::KamailioServer &server) {
    const kivora::sip::UserAgent &agent = SipServiceFactory::sipUaHelper();
    return QStringLiteral("phone transport %1, last error \"%2\"")
               .arg(kivora::sip::transportStateName(agent.transportState()), agent.lastError()) +
           server.diagnosis();
}

// Waits up to ten seconds for `registered`; when it never comes, prints what the phone and the server
// were doing.
template <typename Condition>
bool becomesRegistered(Condition registered, const kivora::sip::testing::KamailioServer &server) {
    if (QTest::qWaitFor(registered, 10000))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(registrationDiagnosis(server)));
    return false;
}

} // namespace telephony_test
