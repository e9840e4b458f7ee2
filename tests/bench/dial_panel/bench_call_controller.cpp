// How fast the agent's side rings: from the shared user agent reporting an incoming INVITE it has
// just read from its socket (its first event, seen by a listener attached before the call
// controller) to the 180 Ringing handed to the socket and the controller's ringing state published,
// over calls from a demo extension on loopback through Kamailio. The far end's whole round trip
// (both Kamailio hops) is printed beside it for comparison.
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/layout/logic/current_permissions.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/services/shared_pref.h"
#include "fake_media.h"
#include "integration/media/media_test_support.h"
#include "kamailio_server.h"
#include "peer_phone.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::testing::FakeMediaEngine;
using kivora::sip::testing::KamailioServer;
namespace sip = kivora::sip;

namespace {

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(share * double(values.size() - 1) + 0.5));
    return values[index];
}

int envRuns() {
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("KIVORA_BENCH_RUNS", &ok);
    return ok && runs > 0 ? runs : 50;
}

// Times the agent's user agent's own events for incoming calls.
struct AgentEvents : sip::UserAgentListener {
    explicit AgentEvents(QElapsedTimer &clock) : clock(clock) {}
    void callStateChanged(const sip::CallPtr &call, const sip::CallStateEvent &event) override {
        if (call->direction() != sip::CallDirection::Incoming)
            return;
        if (event.state == sip::CallState::CallInitiation)
            inviteRead = clock.nsecsElapsed();
        else if (event.state == sip::CallState::Progress)
            ringingSent = clock.nsecsElapsed();
    }
    QElapsedTimer &clock;
    qint64 inviteRead = 0;
    qint64 ringingSent = 0;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    MediaEngineProvider::configure(media_test::isolatedOptions(false));
    MediaEngineProvider::engine().certificateReady().waitForFinished();
    telephony_test::installFakeWakeLock();

    KamailioServer kamailio;
    if (!kamailio.start()) {
        std::fprintf(stderr, "bench_call_controller: Kamailio did not start\n");
        return 1;
    }
    qputenv("KIVORA_SIP_CA_FILE", kamailio.caFile().toUtf8());
    QTemporaryDir dir;
    server_test::openFreshPreferences(dir);
    QElapsedTimer clock;
    clock.start();
    AgentEvents agent(clock);
    // Before the controller, so that its time counts.
    SipServiceFactory::sipUaHelper().addListener(&agent);
    sl().reset();
    server_test::await(setupInjector());
    DialPanelController &controller = startCallController();
    // The agent's rights as the workspace's permission poll would leave them: with the phone.
    currentUserPermissions().setValue({QStringLiteral("phone")});

    FakeMediaEngine farMedia;
    PeerPhone caller(PeerAccount{kamailio.wssUrl(), QStringLiteral("1002"),
                                 KamailioServer::password(QStringLiteral("1002")), kamailio.domain(),
                                 kamailio.caFile()},
                     farMedia, nullptr);
    caller.autoAnswer = false;
    caller.start();
    server_test::await(SipServiceFactory::desktopService().registerAccount(
        QStringLiteral("1001"), KamailioServer::password(QStringLiteral("1001")), kamailio.wssUrl().toString(),
        QStringLiteral("wss"), QStringLiteral("sip:1001@127.0.0.1")));
    if (!QTest::qWaitFor([&] { return controller.state().isRegistered && caller.isRegistered(); }, 10000)) {
        std::fprintf(stderr, "bench_call_controller: registration failed\n");
        return 1;
    }

    qint64 inviteSent = 0, ringingBack = 0, ringingPublished = 0;
    QObject::connect(&caller, &PeerPhone::stateChanged, &app, [&](sip::CallState callState) {
        if (callState == sip::CallState::Connecting)
            inviteSent = clock.nsecsElapsed();
        else if (callState == sip::CallState::Progress && !ringingBack)
            ringingBack = clock.nsecsElapsed();
    });
    QObject::connect(&controller, &CubitBase::stateChanged, &app, [&] {
        if (controller.state().isRinging && !ringingPublished)
            ringingPublished = clock.nsecsElapsed();
    });

    const int warmUp = 3;
    const int runs = envRuns();
    std::vector<double> times;
    std::vector<double> roundTrips; // the far end's INVITE to its 180, through Kamailio both ways
    for (int i = 0; i < warmUp + runs; ++i) {
        inviteSent = ringingBack = ringingPublished = agent.inviteRead = agent.ringingSent = 0;
        if (!caller.call(QStringLiteral("1001"))) {
            std::fprintf(stderr, "bench_call_controller: cannot call in run %d\n", i);
            return 1;
        }
        if (!QTest::qWaitFor([&] { return ringingBack && ringingPublished && agent.ringingSent; }, 5000)) {
            std::fprintf(stderr, "bench_call_controller: no ringing in run %d\n", i);
            return 1;
        }
        if (i >= warmUp) {
            times.push_back(double(std::max(agent.ringingSent, ringingPublished) - agent.inviteRead) / 1e6);
            roundTrips.push_back(double(ringingBack - inviteSent) / 1e6);
        }
        caller.hangup();
        if (!QTest::qWaitFor([&] { return !controller.state().isInCall && caller.currentCall()->isEnded(); }, 5000)) {
            std::fprintf(stderr, "bench_call_controller: call did not end in run %d\n", i);
            return 1;
        }
    }
    std::printf("far_end_invite_to_180_ms median=%.1f p95=%.1f\n", percentile(roundTrips, 0.5),
                percentile(roundTrips, 0.95));
    std::printf("incoming_to_ringing_ms median=%.1f p95=%.1f runs=%zu\n", percentile(times, 0.5),
                percentile(times, 0.95), times.size());
    return 0;
}
