#include "dev_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

constexpr size_t recordedLimit = 200;

DevJson parseBody(const QHttpServerRequest &request) {
    const auto body = DevJson::parse(request.body().toStdString(), nullptr, false);
    return body.is_discarded() ? DevJson::object() : body;
}

QByteArray dump(const DevJson &json) { return QByteArray::fromStdString(json.dump()); }

QString hostTenant(const QHttpServerRequest &request) {
    QString host = QString::fromLatin1(request.value("Host")).toLower();
    if (host.startsWith(QLatin1Char('['))) // [::1]:port
        return {};
    host = host.section(QLatin1Char(':'), 0, 0);
    if (!host.endsWith(QLatin1String(".localhost")))
        return {};
    return host.chopped(int(sizeof(".localhost") - 1));
}

QString bearerToken(const QHttpServerRequest &request) {
    const QByteArray header = request.value("Authorization");
    return header.startsWith("Bearer ") ? QString::fromLatin1(header.mid(7)) : QString();
}

QString methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    default: return QStringLiteral("OTHER");
    }
}

} // namespace

DevServer::DevServer(QObject *parent) : QAbstractHttpServer(parent) {}

void DevServer::loadFixtures(const QString &fixturesDir) { directory_.load(fixturesDir); }

quint16 DevServer::start(quint16 port) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto *v4 = new QTcpServer(this);
        if (!v4->listen(QHostAddress::LocalHost, port)) {
            delete v4;
            return 0;
        }
        auto *v6 = new QTcpServer(this);
        if (v6->listen(QHostAddress::LocalHostIPv6, v4->serverPort())) {
            bind(v4);
            bind(v6);
            return v4->serverPort();
        }
        delete v6;
        delete v4;
        if (port != 0) // a fixed port that is taken on ::1 cannot be helped
            return 0;
    }
    return 0;
}

void DevServer::addFault(DevFault fault) { faults_.push_back(std::move(fault)); }
void DevServer::clearFaults() { faults_.clear(); }
void DevServer::revokeTokens(const QString &tenant) { directory_.revokeTokens(tenant); }

bool DevServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    const QString tenant = hostTenant(request);
    const QUrl url = request.url();
    QString target = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    requests_.push_back({tenant, methodName(request.method()).toLatin1(), target, request.value("Authorization"), request.body()});
    if (requests_.size() > recordedLimit)
        requests_.pop_front();

    if (tenant.isEmpty()) {
        respond(request, socket, control(url.path(), request));
        return true;
    }
    if (auto fault = takeFault(tenant, url.path())) {
        respond(request, socket, *fault);
        return true;
    }
    respond(request, socket, route(tenant, request));
    return true;
}

void DevServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    respond(request, socket, Answer{404, dump({{"message", "not_found"}})});
}

std::optional<DevServer::Answer> DevServer::takeFault(const QString &tenant, const QString &path) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if ((!it->tenant.isEmpty() && it->tenant != tenant) || (!it->path.isEmpty() && it->path != path))
            continue;
        Answer answer{it->status, it->body.isEmpty() ? dump({{"message", "injected_fault"}}) : it->body, it->contentType, it->delay};
        if (it->count > 0 && --it->count == 0)
            faults_.erase(it);
        return answer;
    }
    return std::nullopt;
}

DevServer::Answer DevServer::control(const QString &path, const QHttpServerRequest &request) {
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    if (path == QLatin1String("/__dev/faults") && request.method() == QHttpServerRequest::Method::Delete) {
        clearFaults();
        return Answer{200, dump({{"status", true}})};
    }
    if (path == QLatin1String("/__dev/faults") && post) {
        const DevJson body = parseBody(request);
        DevFault fault;
        fault.tenant = QString::fromStdString(body.value("tenant", ""));
        fault.path = QString::fromStdString(body.value("path", ""));
        fault.status = body.value("status", 500);
        fault.body = QByteArray::fromStdString(body.value("body", ""));
        fault.contentType = QByteArray::fromStdString(body.value("content_type", "application/json"));
        fault.delay = std::chrono::milliseconds(body.value("delay_ms", 0));
        fault.count = body.value("count", 1);
        addFault(std::move(fault));
        return Answer{200, dump({{"status", true}})};
    }
    if (path == QLatin1String("/__dev/revoke") && post) {
        revokeTokens(QString::fromStdString(parseBody(request).value("tenant", "")));
        return Answer{200, dump({{"status", true}})};
    }
    return Answer{404, dump({{"message", "not_found"}})};
}

