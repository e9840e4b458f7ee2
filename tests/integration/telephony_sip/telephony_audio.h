/*
 * Probes what each leg of a call receives until the expected pitch arrives; a timeout returns only
 * from the helper, so callers check QTest::currentTestFailed() before going on.
 */
#pragma once

#include "integration/media/media_test_support.h"

#include "libs/media/peer_connection.h"

#include <QScopeGuard>
#include <QtTest>

namespace telephony_test {

// Each leg hears the other's tone: the agent's 440 Hz reaches the far end, its 880 Hz the agent.
inline void verifyAudioBothWays(kivora::media::PeerConnection *agentLeg, kivora::media::PeerConnection *farLeg) {
    media_test::ToneProbe agentHears;
    media_test::ToneProbe farHears;
    agentLeg->remoteTrack()->addSink(&agentHears);
    farLeg->remoteTrack()->addSink(&farHears);
    // Declared after the probes, so it detaches them before they are destroyed, also when a check
    // below returns early.
    const auto detach = qScopeGuard([&] {
        agentLeg->remoteTrack()->removeSink(&agentHears);
        farLeg->remoteTrack()->removeSink(&farHears);
    });
    QTRY_VERIFY2_WITH_TIMEOUT(farHears.hears(440),
                              qPrintable(QStringLiteral("callee hears %1 Hz").arg(farHears.frequency())), 8000);
    // Reached only once the far end has heard 440 Hz, so the two waits can add up to 16 s.
    QTRY_VERIFY2_WITH_TIMEOUT(agentHears.hears(880),
                              qPrintable(QStringLiteral("caller hears %1 Hz").arg(agentHears.frequency())), 8000);
}

} // namespace telephony_test
