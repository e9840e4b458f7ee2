/*
 * Makes an in-process DevServer answer /api/permissions with a 302, then reads the server's
 * request log to see where the client went and which Authorization header it sent. The server and
 * the client with its token are set up once and shared, while init() clears the faults, so each
 * test arms its own redirect.
 */
#include "../../unit/server/test_support.h"

#include "core/networking/http_client.h"
#include "dev_server.h"

#include <QtTest>

using server_test::await;

// A bearer token set on a client must never travel to another origin by way of a redirect.
class RedirectTest : public QObject {
    Q_OBJECT

    QUrl acme(const QString &path) const {
        return QUrl(QStringLiteral("http://acme.localhost:%1%2").arg(port_).arg(path));
    }

    // A bare path as location stays on acme's origin; a full URL can name another one.
    void redirectPermissionsTo(const QString &location) {
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = QStringLiteral("/api/permissions");
        fault.status = 302;
        fault.location = location.toUtf8();
        server_.addFault(fault);
    }

private Q_SLOTS:
    void initTestCase() {
        server_.loadFixtures();
        port_ = server_.start();
        QVERIFY(port_ != 0);
        client_.setDefaultHeader("Authorization", "Bearer secret-token-1");
    }

    void init() { server_.clearFaults(); }

    void sameOriginRedirectKeepsTheToken() {
        redirectPermissionsTo(QStringLiteral("/api/user-status"));
        try {
            await(client_.get(acme(QStringLiteral("/api/permissions"))));
        } catch (const HttpException &) {
            // The answer itself does not matter here, only where the token went.
        }
        // The last logged request is the redirected one; had the client stayed put, this would be
        // /api/permissions.
        QCOMPARE(server_.requests().back().target, QStringLiteral("/api/user-status"));
        QCOMPARE(server_.requests().back().authorization, QByteArray("Bearer secret-token-1"));
    }

    void otherOriginRedirectIsRefused() {
        // Same scheme and port, so the host name alone makes this another origin.
        redirectPermissionsTo(QStringLiteral("http://globex.localhost:%1/api/user-status").arg(port_));
        const quint64 before = server_.requestsSeen();
        QVERIFY_THROWS_EXCEPTION(HttpException, await(client_.get(acme(QStringLiteral("/api/permissions")))));
        // The exception alone would not prove that globex was never contacted, so the log is
        // searched too.
        for (const auto &request : server_.requestsSince(before))
            QVERIFY2(request.tenant != u"globex", "the request followed the redirect to another host");
    }

private:
    DevServer server_;
    quint16 port_ = 0;
    HttpClient client_;
};

QTEST_GUILESS_MAIN(RedirectTest)
#include "test_redirects.moc"
