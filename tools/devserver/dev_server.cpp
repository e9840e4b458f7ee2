/*
 * Serves several tenants' APIs from one process, telling them apart by host name. handleRequest
 * records each request and sends it one of three ways: to control when the host names no tenant,
 * to an injected fault if one matches, or to route, which checks tenant and token and then asks
 * the stores in turn. Each way ends in an Answer that respond writes at once, after a delay, or
 * when releaseHeld is called. Calls reported to the listener enter through learnCall into stores
 * that route reads. Fixtures have to be loaded before tenants can be served.
 */
#include "dev_server.h"

#include "carried_call_rows.h"
#include "dev_paging.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <utility>

namespace {

// Once more requests than this are recorded, the oldest is dropped for each new one.
constexpr size_t recordedLimit = 200;

// Parsing without exceptions marks a bad body as discarded, and an empty body counts as bad. Both
// become an empty object, so handlers can read keys with defaults and need no error path of their
// own.
DevJson parseBody(const QHttpServerRequest &request) {
    const auto body = DevJson::parse(request.body().toStdString(), nullptr, false);
    return body.is_discarded() ? DevJson::object() : body;
}

QByteArray dump(const DevJson &json) { return QByteArray::fromStdString(json.dump()); }

// The tenant is the part of the host before ".localhost", without the port and in lower case:
// "Acme.localhost:8080" gives "acme". Plain "localhost" and numeric addresses give an empty
// tenant, which sends the request to control.
QString hostTenant(const QHttpServerRequest &request) {
    QString host = QString::fromLatin1(request.value("Host")).toLower();
    // The cut at the first colon below would fall inside an IPv6 address.
    if (host.startsWith(QLatin1Char('['))) // [::1]:port
        return {};
    host = host.section(QLatin1Char(':'), 0, 0);
    if (!host.endsWith(QLatin1String(".localhost")))
        return {};
    // sizeof counts the closing zero of the literal, hence the -1.
    return host.chopped(int(sizeof(".localhost") - 1));
}

// The header must begin with "Bearer ", seven characters with the space and in this case;
// otherwise the token is empty.
QString bearerToken(const QHttpServerRequest &request) {
    const QByteArray header = request.value("Authorization");
    return header.startsWith("Bearer ") ? QString::fromLatin1(header.mid(7)) : QString();
}

QString methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    // A method not listed, such as PATCH, gets a name that none of the comparisons in CrmStore
    // match.
    default:
        return QStringLiteral("OTHER");
    }
}

} // namespace

DevServer::DevServer(QObject *parent) : QAbstractHttpServer(parent) {}

// An exception from one store, such as CrmStore throws for an unreadable file, passes to the
// caller and leaves the stores after it unloaded.
void DevServer::loadFixtures(const QString &fixturesDir) {
    directory_.load(fixturesDir);
    crm_.load(fixturesDir);
    tickets_.load(fixturesDir);
    callLogs_.load(fixturesDir);
    callRecords_.load(fixturesDir);
    dashboard_.load(fixturesDir);
    performance_.load(fixturesDir);
    attendanceTraffic_.load(fixturesDir);
}

quint16 DevServer::start(quint16 port) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto *v4 = new QTcpServer(this);
        if (!v4->listen(QHostAddress::LocalHost, port)) {
            delete v4;
            return 0;
        }
        auto *v6 = new QTcpServer(this);
        if (v6->listen(QHostAddress::LocalHostIPv6, v4->serverPort())) {
            // bind comes only when both listen, so a failed pair can be deleted without the HTTP
            // server having known of it.
            bind(v4);
            bind(v6);
            listeners_ = {v4, v6};
            return v4->serverPort();
        }
        delete v6;
        delete v4;
        if (port != 0) // a fixed port that is taken on ::1 cannot be helped
            return 0;
    }
    return 0;
}

void DevServer::stop() {
    // The member list is emptied as the loop starts, so a second stop finds nothing to do. The
    // guarded pointers skip a listener that has been deleted already.
    for (const QPointer<QTcpServer> &listener : std::exchange(listeners_, {})) {
        if (!listener)
            continue;
        listener->close();
        // Connections kept open by clients are cut too, or their next request would still be answered.
        for (QTcpSocket *socket : listener->findChildren<QTcpSocket *>())
            socket->abort();
        // Deleted later from the event loop, so stop may be called from code that one of the
        // listener's own signals is still running.
        listener->deleteLater();
    }
}

