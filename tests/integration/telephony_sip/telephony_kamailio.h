#pragma once

#include "kamailio_server.h"

#include <QtTest>

namespace telephony_test {

// A private Kamailio with its test CA, trusted by the application through the CA-file setting
// (certificate checks stay on).
inline void startTrustedKamailio(kivora::sip::testing::KamailioServer &server) {
    QVERIFY(server.start());
    qputenv("KIVORA_SIP_CA_FILE", server.caFile().toUtf8());
}

} // namespace telephony_test
