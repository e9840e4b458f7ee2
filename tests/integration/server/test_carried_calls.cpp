/*
 * Follows a call report from the SIP proxy to the lists a signed-in user reads. The proxy reports
 * an ended call to DevServer, which emits callLearned, and the tests wait for that signal before
 * they fetch the lists over HTTP. Server, proxy, phones and tokens are made once and shared, so
 * rows gather during the run and a test looks at the newest one, at index 0. Two further tests
 * write a report to the listener's socket themselves, to show that the key header decides whether
 * it is taken.
 */
#include "core/networking/http_client.h"
#include "dev_server.h"
#include "fake_media.h"
#include "kamailio_server.h"
#include "peer_phone.h"
#include "unit/server/test_support.h"

#include "libs/sip/ua/call.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <nlohmann/json.hpp>

using kivora::sip::CallState;
using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::testing::FakeMediaEngine;
using kivora::sip::testing::KamailioServer;

namespace carried_calls_test {

using Json = nlohmann::ordered_json;

// The listener and the proxy are both given this key in initTestCase; reports pass only while the
// two agree.
const QString reportKey = QStringLiteral("k1v0raCallReportsTestKey42");

} // namespace carried_calls_test

// Calls placed through a private Kamailio that reports them, the way the demo's does, to the local
// contact-centre server: agent 1001 (Amira Haddad, acme) calls supervisor 1002 (Omar Nasser, acme), both played by
// the scripted peer's phone. Their media is the SIP tests' fake (no audio can run here, and none is
// looked at); the signalling is real. The lists are read over HTTP as the app reads them.
class CarriedCallsTest : public QObject {
    Q_OBJECT

    using Json = carried_calls_test::Json;

    // Members are destroyed in reverse order, so the phones go first, then the media engine and
    // the proxy they were made with, and the server last.
    DevServer server_;
    // The HTTP port for sign-in and lists; reportsPort_ is the separate one that takes call
    // reports over TCP.
    quint16 port_ = 0;
    quint16 reportsPort_ = 0;
    KamailioServer kamailio_;
    FakeMediaEngine media_;
    std::unique_ptr<PeerPhone> agent_;      // 1001
    std::unique_ptr<PeerPhone> supervisor_; // 1002

    // Returns before the phone is registered; initTestCase waits for both registrations together.
    std::unique_ptr<PeerPhone> startPhone(const QString &user) {
        auto phone = std::make_unique<PeerPhone>(
            PeerAccount{kamailio_.wsUrl(), user, KamailioServer::password(user), kamailio_.domain(), {}}, media_,
            nullptr);
        phone->start();
        return phone;
    }

    // Sends one request and gives back error answers like normal ones, so callers can look at
    // statusCode.
    HttpResponse call(const QByteArray &method, const QString &url, const QByteArray &body = {},
                      const QByteArray &token = {}) {
        HttpClient client(HttpClientOptions{std::chrono::milliseconds(3000), std::chrono::milliseconds(3000)});
        HttpHeaders headers{{"Content-Type", "application/json"}};
        if (!token.isEmpty())
            headers.emplace_back("Authorization", "Bearer " + token);
        HttpRequest request{method, QUrl(url), headers, body.isEmpty() ? std::nullopt : std::optional(body)};
        try {
            return server_test::await(client.send(request));
        } catch (const HttpException &failure) {
            // A failure that carries a response is an HTTP error status. Without one there was no
            // answer at all, and the exception goes on to fail the test.
            if (failure.response())
                return *failure.response();
            throw;
        }
    }

    QByteArray signIn(const QString &email, const QString &password) {
        const QByteArray body = QByteArray::fromStdString(
            Json{{"email", email.toStdString()}, {"password", password.toStdString()}, {"fcm_token", ""}}.dump());
        const HttpResponse answer = call("POST", QStringLiteral("http://acme.localhost:%1/api/login").arg(port_), body);
        // An empty token stands for a refused sign-in, and initTestCase checks for it.
        if (answer.statusCode != 200)
            return {};
        return QByteArray::fromStdString(Json::parse(answer.body.toStdString())["data"]["access_token"]);
    }