DevServer::Answer DevServer::route(const QString &tenant, const QHttpServerRequest &request) {
    if (!directory_.hasTenant(tenant))
        return Answer{404, dump({{"status", false}, {"message", "company_not_found"}, {"errors", DevJson::array()}})};
    const QString path = request.url().path();
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    if (path == QLatin1String("/api/login") && post)
        return login(tenant, request);

    const QString token = bearerToken(request);
    const auto session = directory_.session(tenant, token);
    if (!session)
        return Answer{401, dump({{"message", "Unauthenticated."}})};
    const DevJson *user = directory_.user(tenant, session->email);
    const DevJson &fixture = *directory_.tenant(tenant);

    if (path == QLatin1String("/api/logout") && post) {
        directory_.revokeToken(token);
        return Answer{200, dump({{"status", true}, {"message", "Successfully logged out"}})};
    }
    if (path == QLatin1String("/api/permissions") && !post) {
        const DevJson data{{"user", {{"id", user->value("id", 0)},
                                     {"name", user->value("first_name", "") + std::string(" ") + user->value("last_name", "")},
                                     {"email", user->value("email", "")}}},
                           {"roles", user->value("roles", DevJson::array())},
                           {"permissions", user->value("permissions", DevJson::array())}};
        return Answer{200, dump({{"status", true}, {"data", data}, {"message", "Permissions retrieved"}, {"errors", DevJson::array()}})};
    }
    if (path == QLatin1String("/api/user-status") && !post)
        return Answer{200, dump({{"success", true}, {"data", directory_.agentStatus(tenant, session->email).toStdString()}})};
    if (path == QLatin1String("/api/operations/status/update") && post) {
        const DevJson body = parseBody(request);
        const std::string name = body.value("name", "");
        for (const DevJson &status : fixture.value("statuses", DevJson::array())) {
            if (status.value("name", "") == name) {
                directory_.setAgentStatus(tenant, session->email, QString::fromStdString(name));
                return Answer{200, dump({{"status", "success"}, {"message", "Status updated"}})};
            }
        }
        return Answer{422, dump({{"status", "error"}, {"message", "unknown_status"}})};
    }
    if (path == QLatin1String("/api/ccDashboard") && !post)
        return Answer{200, dump({{"status", true}, {"data", fixture.value("dashboard", DevJson::object())}})};
    return Answer{404, dump({{"message", "not_found"}})};
}

DevServer::Answer DevServer::login(const QString &tenant, const QHttpServerRequest &request) {
    const DevJson body = parseBody(request);
    const QString email = QString::fromStdString(body.value("email", ""));
    const DevJson *user = directory_.user(tenant, email);
    if (!user || user->value("password", "") != body.value("password", std::string("-")))
        return Answer{401, dump({{"status", false},
                                 {"message", DevJson::array({"Unauthorized"})},
                                 {"errors", {{"error", "invalid_email_or_password"}}}})};

    const DevJson &fixture = *directory_.tenant(tenant);
    const DevJson sipTemplate = fixture.value("sip", DevJson::object());
    const std::string extension = user->value("extension", DevJson()).dump();
    std::string registerUrl = sipTemplate.value("register_url", "");
    if (const auto at = registerUrl.find("{extension}"); at != std::string::npos)
        registerUrl.replace(at, std::string("{extension}").size(), extension);

    DevJson profile = DevJson::object();
    for (const char *key : {"id", "email", "first_name", "last_name"})
        profile[key] = user->value(key, DevJson());
    profile["is_active"] = 1;
    profile["company_id"] = 1;
    profile["name"] = user->value("first_name", "") + std::string(" ") + user->value("last_name", "");

    const DevJson data{
        {"access_token", directory_.issueToken(tenant, email).toStdString()},
        {"sip", {{"sip_communication_type", sipTemplate.value("sip_communication_type", "")},
                 {"register_url", registerUrl},
                 {"extension", user->value("extension", DevJson())},
                 {"sip_password", user->value("sip_password", "")},
                 {"pbx_url", sipTemplate.value("pbx_url", "")},
                 {"socket_url", sipTemplate.value("socket_url", "")},
                 {"caller_info_url", sipTemplate.value("caller_info_url", "")}}},
        {"user", profile},
        {"statuses", fixture.value("statuses", DevJson::array())},
        {"ui_constructor", {{"screen_after_login", user->value("screen_after_login", "phone")},
                            {"screen_home", {{"last_login", "2026-01-01 09:00:00"}}},
                            {"show_cid", fixture.value("show_cid", false)}}},
        {"settings", fixture.value("settings", DevJson::array())}};
    return Answer{200, dump({{"status", true}, {"data", data}, {"message", DevJson::array()}, {"errors", DevJson::array()}})};
}

void DevServer::respond(const QHttpServerRequest &request, QTcpSocket *socket, Answer answer) {
    auto send = [answer](QHttpServerResponder responder) {
        responder.write(answer.body, answer.contentType, static_cast<QHttpServerResponder::StatusCode>(answer.status));
    };
    if (answer.delay.count() <= 0) {
        send(makeResponder(request, socket));
        return;
    }
    // A slow answer: the responder waits, unless the client has given up and its socket is gone.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QTimer::singleShot(answer.delay, this, [responder, send, guard = QPointer<QTcpSocket>(socket)]() mutable {
        if (guard)
            send(std::move(*responder));
    });
}