quint16 DevServer::listenForCallReports(QByteArray key, quint16 port) {
    // The old listener goes first, so that its port is free if the new one asks for the same.
    delete callReportListener_;
    callReportListener_ = new CallReportListener(
        std::move(key), [this](const CarriedCall &call) { learnCall(call); }, this);
    return callReportListener_->listen(port);
}

// One call can give rows on both sides. Each tenant with a user on the caller's extension gets a
// history row and an outbound row; each with one on the callee's gets a history row and an
// answered or a missed row. The same extension may exist in several tenants, and all of them get
// the rows; a number that is no user's extension adds nothing.
void DevServer::learnCall(const CarriedCall &call) {
    auto name = [](const DevJson &user) {
        return user.value("first_name", "") + std::string(" ") + user.value("last_name", "");
    };
    for (const auto &[tenant, user] : directory_.usersWithExtension(call.caller.toStdString())) {
        callLogs_.addCarriedCall(tenant, call.caller.toStdString(), carried_call_rows::historyRow(call, true, *user));
        callRecords_.addCarriedCall(tenant, CallRecordStore::List::Outbound,
                                    carried_call_rows::outboundRow(call, name(*user)));
    }
    for (const auto &[tenant, user] : directory_.usersWithExtension(call.callee.toStdString())) {
        callLogs_.addCarriedCall(tenant, call.callee.toStdString(), carried_call_rows::historyRow(call, false, *user));
        // The answer time alone decides: without one the call counts as missed, whatever ended it.
        if (call.answered.isValid())
            callRecords_.addCarriedCall(tenant, CallRecordStore::List::Answered,
                                        carried_call_rows::answeredRow(call, name(*user)));
        else
            callRecords_.addCarriedCall(tenant, CallRecordStore::List::Missed,
                                        carried_call_rows::missedRow(call, name(*user)));
    }
    // Emitted last, so whoever waits for the signal finds the rows already added.
    Q_EMIT callLearned(call.callId);
}

// Faults are kept in the order they were added, and takeFault uses the first that matches, so a
// broad fault added early hides a narrower one behind it.
void DevServer::addFault(DevFault fault) { faults_.push_back(std::move(fault)); }
void DevServer::clearFaults() { faults_.clear(); }

int DevServer::releaseHeld() {
    std::vector<std::function<void()>> held;
    // Swapped out first, so an answer that comes to be held while these are sent goes to the
    // emptied member and not into the vector being walked. It also means each one is sent only
    // once.
    held.swap(held_);
    for (const std::function<void()> &send : held)
        send();
    // Counts answers whose client has left as well, although nothing is written for those.
    return int(held.size());
}
void DevServer::revokeTokens(const QString &tenant) { directory_.revokeTokens(tenant); }

bool DevServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    const QString tenant = hostTenant(request);
    const QUrl url = request.url();
    // Kept percent-encoded, so the record shows escapes such as "%2B", while the matching below
    // works on the decoded path.
    QString target = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    // Recorded before anything can divert the request, so faulted, refused and control requests
    // are in the list too. The running number goes on past the limit, so it still identifies an
    // entry after older ones were dropped.
    requests_.push_back({tenant, methodName(request.method()).toLatin1(), target, request.value("Authorization"),
                         request.body(), ++requestsSeen_});
    if (requests_.size() > recordedLimit)
        requests_.pop_front();

    if (tenant.isEmpty()) {
        respond(request, socket, control(url.path(), request));
        return true;
    }
    // A fault comes ahead of the tenant and token checks in route, so it also hits logins and
    // requests without a session.
    if (auto fault = takeFault(tenant, url.path())) {
        if (fault->applyFirst) {
            // The request is carried out in full and only its answer changed: a contact create
            // that is answered with an injected 500 has still stored the contact, as when a server
            // fails after doing the work.
            Answer handled = route(tenant, request);
            // Status, delay, cut and hold are the fault's. The body stays the route's unless the
            // fault brings one or the status is 204, which allows no body; content type and
            // location stay the route's in any case.
            handled.status = fault->status;
            handled.delay = fault->delay;
            if (!fault->body.isEmpty())
                handled.body = fault->body;
            else if (fault->status == 204)
                handled.body.clear();
            handled.cutAfter = fault->cutAfter;
            handled.held = fault->held;
            fault = handled;
        }
        respond(request, socket, *fault);
        return true;
    }
    respond(request, socket, route(tenant, request));
    // True tells Qt that the request was taken, so it does not go on to missingHandler.
    return true;
}

void DevServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    respond(request, socket, Answer{404, dump({{"message", "not_found"}})});
}

std::optional<DevServer::Answer> DevServer::takeFault(const QString &tenant, const QString &path) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // An empty tenant or path in a fault matches any. Otherwise it must be equal; the path is
        // compared whole, without the query.
        if ((!it->tenant.isEmpty() && it->tenant != tenant) || (!it->path.isEmpty() && it->path != path))
            continue;
        // applyFirst keeps an empty body empty, because handleRequest reads that as a sign to
        // leave the route's own body in place.
        const bool defaultBody = it->body.isEmpty() && !it->applyFirst && !it->noBody;
        Answer answer{it->status,      defaultBody ? dump({{"message", "injected_fault"}}) : it->body,
                      it->contentType, it->delay,
                      it->location,    it->applyFirst,
                      it->cutAfter,    it->held};
        // A count of 2 serves two requests and the fault is erased with the second; one that
        // starts at 0 or less is never used up and lasts until clearFaults. The answer is copied
        // before this, as erasing destroys the fault.
        if (it->count > 0 && --it->count == 0)
            faults_.erase(it);
        return answer;
    }
    return std::nullopt;
}

// Reached only through a host without a tenant, so these paths cannot collide with a tenant's API,
// and they ask for no token.
DevServer::Answer DevServer::control(const QString &path, const QHttpServerRequest &request) {
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    if (path == QLatin1String("/__dev/faults") && request.method() == QHttpServerRequest::Method::Delete) {
        clearFaults();
        return Answer{200, dump({{"status", true}})};
    }
    if (path == QLatin1String("/__dev/faults") && post) {
        const DevJson body = parseBody(request);
        // A missing key falls back to a default, so a body of {} gives a single 500 to the next
        // request of any tenant. There is no key for held, as none of these endpoints calls
        // releaseHeld.
        DevFault fault;
        fault.tenant = QString::fromStdString(body.value("tenant", ""));
        fault.path = QString::fromStdString(body.value("path", ""));
        fault.status = body.value("status", 500);
        fault.body = QByteArray::fromStdString(body.value("body", ""));
        fault.contentType = QByteArray::fromStdString(body.value("content_type", "application/json"));
        fault.delay = std::chrono::milliseconds(body.value("delay_ms", 0));
        fault.location = QByteArray::fromStdString(body.value("location", ""));
        fault.count = body.value("count", 1);
        fault.applyFirst = body.value("apply_first", false);
        fault.noBody = body.value("no_body", false);
        // The type of the default decides the type value returns, so -1 is given as qint64. It
        // means that the body is not cut.
        fault.cutAfter = body.value("cut_after", qint64(-1));
        addFault(std::move(fault));
        return Answer{200, dump({{"status", true}})};
    }
    if (path == QLatin1String("/__dev/permissions") && post) {
        const DevJson body = parseBody(request);
        setPermissions(QString::fromStdString(body.value("tenant", "")),
                       QString::fromStdString(body.value("email", "")), body.value("permissions", DevJson::array()));
        return Answer{200, dump({{"status", true}})};
    }
    if (path == QLatin1String("/__dev/agent-status") && post) {
        const DevJson body = parseBody(request);
        setAgentStatus(QString::fromStdString(body.value("tenant", "")),
                       QString::fromStdString(body.value("email", "")),
                       QString::fromStdString(body.value("status", "")));
        return Answer{200, dump({{"status", true}})};
    }
    if (path == QLatin1String("/__dev/dashboard") && post) {
        // An absent "body" is passed on as null, which matters to the "custom" scenario only.
        const DevJson body = parseBody(request);
        setDashboardScenario(QString::fromStdString(body.value("tenant", "")), body.value("scenario", "fixture"),
                             body.value("body", DevJson()));
        return Answer{200, dump({{"status", true}})};
    }
    if (path == QLatin1String("/__dev/revoke") && post) {
        revokeTokens(QString::fromStdString(parseBody(request).value("tenant", "")));
        return Answer{200, dump({{"status", true}})};
    }
    return Answer{404, dump({{"message", "not_found"}})};
}

