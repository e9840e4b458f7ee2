/*
 * Runs the devserver executable as a child process and talks to it over real HTTP. initTestCase
 * must come first: it reads the port the server chose from its output into port_, which the later
 * slots put into their URLs. Requests go through call(), which hands error answers back as
 * ordinary responses so that tests can compare status codes. The one process serves the whole run,
 * and cleanupTestCase ends it.
 */
#include "core/networking/http_client.h"
#include "unit/server/test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using server_test::await;

// The devserver program as the demo starts it: a free port on 127.0.0.1 and ::1, tenants by host name,
// faults switched on over HTTP.
class DevServerProgramTest : public QObject {
    Q_OBJECT

    QProcess server_;
    quint16 port_ = 0;

    // An HTTP error such as 404 arrives as an exception carrying the response, which is unpacked
    // here; a failure with no response, such as a refused connection, is rethrown and fails the
    // test.
    HttpResponse call(QByteArray method, const QString &url, const QByteArray &body = {}) {
        HttpClient client(HttpClientOptions{std::chrono::milliseconds(3000), std::chrono::milliseconds(3000)});
        HttpRequest request{method,
                            QUrl(url),
                            {{"Content-Type", "application/json"}},
                            body.isEmpty() ? std::nullopt : std::optional(body)};
        try {
            return await(client.send(request));
        } catch (const HttpException &failure) {
            if (failure.response())
                return *failure.response();
            throw;
        }
    }

private Q_SLOTS:
    void initTestCase() {
        server_.start(qEnvironmentVariable("KIVORA_BINARY_DIR") + QStringLiteral("/bin/kivora-devserver"),
                      {"--port", "0"});
        QVERIFY(server_.waitForStarted());
        const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
        QByteArray output;
        // Each poll drains the pipe, so the pieces are appended to output; matching a single read
        // could miss a line that arrives split.
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += server_.readAllStandardOutput(), listening.match(QString::fromUtf8(output)).hasMatch()), 5000);
        port_ = listening.match(QString::fromUtf8(output)).captured(1).toUShort();
        QVERIFY(output.contains("acme: agent@acme.test / Agent#1001"));
    }

    void cleanupTestCase() {
        server_.terminate();
        server_.waitForFinished(3000);
    }

    void tenantsAnswerOnBothLoopbackAddresses() {
        const QByteArray login = R"({"email":"agent@acme.test","password":"Agent#1001","fcm_token":""})";
        QCOMPARE(call("POST", QStringLiteral("http://acme.localhost:%1/api/login").arg(port_), login).statusCode, 200);
        // The bare address names no tenant, yet getting a 404 at all proves that the IPv6 listener
        // answers.
        QCOMPARE(call("GET", QStringLiteral("http://[::1]:%1/api/permissions").arg(port_)).statusCode,
                 404); // no tenant
        QCOMPARE(call("POST", QStringLiteral("http://nosuch.localhost:%1/api/login").arg(port_), login).statusCode,
                 404);
    }

    void faultsAreSwitchedOnOverHttp() {
        const QString control = QStringLiteral("http://127.0.0.1:%1/__dev/faults").arg(port_);
        QCOMPARE(
            call(
                "POST", control,
                R"({"tenant":"acme","path":"/api/login","status":500,"body":"<html>down</html>","content_type":"text/html","delay_ms":200})")
                .statusCode,
            200);
        QElapsedTimer elapsed;
        elapsed.start();
        const HttpResponse answer = call("POST", QStringLiteral("http://acme.localhost:%1/api/login").arg(port_), "{}");
        QCOMPARE(answer.statusCode, 500);
        QCOMPARE(answer.body, QByteArray("<html>down</html>"));
        // The fault delays by 200 ms; 180 leaves 20 ms for timer inaccuracy.
        QVERIFY(elapsed.elapsed() >= 180);
        QCOMPARE(call("POST", QStringLiteral("http://acme.localhost:%1/api/login").arg(port_), "{}").statusCode,
                 401); // used up
    }
};

QTEST_GUILESS_MAIN(DevServerProgramTest)
#include "test_devserver.moc"
