/*
 * Drives the desktop SIP service through calls, failures, registration and reset, and checks what
 * it publishes. One media engine and adapter serve the whole run, while each test or row gets a
 * new user agent and service, torn down afterwards. Call tests push events straight into the
 * service's listener methods and read the outcome from sipStateManager(); registration tests talk
 * to a scripted registrar on this machine. A FakeClock stands in for time where a delayed reset
 * matters, whereas the registrar tests wait in real time. The state manager, the wake lock and the
 * service factory outlive single tests, so tests reset them or compare differences.
 */
#include "core/platform/media_engine_provider.h"
#include "core/platform/peer_connection_media_session.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "support/fake_clock.h"
#include "support/test_metatypes.h" // before any QCOMPARE of a call direction: the kind compiles as one unit
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "scripted_registrar.h"

#include "libs/media/media_engine.h"

#include <QSignalSpy>
#include <QtTest>

using kivora::sip::testing::ScriptedRegistrar;
using server_test::await;
using namespace std::chrono_literals;
namespace sip = kivora::sip;
namespace media = kivora::media;

namespace {

// A call as listeners receive it; only its direction and state text matter to the service.
class StubCall : public sip::Call {
public:
    explicit StubCall(sip::CallDirection direction) : direction_(direction) {}
    QString id() const override { return QStringLiteral("stub"); }
    QString callId() const override { return id(); }
    QString fromTag() const override { return {}; }
    QString toTag() const override { return {}; }
    QString localTag() const override { return {}; }
    QString remoteTag() const override { return {}; }
    sip::CallDirection direction() const override { return direction_; }
    sip::CallState state() const override { return state_; }
    // Built like the text the service hands on from its tracked call, so Confirmed reads
    // "CallState.CONFIRMED" in the checks below.
    QString stateText() const override { return QStringLiteral("CallState.") + sip::callStateName(state_); }
    QString remoteIdentity() const override { return QStringLiteral("1002"); }
    QString remoteDisplayName() const override { return {}; }
    QString remoteUri() const override { return {}; }
    // Only Confirmed counts as established here; Accepted does not.
    bool isEstablished() const override { return state_ == sip::CallState::Confirmed; }
    bool isEnded() const override { return state_ == sip::CallState::Ended || state_ == sip::CallState::Failed; }
    bool isOnHold() const override { return false; }
    bool isRemoteHold() const override { return false; }
    bool isMuted() const override { return false; }
    QString endCause() const override { return {}; }
    bool answer(std::shared_ptr<sip::LocalMediaStream>) override { return false; }
    // Counts the request and reports success but leaves the state as it is and sends no event.
    // Whatever is published after a hang-up therefore comes from the service itself.
    bool hangup(int) override {
        ++hangups;
        return true;
    }
    bool hold() override { return false; }
    bool unhold() override { return false; }
    bool mute() override { return false; }
    bool unmute() override { return false; }
    bool sendDtmf(QChar, int, kivora::sip::DtmfOutcome) override { return false; }
    std::shared_ptr<sip::ReferRequest> refer(const QString &) override { return nullptr; }
    std::shared_ptr<sip::ReferRequest> attendedRefer(const sip::Call &) override { return nullptr; }

    // Public so that report() can move the call on; a new call starts at its initiation.
    sip::CallState state_ = sip::CallState::CallInitiation;
    int hangups = 0;

private:
    sip::CallDirection direction_;
};

// Builds a new stream with one audio track on each call, so a stream that was stopped is not
// handed out again, and tests may take the first audio track without checking.
media::MediaStreamPtr fakeMicrophone() {
    return std::make_shared<media::MediaStream>(QList<media::MediaStreamTrackPtr>{
        std::make_shared<media::MediaStreamTrack>(QStringLiteral("fake microphone"))});
}

} // namespace