// The checks run in a fixed order: the tenant must exist, login is served without a token because
// it is what hands one out, and everything after that needs a session. The first branch that
// answers ends the search.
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
    // The uses of user below rely on the session's email naming a user, as it does for tokens
    // issued by login. The fixture is present because hasTenant has passed.
    const DevJson *user = directory_.user(tenant, session->email);
    const DevJson &fixture = *directory_.tenant(tenant);

    if (path == QLatin1String("/api/logout") && post) {
        // Revokes only the token this request came with, where revokeTokens takes a whole tenant.
        directory_.revokeToken(token);
        return Answer{200, dump({{"status", true}, {"message", "Successfully logged out"}})};
    }
    if (path == QLatin1String("/api/permissions") && !post)
        return permissions(tenant, *user);
    if (path == QLatin1String("/api/user-status") && !post)
        return Answer{
            200, dump({{"success", true}, {"data", directory_.agentStatus(tenant, session->email).toStdString()}})};
    if (path == QLatin1String("/api/operations/status/update") && post) {
        const DevJson body = parseBody(request);
        const std::string name = body.value("name", "");
        // Only a status listed in the tenant's fixture is accepted; another name gets 422 and is
        // not stored. "status" is a string in these two answers, not the boolean that most others
        // here use.
        for (const DevJson &status : fixture.value("statuses", DevJson::array())) {
            if (status.value("name", "") == name) {
                directory_.setAgentStatus(tenant, session->email, QString::fromStdString(name));
                return Answer{200, dump({{"status", "success"}, {"message", "Status updated"}})};
            }
        }
        return Answer{422, dump({{"status", "error"}, {"message", "unknown_status"}})};
    }
    if (path == QLatin1String("/api/ccDashboard") && !post)
        return Answer{200, dump(dashboard_.next(tenant))};
    // The stores are asked in turn, and an empty result passes the request to the next one. A path
    // that two of them serve goes to the one asked first, so moving a block can change which store
    // answers; CrmStore comes last.
    if (auto reply = callLogs_.route(tenant, methodName(request.method()).toLatin1(), path,
                                     request.url().query(QUrl::FullyEncoded), parseBody(request),
                                     "http://" + request.value("Host").toStdString() + "/api",
                                     TenantDirectory::extensionOf(*user)))
        return Answer{reply->status, dump(reply->body)};
    if (auto reply = callReports_.route(tenant, post, path, parseBody(request)))
        return Answer{reply->status, dump(reply->body)};
    if (path.startsWith(QLatin1String("/api/reporting/listen/")) && !post)
        return listen(fixture, request);
    if (auto reply = performance_.route(tenant, request.url()))
        return Answer{reply->status, reply->body};
    if (auto reply = attendanceTraffic_.route(tenant, request.url()))
        return Answer{reply->status, reply->body};
    const std::string origin = "http://" + request.value("Host").toStdString();
    const std::string agentName = user->value("first_name", "") + std::string(" ") + user->value("last_name", "");
    if (auto reply =
            callRecords_.route({tenant, methodName(request.method()).toLatin1(), request.url(), origin, agentName}))
        return Answer{reply->status, reply->body, reply->contentType};
    if (path.startsWith(QLatin1String("/recordings/")) && !post)
        return recording(fixture, path);
    // The base is built from the Host header, so the page links CrmStore writes carry the tenant's
    // host name and lead back to the same tenant. tickets_ gets the same values and is asked
    // first.
    const CrmStore::Request crmRequest{tenant,
                                       methodName(request.method()).toLatin1(),
                                       path,
                                       request.url().query(QUrl::FullyEncoded),
                                       parseBody(request),
                                       "http://" + request.value("Host").toStdString() + "/api"};
    if (auto reply = tickets_.route({crmRequest.tenant, crmRequest.method, crmRequest.path, crmRequest.query,
                                     crmRequest.body, crmRequest.base}))
        return Answer{reply->status, dump(reply->body)};
    if (auto reply = crm_.route(crmRequest))
        return Answer{reply->status, dump(reply->body)};
    return Answer{404, dump({{"message", "not_found"}})};
}

void DevServer::setAgentStatus(const QString &tenant, const QString &email, const QString &status) {
    directory_.setAgentStatus(tenant, email, status);
}

QString DevServer::agentStatus(const QString &tenant, const QString &email) const {
    return directory_.agentStatus(tenant, email);
}

void DevServer::setDashboardScenario(const QString &tenant, const std::string &scenario, DevJson body) {
    dashboard_.setScenario(tenant, scenario, std::move(body));
}

void DevServer::setPermissions(const QString &tenant, const QString &email, DevJson names) {
    directory_.setPermissions(tenant, email, std::move(names));
}

