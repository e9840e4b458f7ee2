/*
 * Puts two phones, 1001 and 1002, on one Kamailio shared by the whole class and checks the states,
 * identifiers and events that both ends of a call report. Each test builds fresh phones, registers
 * them, mostly brings a call to ringing through ring(), and then takes it down one path: answered,
 * held, rejected or cancelled. Checks placed directly after an action expect its local effect at
 * once, while effects that need the server or the far end are waited for with a timeout.
 */
#include "kamailio_server.h"
#include "sip_phone.h"

#include <QTest>

namespace kivora::sip::testing {

// Two registered agents calling each other through Kamailio, which challenges every INVITE
// with 407.
class KamailioCallsTest : public QObject {
    Q_OBJECT
private:
    KamailioServer m_server;

    // Both have to be registered before anyone dials: Kamailio finds B through the contact B
    // registered.
    static void registerBoth(SipPhone &a, SipPhone &b, const KamailioServer &server, bool secure) {
        a.start(server, secure);
        b.start(server, secure);
        QVERIFY(QTest::qWaitFor([&] { return a.events.registered() && b.events.registered(); }, 5000));
    }

    // A calls B and B's phone rings; returns both ends.
    static std::pair<CallPtr, CallPtr> ring(SipPhone &a, SipPhone &b) {
        const CallPtr outgoing = a.agent->call(b.user, a.stream);
        if (!outgoing)
            return {};
        // The two conditions become true over different connections and in no fixed order, so both
        // are awaited together. On a timeout the pair holds nulls, which each caller checks before
        // using it.
        if (!QTest::qWaitFor([&] { return b.events.lastIncoming() && a.events.saw(outgoing, CallState::Progress); },
                             5000))
            return {};
        return {outgoing, b.events.lastIncoming()};
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void callGoesThroughHoldDtmfAndHangup_data() {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("callerHangsUp");
        QTest::addColumn<int>("mediaDelayMs");
        // The two rows differ in all three columns, so two runs cover both transports, both
        // hang-up directions, and media that is ready at once or late.
        QTest::newRow("ws, caller hangs up") << false << true << 0;
        QTest::newRow("wss, callee hangs up, slow media") << true << false << 30;
    }

    void callGoesThroughHoldDtmfAndHangup() {
        QFETCH(bool, secure);
        QFETCH(bool, callerHangsUp);
        QFETCH(int, mediaDelayMs);
        SipPhone a(QStringLiteral("1001")), b(QStringLiteral("1002"));
        // Set before registering, so the delay applies to every offer and answer either phone
        // prepares in this test.
        a.media.delay = b.media.delay = std::chrono::milliseconds(mediaDelayMs);
        registerBoth(a, b, m_server, secure);

        auto [callA, callB] = ring(a, b);
        QVERIFY(callA && callB);
        // Only the first three states are compared at the caller. The callee's whole list is
        // compared below: an incoming call goes from CallInitiation straight to Progress, without
        // Connecting.
        QCOMPARE(a.events.statesOf(callA).mid(0, 3),
                 (QList<CallState>{CallState::CallInitiation, CallState::Connecting, CallState::Progress}));
        QCOMPARE(b.events.statesOf(callB), (QList<CallState>{CallState::CallInitiation, CallState::Progress}));
        QCOMPARE(callB->direction(), CallDirection::Incoming);
        QCOMPARE(callB->remoteIdentity(), QStringLiteral("1001"));
        QCOMPARE(callB->remoteDisplayName(), QStringLiteral("Agent 1001"));
        QCOMPARE(callA->remoteIdentity(), QStringLiteral("1002"));

        QVERIFY(callB->answer(b.stream));
        QTRY_COMPARE_WITH_TIMEOUT(callA->state(), CallState::Confirmed, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(callB->state(), CallState::Confirmed, 5000);
        QCOMPARE(callA->stateText(), QStringLiteral("CallState.CONFIRMED"));
        const auto statesA = a.events.statesOf(callA);
        // Accepted and Confirmed are separate steps, and this checks their order in the history,
        // because state() shows only the latest one.
        QVERIFY(statesA.indexOf(CallState::Accepted) < statesA.indexOf(CallState::Confirmed));
        const auto statesB = b.events.statesOf(callB);
        QVERIFY(statesB.indexOf(CallState::Accepted) < statesB.indexOf(CallState::Confirmed));
        // Both ends name the same dialog.
        QCOMPARE(callA->callId(), callB->callId());
        // The from tag belongs to the caller at both ends, not to whichever end is asked, so the
        // values match without being swapped.
        QCOMPARE(callA->fromTag(), callB->fromTag());
        QCOMPARE(callA->toTag(), callB->toTag());
        QVERIFY(!callA->toTag().isEmpty());
        QCOMPARE(callA->id(), callA->callId() + callA->fromTag());

        QVERIFY(callA->hold());
        QTRY_VERIFY_WITH_TIMEOUT(a.events.saw(callA, CallState::Hold), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(b.events.saw(callB, CallState::Hold), 5000);
        QVERIFY(callA->isOnHold());
        QVERIFY(callB->isRemoteHold());
        // B did nothing itself: its Hold event comes from A's re-INVITE and is marked as the
        // remote side's doing.
        QCOMPARE(b.events.lastEventOf(callB).originator, Originator::Remote);
        QVERIFY(!callA->hold()); // already held

        QVERIFY(callA->unhold());
        QTRY_VERIFY_WITH_TIMEOUT(b.events.saw(callB, CallState::Unhold), 5000);
        // B reporting the resume does not mean A has finished its own side of the exchange, so A's
        // flag gets its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(!callA->isOnHold(), 5000);
        QVERIFY(!callB->isRemoteHold());
        // Hold and Unhold are reported to the listener as events, but the call's own state stays
        // Confirmed throughout.
        QCOMPARE(callA->state(), CallState::Confirmed);

        QVERIFY(callA->mute());
        // Muting is reported without a wait, unlike hold, which needs an answer from the far end.
        QCOMPARE(a.events.lastEventOf(callA).state, CallState::Muted);
        QVERIFY(callA->isMuted());
        QVERIFY(callA->unmute());
        QCOMPARE(a.events.lastEventOf(callA).state, CallState::Unmuted);

        for (const QChar digit : QStringLiteral("19*#"))
            QVERIFY(callA->sendDtmf(digit));
        // A character that is no DTMF digit is refused by the return value, and the digits B
        // collects are still exactly the four sent before.
        QVERIFY(!callA->sendDtmf(QLatin1Char('x')));
        QTRY_COMPARE_WITH_TIMEOUT(b.events.dtmfDigits(), QStringLiteral("19*#"), 5000);
        QCOMPARE(b.events.infos.first().contentType, QStringLiteral("application/dtmf-relay"));

        const CallPtr &ender = callerHangsUp ? callA : callB;
        const CallPtr &other = callerHangsUp ? callB : callA;
        SipPhone &otherPhone = callerHangsUp ? b : a;
        // On an established call the 603 does not make it a failure: the state becomes Ended. The
        // same code given to a ringing call in calleeRejects() yields Failed.
        QVERIFY(ender->hangup(603));
        QCOMPARE(ender->state(), CallState::Ended);
        QTRY_COMPARE_WITH_TIMEOUT(other->state(), CallState::Ended, 5000);
        QCOMPARE(otherPhone.events.lastEventOf(other).originator, Originator::Remote);
        // An agent forgets a call once it is over, yet the pointers held here stay usable, as the
        // hangup() below shows.
        QVERIFY(a.agent->calls().isEmpty());
        QVERIFY(b.agent->calls().isEmpty());
        QVERIFY(!ender->hangup()); // ended calls do nothing
    }

    void bothHoldAtOnce() {
        SipPhone a(QStringLiteral("1001")), b(QStringLiteral("1002"));
        registerBoth(a, b, m_server, false);
        auto [callA, callB] = ring(a, b);
        QVERIFY(callA && callB);
        QVERIFY(callB->answer(b.stream));
        QTRY_VERIFY_WITH_TIMEOUT(callA->isEstablished() && callB->isEstablished(), 5000);

        // Crossing re-INVITEs: each end answers the other with 491, withdraws its own offer from
        // the media and tries again later.
        QVERIFY(callA->hold());
        // Called with no wait after A's hold(), so B has not yet seen A's re-INVITE and the two
        // offers cross.
        QVERIFY(callB->hold());
        // The longer limit leaves room for the pause before a retry, which SIP allows to last up
        // to 4 s after a 491, and for the retried exchange itself.
        QTRY_VERIFY_WITH_TIMEOUT(callA->isOnHold() && callB->isOnHold(), 8000);
        // At least one, not exactly one: the retries may cross again and withdraw another offer.
        QVERIFY(*a.media.offersWithdrawn >= 1);
        QVERIFY(*b.media.offersWithdrawn >= 1);
        QVERIFY(callA->isRemoteHold());
        QVERIFY(callB->isRemoteHold());
        QVERIFY(callA->isEstablished());
        callA->hangup();
    }

    void calleeRejects_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cause");
        QTest::newRow("busy") << 486 << QStringLiteral("Busy Here");
        QTest::newRow("declined") << 603 << QStringLiteral("Decline");
    }

    void calleeRejects() {
        QFETCH(int, status);
        QFETCH(QString, cause);
        SipPhone a(QStringLiteral("1001")), b(QStringLiteral("1002"));
        registerBoth(a, b, m_server, false);
        auto [callA, callB] = ring(a, b);
        QVERIFY(callA && callB);

        // Hanging up an incoming call that still rings rejects it with the given status. The
        // caller must then see the same number, with the matching cause text: 486 arrives as "Busy
        // Here".
        QVERIFY(callB->hangup(status));
        QCOMPARE(callB->state(), CallState::Failed);
        QTRY_COMPARE_WITH_TIMEOUT(callA->state(), CallState::Failed, 5000);
        const auto failure = a.events.lastEventOf(callA);
        QCOMPARE(failure.statusCode, status);
        QCOMPARE(failure.cause, cause);
        QCOMPARE(failure.originator, Originator::Remote);
        QCOMPARE(callA->endCause(), cause);
    }

    void callerCancelsWhileRinging() {
        SipPhone a(QStringLiteral("1001")), b(QStringLiteral("1002"));
        registerBoth(a, b, m_server, false);
        auto [callA, callB] = ring(a, b);
        QVERIFY(callA && callB);

        QVERIFY(callA->hangup());
        // The caller's own cause is set at once, without waiting for the server to confirm the
        // cancellation.
        QCOMPARE(a.events.lastEventOf(callA).cause, QStringLiteral("Canceled"));
        QTRY_COMPARE_WITH_TIMEOUT(callB->state(), CallState::Failed, 5000);
        // 487 is SIP's status for a request that was cancelled, and the originator tells B that
        // the caller gave up rather than B itself.
        QCOMPARE(b.events.lastEventOf(callB).statusCode, 487);
        QCOMPARE(b.events.lastEventOf(callB).originator, Originator::Remote);
        QVERIFY(!callB->answer(b.stream));
    }

    void hangupBeforeAnyAnswerLeavesNothingRinging() {
        SipPhone a(QStringLiteral("1001")), b(QStringLiteral("1002"));
        registerBoth(a, b, m_server, false);
        // ring() is not used, because it would wait for B to ring and the hang-up has to come
        // earlier.
        const CallPtr call = a.agent->call(b.user, a.stream);
        QVERIFY(call);
        // With no media delay the offer is ready inside call(), so the state is already past
        // CallInitiation.
        QCOMPARE(call->state(), CallState::Connecting); // the INVITE is on its way
        QVERIFY(call->hangup());
        QCOMPARE(call->state(), CallState::Failed);
        // Whatever reached B is cancelled: nothing is left ringing there.
        QTest::qWait(400);
        QVERIFY(b.agent->calls().isEmpty());
        QVERIFY(a.agent->calls().isEmpty());
    }

    void hangupWhileMediaIsPreparedSendsNothing() {
        SipPhone a(QStringLiteral("1001")), b(QStringLiteral("1002"));
        registerBoth(a, b, m_server, false);
        a.media.delay = std::chrono::milliseconds(50);
        const CallPtr call = a.agent->call(b.user, a.stream);
        QVERIFY(call);
        QVERIFY(call->hangup());
        // The hang-up falls within the 50 ms the offer takes, so Connecting is missing: no INVITE
        // had gone out.
        QCOMPARE(a.events.statesOf(call), (QList<CallState>{CallState::CallInitiation, CallState::Failed}));
        // Three times the media delay, so the late offer has certainly had its chance to revive
        // the call.
        QTest::qWait(150); // the offer completes after the hang-up
        QCOMPARE(a.events.statesOf(call).size(), 2);
        QVERIFY(b.events.lastIncoming() == nullptr);
    }

    void callToAbsentUserFails() {
        SipPhone a(QStringLiteral("1001"));
        a.start(m_server);
        QTRY_VERIFY_WITH_TIMEOUT(a.events.registered(), 5000);
        // Nobody registers 1004 in this class, so Kamailio has no contact to forward to and
        // answers 404.
        const CallPtr call = a.agent->call(QStringLiteral("1004"), a.stream);
        QVERIFY(call);
        QTRY_COMPARE_WITH_TIMEOUT(call->state(), CallState::Failed, 5000);
        QCOMPARE(a.events.lastEventOf(call).statusCode, 404);
    }
};

} // namespace kivora::sip::testing

// The guiless main runs the tests on a core application: sockets and timers get an event loop, but
// no display is needed.
QTEST_GUILESS_MAIN(kivora::sip::testing::KamailioCallsTest)
#include "tst_kamailio_calls.moc"