    // The rows of the first page of an acme list, as the user sees them.
    Json rows(const QString &path, const QByteArray &token) {
        const HttpResponse answer =
            call("GET", QStringLiteral("http://acme.localhost:%1/api%2").arg(port_).arg(path), {}, token);
        // An empty list stands for a refused request; a caller that then takes at(0) gets an
        // exception from the JSON library.
        if (answer.statusCode != 200)
            return Json::array();
        const Json body = Json::parse(answer.body.toStdString());
        // The lists wrap their rows differently. Here data is either the page itself or a list
        // whose first item is the page, and the rows are the page's own data field.
        if (path.startsWith(QLatin1String("/calllogs")) || path.startsWith(QLatin1String("/reporting/missed")))
            return body["data"].is_array() ? body["data"][0]["data"] : body["data"]["data"];
        // The inbound report puts its page one level deeper than the call log does.
        if (path.startsWith(QLatin1String("/reporting/inbound")))
            return body["data"]["data"]["data"];
        return body["data"]; // outbound: the bare page
    }

    // The agent's token reads the caller's history; the supervisor's reads the callee's history
    // and the reporting lists.
    QByteArray agentToken_;
    QByteArray supervisorToken_;

    // Sends a call report as Kamailio does, with this key header line ("" for none); returns the status line.
    // The listener runs on this thread: the socket is waited on through the event loop, never blocking it.
    QByteArray forgeReport(const QByteArray &keyLine) {
        // A call to 1001 that was never answered: answered is empty, the status is 487, and it
        // ended 30 seconds after it started. Once taken, it has to show up as missed by 1001.
        const QByteArray body = "call-id=forged-1\r\ncaller=+971500000001\r\ncallee=1001\r\nstarted=1765843200 0\r\n"
                                "answered=\r\nended=1765843230 0\r\nstatus=487\r\nreason=Request Terminated\r\n";
        QTcpSocket socket;
        QByteArray answer;
        connect(&socket, &QTcpSocket::readyRead, &socket, [&socket, &answer] { answer += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, reportsPort_);
        // The socket keeps what is written before the connection stands and sends it afterwards.
        // Over TCP the Content-Length tells the listener where the message ends, so it is computed
        // from the body.
        socket.write("MESSAGE sip:calls@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bKforged\r\n"
                     "From: <sip:kamailio@127.0.0.1>;tag=1\r\nTo: <sip:calls@127.0.0.1>\r\nCall-ID: forged@x\r\n"
                     "CSeq: 1 MESSAGE\r\n" +
                     keyLine + "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\n\r\n" + body);
        // The blank line ends the answer's headers. Without it within 5 seconds the result is
        // empty, which matches no expected status line.
        if (!QTest::qWaitFor([&answer] { return answer.contains("\r\n\r\n"); }, 5000))
            return {};
        return answer.left(answer.indexOf("\r\n"));
    }

private Q_SLOTS:
    // The order matters: the listener's port must be known before the proxy is told where to
    // report, and the proxy must run before the phones can register with it.
    void initTestCase() {
        server_.loadFixtures();
        port_ = server_.start();
        QVERIFY(port_ != 0);
        reportsPort_ = server_.listenForCallReports(carried_calls_test::reportKey.toLatin1());
        QVERIFY(reportsPort_ != 0);
        kamailio_.reportCallsTo(reportsPort_, carried_calls_test::reportKey);
        QVERIFY(kamailio_.start());
        agent_ = startPhone(QStringLiteral("1001"));
        supervisor_ = startPhone(QStringLiteral("1002"));
        QTRY_VERIFY_WITH_TIMEOUT(agent_->isRegistered() && supervisor_->isRegistered(), 10000);
        agentToken_ = signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        supervisorToken_ = signIn(QStringLiteral("supervisor@acme.test"), QStringLiteral("Super#1002"));
        QVERIFY(!agentToken_.isEmpty());
        QVERIFY(!supervisorToken_.isEmpty());
    }

    // Runs after failed tests as well, where a call may still be up; left alone, it would carry
    // over into the next row. Both ends are awaited, because the hang-up still has to travel
    // through the proxy.
    void cleanup() {
        for (PeerPhone *phone : {agent_.get(), supervisor_.get()}) {
            if (phone->currentCall() && !phone->currentCall()->isEnded())
                phone->hangup();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!agent_->currentCall() || agent_->currentCall()->isEnded(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!supervisor_->currentCall() || supervisor_->currentCall()->isEnded(), 5000);
    }

    // Each ended call is in the caller's history as outgoing and the callee's as incoming (or missed), and in
    // the tenant's reporting lists; a refused or abandoned call is a missed call of the callee's.
    void carriedCallsReachTheLists_data() {
        // A refuseWith of 0 means that the supervisor does not refuse; with answers also false the
        // phone just rings. missedEvent is left empty for the answered call, which is not in the
        // missed list.
        QTest::addColumn<int>("refuseWith");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("missedEvent");
        QTest::newRow("answered") << 0 << true << QString("ANSWERED") << QString();
        QTest::newRow("busy") << 486 << false << QString("BUSY") << QString("Busy Here");
        // 603 is listed as BUSY just like 486, and the hang-up reason is what tells them apart.
        QTest::newRow("declined") << 603 << false << QString("BUSY") << QString("Decline");
        // Here the missed list shows RINGCANCELED and not a SIP reason phrase.
        QTest::newRow("unanswered, the caller gives up")
            << 0 << false << QString("NO ANSWER") << QString("RINGCANCELED");
    }

    void carriedCallsReachTheLists() {
        QFETCH(int, refuseWith);
        QFETCH(bool, answers);
        QFETCH(QString, status);
        QFETCH(QString, missedEvent);
        // The phone is shared by all rows, so each row sets the three options again.
        supervisor_->refuseWith = refuseWith;
        supervisor_->autoAnswer = answers;
        supervisor_->answerDelay = std::chrono::milliseconds(200);
        // Created before the call, so the report cannot arrive unnoticed.
        QSignalSpy learned(&server_, &DevServer::callLearned);

        // The list holds whole seconds: a call started at 10:00:05.7 reads 10:00:05, which would
        // lie before an exact time taken at 10:00:05.5. One second of slack covers that.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(agent_->call(QStringLiteral("1002")));
        int talked = 0;
        if (answers) {
            QTRY_COMPARE_WITH_TIMEOUT(agent_->lastState(), CallState::Confirmed, 5000);
            QElapsedTimer talk;
            talk.start();
            // The call's length is part of what is checked: it lasts about two seconds.
            QTest::qWait(2000);
            QVERIFY(agent_->hangup());
            // Rounded to the nearest second: 2040 ms gives 2540 / 1000, which is 2. Calls that are
            // not answered keep 0.
            talked = int((talk.elapsed() + 500) / 1000);
        } else if (refuseWith == 0) {
            QTRY_COMPARE_WITH_TIMEOUT(agent_->lastState(), CallState::Progress, 5000); // it rings
            QVERIFY(agent_->hangup());                                                 // a CANCEL
        }
        QTRY_COMPARE_WITH_TIMEOUT(learned.size(), 1, 10000);
        // The count runs over the whole session, so this zero holds only while this test runs
        // before the one that sends refused reports. Qt Test runs the slots in the order they are
        // declared.
        QCOMPARE(server_.callReportListener()->refused(), 0);

        const Json outgoing = rows(QStringLiteral("/calllogs?per_page=200&page=1"), agentToken_).at(0);
        QCOMPARE(outgoing.value("phone_number", ""), "1002");
        QCOMPARE(outgoing.value("direction", ""), "outbound");
        QCOMPARE(QString::fromStdString(outgoing.value("status", "")), status);
        const QDateTime started =
            QDateTime::fromString(QString::fromStdString(outgoing.value("call_date", "")), "yyyy-MM-dd HH:mm:ss");
        QVERIFY2(started >= before && started <= QDateTime::currentDateTime(), outgoing.dump().c_str());
        // The test and the proxy measure the call separately and both end up in whole seconds, so
        // they may differ by one.
        QVERIFY2(std::abs(outgoing.value("duration", -1) - talked) <= 1, outgoing.dump().c_str());
        // The fallbacks differ on purpose: with both fields absent, -1 against -2 still fails.
        QCOMPARE(outgoing.value("talktime", -1), outgoing.value("duration", -2));

        // The same call from the other side: the number is now the caller's, and a call that was
        // not answered has the direction missed instead of inbound.
        const Json incoming = rows(QStringLiteral("/calllogs?per_page=200&page=1"), supervisorToken_).at(0);
        QCOMPARE(incoming.value("phone_number", ""), "1001");
        QCOMPARE(incoming.value("direction", ""), answers ? "inbound" : "missed");
        QCOMPARE(QString::fromStdString(incoming.value("status", "")), status);
        // Both histories come from one report, so length and start must match exactly, with no
        // slack.
        QCOMPARE(incoming.value("duration", -1), outgoing.value("duration", -2));
        QCOMPARE(incoming.value("call_date", ""), outgoing.value("call_date", "-"));

        const Json outbound = rows(QStringLiteral("/reporting/outbound?page=1"), supervisorToken_).at(0);
        QCOMPARE(outbound.value("dialed_number", ""), "1002");
        QCOMPARE(outbound.value("agent_ext", ""), "1001");
        QCOMPARE(QString::fromStdString(outbound.value("disposition", "")), status);

        // Both lists are read for each outcome, and at(0) throws on an empty one, so each needs at
        // least one row, if only an older one.
        const Json missed = rows(QStringLiteral("/reporting/missed?page=1"), supervisorToken_).at(0);
        const Json inbound = rows(QStringLiteral("/reporting/inbound?page=1"), supervisorToken_).at(0);
        // The same id is called linkedid in the outbound and inbound lists and callid in the
        // missed list. It shows whether a newest row belongs to this call.
        const std::string callId = outbound.value("linkedid", "");
        if (answers) {
            QCOMPARE(inbound.value("linkedid", ""), callId);
            QCOMPARE(inbound.value("caller_number", ""), "1001");
            QCOMPARE(inbound.value("agent", ""), "Omar Nasser");
            QCOMPARE(inbound.value("talk_time", ""), outbound.value("talk_time", "-"));
            // The missed list may hold older calls, so the check is that its newest row is not
            // this one.
            QVERIFY(missed.value("callid", "") != callId);
        } else {
            QCOMPARE(missed.value("callid", ""), callId);
            QCOMPARE(missed.value("caller_number", ""), "1001");
            QCOMPARE(QString::fromStdString(missed.value("hangup_reason", "")), missedEvent);
            QCOMPARE(missed["ring_details"].at(0).value("agent", ""), "Omar Nasser");
            QVERIFY(inbound.value("linkedid", "") != callId);
        }
    }

    // Only the configured SIP server writes calls: a report without its key is refused and changes nothing.
    void reportsWithoutTheKeyAreRefused_data() {
        QTest::addColumn<QByteArray>("keyLine");
        QTest::newRow("no key") << QByteArray();
        // Differs from the real key in the last digit alone, so comparing just the length or the
        // beginning would not pass this test.
        QTest::newRow("wrong key") << QByteArray("X-Call-Events-Key: k1v0raCallReportsTestKey43\r\n");
        QTest::newRow("empty key") << QByteArray("X-Call-Events-Key: \r\n");
    }

    void reportsWithoutTheKeyAreRefused() {
        QFETCH(QByteArray, keyLine);
        // The rows of this test add to the same running count, so it is compared with its value
        // just before.
        const int refusedBefore = server_.callReportListener()->refused();
        // The whole first pages are kept and compared, so an added, changed or reordered row would
        // show up.
        const Json historyBefore = rows(QStringLiteral("/calllogs?per_page=200&page=1"), agentToken_);
        const Json missedBefore = rows(QStringLiteral("/reporting/missed?page=1"), agentToken_);
        QCOMPARE(forgeReport(keyLine), QByteArray("SIP/2.0 403 Forbidden"));
        QCOMPARE(server_.callReportListener()->refused(), refusedBefore + 1);
        QCOMPARE(rows(QStringLiteral("/calllogs?per_page=200&page=1"), agentToken_), historyBefore);
        QCOMPARE(rows(QStringLiteral("/reporting/missed?page=1"), agentToken_), missedBefore);
    }

    // The same report with the key is taken: what the refusals above turned away is the key alone.
    void aReportWithTheKeyIsTaken() {
        QSignalSpy learned(&server_, &DevServer::callLearned);
        QCOMPARE(forgeReport("X-Call-Events-Key: " + carried_calls_test::reportKey.toLatin1() + "\r\n"),
                 QByteArray("SIP/2.0 200 OK"));
        // Compared without waiting: the call has to be learned by the time the 200 has arrived.
        QCOMPARE(learned.size(), 1);
        // The newest row of the agent's own history, expected first although the report's start
        // time is a fixed one.
        const Json missed = rows(QStringLiteral("/calllogs?per_page=200&page=1"), agentToken_).at(0);
        QCOMPARE(missed.value("phone_number", ""), "+971500000001");
        QCOMPARE(missed.value("direction", ""), "missed");
    }
};

// No window is shown here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(CarriedCallsTest)
#include "test_carried_calls.moc"
