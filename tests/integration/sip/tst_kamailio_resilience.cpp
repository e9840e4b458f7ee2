/*
 * Breaks the link between phones and Kamailio in different ways and checks what survives: refused
 * refreshes, restarts, cut or frozen connections, and rejected certificates. Each test starts its
 * own server, because it disturbs it or needs it set up in a special way. Where only one phone may
 * lose its connection, that phone goes through a TcpRelay while the other connects directly.
 * Recovery is recognised by comparing event counts with a number taken before the disturbance,
 * since the events recorded earlier stay in the lists.
 */
#include "kamailio_server.h"
#include "sip_phone.h"
#include "tcp_relay.h"

#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace kivora::sip::testing {

namespace {

using namespace std::chrono_literals;

// A answers B's call; both ends once confirmed, else nulls.
std::pair<CallPtr, CallPtr> connectCall(SipPhone &caller, SipPhone &callee) {
    const CallPtr outgoing = caller.agent->call(callee.user, caller.stream);
    // The outgoing pointer is tested first, so a refused call returns at once instead of waiting
    // five seconds for a ring that cannot come.
    if (!outgoing || !QTest::qWaitFor([&] { return callee.events.lastIncoming() != nullptr; }, 5000))
        return {};
    const CallPtr incoming = callee.events.lastIncoming();
    incoming->answer(callee.stream);
    // Both ends are awaited, because one side can be established before the other has received its
    // last message.
    if (!QTest::qWaitFor([&] { return outgoing->isEstablished() && incoming->isEstablished(); }, 5000))
        return {};
    return {outgoing, incoming};
}

// Counts successes only: Registered, RegistrationFailed, Registered gives 2. A count above an
// earlier one therefore proves a new registration, which the latest state alone would not.
int registrationsOf(const SipPhone &phone) {
    int registered = 0;
    for (const auto &event : phone.events.registration)
        registered += event.state == RegistrationState::Registered ? 1 : 0;
    return registered;
}

} // namespace