// The user's permission list, in the account's "permissions_shape": "flat" ({"user", "roles",
// "permissions"}) or, by default, wrapped in the server's envelope.
DevServer::Answer DevServer::permissions(const QString &tenant, const DevJson &user) {
    // The permission names are asked of the directory, the object setPermissions writes to, while
    // id, name, email and roles are read from the user record.
    const DevJson data{
        {"user",
         {{"id", user.value("id", 0)},
          {"name", user.value("first_name", "") + std::string(" ") + user.value("last_name", "")},
          {"email", user.value("email", "")}}},
        {"roles", user.value("roles", DevJson::array())},
        {"permissions", directory_.permissions(tenant, QString::fromStdString(user.value("email", "")))}};
    if (user.value("permissions_shape", "") == "flat")
        return Answer{200, dump(data)};
    return Answer{
        200,
        dump({{"status", true}, {"data", data}, {"message", "Permissions retrieved"}, {"errors", DevJson::array()}})};
}

DevServer::Answer DevServer::login(const QString &tenant, const QHttpServerRequest &request) {
    const DevJson body = parseBody(request);
    const QString email = QString::fromStdString(body.value("email", ""));
    const DevJson *user = directory_.user(tenant, email);
    // The two defaults differ on purpose of the comparison: a user without a password reads as ""
    // and a request without one as "-", so two missing passwords do not count as equal. An unknown
    // email and a wrong password get the same answer.
    if (!user || user->value("password", "") != body.value("password", std::string("-")))
        return Answer{401, dump({{"status", false},
                                 {"message", DevJson::array({"Unauthorized"})},
                                 {"errors", {{"error", "invalid_email_or_password"}}}})};

    const DevJson &fixture = *directory_.tenant(tenant);
    const DevJson sipTemplate = fixture.value("sip", DevJson::object());
    // dump turns a numeric extension such as 1001 into the text 1001 for the URL; one stored as a
    // string would keep its JSON quotes.
    const std::string extension = user->value("extension", DevJson()).dump();
    std::string registerUrl = sipTemplate.value("register_url", "");
    // Only the first placeholder is filled in, and a URL without one is sent as it stands.
    if (const auto at = registerUrl.find("{extension}"); at != std::string::npos)
        registerUrl.replace(at, std::string("{extension}").size(), extension);

    DevJson profile = DevJson::object();
    // The profile is built from named keys, not copied whole, so the login password and fixture
    // settings such as "permissions_shape" stay out of it. A key the user lacks is sent as null.
    for (const char *key : {"id", "email", "first_name", "last_name"})
        profile[key] = user->value(key, DevJson());
    profile["is_active"] = 1;
    profile["company_id"] = 1;
    profile["name"] = user->value("first_name", "") + std::string(" ") + user->value("last_name", "");

    // The token is issued while the answer is built, past the password check, so a refused login
    // leaves none behind.
    const DevJson data{{"access_token", directory_.issueToken(tenant, email).toStdString()},
                       {"sip",
                        {{"sip_communication_type", sipTemplate.value("sip_communication_type", "")},
                         {"register_url", registerUrl},
                         {"extension", user->value("extension", DevJson())},
                         {"sip_password", user->value("sip_password", "")},
                         {"pbx_url", sipTemplate.value("pbx_url", "")},
                         {"socket_url", sipTemplate.value("socket_url", "")},
                         {"caller_info_url", sipTemplate.value("caller_info_url", "")}}},
                       {"user", profile},
                       {"statuses", fixture.value("statuses", DevJson::array())},
                       {"ui_constructor",
                        {{"screen_after_login", user->value("screen_after_login", "phone")},
                         {"screen_home", {{"last_login", "2026-01-01 09:00:00"}}},
                         {"show_cid", fixture.value("show_cid", false)}}},
                       {"settings", fixture.value("settings", DevJson::array())}};
    return Answer{
        200, dump({{"status", true}, {"data", data}, {"message", DevJson::array()}, {"errors", DevJson::array()}})};
}