// The desktop SIP service's own rules on a real user agent that has no server to talk to; calls are
// reported by hand with a stand-in call, the microphone is a track without a device. The service
// against a real Kamailio and real media is in the integration tests.
class SipUaServiceTest : public QObject {
    Q_OBJECT

private:
    // Declared in the order of dependence: each object is built on a reference to an earlier one.
    // Members are destroyed in reverse, so the engine goes last.
    std::unique_ptr<media::MediaEngine> engine_;
    std::unique_ptr<WebRtcSipMediaEngine> adapter_;
    std::unique_ptr<sip::UserAgent> agent_;
    std::unique_ptr<SipUaService> service_;
    // Not owned here. The fake is installed once and its counters keep running across tests.
    telephony_test::FakeWakeLock *wakeLock_ = nullptr;
    int microphonesOpened_ = 0;

    // Plays the part of the stack: the call's own state is set first, then the event is delivered,
    // so that the service sees the same state whichever of the two it reads. The agent knows
    // nothing of these calls.
    void report(const std::shared_ptr<StubCall> &call, sip::CallState state) {
        call->state_ = state;
        service_->callStateChanged(call, sip::CallStateEvent{state, sip::Originator::Remote, 0, {}});
    }
    UnifiedCallState published() const { return sipStateManager().state().callState; }

private Q_SLOTS:
    // Runs once before all tests; what it creates is shared by them.
    void initTestCase() {
        media::MediaEngineOptions options;
        options.systemAudio = false;
        // Services made by the factory are not given engine_, so the provider gets the same
        // options, with system audio off there too.
        MediaEngineProvider::configure(options);
        engine_ = std::make_unique<media::MediaEngine>(options);
        adapter_ = std::make_unique<WebRtcSipMediaEngine>(*engine_);
        wakeLock_ = telephony_test::installFakeWakeLock();
    }

    void init() {
        agent_ = std::make_unique<sip::UserAgent>(*adapter_);
        service_ = std::make_unique<SipUaService>(*agent_, *adapter_);
        microphonesOpened_ = 0;
        // Replaces the real microphone and counts the openings. The count shows whether a later
        // call opened it again or reused a stream.
        service_->setMicrophoneOpener([this]() -> QCoro::Task<kivora::Result<media::MediaStreamPtr>> {
            ++microphonesOpened_;
            co_return fakeMicrophone();
        });
        // The manager is process-wide, so without this a test would start from the state its
        // predecessor left.
        sipStateManager().reset();
    }

    // The order matters: the service is disposed of while its agent still exists, then destroyed
    // before the agent it was built on.
    void cleanup() {
        service_->dispose();
        service_.reset();
        agent_.reset();
    }

    void callFailsWithItsReason_data() {
        QTest::addColumn<bool>("microphoneOpens");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not connected") << true << QStringLiteral("SIP user agent is not connected");
        // The agent is not connected in this row either, yet the microphone's reason is the one
        // expected. So the microphone is opened first, and its failure ends the attempt before the
        // connection is looked at.
        QTest::newRow("microphone cannot open") << false << QStringLiteral("no audio input available");
    }

    void callFailsWithItsReason() {
        QFETCH(bool, microphoneOpens);
        QFETCH(QString, reason);
        if (!microphoneOpens) {
            service_->setMicrophoneOpener([]() -> QCoro::Task<kivora::Result<media::MediaStreamPtr>> {
                co_return kivora::Failure(QStringLiteral("no audio input available"));
            });
        }
        // Created before the call so that the delayed return to idle runs on this clock and not in
        // real time.
        FakeClock clock;
        QSignalSpy states(&sipStateManager(), &SipStateManager::stateChanged);
        QString error;
        // The exception is caught by hand because its text matters. If nothing is thrown, error
        // stays empty and the comparison with the reason fails.
        try {
            await(service_->makeCall(QStringLiteral("1002")));
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, reason);
        // The attempt is visible as ringing before it fails, so listeners see outgoingRinging,
        // then failed, and within one more second none with the direction cleared.
        QCOMPARE(states.first().first().value<SipState>().callState, UnifiedCallState::outgoingRinging);
        QCOMPARE(published(), UnifiedCallState::failed);
        QCOMPARE(sipStateManager().state().callDirection, CallDirection::outgoing);
        clock.advance(std::chrono::seconds(1));
        QCOMPARE(published(), UnifiedCallState::none);
        QCOMPARE(sipStateManager().state().callDirection, CallDirection::none);
    }

