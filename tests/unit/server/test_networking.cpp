/*
 * Checks the networking layer from building base URLs to masking what is logged. Calls that need a
 * peer go to a RecordingHttpServer in the same thread, so waiting for a task must keep the event
 * loop turning for client and server alike. Failures are carried as stored exceptions, which the
 * slots rethrow to look at their kind, response and model and can also hand to ErrorHandler.
 * Preferences and server settings are shared by the whole run, so a slot that depends on the
 * stored mode or tenant sets it first.
 */
#include "core/networking/answer_length.h"
#include "core/networking/api_result.h"
#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/error_handler.h"
#include "core/networking/error_hook.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/networking/log_redaction.h"
#include "core/networking/request_logger.h"
#include "services/error_log_service.h"
#include "support/fake_clock.h"
#include "support/stdout_capture.h"
#include "unit/server/recording_http_server.h"
#include "unit/server/test_support.h"

#include <QtTest>

using server_test::await;

namespace {

// Runs the request to its end and keeps its exception, so that a test can both rethrow it and pass
// it to ErrorHandler::handle. A request that succeeds gives null, which must not reach
// std::rethrow_exception.
std::exception_ptr failureOf(QCoro::Task<HttpResponse> task) {
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A caller that sends a request and, when it fails, tries again on the same client; gives how each attempt failed.
QCoro::Task<QList<HttpFailureKind>> requestThenRetryOnFailure(HttpClient &client, QUrl first, QUrl retry) {
    // The URLs are parameters by value, so the coroutine owns them while it is suspended. The
    // client is only referred to, so it must still accept calls when the second request is sent.
    QList<HttpFailureKind> failures;
    for (const QUrl &url : {first, retry}) {
        try {
            co_await client.get(url);
        } catch (const HttpException &failure) {
            // A successful attempt adds nothing, so the length of the list is the number of
            // failures. Exceptions other than HttpException end the coroutine and reach whoever
            // awaits it.
            failures << failure.kind();
        }
    }
    co_return failures;
}

// A finished reply with the headers a row gives it, for the length check alone.
class CannedReply : public QNetworkReply {
public:
    // Custom verb and CustomOperation together are how Qt describes a request sent with
    // sendCustomRequest(). A length of nullopt leaves the header unset, which is different from
    // declaring 0.
    CannedReply(const QByteArray &verb, int status, std::optional<qint64> length, const QByteArray &encoding) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1/api/contacts")));
        request.setAttribute(QNetworkRequest::CustomVerbAttribute, verb);
        setRequest(request);
        setOperation(QNetworkAccessManager::CustomOperation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        if (length)
            setHeader(QNetworkRequest::ContentLengthHeader, *length);
        if (!encoding.isEmpty())
            setRawHeader("Content-Encoding", encoding);
    }
    // QNetworkReply leaves this pure virtual; there is no transfer here that could be stopped.
    void abort() override {}

protected:
    // The reply never yields data, since the check gets the number of received bytes as a separate
    // argument.
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

class NetworkingTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    // Qt Test runs this once before the other slots. The expected URLs below are built from these
    // two names: tenants go under svc.test, and portal.test is the host when there is no usable
    // tenant.
    void initTestCase() {
        server_test::openFreshPreferences(dir_);
        ServerConfig::setServiceDomain(QStringLiteral("svc.test"));
        ServerConfig::setDefaultHost(QStringLiteral("portal.test"));
    }

    // The mode decides the scheme, with http for "local" and https for "cloud" or no mode at all.
    // The tenant decides the host independently of it. The origin is the base without "/api".
    void baseUrlFollowsModeAndTenant_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("tenant"); // "<none>": not stored
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("origin");
        QTest::newRow("local tenant") << "local"
                                      << "acme"
                                      << "http://acme.svc.test/api"
                                      << "http://acme.svc.test";
        QTest::newRow("cloud tenant") << "cloud"
                                      << "acme"
                                      << "https://acme.svc.test/api"
                                      << "https://acme.svc.test";
        QTest::newRow("no mode") << "<none>"
                                 << "acme"
                                 << "https://acme.svc.test/api"
                                 << "https://acme.svc.test";
        // An empty tenant counts as a missing one; otherwise the host would begin with a dot.
        QTest::newRow("empty tenant") << "cloud"
                                      << ""
                                      << "https://portal.test/api"
                                      << "https://portal.test";
        QTest::newRow("missing tenant") << "local"
                                        << "<none>"
                                        << "http://portal.test/api"
                                        << "http://portal.test";
        QTest::newRow("tenant that is no host label") << "cloud"
                                                      << "evil.com/x"
                                                      << "https://portal.test/api"
                                                      << "https://portal.test";
    }
    void baseUrlFollowsModeAndTenant() {
        QFETCH(QString, mode);
        QFETCH(QString, tenant);
        SharedPref &prefs = SharedPref::preferences();
        // Stored values outlive a row, so they are cleared first. Otherwise the "no mode" row
        // would still see the mode of the row before it.
        await(prefs.clearPreferences());
        if (mode != QLatin1String("<none>"))
            await(prefs.setString(QStringLiteral("serverMode"), mode));
        if (tenant != QLatin1String("<none>"))
            await(prefs.setString(QStringLiteral("myDomain"), tenant));
        // QTEST compares with the current row's column of that name, so base and origin need no
        // QFETCH.
        QTEST(getBaseUrl(), "base");
        QTEST(getBaseOriginUrl(), "origin");
    }

    void adjustUrlOnlyDowngradesTheFirstHttpsInLocalMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("adjusted");
        QTest::newRow("local https") << "local"
                                     << "https://a.test/api"
                                     << "http://a.test/api";
        // Only the leading scheme changes. The https inside the query belongs to another address
        // and has to survive.
        QTest::newRow("local, two https") << "local"
                                          << "https://a.test/?next=https://b"
                                          << "http://a.test/?next=https://b";
        QTest::newRow("local http") << "local"
                                    << "http://a.test"
                                    << "http://a.test";
        QTest::newRow("cloud https") << "cloud"
                                     << "https://a.test"
                                     << "https://a.test";
        QTest::newRow("cloud http") << "cloud"
                                    << "http://a.test"
                                    << "http://a.test";
    }
    void adjustUrlOnlyDowngradesTheFirstHttpsInLocalMode() {
        QFETCH(QString, mode);
        QFETCH(QString, url);
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), mode));
        QTEST(*adjustUrl(url), "adjusted");
        // Without a URL there is nothing to adjust, and nullopt comes back. A given text always
        // yields a text in these rows, which the dereference above relies on.
        QCOMPARE(adjustUrl(std::nullopt), std::nullopt);
    }

    // The name becomes one label of a host name, so characters that end or split a host in a URL
    // are refused. Upper case is refused as well, not lowered.
    void tenantNamesAreHostLabels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("letters") << "acme" << true;
        QTest::newRow("digits and hyphen") << "acme-2" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "acme.evil" << false;
        QTest::newRow("slash") << "a/b" << false;
        // In a URL an "@" ends the user information, so the part before it would no longer belong
        // to the host.
        QTest::newRow("at") << "user@evil" << false;
        QTest::newRow("colon") << "evil:80" << false;
        QTest::newRow("leading hyphen") << "-acme" << false;
        QTest::newRow("upper case") << "Acme" << false;
        // A DNS label may have at most 63 characters, so 64 is the first length that is too long.
        QTest::newRow("64 characters") << QString(64, QLatin1Char('a')) << false;
    }
    void tenantNamesAreHostLabels() {
        QFETCH(QString, name);
        QTEST(isValidTenantName(name), "valid");
    }

    void endpointsRequestTheirExactUrls() {
        RecordingHttpServer server;
        HttpClient client;
        // The server's base URL ends in "/api", which is why each expected path begins with it.
        ApiService api(client, server.baseUrl());
        const QString range = QStringLiteral("2024-01-01 - 2024-01-31");
        // The call is stored as a function and not as a task, because a QCoro::Task starts running
        // as soon as it is created. Stored tasks would send all their requests at once and mix up
        // the recorded lines.
        struct Case {
            std::function<QCoro::Task<HttpResponse>()> call;
            QByteArray requestLine;
        };
        // The lines are compared byte for byte, so parameter order and encoding count. Most report
        // calls write the spaces of a date range as %20, but the attendance summary and the
        // paginated attendance log write them as "+". A range of "null - null" and a blank search
        // are left out, while getPerformance sends its empty user_ext and group_ext and
        // getAttendanceSummary omits them.
        const QList<Case> cases{
            {[&] { return api.getContacts(); }, "GET /api/contacts?page=1&per_page=20"},
            {[&] {
                 // The search is trimmed and its inner space becomes "+". The two status ids are
                 // joined with a comma, sent as %2C.
                 return api.getContacts({1, 20, QStringLiteral("  Ann Lee "), QStringList{"3", "7"}, std::nullopt});
             },
             "GET /api/contacts?page=1&per_page=20&search=Ann+Lee&contact_status_id=3%2C7"},
            {[&] {
                 // The plus sign of the number must go out as %2B, because a bare "+" in a query
                 // is read as a space. The inner space does become "+", and the outer ones are
                 // trimmed.
                 return api.getLeads({2, 5, std::nullopt, std::nullopt, QStringLiteral(" +966 50 ")});
             },
             "GET /api/leads?page=2&per_page=5&phone=%2B966+50"},
            {[&] { return api.getCallLogs(2); }, "GET /api/calllogs?page=2&per_page=15"},
            {[&] { return api.getCallHistory(); }, "GET /api/calllogs?per_page=200&page=1"},
            {[&] { return api.getAnswered(QStringLiteral("null - null"), 3, QStringLiteral("  ")); },
             "GET /api/reporting/inbound?page=3"},
            {[&] { return api.getMissed(range, 1, QStringLiteral("a&b")); },
             "GET /api/reporting/missed?daterange=2024-01-01%20-%202024-01-31&search=a%26b&page=1"},
            {[&] { return api.getPerformance(range, QString(), QString()); },
             "GET /api/reporting/performance?daterange=2024-01-01%20-%202024-01-31&user_ext=&group_ext=&page=1"},
            {[&] { return api.getAttendanceSummary(std::nullopt, QString(), QString()); },
             "GET /api/reporting/attendance/summary"},
            {[&] { return api.getAttendanceLogsPaginated(range, QStringLiteral("7"), 2, QString()); },
             "GET /api/reporting/attendance?page=2&per_page=15&daterange=2024-01-01+-+2024-01-31&group_ext=7"},
            {[&] { return api.getTickets(1, QStringLiteral(" x "), QStringLiteral(" 4 ")); },
             "GET /api/tickets?page=1&per_page=20&search=x&ticket_status_id=4"},
            {[&] { return api.markMissedDone(QStringLiteral("a/b c")); }, "POST /api/reporting/missed-done/a%2Fb%20c"},
            {[&] { return api.deleteLead(5); }, "DELETE /api/leads/delete/5"},
            {[&] {
                 return api.updateStatus(Json{{"name", "Break"}, {"command", "break"}});
             },
             "POST /api/operations/status/update"},
            {[&] { return api.getPermissions(); }, "GET /api/permissions"},
            // Every other operation of the table, once each.
            {[&] {
                 return api.login(Json{{"email", "a@b.test"}});
             },
             "POST /api/login"},
            {[&] { return api.logout(); }, "POST /api/logout"},
            {[&] { return api.getUserStatus(); }, "GET /api/user-status"},
            {[&] { return api.getDashboardData(); }, "GET /api/ccDashboard"},
            {[&] {
                 return api.logCall(Json{{"status", "answered"}});
             },
             "POST /api/calls/log"},
            {[&] { return api.getActiveLinkedId(); }, "GET /api/calllogs/active-linkedid"},
            {[&] { return api.getCallLogFields(); }, "GET /api/calllogs/fields"},
            {[&] { return api.getCallLog(12); }, "GET /api/calllogs/get/12"},
            {[&] {
                 return api.addCallLog(Json{{"note", "x"}});
             },
             "POST /api/calllogs/create"},
            {[&] {
                 // Updates are sent as POST with the id at the end of the path. The order of
                 // arguments differs between calls: editCallLog and editTicket take the body
                 // first, updateContactData and updateLead the id.
                 return api.editCallLog(Json{{"note", "x"}}, 12);
             },
             "POST /api/calllogs/update/12"},
            {[&] { return api.deleteCallLog(12); }, "DELETE /api/calllogs/delete/12"},
            {[&] { return api.getContactsSource(); }, "GET /api/contacts/all-sources"},
            {[&] { return api.getContactsStatus(); }, "GET /api/contacts/all-statuses"},
            {[&] { return api.getContactFields(); }, "GET /api/contacts/fields"},
            {[&] { return api.getContact(3); }, "GET /api/contacts/get/3"},
            {[&] {
                 return api.addContactData(Json{{"first_name", "A"}});
             },
             "POST /api/contacts/create"},
            {[&] {
                 return api.updateContactData(3, Json{{"first_name", "A"}});
             },
             "POST /api/contacts/update/3"},
            {[&] { return api.deleteContact(3); }, "DELETE /api/contacts/delete/3"},
            {[&] { return api.getLeadsStatus(); }, "GET /api/leads/all-statuses"},
            {[&] { return api.getLeadFields(); }, "GET /api/leads/fields"},
            {[&] { return api.getLead(4); }, "GET /api/leads/get/4"},
            {[&] {
                 return api.addLead(Json{{"first_name", "A"}});
             },
             "POST /api/leads/create"},
            {[&] {
                 return api.updateLead(4, Json{{"first_name", "A"}});
             },
             "POST /api/leads/update/4"},
            {[&] { return api.getOwnedBy(); }, "GET /api/all-owned-by"},
            {[&] { return api.getCountries(); }, "GET /api/all-countries"},
            {[&] { return api.getLanguages(); }, "GET /api/all-languages"},
            {[&] { return api.getTicketsStatus(); }, "GET /api/tickets/all-statuses"},
            {[&] { return api.getTicketCategory(); }, "GET /api/tickets/all-categories"},
            {[&] { return api.getTicketsSeverities(); }, "GET /api/tickets/all-severities"},
            {[&] { return api.getTicketsPriorities(); }, "GET /api/tickets/all-priorities"},
            {[&] { return api.getTicketFields(); }, "GET /api/tickets/fields"},
            {[&] {
                 return api.addTicket(Json{{"subject", "S"}});
             },
             "POST /api/tickets/create"},
            {[&] {
                 return api.editTicket(Json{{"subject", "S"}}, 9);
             },
             "POST /api/tickets/update/9"},
            {[&] { return api.deleteTicket(9); }, "DELETE /api/tickets/delete/9"},
            {[&] { return api.getOutbound(range, 2, std::nullopt); },
             "GET /api/reporting/outbound?daterange=2024-01-01%20-%202024-01-31&page=2"},
            {[&] { return api.getOutPerformance(range, QStringLiteral("8"), QStringLiteral("101")); },
             "GET /api/reporting/outPerformance?daterange=2024-01-01%20-%202024-01-31&user_ext=101&group_ext=8&page=1"},
            {[&] { return api.getAgentGroup(); }, "GET /api/reporting/attendance/groups"},
            {[&] { return api.getAgentUsers(); }, "GET /api/reporting/attendance/users"},
            {[&] { return api.getInTraffic(range); },
             "GET /api/reporting/inDist?daterange=2024-01-01%20-%202024-01-31&page=1"},
            {[&] { return api.getOutTraffic(std::nullopt); }, "GET /api/reporting/outDist?page=1"},
            {[&] { return api.getAttendence(range); },
             "GET /api/reporting/attendance?daterange=2024-01-01%20-%202024-01-31&page=1"},
            {[&] { return api.getAttendanceSummary(range, QStringLiteral("7"), QStringLiteral("101")); },
             "GET /api/reporting/attendance/summary?daterange=2024-01-01+-+2024-01-31&user_ext=101&group_ext=7"},
        };
        // The calls run one after another, each awaited before the next, so the last recorded line
        // belongs to the call just made. The server answers each with its default status 200 and
        // "{}".
        for (const Case &item : cases) {
            await(item.call());
            QCOMPARE(server.requestLines.last(), item.requestLine + " HTTP/1.1");
        }
    }

    // A text counts as blank when nothing is left after trimming, yet texts that are kept are not
    // trimmed: " x " stays as it is. Zero and an empty list are real values and stay, and the
    // remaining keys keep their order.
    void compactPayloadDropsNullsAndBlankTexts() {
        const Json fields{{"name", "Ann"}, {"notes", "  "},         {"owner", nullptr},
                          {"count", 0},    {"tags", Json::array()}, {"title", " x "}};
        QCOMPARE(QString::fromStdString(ApiService::_compactPayload(fields).dump()),
                 QStringLiteral(R"({"name":"Ann","count":0,"tags":[],"title":" x "})"));
    }

    // The negative codes are not HTTP statuses; they tell apart failures that share a message.
    // Both time-outs say "timeoutError" but carry -1 and -3, and a cancelled request says
    // "defaultError" like the default but carries -2 where the default has -7.
    void failureTable_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");
        QTest::newRow("no content") << int(DataSource::NO_CONTENT) << "noContent" << 201;
        QTest::newRow("unauthorized") << int(DataSource::UNAUTHORIZED) << "unauthorizedError" << 401;
        QTest::newRow("connect timeout") << int(DataSource::CONNECT_TIMEOUT) << "timeoutError" << -1;
        QTest::newRow("cancel") << int(DataSource::CANCEL) << "defaultError" << -2;
        QTest::newRow("receive timeout") << int(DataSource::RECIEVE_TIMEOUT) << "timeoutError" << -3;
        QTest::newRow("no internet") << int(DataSource::NO_INTERNET_CONNECTION) << "noInternetError" << -6;
        QTest::newRow("default") << int(DataSource::DEFAULT) << "defaultError" << -7;
    }
    void failureTable() {
        QFETCH(int, kind);
        const ApiErrorModel model = DataSourceExtension::getFailure(static_cast<DataSource>(kind));
        // Message and code are optional in the model; dereferencing them here requires getFailure
        // to fill both for these kinds.
        QTEST(*model.message, "message");
        QTEST(int(*model.code), "code");
    }

    void apiResultCallsExactlyOneHandler() {
        int failures = 0, successes = 0;
        auto failure = [&](const ApiErrorModel &) { ++failures; };
        auto success = [&](const int &) { ++successes; };
        // One result of each sort goes through the same two counters, so a when() that called both
        // handlers, or neither, would leave a count other than 1.
        ApiResult<int>::success(1).when(failure, success);
        ApiResult<int>::failure(ApiErrorModel{}).when(failure, success);
        QCOMPARE(successes, 1);
        QCOMPARE(failures, 1);
    }

    void answersCutOffHalfWayAreFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("read") << 200 << QByteArray("GET");
        QTest::newRow("write") << 201 << QByteArray("POST");
    }
    void answersCutOffHalfWayAreFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        RecordingHttpServer server;
        server.answerWith(status, R"({"data":[{"id":1},{"id":2},{"id":3}],"status":true})");
        // The body has 51 bytes and is declared as such, but the connection closes after 20. The
        // status still says success, so only the missing rest can reveal the failure.
        server.cutAfter(20);
        HttpClient client;
        const QUrl url(server.baseUrl() + QStringLiteral("/contacts"));
        // Only the chosen branch is evaluated, so a row sends a single request.
        const std::exception_ptr error =
            failureOf(method == "GET" ? client.get(url) : client.post(url, Json{{"name", "x"}}));
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const HttpException &failure) {
            // The failure counts as one of the connection and carries no response, so a caller
            // cannot mistake the received start or the 2xx status for an answer. This matters most
            // for the POST, where a 201 would look like a finished write.
            QCOMPARE(failure.kind(), HttpFailureKind::connectionError);
            QVERIFY(!failure.response());
        }
    }

    // A cut is reported only where the declared length can be compared with the bytes received:
    // the length is known, the body is not encoded, and verb and status allow a body at all.
    void declaredLengthsThatDidNotArrive_data() {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("declared"); // -1: no length declared
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<bool>("cut");
        const QByteArray plain;
        QTest::newRow("cut off") << QByteArray("GET") << 200 << qint64(52) << plain << qint64(20) << true;
        QTest::newRow("nothing of it") << QByteArray("POST") << 201 << qint64(52) << plain << qint64(0) << true;
        QTest::newRow("whole") << QByteArray("GET") << 200 << qint64(52) << plain << qint64(52) << false;
        // Without a declared length, 20 received bytes may well be the whole answer, so nothing is
        // reported.
        QTest::newRow("no length") << QByteArray("GET") << 200 << qint64(-1) << plain << qint64(20) << false;
        // The length counts compressed bytes, while Qt hands out the body decompressed, so the two
        // numbers cannot be compared.
        QTest::newRow("compressed") << QByteArray("GET") << 200 << qint64(52) << QByteArray("gzip") << qint64(20)
                                    << false;
        // An answer to HEAD may declare the length that GET would have delivered, yet it never
        // carries a body.
        QTest::newRow("answer to HEAD") << QByteArray("HEAD") << 200 << qint64(52) << plain << qint64(0) << false;
        // HTTP gives 204 and 304 answers no body, so zero received bytes are complete whatever the
        // header says.
        QTest::newRow("no content") << QByteArray("DELETE") << 204 << qint64(52) << plain << qint64(0) << false;
        QTest::newRow("not modified") << QByteArray("GET") << 304 << qint64(52) << plain << qint64(0) << false;
    }
    // Qt now and then ends an answer cut off half-way without an error; the declared length tells.
    void declaredLengthsThatDidNotArrive() {
        QFETCH(QByteArray, verb);
        QFETCH(int, status);
        QFETCH(qint64, declared);
        QFETCH(QByteArray, encoding);
        QFETCH(qint64, received);
        QFETCH(bool, cut);
        const CannedReply reply(verb, status, declared < 0 ? std::nullopt : std::optional<qint64>(declared), encoding);
        // A cut answer yields the length it declared, so 20 bytes of 52 give 52. A complete
        // answer, or one that cannot be judged, yields nullopt.
        QCOMPARE(declaredLengthNotReached(reply, received), cut ? std::optional<qint64>(declared) : std::nullopt);
    }

    void errorHookMapsAnswers() {
        RecordingHttpServer server;
        HttpClient client;
        QStringList signOuts;
        // The hook's first callback reads this flag by reference when it is asked about a request,
        // so the test can switch sessions between two requests on one client.
        bool currentSession = true;
        client.addInterceptor(std::make_unique<ErrorHook>([&](const HttpRequest &) { return currentSession; },
                                                          [&](const QString &reason) { signOuts << reason; }));
        const QUrl url(server.baseUrl() + QStringLiteral("/permissions"));

        // A 401 with a JSON message: the sign-out starts and the caller gets the server's text without a code.
        server.answerWith(401, R"({"message":"Token expired"})");
        std::exception_ptr error = failureOf(client.get(url));
        try {
            std::rethrow_exception(error);
        } catch (const HttpException &failure) {
            QCOMPARE(failure.kind(), HttpFailureKind::badResponse);
            QCOMPARE(failure.error(), (ApiErrorModel{QStringLiteral("Token expired"), std::nullopt}));
            QCOMPARE(failure.message(), QStringLiteral("Token expired"));
        }
        // There is exactly one sign-out, and its reason names the URL that was refused.
        QCOMPARE(signOuts, QStringList{QStringLiteral("Received 401 from ") + url.toString()});

        // A 401 to a request of an earlier session signs nobody out.
        currentSession = false;
        // This request still fails, but its failure is of no interest here; what counts is that
        // the list of sign-outs does not grow.
        failureOf(client.get(url));
        QCOMPARE(signOuts.size(), 1);

        // A JSON object without a message still becomes the model, worded by its status, as the failure is; a
        // message that is not text leaves the client's own failure.
        server.answerWith(422, R"({"errors":{"first_name":["required"]},"code":7})");
        error = failureOf(client.get(url));
        try {
            std::rethrow_exception(error);
        } catch (const HttpException &failure) {
            QCOMPARE(failure.error(), (ApiErrorModel{QStringLiteral("Request failed with status: 422"), 7}));
            QCOMPARE(failure.message(), QStringLiteral("Request failed with status: 422"));
        }
        server.answerWith(422, R"({"message":["not","text"]})");
        error = failureOf(client.get(url));
        try {
            std::rethrow_exception(error);
        } catch (const HttpException &failure) {
            QVERIFY(!failure.error());
            QCOMPARE(failure.message(), QStringLiteral("Request failed with status: 422"));
        }

        // A 500 with an HTML body stays the client's own failure.
        server.answerWith(500, "<html><body>Oops</body></html>", "text/html");
        error = failureOf(client.get(url));
        try {
            std::rethrow_exception(error);
        } catch (const HttpException &failure) {
            QCOMPARE(failure.kind(), HttpFailureKind::badResponse);
            QCOMPARE(failure.response()->statusCode, 500);
            QVERIFY(!failure.error());
            // With no model attached and a body that is not JSON, handle() throws json::JsonError
            // in place of returning a failure, so a caller has to expect that exception too.
            QVERIFY_THROWS_EXCEPTION(json::JsonError, ErrorHandler::handle(error));
        }

        // No answer at all (nothing listens): passes through unchanged.
        QTcpServer closed;
        // Listening on port 0 and closing again yields a port number on which nothing listens any
        // more, so the connection attempt is refused.
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        error = failureOf(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/api/x").arg(port))));
        try {
            std::rethrow_exception(error);
        } catch (const HttpException &failure) {
            QCOMPARE(failure.kind(), HttpFailureKind::connectionError);
            QVERIFY(!failure.response());
            QCOMPARE(*ErrorHandler::handle(error).apiErrorModel.message, QStringLiteral("defaultError"));
        }
    }

    void silentServerHitsTheReceiveTimeout() {
        RecordingHttpServer server;
        server.neverAnswer();
        // These short limits replace the client's defaults, so the test does not have to sit
        // through a long wait on a server that accepts the request and stays silent.
        HttpClient client(HttpClientOptions{std::chrono::milliseconds(2000), std::chrono::milliseconds(150)});
        const std::exception_ptr error = failureOf(client.get(QUrl(server.baseUrl() + QStringLiteral("/slow"))));
        try {
            std::rethrow_exception(error);
        } catch (const HttpException &failure) {
            QCOMPARE(failure.kind(), HttpFailureKind::receiveTimeout);
        }
        // The same message and code as the receive timeout row of failureTable, which ties the
        // client's failure kind to that table.
        QCOMPARE(ErrorHandler::handle(error).apiErrorModel, (ApiErrorModel{QStringLiteral("timeoutError"), -3}));
    }

    // A request still out when its test's fake clock ends (a holder's own poll, answered after the test) arms its
    // receive time-out on that clock's timer as the answer begins. The timer stays still and reads no clock that
    // is gone; the answer is taken as any other.
    void aRequestOutlivingItsFakeClockIsAnsweredWithoutIt() {
        RecordingHttpServer server;
        server.holdAnswers();
        // Both limits are far longer than the test takes, so neither can run out in real time and
        // hide what the test is about.
        HttpClient client(HttpClientOptions{std::chrono::seconds(30), std::chrono::seconds(30)});
        // The clock has to exist before the request is sent, since the request must begin under it
        // and outlive it.
        auto clock = std::make_unique<FakeClock>();
        QCoro::Task<HttpResponse> request = client.get(QUrl(server.baseUrl() + QStringLiteral("/permissions")));
        // The clock may end only after the request has reached the server; otherwise the request
        // would not yet be out when its clock goes.
        QTRY_COMPARE(server.requestLines.size(), 1);
        clock.reset();
        server.releaseAnswers();
        QCOMPARE(await(std::move(request)).statusCode, 200);
    }

    // The client ends while a request is out (its holder closed, or the application ended, with no later turn of
    // the event loop): the request fails at once as cancelled, so that it and its caller are freed, and what the
    // caller sends on that client then is cancelled too, without reaching the server.
    void requestsOutWhenTheirClientEndsAreCancelled() {
        RecordingHttpServer server;
        server.neverAnswer();
        // Held by pointer so that the test decides at which moment the client is destroyed.
        auto client = std::make_unique<HttpClient>();
        QCoro::Task<QList<HttpFailureKind>> caller =
            requestThenRetryOnFailure(*client, QUrl(server.baseUrl() + QStringLiteral("/first")),
                                      QUrl(server.baseUrl() + QStringLiteral("/retry")));
        QTRY_COMPARE(server.requestLines.size(), 1);
        client.reset();
        // No event loop turn lies between the reset and this check, so both the first request and
        // the retry must have been cancelled while the client was being destroyed.
        QVERIFY(caller.isReady());
        QVERIFY(await(std::move(caller)) == (QList<HttpFailureKind>{HttpFailureKind::cancel, HttpFailureKind::cancel}));
        // A marker through the same server: the retry would have arrived before it.
        HttpClient other;
        // The marker is not awaited, because the server stays silent; its arrival is enough. The
        // line count reaches 2 with the first request and the marker, and a retry that got through
        // would have taken the marker's place.
        QCoro::Task<HttpResponse> marker = other.get(QUrl(server.baseUrl() + QStringLiteral("/marker")));
        QTRY_COMPARE(server.requestLines.size(), 2);
        QVERIFY2(server.requestLines.constLast().contains("/api/marker"), server.requestLines.constLast().constData());
    }

    // Names are split into words and compared whole, without regard to case. That is why
    // "assistant_phone" and "Mobile Number" match, while "telegram" and "hotel_name" do not,
    // although both contain "tel".
    void phoneNamesAreRecognisedByTheirTokens_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("phone");
        QTest::newRow("phone") << QStringLiteral("phone") << true;
        QTest::newRow("assistant_phone") << QStringLiteral("assistant_phone") << true;
        QTest::newRow("Mobile Number") << QStringLiteral("Mobile Number") << true;
        QTest::newRow("tel") << QStringLiteral("tel") << true;
        QTest::newRow("fax") << QStringLiteral("Fax") << true;
        QTest::newRow("telegram") << QStringLiteral("telegram") << false;
        QTest::newRow("hotel") << QStringLiteral("hotel_name") << false;
        QTest::newRow("email") << QStringLiteral("email") << false;
    }
    void phoneNamesAreRecognisedByTheirTokens() {
        QFETCH(QString, name);
        QFETCH(bool, phone);
        QCOMPARE(redaction::isPhoneName(name), phone);
    }

    void logRedactionMasksPhoneNumbersAndRequestValues() {
        // A number can sit under a telling name, like phone, or in a field entry whose key names
        // it and whose value member holds it. In the second case the value may be masked only when
        // its sibling says it is a phone, so the email entry keeps its value.
        const Json page = json::parse(R"({"data":[{"phone":"+971500000001","full_name":"Layla",)"
                                      R"("index_fields":[{"key":"mobile","label":"Mobile","value":"+971500000002"},)"
                                      R"({"key":"email","value":"l@x.test"}]}]})");
        QCOMPARE(QString::fromStdString(redaction::redactPhoneNumbers(page).dump()),
                 QStringLiteral(R"({"data":[{"phone":"***","full_name":"Layla","index_fields":[{"key":"mobile",)"
                                R"("label":"Mobile","value":"***"},{"key":"email","value":"l@x.test"}]}]})"));
        // For request bodies no value is printed, not even the harmless name; the keys alone show
        // what was sent.
        QCOMPARE(redaction::requestBodyForLog(json::parse(R"({"first_name":"Layla","phone":"+9715"})")),
                 QStringLiteral("<values withheld; keys: first_name, phone>"));
        // The search is masked along with the phone, since a user may search for a number. The
        // page number stays readable.
        QCOMPARE(redaction::urlForLog(QUrl(QStringLiteral("http://a.test/api/leads?page=1&phone=%2B9715&search=x"))),
                 QStringLiteral("http://a.test/api/leads?page=1&phone=***&search=***"));
    }

    void callRecordNumbersAreMasked_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("masked");
        // These keys are matched as spelled here, "numder" included, and "SRC" shows that case
        // does not matter.
        for (const char *key : {"caller_number", "dialed_number", "numder", "src", "dst", "did", "search", "SRC"})
            QTest::newRow(key) << QString::fromLatin1(key) << true;
        // "did_ext" contains the word "did" and still stays readable, so these call record keys
        // are compared as a whole and not word by word as phone names are.
        for (const char *key : {"linkedid", "agent", "source", "did_ext", "user_ext", "queue_name"})
            QTest::newRow(key) << QString::fromLatin1(key) << false;
    }
    void callRecordNumbersAreMasked() {
        QFETCH(QString, key);
        QFETCH(bool, masked);
        // The record lies in a list under data, so the mask has to reach into nested objects and
        // lists. The same number is used for each key, which leaves the key as the only reason for
        // the outcome.
        const Json row{{"data", Json::array({Json{{key.toStdString(), "+971500000001"}}})}};
        const QString printed = redaction::bodyForLog(QByteArray::fromStdString(row.dump()));
        QCOMPARE(printed.contains(QStringLiteral("971500000001")), !masked);
    }

    // The number is the path segment after missed-done, written plainly or with its plus sign as
    // %2B. The mask ends at the question mark, so the query remains, and the similar path "missed"
    // is left alone.
    void markDoneUrlsHideTheNumber_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("printed");
        QTest::newRow("plus") << "http://a.test/api/reporting/missed-done/+971500000001"
                              << "http://a.test/api/reporting/missed-done/***";
        QTest::newRow("encoded") << "http://a.test/api/reporting/missed-done/%2B971500000001?x=1"
                                 << "http://a.test/api/reporting/missed-done/***?x=1";
        QTest::newRow("other path") << "http://a.test/api/reporting/missed?page=2"
                                    << "http://a.test/api/reporting/missed?page=2";
    }
    void markDoneUrlsHideTheNumber() {
        QFETCH(QString, url);
        QFETCH(QString, printed);
        QCOMPARE(redaction::urlForLog(QUrl(url)), printed);
    }

    // The shared client's console lines and ApiService's own: the URL, the request and the answer never
    // show a phone number (numbers are hidden by default, and "showCid" off).
    void consoleShowsNoPhoneNumbers() {
        RecordingHttpServer server;
        server.answerWith(200, R"({"data":{"mobile":"0509998888","name":"Lead","assistant_phone":"0507776666"}})");
        // The client comes from the factory because its console lines are part of the test; a
        // plain HttpClient as in the other slots would not do.
        ApiService api(HttpClientFactory::getClient(), server.baseUrl());
        ErrorLogService::setHideCallerNumbers(true);
        // Capturing starts before the first call and ends with finish(), so it holds the lines of
        // both calls and nothing printed by the checks.
        StdoutCapture output;
        await(api.getLeads({1, 5, std::nullopt, std::nullopt, QStringLiteral("0501234567")}));
        await(api.logCall(Json{{"phone", "0502223333"}, {"status", "answered"}}));
        const QString printed = output.finish();
        // Each number takes a different way into the log: the query of getLeads, the body of
        // logCall, and two differently named members of the answer.
        for (const char *number : {"0501234567", "0502223333", "0509998888", "0507776666"})
            QVERIFY2(!printed.contains(QLatin1String(number)), number);
        QVERIFY(printed.contains(QLatin1String("GET http://"))); // the lines were printed, without the numbers
        // The name from the answer proves that the body was printed and only its numbers were
        // masked; an empty log would pass the loop above as well.
        QVERIFY(printed.contains(QLatin1String("Lead")));
    }

    // The console gets at most 64 KiB of a masked JSON body, the rest summarised with the bytes left out; the
    // cut never splits a character, and masking happens before it.
    void logPrintsBodiesUpTo64KiB_data() {
        QTest::addColumn<int>("padding");      // "a"s after the masked part
        QTest::addColumn<QString>("tail");     // then this text
        QTest::addColumn<int>("printedBytes"); // of the masked text; -1: all of it
        // The frame is the masked JSON without padding, 24 bytes. A limit of 65536 bytes thus
        // leaves room for 65512 padding characters before the text is cut.
        const int frame = int(std::string(R"({"phone":"***","pad":""})").size());
        const int limit = int(redaction::loggedBodyLimit);
        QTest::newRow("small") << 1000 << QString() << -1;
        QTest::newRow("exactly 64 KiB") << limit - frame << QString() << -1;
        QTest::newRow("one byte over") << limit - frame + 1 << QString() << limit;
        // Ten digits shrink to three stars, so the raw body is 7 bytes longer than the masked one.
        // Taking these off makes the raw body exactly loggedBodyReadLimit bytes long, the largest
        // that is still read whole.
        const int phoneDigits = int(std::string("0501234567").size() - std::string("***").size());
        QTest::newRow("the most read whole")
            << int(redaction::loggedBodyReadLimit) - frame - phoneDigits << QString() << limit;
        // "ع" is two bytes; its first byte is the last one the limit allows.
        QTest::newRow("a character across the cut") << limit - frame + 1 << QStringLiteral("عع") << limit - 1;
    }
    void logPrintsBodiesUpTo64KiB() {
        QFETCH(int, padding);
        QFETCH(QString, tail);
        QFETCH(int, printedBytes);
        const std::string pad = std::string(size_t(padding), 'a') + tail.toStdString();
        const QByteArray body = QByteArray::fromStdString(Json{{"phone", "0501234567"}, {"pad", pad}}.dump());
        // The expected text is built with the stars already in place and not through the redaction
        // code, so an error there cannot hide in both sides of the comparison.
        const std::string masked = Json{{"phone", "***"}, {"pad", pad}}.dump();
        const QString printed = redaction::bodyForLog(body);
        if (printedBytes < 0) {
            QCOMPARE(printed, QString::fromStdString(masked));
        } else {
            // The number in brackets counts only the bytes left out. In the row with the split
            // character the masked text is 5 bytes over the limit and the cut moves back by one,
            // so it reads 6.
            QCOMPARE(printed, QString::fromUtf8(masked.data(), printedBytes) +
                                  QStringLiteral("… (%1 bytes)").arg(masked.size() - size_t(printedBytes)));
        }
        QVERIFY(!printed.contains(QLatin1String("0501234567")));

        // The request logger's answer box carries that text and no more.
        RequestLogger logger;
        // The response is put together by hand, so the logger is tested without a server or
        // client.
        HttpResponse response;
        response.request = HttpRequest{"GET", QUrl(QStringLiteral("http://a.test/api/ccDashboard")), {}, std::nullopt};
        response.statusCode = 200;
        response.body = body;
        StdoutCapture output;
        logger.onResponse(response);
        QString boxed;
        // The box breaks long text into lines that start with a frame character and a space.
        // Cutting off these two characters and joining the rest restores the text for the
        // comparison.
        for (const QString &line : output.finish().split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("║ ")))
                boxed += line.mid(2);
        // The title and the body come from separate lines of the box and are joined without a
        // separator, hence "ccDashboardBody: ".
        QCOMPARE(boxed, QStringLiteral("200 GET http://a.test/api/ccDashboardBody: ") + printed);
    }

    // An answer too long to read whole on the UI thread, or JSON that breaks off, shows what its first
    // loggedBodyReadLimit bytes hold, masked by the same rules, and the body's size; the rest is never read.
    void longOrBrokenBodiesShowTheirStartMasked_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // Plain literals where a bracket stays open: moc misreads such raw strings and skips the class.
        auto agents = [](int count, const QByteArray &end) {
            // Entries are joined by hand, with a comma before all but the first. For i = 1 the
            // entry has the phone 0500000001, from "05" and i padded to eight digits, and the ext
            // 101. The end is a parameter so that a row can close the list properly or spoil it.
            QByteArray body = "{\"status\":true,\"access_token\":\"tok-secret-1\",\"data\":[";
            for (int i = 0; i < count; ++i)
                body += QStringLiteral(R"(%1{"agent_name":"Agent %2","phone":"05%3","ext":"%4"})")
                            .arg(i ? "," : "")
                            .arg(i)
                            .arg(i, 8, 10, QLatin1Char('0'))
                            .arg(100 + i)
                            .toUtf8();
            return body + end;
        };
        const QStringList secrets{QStringLiteral("tok-secret-1"), QStringLiteral("0500000000"),
                                  QStringLiteral("0500000001")};
        QTest::newRow("a 1 MB answer") << agents(16000, "]}") << QStringList{"Agent 0", "Agent 1", "\"ext\":\"101\""}
                                       << secrets;
        QTest::newRow("a 1 MB answer broken at its end")
            << agents(16000, "]} and more") << QStringList{"Agent 0", "\"ext\":\"100\""} << secrets;
        // The note breaks off inside its text and is dropped, while the members before it are kept
        // and the open braces are closed, so what is shown is complete JSON again.
        QTest::newRow("a short answer that breaks off")
            << QByteArray("{\"access_token\":\"tok-secret-1\",\"data\":{\"name\":\"Nadia\",\"mobile\":\"0500000000\","
                          "\"note\":\"cu")
            << QStringList{R"({"access_token":"***","data":{"name":"Nadia","mobile":"***"}})"} << secrets;
        // The read ends after a field's value and before the label that names it a phone; the masked secret
        // before it keeps the printed text short.
        const QByteArray start = "{\"password\":\"";
        const QByteArray field = "\",\"field\":{\"value\":\"0500000001\",";
        // The filler makes start, secret and field together exactly loggedBodyReadLimit bytes, so
        // the label begins on the first byte that is not read. The value must then be masked
        // although nothing read so far calls it a phone.
        const QByteArray secret(redaction::loggedBodyReadLimit - start.size() - field.size(), 'a');
        QTest::newRow("a field cut before its label")
            << QByteArray(start + secret + field + "\"label\":\"Mobile\"}}")
            << QStringList{R"({"password":"***","field":{"value":"***"}})"} << secrets;
    }
    void longOrBrokenBodiesShowTheirStartMasked() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        const QString printed = redaction::bodyForLog(body);
        // This number is the size of the raw body, unlike the bracket on a body that was read
        // whole and then cut, which counts the bytes left out.
        const QString ending = QStringLiteral("… (%1 bytes in all)").arg(body.size());
        QVERIFY2(printed.endsWith(ending), qPrintable(printed.right(80)));
        // The limit applies to the text before this ending and counts UTF-8 bytes, so the QString
        // is converted before it is measured.
        QVERIFY(printed.chopped(ending.size()).toUtf8().size() <= redaction::loggedBodyLimit);
        for (const QString &text : shown)
            QVERIFY2(printed.contains(text), qPrintable(text));
        for (const QString &text : hidden)
            QVERIFY2(!printed.contains(text), qPrintable(text));
    }

    // Secrets are found by name through objects and lists alike, in both spellings, such as
    // "sip_password" and "loginPassword". Only their values are replaced, so structure and key
    // order survive, and the email stays readable because it is not a secret in this sense.
    void logRedactionMasksSecretsAtAnyDepth() {
        const Json body{{"email", "a@b.test"},
                        {"password", "pw"},
                        {"data",
                         {{"access_token", "tok"},
                          {"sip", {{"sip_password", "sp"}, {"extension", 1001}}},
                          {"user", {{"api_key", "k"}, {"first_name", "Amira"}}}}},
                        {"list", Json::array({Json{{"loginPassword", "x"}}})}};
        QCOMPARE(
            QString::fromStdString(redaction::redactSecrets(body).dump()),
            QStringLiteral(
                R"({"email":"a@b.test","password":"***","data":{"access_token":"***","sip":{"sip_password":"***",)"
                R"("extension":1001},"user":{"api_key":"***","first_name":"Amira"}},"list":[{"loginPassword":"***"}]})"));
        // The whole value of Authorization is replaced, including the word "Bearer", while other
        // headers are printed as they are and in their order.
        QCOMPARE(redaction::headersForLog({{"Authorization", "Bearer tok"}, {"Accept", "application/json"}}),
                 QStringLiteral("Authorization: ***, Accept: application/json"));
    }
};

QTEST_MAIN(NetworkingTest)
#include "test_networking.moc"
