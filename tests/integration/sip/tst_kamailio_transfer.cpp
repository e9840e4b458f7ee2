/*
 * Runs SIP call transfers end to end between phones that register with one server, started once
 * and shared by the tests. Each test creates its phones as locals, waits for their registration,
 * builds the calls with connect(), then sends a REFER from one end. It follows the transfer twice:
 * through the signals of the ReferRequest and through the call states and events at the other
 * phones. Answers arrive through the event loop, so a step that depends on another party is polled
 * for up to five seconds.
 */
#include "kamailio_server.h"
#include "sip_phone.h"

#include <QSignalSpy>
#include <QTest>

namespace kivora::sip::testing {

// Transfers between three agents: one user agent transfers, another is transferred (acting on
// the REFER on its own), the third receives the transferred call.
class KamailioTransferTest : public QObject {
    Q_OBJECT
private:
    KamailioServer m_server;

    // `from` calls `to`, which answers; returns both ends once confirmed.
    static std::pair<CallPtr, CallPtr> connect(SipPhone &from, SipPhone &to) {
        // Remembering the previous call lets the wait below recognise a new one; a plain null
        // check would hand back an old call if `to` had been called before.
        const auto before = to.events.lastIncoming();
        const CallPtr outgoing = from.agent->call(to.user, from.stream);
        if (!outgoing)
            return {};
        // The QVERIFY and QTRY macros return without a value and so cannot be used here; a failure
        // yields a pair of null pointers, which callers must check.
        if (!QTest::qWaitFor([&] { return to.events.lastIncoming() != before; }, 5000))
            return {};
        const CallPtr incoming = to.events.lastIncoming();
        incoming->answer(to.stream);
        // The two ends need not reach the established state together, so both are awaited before
        // either is used for a transfer.
        if (!QTest::qWaitFor([&] { return outgoing->isEstablished() && incoming->isEstablished(); }, 5000))
            return {};
        return {outgoing, incoming};
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void blindTransfer() {
        SipPhone a(QStringLiteral("1001")), b(QStringLiteral("1002")), c(QStringLiteral("1003"));
        for (auto *phone : {&a, &b, &c})
            phone->start(m_server);
        QTRY_VERIFY_WITH_TIMEOUT(a.events.registered() && b.events.registered() && c.events.registered(), 5000);
        auto [callAB, callBA] = connect(a, b);
        QVERIFY(callAB && callBA);

        // B hands A over to C.
        const auto refer = callBA->refer(QStringLiteral("1003"));
        QVERIFY(refer);
        // Both spies have to exist before the next wait runs the event loop, since a spy does not
        // count signals emitted before it was attached.
        QSignalSpy trying(refer.get(), &ReferRequest::trying);
        QSignalSpy accepted(refer.get(), &ReferRequest::accepted);
        QTRY_VERIFY_WITH_TIMEOUT(a.events.saw(callAB, CallState::Refer), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(c.events.lastIncoming() != nullptr, 5000);
        const CallPtr callCA = c.events.lastIncoming();
        // The new call comes from A (1001), the transferred party, and not from B, who asked for
        // it.
        QCOMPARE(callCA->remoteIdentity(), QStringLiteral("1001"));
        // C has not answered yet, so this is progress reported while the new call is still
        // pending.
        QTRY_COMPARE_WITH_TIMEOUT(trying.size(), 1, 5000);

        QVERIFY(callCA->answer(c.stream));
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 5000);
        QCOMPARE(refer->outcome(), ReferRequest::Outcome::Accepted);
        // B learns the result from a NOTIFY whose body carries the status line of A's call to C;
        // the last one must be the final 200.
        QVERIFY(!b.events.notifies.isEmpty());
        QCOMPARE(b.events.notifies.last().event, QStringLiteral("refer"));
        QCOMPARE(b.events.notifies.last().contentType, QStringLiteral("message/sipfrag"));
        QVERIFY(b.events.notifies.last().body.startsWith("SIP/2.0 200"));
        // The transferor leaves once the transfer has succeeded.
        QTRY_COMPARE_WITH_TIMEOUT(callBA->state(), CallState::Ended, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(callAB->state(), CallState::Ended, 5000);
        QVERIFY(callCA->isEstablished());
        // A had two calls for a while, the one with B and the one to C; only the latter may
        // remain.
        QTRY_COMPARE_WITH_TIMEOUT(a.agent->calls().size(), 1, 5000);
        QVERIFY(a.agent->calls().first()->isEstablished());
        QVERIFY(b.agent->calls().isEmpty());
    }

    void blindTransferToAbsentTargetFails() {
        SipPhone a(QStringLiteral("1001")), b(QStringLiteral("1002"));
        a.start(m_server);
        b.start(m_server);
        QTRY_VERIFY_WITH_TIMEOUT(a.events.registered() && b.events.registered(), 5000);
        auto [callAB, callBA] = connect(a, b);
        QVERIFY(callAB && callBA);

        const auto refer = callBA->refer(QStringLiteral("1004"));
        QVERIFY(refer);
        QSignalSpy failed(refer.get(), &ReferRequest::failed);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
        // No phone is started for 1004 in this test; the status that ended the attempt is the
        // first argument of the signal.
        QCOMPARE(failed.first().at(0).toInt(), 404);
        // A failed transfer leaves the call as it was.
        QVERIFY(callBA->isEstablished());
        QVERIFY(callAB->isEstablished());
    }

    void attendedTransferWithReplaces() {
        SipPhone a(QStringLiteral("1001")), b(QStringLiteral("1002")), c(QStringLiteral("1003"));
        for (auto *phone : {&a, &b, &c})
            phone->start(m_server);
        QTRY_VERIFY_WITH_TIMEOUT(a.events.registered() && b.events.registered() && c.events.registered(), 5000);

        // Agent A talks to B, holds B, consults C, then joins B and C.
        auto [callAB, callBA] = connect(a, b);
        QVERIFY(callAB && callBA);
        QVERIFY(callAB->hold());
        QTRY_VERIFY_WITH_TIMEOUT(callAB->isOnHold(), 5000);
        auto [callAC, callCA] = connect(a, c);
        QVERIFY(callAC && callCA);

        const auto refer = callAB->attendedRefer(*callAC);
        QVERIFY(refer);
        QSignalSpy accepted(refer.get(), &ReferRequest::accepted);
        // C's consultation leg is replaced by a call from B, answered without ringing.
        QTRY_VERIFY_WITH_TIMEOUT(c.events.lastIncoming() != callCA, 5000);
        const CallPtr callCB = c.events.lastIncoming();
        QCOMPARE(callCB->remoteIdentity(), QStringLiteral("1002"));
        QTRY_VERIFY_WITH_TIMEOUT(callCB->isEstablished(), 5000);
        QCOMPARE(callCA->state(), CallState::Ended);
        QCOMPARE(callCA->endCause(), QStringLiteral("Replaced"));

        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(callAC->state(), CallState::Ended, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(callAB->state(), CallState::Ended, 5000);
        // A drops out of both calls, while B keeps one: its own call to C, hence the remote
        // identity 1003.
        QTRY_VERIFY_WITH_TIMEOUT(a.agent->calls().isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(b.agent->calls().size(), 1, 5000);
        QVERIFY(b.agent->calls().first()->isEstablished());
        QCOMPARE(b.agent->calls().first()->remoteIdentity(), QStringLiteral("1003"));
    }
};

} // namespace kivora::sip::testing

QTEST_GUILESS_MAIN(kivora::sip::testing::KamailioTransferTest)
#include "tst_kamailio_transfer.moc"