    // Follows one outgoing and one incoming call through their states. No clock is advanced, so
    // ended and failed are read before the delayed reset replaces them.
    void callStatesFollowTheStack() {
        auto outgoing = std::make_shared<StubCall>(sip::CallDirection::Outgoing);
        report(outgoing, sip::CallState::CallInitiation);
        QCOMPARE(published(), UnifiedCallState::outgoingRinging);
        report(outgoing, sip::CallState::Progress);
        QCOMPARE(published(), UnifiedCallState::connecting);
        report(outgoing, sip::CallState::Confirmed);
        QCOMPARE(published(), UnifiedCallState::active);
        QVERIFY(service_->hasActiveCall());
        // The service passes on the stack's wording here, while the manager holds the unified
        // state active for the same moment.
        QCOMPARE(service_->callState(), QStringLiteral("CallState.CONFIRMED"));
        report(outgoing, sip::CallState::Ended);
        QCOMPARE(published(), UnifiedCallState::ended);

        // The first call has ended, so the service accepts this one as its new tracked call.
        // Progress now means ringing, as the direction is incoming.
        auto incoming = std::make_shared<StubCall>(sip::CallDirection::Incoming);
        report(incoming, sip::CallState::Progress);
        QCOMPARE(published(), UnifiedCallState::incomingRinging);
        QCOMPARE(sipStateManager().state().callDirection, CallDirection::incoming);
        report(incoming, sip::CallState::Failed);
        QCOMPARE(published(), UnifiedCallState::failed);
        QVERIFY(!service_->hasActiveCall());
        // Once its call has failed the service lets go of it at once, although the manager still
        // shows failed.
        QCOMPARE(service_->callState(), QStringLiteral("none"));
    }

    // A finished call returns the state to none after a delay. If a new call arrives in that time,
    // the pending reset must not wipe it out.
    void resetAfterACallLeavesANewerCallAlone() {
        FakeClock clock;
        auto first = std::make_shared<StubCall>(sip::CallDirection::Outgoing);
        report(first, sip::CallState::Confirmed);
        report(first, sip::CallState::Ended);
        QCOMPARE(published(), UnifiedCallState::ended);
        clock.advance(std::chrono::milliseconds(400));
        auto second = std::make_shared<StubCall>(sip::CallDirection::Incoming);
        report(second, sip::CallState::Progress);
        // This is 2.4 s after the first call ended, well past the one second within which a reset
        // takes effect, so a reset that ignored the newer call would have shown none.
        clock.advance(std::chrono::seconds(2));
        QCOMPARE(published(), UnifiedCallState::incomingRinging);
        QVERIFY(service_->hasActiveCall());

        // The newer call's own end is reset as usual.
        report(second, sip::CallState::Failed);
        clock.advance(std::chrono::seconds(1));
        QCOMPARE(published(), UnifiedCallState::none);
    }

    void endCallHangsUpAndResets() {
        FakeClock clock;
        QSignalSpy states(&sipStateManager(), &SipStateManager::stateChanged);
        await(service_->endCall());
        QCOMPARE(states.count(), 0); // nothing to end

        auto call = std::make_shared<StubCall>(sip::CallDirection::Outgoing);
        report(call, sip::CallState::Confirmed);
        // The stub reports nothing on hang-up, so ended has to be published by endCall itself, and
        // the service must drop the call without waiting for an event from the stack.
        await(service_->endCall());
        QCOMPARE(call->hangups, 1);
        QCOMPARE(published(), UnifiedCallState::ended);
        QVERIFY(!service_->hasActiveCall());
        clock.advance(std::chrono::seconds(1));
        QCOMPARE(published(), UnifiedCallState::none);
    }