// The listen endpoint of a call, by its linked id as one path segment: the recording itself when the call
// has one (a redirect on the same host), else a short stand-in sound.
DevServer::Answer DevServer::listen(const DevJson &fixture, const QHttpServerRequest &request) {
    // The id is cut from the path as sent and decoded once afterwards, so a "%2F" inside it comes
    // out as "/".
    const QString encoded = request.url().path(QUrl::FullyEncoded).mid(int(sizeof("/api/reporting/listen/") - 1));
    const std::string linkedId = QUrl::fromPercentEncoding(encoded.toUtf8()).toStdString();
    for (const DevJson &row : fixture.value("call_logs", DevJson::array())) {
        const DevJson id = row.value("linkedid", DevJson());
        // Stored ids are trimmed before the comparison, so one with spaces around it in the
        // fixture is found by the bare id.
        if (!id.is_string() || QString::fromStdString(id.get<std::string>()).trimmed().toStdString() != linkedId)
            continue;
        const DevJson recordingPath = row.value("recording_path", DevJson());
        if (recordingPath.is_string() && !recordingPath.get<std::string>().empty()) {
            // A stored "recordings/a.wav" becomes "/recordings/a.wav". Without the slash the
            // client would resolve it against the listen path; with it the redirect comes back to
            // this host and is served by recording.
            std::string location = recordingPath.get<std::string>();
            if (location.front() != '/')
                location.insert(0, "/");
            return Answer{302, QByteArray(), "text/plain", std::chrono::milliseconds(0),
                          QByteArray::fromStdString(location)};
        }
        // The body carries the linked id, so a client can tell which call the answer belongs to.
        return Answer{200, "RIFF-listen:" + QByteArray::fromStdString(linkedId), "audio/wav"};
    }
    return Answer{404, dump({{"message", "not_found"}})};
}

DevServer::Answer DevServer::recording(const DevJson &fixture, const QString &path) {
    for (const DevJson &row : fixture.value("call_logs", DevJson::array())) {
        const DevJson recordingPath = row.value("recording_path", DevJson());
        if (!recordingPath.is_string())
            continue;
        QString stored = QString::fromStdString(recordingPath.get<std::string>());
        // The same leading slash that listen adds, so a redirect from there finds its row again.
        // An empty stored path becomes "/", which no path under "/recordings/" equals.
        if (!stored.startsWith(QLatin1Char('/')))
            stored.prepend(QLatin1Char('/'));
        if (!stored.isEmpty() && stored == path)
            return Answer{200, "RIFF-recording:" + path.toUtf8(), "audio/wav"};
    }
    return Answer{404, dump({{"message", "not_found"}})};
}

void DevServer::respond(const QHttpServerRequest &request, QTcpSocket *socket, Answer answer) {
    // The lambda owns a copy of the answer because it may run long after respond has returned, and
    // it watches the socket through a QPointer because the client may leave in the meantime.
    auto send = [answer, connection = QPointer<QTcpSocket>(socket)](QHttpServerResponder responder) {
        const auto status = static_cast<QHttpServerResponder::StatusCode>(answer.status);
        // The header announces the full length but only the first cutAfter bytes follow, so the
        // client sees a transfer that breaks off: with a body of 100 bytes and a cut at 40 it
        // waits for 60 that never come. A cut at 0 sends the headers alone.
        if (answer.cutAfter >= 0) {
            responder.writeStatusLine(status);
            responder.writeHeader("Content-Type", answer.contentType);
            responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
            responder.writeBody(answer.body.left(answer.cutAfter));
            if (connection)
                connection->disconnectFromHost(); // once what was written has gone
            return;
        }
        // This form of write takes no further headers, so an answer with a Location is written out
        // piece by piece below.
        if (answer.location.isEmpty()) {
            responder.write(answer.body, answer.contentType, status);
            return;
        }
        responder.writeStatusLine(status);
        responder.writeHeader("Content-Type", answer.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
        responder.writeHeader("Location", answer.location);
        responder.writeBody(answer.body);
    };
    if (answer.delay.count() <= 0 && !answer.held) {
        send(makeResponder(request, socket));
        return;
    }
    // A slow or held answer: the responder waits, unless the client has given up and its socket is gone.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // The responder can be moved but not copied, while std::function needs something that can be
    // copied, so it sits behind a shared pointer. Sending moves it out, so each copy of sendNow
    // shares one answer that can be sent once.
    auto sendNow = [responder, send, guard = QPointer<QTcpSocket>(socket)]() mutable {
        if (guard)
            send(std::move(*responder));
    };
    // Held wins over a delay: such an answer waits for releaseHeld, however long that takes, and
    // its delay is not used.
    if (answer.held) {
        held_.push_back(sendNow);
        return;
    }
    // With this as the context object the timer does not fire once the server has been destroyed.
    QTimer::singleShot(answer.delay, this, sendNow);
}