// Losing the server, getting it back, and servers whose certificate must not be trusted.
class KamailioResilienceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The registrar refuses one refresh while the agent is on a call: the registration recovers on
    // the running stack, and the call and its connection are untouched.
    void callSurvivesAFailedRefresh() {
        KamailioServer server;
        // Switched on before start(), so that failRegisters() below can work on the running
        // server.
        server.enableTestControls();
        QVERIFY(server.start());
        SipPhone agent(QStringLiteral("1001")), far(QStringLiteral("1002"));
        auto settings = agent.settings(server, false);
        settings.registerExpires = 4s; // refreshed every 2 s
        // The retry after a failure comes sooner than the next regular refresh, yet late enough
        // for the failed state to be observed below.
        settings.registerRetryDelay = 300ms;
        agent.agent->start(settings);
        far.start(server);
        QTRY_VERIFY_WITH_TIMEOUT(agent.events.registered() && far.events.registered(), 5000);
        auto [outgoing, incoming] = connectCall(agent, far);
        QVERIFY(outgoing && incoming);

        QVERIFY(server.failRegisters(1));
        // The 500 stays the latest event only until the retry succeeds, so the test has to catch
        // it in the roughly 300 ms between them.
        QTRY_VERIFY_WITH_TIMEOUT(
            !agent.events.registration.isEmpty() && agent.events.registration.last().statusCode == 500, 5000);
        QVERIFY(!agent.agent->isRegistered());
        QTRY_VERIFY_WITH_TIMEOUT(agent.agent->isRegistered(), 5000);

        QVERIFY(outgoing->isEstablished() && incoming->isEstablished());
        // Every transport event is checked, because a brief reconnect would be hidden behind a
        // final Connected.
        for (const auto &event : agent.events.transport)
            QVERIFY(event.state != TransportState::Disconnected);
        // The same incoming call is still the latest, so the recovery did not ring the far end a
        // second time.
        QVERIFY(far.events.lastIncoming() == incoming);
        // The dialog still works both ways.
        QVERIFY(incoming->hold());
        QTRY_VERIFY_WITH_TIMEOUT(agent.events.saw(outgoing, CallState::Hold), 5000);
        QVERIFY(incoming->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(outgoing->isEnded(), 5000);
    }

    void callSurvivesTheWebSocketCut_data() {
        QTest::addColumn<bool>("callerHangsUp");
        QTest::newRow("caller hangs up afterwards") << true;
        QTest::newRow("callee hangs up afterwards") << false;
    }

    // Kamailio goes away and comes back mid-call: both ends reconnect and register again, the
    // call stays up, and its in-dialog requests reach the far end over the new connections.
    void callSurvivesTheWebSocketCut() {
        QFETCH(bool, callerHangsUp);
        KamailioServer server;
        QVERIFY(server.start());
        SipPhone caller(QStringLiteral("1001")), callee(QStringLiteral("1002"));
        caller.start(server);
        callee.start(server);
        QTRY_VERIFY_WITH_TIMEOUT(caller.events.registered() && callee.events.registered(), 5000);
        auto [outgoing, incoming] = connectCall(caller, callee);
        QVERIFY(outgoing && incoming);
        // Taken before the restart; both phones must exceed their own number, since the
        // registrations made so far say nothing about the new connections.
        const int callerRegistrations = registrationsOf(caller);
        const int calleeRegistrations = registrationsOf(callee);

        QVERIFY(server.restart());
        QTRY_VERIFY_WITH_TIMEOUT(
            registrationsOf(caller) > callerRegistrations && registrationsOf(callee) > calleeRegistrations, 5000);
        QVERIFY(caller.events.transport.size() >= 3); // went down, came back
        QVERIFY(!outgoing->isEnded() && !incoming->isEnded());
        // The history is searched as well as the present state, so the caller must not have been
        // told of an end at any point.
        QVERIFY(!caller.events.saw(outgoing, CallState::Failed) && !caller.events.saw(outgoing, CallState::Ended));

        const CallPtr &hangingUp = callerHangsUp ? outgoing : incoming;
        const CallPtr &other = callerHangsUp ? incoming : outgoing;
        const RecordingListener &otherEvents = callerHangsUp ? callee.events : caller.events;
        // The hold comes before the hang-up to show that a re-INVITE gets through too. Whichever
        // end acts is the one that later hangs up, so the two rows cover both directions.
        QVERIFY(hangingUp->hold());
        QTRY_VERIFY_WITH_TIMEOUT(otherEvents.saw(other, CallState::Hold), 5000);
        QVERIFY(hangingUp->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(other->isEnded(), 5000);
        // Ended, not Failed: the call finishes as an ordinary hang-up in spite of the restart.
        QCOMPARE(otherEvents.lastEventOf(other).state, CallState::Ended);
    }

    void whatTheAgentDoesDuringADrop_data() {
        QTest::addColumn<bool>("hangUp");
        QTest::newRow("hold") << false;
        QTest::newRow("hang up") << true;
    }

    // Only the agent's connection drops. A hang-up meanwhile reaches the far end once the connection
    // is back; a hold cannot wait for it (its answer is awaited) and is refused at once, the call as
    // it was, and works again once the agent is back. The far end reaches the agent on its new
    // connection.
    void whatTheAgentDoesDuringADrop() {
        QFETCH(bool, hangUp);
        KamailioServer server;
        QVERIFY(server.start());
        TcpRelay relay(quint16(server.wsUrl().port()));
        QVERIFY(relay.listen());
        SipPhone agent(QStringLiteral("1001")), far(QStringLiteral("1002"));
        auto settings = agent.settings(server, false);
        // Only the agent is sent through the relay; the far phone keeps the server's own address
        // and so stays connected when the relay is cut.
        settings.webSocketUrl = relay.wsUrl();
        agent.agent->start(settings);
        far.start(server);
        QTRY_VERIFY_WITH_TIMEOUT(agent.events.registered() && far.events.registered(), 5000);
        auto [outgoing, incoming] = connectCall(agent, far);
        QVERIFY(outgoing && incoming);
        const int registrations = registrationsOf(agent);

        relay.cut();
        QTRY_COMPARE_WITH_TIMEOUT(agent.events.transport.last().state, TransportState::Disconnected, 5000);
        // Both actions return true while the connection is down. For the hold this means only that
        // it was started; the refusal follows as a HoldFailed event.
        QVERIFY(hangUp ? outgoing->hangup() : outgoing->hold());
        if (!hangUp) {
            // One second is far below the half minute or so a SIP request may wait for an answer,
            // so the failure has to come from the missing connection and not from a timeout.
            QTRY_VERIFY_WITH_TIMEOUT(agent.events.saw(outgoing, CallState::HoldFailed), 1000);
            QCOMPARE(agent.events.lastEventOf(outgoing).statusCode, 503);
            QVERIFY(!outgoing->isOnHold());
        }
        QTest::qWait(300); // the agent keeps trying to come back meanwhile
        // Holds for both rows: neither the hold nor the hang-up has reached the far end, because
        // the relay is still closed.
        QVERIFY(!far.events.saw(incoming, CallState::Hold) && !incoming->isEnded());

        // The relay listens on its old port again, so the agent's configured URL works without a
        // change.
        QVERIFY(relay.restore());
        QTRY_VERIFY_WITH_TIMEOUT(registrationsOf(agent) > registrations, 5000);
        if (hangUp) {
            // The test does nothing more here: the hang-up made during the drop has to arrive by
            // itself.
            QTRY_VERIFY_WITH_TIMEOUT(incoming->isEnded(), 5000);
            return;
        }
        // The refused hold must not be replayed after the reconnect; the far end sees one only
        // when hold() is called again below.
        QVERIFY(!outgoing->isEnded() && !far.events.saw(incoming, CallState::Hold));
        QVERIFY(outgoing->hold());
        QTRY_VERIFY_WITH_TIMEOUT(far.events.saw(incoming, CallState::Hold), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(outgoing->isOnHold(), 5000);
        // Now the far end sends the request, which shows that it is routed to the agent's new
        // connection and not to the one that was cut.
        QVERIFY(incoming->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(outgoing->isEnded(), 5000);
    }

    // The far end hangs up while only the agent's connection is down: Kamailio cannot deliver
    // the BYE. Once the agent is registered again it asks the dialog, hears 481, and the call ends.
    void farEndsHangupWhileTheAgentIsAwayEndsTheCall() {
        KamailioServer server;
        QVERIFY(server.start());
        TcpRelay relay(quint16(server.wsUrl().port()));
        QVERIFY(relay.listen());
        SipPhone agent(QStringLiteral("1001")), far(QStringLiteral("1002"));
        auto settings = agent.settings(server, false);
        settings.webSocketUrl = relay.wsUrl();
        agent.agent->start(settings);
        far.start(server);
        QTRY_VERIFY_WITH_TIMEOUT(agent.events.registered() && far.events.registered(), 5000);
        auto [outgoing, incoming] = connectCall(agent, far);
        QVERIFY(outgoing && incoming);
        const int registrations = registrationsOf(agent);

        relay.cut();
        QTRY_COMPARE_WITH_TIMEOUT(agent.events.transport.last().state, TransportState::Disconnected, 5000);
        // The far phone's end of the call closes even though its BYE cannot be delivered, while
        // the agent still believes the call is up.
        QVERIFY(incoming->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(incoming->isEnded(), 5000);
        QVERIFY(!outgoing->isEnded());

        QVERIFY(relay.restore());
        QTRY_VERIFY_WITH_TIMEOUT(registrationsOf(agent) > registrations, 5000);
        // Nobody acts on the call here: its end follows from the agent's own question after
        // registering.
        QTRY_VERIFY_WITH_TIMEOUT(outgoing->isEnded(), 5000);
        QCOMPARE(agent.events.lastEventOf(outgoing).state, CallState::Ended);
        QCOMPARE(agent.events.lastEventOf(outgoing).statusCode, 481);
    }

    // Phones that come and go together over TLS, as a team signs in at the start of a shift. Kamailio 5.6
    // with OpenSSL 3 corrupted its memory and died under this when two of its workers ran TLS at once.
    void phonesConnectingTogetherOverTlsLeaveTheServerRunning() {
        KamailioServer server;
        QVERIFY(server.start());
        const QStringList users{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003"),
                                QStringLiteral("1004"), QStringLiteral("1005"), QStringLiteral("1006")};
        // Six phones in 60 rounds make 360 TLS connections, which gives a fault that depends on
        // timing many chances to show.
        for (int round = 0; round < 60; ++round) {
            // Declared inside the loop, so all phones of a round are destroyed together before the
            // next six start. The unique_ptr keeps each phone at a fixed address while the vector
            // grows.
            std::vector<std::unique_ptr<SipPhone>> phones;
            for (const QString &user : users) {
                phones.push_back(std::make_unique<SipPhone>(user));
                // No phone is waited for before the next one starts, so that their handshakes
                // overlap.
                phones.back()->start(server, true);
            }
            const bool allRegistered = QTest::qWaitFor(
                [&] {
                    return std::all_of(phones.begin(), phones.end(),
                                       [](const auto &phone) { return phone->events.registered(); });
                },
                10000);
            // Printed before the check below, which leaves the test at once on failure and would
            // take the round number and the server's diagnosis with it.
            if (!allRegistered || !server.isRunning())
                std::fprintf(stderr, "round %d:%s\n", round, qPrintable(server.diagnosis()));
            QVERIFY(allRegistered);
        }
        QVERIFY(server.isRunning());
        // A server can log an internal error and still be running, so the log is searched as well;
        // on failure its last 2000 characters are shown.
        QVERIFY2(!server.log().contains(QLatin1String("BUG")), qPrintable(server.log().right(2000)));
    }

    void reconnectsAndRegistersAgainAfterRestart() {
        KamailioServer server;
        QVERIFY(server.start());
        SipPhone phone(QStringLiteral("1001"));
        phone.start(server, true);
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registered(), 5000);
        // The call goes to a user nobody registered and is never answered, so it is still being
        // set up when the server stops.
        const CallPtr call = phone.agent->call(QStringLiteral("1004"), phone.stream);
        QVERIFY(call);

        server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(phone.events.transport.last().state, TransportState::Disconnected, 5000);
        QVERIFY(!phone.events.transport.last().cause.isEmpty());
        QVERIFY(!phone.agent->isRegistered());
        // A call that was never answered does not outlive the connection, unlike the confirmed
        // ones in callSurvivesTheWebSocketCut().
        QVERIFY(call->isEnded());
        // Without a connection a new call is refused with a null pointer, not queued for later.
        QVERIFY(!phone.agent->call(QStringLiteral("1002"), phone.stream));

        // This counts events of every kind, so the wait below also asks for registered(): a failed
        // attempt alone would raise the number.
        const int registrations = phone.events.registration.size();
        QVERIFY(server.restart());
        // The test back-off is 100-400 ms; the real one is 2-30 s.
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registration.size() > registrations && phone.events.registered(), 5000);
        QVERIFY(phone.agent->isRegistered());
        QCOMPARE(phone.events.transport.last().state, TransportState::Connected);
    }

    void silentServerIsNoticedByKeepAlive() {
        KamailioServer server;
        QVERIFY(server.start());
        SipPhone phone(QStringLiteral("1001"));
        auto settings = phone.settings(server, false);
        // Both times are short so that the two waits below fit into 3 s each: a ping every 150 ms,
        // and 300 ms for each attempt to connect.
        settings.keepAliveInterval = std::chrono::milliseconds(150);
        settings.connectTimeout = std::chrono::milliseconds(300);
        phone.agent->start(settings);
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registered(), 5000);

        // The server is frozen, not stopped, so its sockets stay open and no disconnect arrives.
        // Only the missing keep-alive answers can reveal it.
        server.pause();
        QTRY_COMPARE_WITH_TIMEOUT(phone.events.transport.last().state, TransportState::Disconnected, 3000);
        QCOMPARE(phone.events.transport.last().cause, QStringLiteral("Keep-alive timed out"));
        // Reconnecting to the frozen server: TCP is accepted, the handshake never answered.
        QTRY_COMPARE_WITH_TIMEOUT(phone.events.transport.last().cause, QStringLiteral("Connection timed out"), 3000);
        // Taken while the server is still frozen, so whatever is added afterwards comes from the
        // recovery.
        const int registrations = phone.events.registration.size();
        server.resume();
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.registration.size() > registrations && phone.events.registered(), 5000);

        // The fresh registration is the one calls reach.
        SipPhone caller(QStringLiteral("1002"));
        caller.start(server);
        QTRY_VERIFY_WITH_TIMEOUT(caller.events.registered(), 5000);
        // The old connection may still be known to the server after it resumes, so a real call
        // checks which contact it uses.
        QVERIFY(caller.agent->call(QStringLiteral("1001"), caller.stream));
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.lastIncoming() != nullptr, 5000);
    }

    void refusesUntrustedCertificates_data() {
        QTest::addColumn<KamailioServer::Certificate>("certificate");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<QString>("cause");
        // The last column is a fragment expected in the reported cause. In the first three rows
        // the certificate is at fault although the phone trusts the test CA.
        QTest::newRow("unknown CA") << KamailioServer::Certificate::UnknownCa << true << QStringLiteral("issuer");
        QTest::newRow("expired") << KamailioServer::Certificate::Expired << true << QStringLiteral("expired");
        QTest::newRow("other host") << KamailioServer::Certificate::OtherHost << true << QStringLiteral("host name");
        // The reverse case: the certificate is good, but the phone has not been given the CA that
        // signed it, so the cause names the issuer again.
        QTest::newRow("test CA not configured")
            << KamailioServer::Certificate::Valid << false << QStringLiteral("issuer");
    }

    void refusesUntrustedCertificates() {
        QFETCH(KamailioServer::Certificate, certificate);
        QFETCH(bool, trustTestCa);
        QFETCH(QString, cause);
        KamailioServer server;
        QVERIFY(server.start(certificate));
        SipPhone phone(QStringLiteral("1001"));
        auto settings = phone.settings(server, true);
        // Has to happen before the start, as the connection is then opened with these settings.
        if (!trustTestCa)
            settings.extraCaFile.clear();
        phone.agent->start(settings);

        // The list is empty until the first transport event, and last() must not be called on an
        // empty list, hence the check in front.
        QTRY_VERIFY_WITH_TIMEOUT(!phone.events.transport.isEmpty() &&
                                     phone.events.transport.last().state == TransportState::Disconnected,
                                 5000);
        const QString reported = phone.events.transport.last().cause;
        QVERIFY2(reported.startsWith(QLatin1String("TLS certificate rejected")), qPrintable(reported));
        // Case is ignored and only a fragment compared, so the test does not depend on the exact
        // wording of the TLS error.
        QVERIFY2(reported.contains(cause, Qt::CaseInsensitive), qPrintable(reported));
        // The rejection has to come before the connection counts as up, so Connected may not
        // appear anywhere in the history, not even briefly.
        for (const auto &event : phone.events.transport)
            QVERIFY(event.state != TransportState::Connected);
        // No registration event of any kind, not even a failure: the agent never got as far as the
        // registrar.
        QVERIFY(phone.events.registration.isEmpty());
    }
};

} // namespace kivora::sip::testing

QTEST_GUILESS_MAIN(kivora::sip::testing::KamailioResilienceTest)
#include "tst_kamailio_resilience.moc"