    // No call was made (the stack is not connected): the microphone closes at once instead of
    // staying open until some later call ends, and the audio-device side hears of it.
    void failedCallReleasesTheMicrophone() {
        // Two signals are expected: the opened stream, then a null one when the attempt fails.
        QSignalSpy streams(service_.get(), &SipUaService::liveLocalStreamChanged);
        QVERIFY_THROWS_EXCEPTION(std::exception, await(service_->makeCall(QStringLiteral("1002"))));
        QCOMPARE(microphonesOpened_, 1);
        QVERIFY(!service_->liveLocalStream());
        QCOMPARE(streams.count(), 2);
        // The recorded signal still holds a shared pointer to the stream, which makes it possible
        // to inspect the track after the service has let go of it.
        const media::MediaStreamPtr opened = streams.first().first().value<media::MediaStreamPtr>();
        QVERIFY(opened);
        // The track must really be stopped; merely forgetting the stream would leave it live for
        // anyone else who holds it.
        QCOMPARE(opened->getAudioTracks().first()->readyState(), media::MediaStreamTrack::ReadyState::Ended);
        QVERIFY(!streams.last().first().value<media::MediaStreamPtr>());

        // The next attempt opens the microphone anew.
        QVERIFY_THROWS_EXCEPTION(std::exception, await(service_->makeCall(QStringLiteral("1002"))));
        QCOMPARE(microphonesOpened_, 2);
        QVERIFY(!service_->liveLocalStream());
    }

