#pragma once

#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "dev_server.h"
#include "unit/server/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

// The local contact-centre server in the test process, and a signed-in session of its tenant "acme" in the
// preference store, as the CRM state holders read it before every operation.
class CrmTestServer {
public:
    void start() {
        server.loadFixtures();
        port = server.start();
        QVERIFY(port != 0);
        ServerConfig::setServiceDomain(domain());
        server_test::openFreshPreferences(dir_);
        HttpClientFactory::getClient();
    }

    QString domain() const { return QStringLiteral("localhost:%1").arg(port); }

    // A fresh token of the agent stored with the tenant, as a sign-in leaves them.
    void signIn() {
        HttpClient plain;
        const HttpResponse login =
            server_test::await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port)),
                                          Json{{"email", "agent@acme.test"}, {"password", "Agent#1001"}}));
        const QString token = QString::fromStdString(login.json()["data"]["access_token"].get<std::string>());
        SharedPref &prefs = SharedPref::preferences();
        server_test::await(prefs.setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        server_test::await(prefs.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        server_test::await(prefs.setString(QStringLiteral("accessToken"), token));
    }

    // Answers the next request to path (such as "/api/contacts") so.
    void fault(const QString &path, int status, const QByteArray &body, bool html = false, int delayMs = 0,
               bool applyFirst = false) {
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = path;
        fault.status = status;
        fault.body = body;
        fault.contentType = html ? "text/html" : "application/json";
        fault.delay = std::chrono::milliseconds(delayMs);
        fault.applyFirst = applyFirst;
        server.addFault(fault);
    }

    // A POST of the stored agent's session that is none of the application's, such as another agent changing
    // a record the application shows (path such as "/api/tickets/update/102").
    HttpResponse postAsAnotherClient(const QString &path, const Json &body) const {
        HttpClient other;
        const QString token = SharedPref::preferences().getString(QStringLiteral("accessToken")).value_or(QString());
        other.setDefaultHeader("Authorization", "Bearer " + token.toUtf8());
        return server_test::await(other.post(QUrl(QStringLiteral("http://acme.localhost:%1").arg(port) + path), body));
    }

    // Puts a ticket back as the fixture has it, with changes, through the server.
    void storeFixtureTicket(int64_t id, const Json &changes) const {
        QFile file(QStringLiteral(KIVORA_DEVSERVER_FIXTURES) + QStringLiteral("/tickets/acme.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json fixture = Json::parse(file.readAll().toStdString());
        Json stored;
        for (const Json &ticket : fixture["tickets"])
            if (ticket.value("id", Json()) == Json(id))
                stored = ticket;
        QVERIFY(stored.is_object());
        for (const auto &[key, value] : changes.items())
            stored[key] = value;
        QCOMPARE(postAsAnotherClient(QStringLiteral("/api/tickets/update/%1").arg(id), stored).statusCode, 200);
    }

    // The path and query of every recorded request whose path begins with prefix.
    QStringList targets(const QString &prefix) const {
        QStringList found;
        for (const auto &request : server.requests())
            if (request.target.startsWith(prefix))
                found << request.target;
        return found;
    }

    // The targets of requests to prefix + endpoint + "?" recorded after the last request to marker.
    QStringList targetsAfter(const QString &marker, const QString &prefix, const QString &endpoint) const {
        QStringList found;
        for (const QString &target : targets(QStringLiteral("/api/"))) {
            if (target == marker)
                found.clear();
            else if (target.startsWith(prefix + endpoint + QLatin1Char('?')))
                found << target;
        }
        return found;
    }

    // The log keeps only the latest requests, so a step's requests are told by their running number: take a
    // mark before the step and read what came after it, never the log's size.
    quint64 mark() const { return server.requestsSeen(); }

    // The targets of requests to path (itself, or with a query) recorded after mark, oldest first; with a page,
    // only those asking for that page.
    QStringList targetsSince(quint64 mark, const QString &path, const QString &page = {}) const {
        QStringList found;
        for (const auto &request : server.requestsSince(mark))
            if ((request.target == path || request.target.startsWith(path + QLatin1Char('?'))) &&
                (page.isEmpty() || queryValue(request.target, "page") == page))
                found << request.target;
        return found;
    }
    int loadsSince(quint64 mark, const QString &path, const QString &page = {}) const {
        return int(targetsSince(mark, path, page).size());
    }

    // The decoded value of key in a recorded target's query, or "<none>".
    static QString queryValue(const QString &target, const char *key) {
        const QUrlQuery query(target.section(QLatin1Char('?'), 1));
        return query.hasQueryItem(QLatin1String(key)) ? query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded)
                                                      : QStringLiteral("<none>");
    }

    DevServer server;
    quint16 port = 0;

private:
    QTemporaryDir dir_;
};