    // The registrar refusing the credentials we answered its challenge with (401/403) marks the
    // password refused, for the registration starter; other failures do not, and a success or a
    // new registration clears it.
    void refusedCredentialsAreReported_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refused");
        QTest::newRow("403") << 403 << true;
        QTest::newRow("401") << 401 << true;
        QTest::newRow("timeout") << 408 << false;
        QTest::newRow("server error") << 503 << false;
    }
    void refusedCredentialsAreReported() {
        QFETCH(int, status);
        QFETCH(bool, refused);
        // The cause text is the same in every row, so only the status number can make the
        // difference between a refused password and another failure.
        service_->registrationStateChanged(
            sip::RegistrationStateEvent{sip::RegistrationState::RegistrationFailed, status, QStringLiteral("refused")});
        QCOMPARE(service_->credentialsRefused(), refused);
        service_->registrationStateChanged(sip::RegistrationStateEvent{sip::RegistrationState::Registered, 200, {}});
        // This says something new only for 401 and 403; in the other rows the flag was never set.
        QVERIFY(!service_->credentialsRefused());
    }

    // The phone's state is its one call's: a second incoming call refused as busy, or the
    // consultation leg of a transfer, reports events of its own that leave it as it is.
    void anotherCallLeavesTheTrackedCallAlone_data() {
        // Which kind of second call disturbs the first, and the events it reports. States travel
        // as plain ints, so the column needs no registered type of its own, and are cast back when
        // reported.
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QList<int>>("states");
        // makeCall meanwhile, which the stack (not connected here) cannot place.
        QTest::newRow("call that cannot be placed") << false << QList<int>{};
        // Ends in Failed, which would publish failed and schedule a reset if the service took it
        // for its own call.
        QTest::newRow("busy second call")
            << true << QList<int>{int(sip::CallState::CallInitiation), int(sip::CallState::Failed)};
        QTest::newRow("consultation leg")
            << false
            << QList<int>{int(sip::CallState::CallInitiation), int(sip::CallState::Progress),
                          int(sip::CallState::Confirmed), int(sip::CallState::Ended)};
    }
    void anotherCallLeavesTheTrackedCallAlone() {
        QFETCH(bool, incoming);
        QFETCH(QList<int>, states);
        FakeClock clock;
        auto tracked = std::make_shared<StubCall>(sip::CallDirection::Outgoing);
        report(tracked, sip::CallState::CallInitiation);
        report(tracked, sip::CallState::Confirmed);
        auto other = std::make_shared<StubCall>(incoming ? sip::CallDirection::Incoming : sip::CallDirection::Outgoing);
        for (int state : states)
            report(other, sip::CallState(state));
        // An empty list selects the makeCall case. It must throw without publishing the ringing
        // and failed states that a failed attempt shows when no call is in progress.
        if (states.isEmpty())
            QVERIFY_THROWS_EXCEPTION(std::exception, await(service_->makeCall(QStringLiteral("1003"))));
        // Longer than the one-second reset, so a reset wrongly started by the other call would
        // have taken effect by now.
        clock.advance(std::chrono::seconds(2));
        QCOMPARE(published(), UnifiedCallState::active);
        QCOMPARE(sipStateManager().state().callDirection, CallDirection::outgoing);
        QVERIFY(service_->hasActiveCall());
        QCOMPARE(service_->callState(), QStringLiteral("CallState.CONFIRMED"));
        // The service must still be listening to the first call: its own end is the one that
        // counts.
        report(tracked, sip::CallState::Ended);
        QVERIFY(!service_->hasActiveCall());
    }

    // A SIP call's leg takes the engine's settings: the transport policy (relay hides the agent's
    // addresses), and PCMU next to Opus so that a PCMU-only phone behind a relay needs no transcoding.
    void callLegsTakeTheEngineSettings() {
        // The transport policy is given when an engine is built, so this test needs its own engine
        // and adapter instead of the shared ones.
        media::MediaEngineOptions options;
        options.systemAudio = false;
        options.iceTransportPolicy = media::IceTransportPolicy::Relay;
        media::MediaEngine engine(options);
        WebRtcSipMediaEngine adapter(engine);
        const std::unique_ptr<sip::MediaSession> session = adapter.createSession(nullptr, {});
        // The cast is unchecked and holds only as long as the adapter creates
        // PeerConnectionMediaSession objects. The connection is borrowed from the session and must
        // not be used after it.
        const media::PeerConnection *leg = static_cast<PeerConnectionMediaSession *>(session.get())->peerConnection();
        QCOMPARE(leg->config().iceTransportPolicy, media::IceTransportPolicy::Relay);
        // The list comparison includes the order, Opus before PCMU. The extra parentheses keep the
        // macro from splitting its argument at the comma inside the braces.
        QCOMPARE(leg->config().codecs, (QList<media::AudioCodec>{media::AudioCodec::Opus, media::AudioCodec::Pcmu}));
        session->close();
    }

    void factoryHandsOutOneServiceUntilReset() {
        int configured = 0;
        // The configurator holds a reference to a local counter, so it must be cleared before this
        // method returns.
        SipServiceFactory::setServiceConfigurator([&configured](SipUaService &) { ++configured; });
        SipServiceInterface &first = SipServiceFactory::instance();
        kivora::sip::UserAgent &firstAgent = SipServiceFactory::sipUaHelper();
        QCOMPARE(&SipServiceFactory::instance(), &first);
        // Two requests, one configuration: the second call to instance() returned the existing
        // service.
        QCOMPARE(configured, 1);

        // Gives the reset something to undo; the spy is attached afterwards so that only the
        // reset's signal is counted.
        sipStateManager().updateConnectionStatus(SipConnectionStatus::connected);
        QSignalSpy published(&sipStateManager(), &SipStateManager::stateChanged);
        SipServiceFactory::reset();
        QCOMPARE(published.count(), 1);
        QCOMPARE(published.first().first().value<SipState>(), SipState{});

        // The old references are used for their addresses only. Asking for the service again
        // builds and configures a new one, hence the count of 2.
        QVERIFY(&SipServiceFactory::instance() != &first);
        QVERIFY(&SipServiceFactory::sipUaHelper() != &firstAgent);
        QCOMPARE(configured, 2);
        // Without this, the next service the factory builds would call a lambda whose counter is
        // gone.
        SipServiceFactory::setServiceConfigurator({});
    }

    // Either part of the credentials is enough to make it another account: the password alone, or
    // the extension alone.
    void registeringAgainRestartsOnlyForAnotherAccount_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("same account") << QStringLiteral("1001") << QStringLiteral("secret") << false;
        QTest::newRow("other password") << QStringLiteral("1001") << QStringLiteral("changed") << true;
        QTest::newRow("other extension") << QStringLiteral("1002") << QStringLiteral("secret") << true;
    }

    // The registration tick and the Retry buttons register again whenever the account is not
    // registered, a failed refresh included; that must not end the agent's calls.
    void registeringAgainRestartsOnlyForAnotherAccount() {
        QFETCH(QString, extension);
        QFETCH(QString, password);
        QFETCH(bool, restarts);
        ScriptedRegistrar registrar;
        QVERIFY(registrar.listen());
        // A long grant keeps periodic refreshes out of the test; an extra REGISTER would upset the
        // counts below.
        registrar.grantedExpiry = 600s;
        const QString url = registrar.url().toString();
        await(service_->registerAccount(QStringLiteral("1001"), QStringLiteral("secret"), url, QStringLiteral("ws"),
                                        QStringLiteral("sip:1001@127.0.0.1")));
        // registerAccount returns before the registrar has answered, so the result has to be
        // polled for.
        QTRY_VERIFY(service_->isRegistered());

        // For the same account this adds one REGISTER on the open connection, 2 in all. For
        // another one the agent sends a removal and a new registration, 3 in all, over a second
        // connection.
        await(service_->registerAccount(extension, password, url, QStringLiteral("ws"),
                                        QStringLiteral("sip:%1@127.0.0.1").arg(extension)));
        // A restart removes the old contact first.
        QTRY_COMPARE(registrar.registers.size(), std::size_t(restarts ? 3 : 2));
        QTRY_VERIFY(service_->isRegistered());
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::connected);
        // Counts every connection ever accepted, while the next check counts those still open:
        // after a restart it is 2 accepted but 1 open, as the old one must close.
        QCOMPARE(registrar.connectionsAccepted(), restarts ? 2 : 1);
        QTRY_COMPARE(registrar.openConnections(), 1);
        // Unregisters while the registrar, a local object, still exists; the agent itself lives on
        // until cleanup().
        await(service_->unregister());
    }

    // Works on the factory's service, not on service_, because it is the factory's reset that has
    // to shut its agent down.
    void resetStopsTheOldUserAgent() {
        ScriptedRegistrar registrar;
        QVERIFY(registrar.listen());
        registrar.grantedExpiry = 600s;
        await(SipServiceFactory::desktopService().registerAccount(QStringLiteral("1001"), QStringLiteral("secret"),
                                                                  registrar.url().toString(), QStringLiteral("ws"),
                                                                  QStringLiteral("sip:1001@127.0.0.1")));
        // Taken before the reset, since sipUaHelper() returns a different agent afterwards. The
        // checks below read it after the reset and so rely on the factory keeping the old agent
        // object alive.
        sip::UserAgent &old = SipServiceFactory::sipUaHelper();
        QTRY_VERIFY(old.isRegistered());

        SipServiceFactory::reset();
        // The agent is stopped by the time reset() returns, but closing the socket needs the event
        // loop, so the next check polls.
        QVERIFY(!old.isStarted());
        QTRY_COMPARE(registrar.openConnections(), 0);
        // Longer than the application's first reconnection delay (2 s): nothing comes back.
        QTest::qWait(2500);
        // Still the one connection from the start: a reconnection timer that survived the reset
        // would have added a second.
        QCOMPARE(registrar.connectionsAccepted(), 1);
        QCOMPARE(old.transportState(), sip::TransportState::Disconnected);
    }

    void registrationSwitchesTheWakeLock() {
        // Earlier tests register accounts too, so the counters are compared with their values at
        // this point and not with zero.
        const int enables = wakeLock_->enables;
        const int disables = wakeLock_->disables;
        QSignalSpy states(&sipStateManager(), &SipStateManager::stateChanged);
        // Nothing listens on this port: the registration itself will not complete.
        await(service_->registerAccount(QStringLiteral("1001"), QStringLiteral("secret"),
                                        QStringLiteral("ws://127.0.0.1:9/ws"), QStringLiteral("tls"),
                                        QStringLiteral("sip:1001@127.0.0.1")));
        QCOMPARE(states.first().first().value<SipState>().connectionStatus, SipConnectionStatus::connecting);
        // The wake lock is taken when registration is requested, not when it succeeds; here it
        // never does.
        QCOMPARE(wakeLock_->enables, enables + 1);
        QVERIFY(agent_->isStarted());
        // The user agent text without a version, as when no version is configured.
        QCOMPARE(agent_->settings().userAgent, QStringLiteral("Kivora/Desktop"));
        QVERIFY(!service_->isRegistered());

        // Unregistering must clean up even though the account was never registered: the status
        // goes to disconnected and the wake lock is released exactly once.
        await(service_->unregister());
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::disconnected);
        QCOMPARE(published(), UnifiedCallState::none);
        QCOMPARE(wakeLock_->disables, disables + 1);
        QVERIFY(!wakeLock_->enabled);
    }
};

// A QCoreApplication is enough here: it supplies the event loop that the sockets and polling
// checks need, without a display.
QTEST_GUILESS_MAIN(SipUaServiceTest)
#include "test_sip_ua_service.moc"
