/*
 * Runs the call history repository, its row model and its link builder against a contact-centre
 * server started inside the test process. The server, the login token and the stored preferences
 * are set up once and shared by all tests, while each test and each data row gets a new
 * repository. Tests steer the server by adding a fault that replaces an answer, then judge the
 * repository by its state, its change signal and the server's log of requests. As that log keeps
 * growing, request counts are compared with a count taken earlier in the same test. A test that
 * changes the stored tenant or server mode puts both back at its end.
 */
#include "Features/call_history_feature/data/models/call_history_response.h"
#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/call_history_feature/data/services/call_recording_service.h"
#include "Features/crm_features/shared/logic/recording_fetch.h"
#include "core/di/service_locator.h"
#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "dev_server.h"
#include "support/fake_clock.h"
#include "support/fetched_recording.h"
#include "unit/server/test_support.h"

#include <QSignalSpy>
#include <QtTest>

using server_test::await;

namespace {

QStringList phoneNumbers(const QList<CallHistoryItem> &items) {
    QStringList numbers;
    for (const CallHistoryItem &item : items)
        numbers << item.phoneNumber.value_or(QStringLiteral("<none>"));
    return numbers;
}

// A history answer of the server's shape with the given rows on its one page.
QByteArray historyAnswer(const Json &rows) {
    // Rows sit two levels down: the outer "data" is an array of pages and each page has its own
    // "data". With no rows there is still one page, which is a different answer from an outer
    // array without pages.
    const Json page{{"current_page", 1}, {"data", rows}, {"per_page", 200}, {"total", rows.size()}};
    return QByteArray::fromStdString(
        Json{{"status", true}, {"data", Json::array({page})}, {"errors", Json::array()}}.dump());
}

// Sets just three fields, so whatever else a row can hold is absent when it is read.
Json row(const char *number, const char *direction, const char *status) {
    return Json{{"phone_number", number}, {"direction", direction}, {"status", status}};
}

} // namespace

// The call history against the local contact-centre server: the one-fetch cache, forced refreshes,
// the rows it keeps, and the listen and recording links with the token kept on the tenant's host.
class CallHistoryTest : public QObject {
    Q_OBJECT

    DevServer server_;
    // Picked by the server when it starts, with 0 meaning that it did not. The expected links are
    // built from it, so none of them can be a fixed string.
    quint16 port_ = 0;
    QTemporaryDir dir_;
    QByteArray token_;
    std::unique_ptr<CallHistoryRepository> repository_;

    // Counts over the whole run, not for one test. The target is compared with its query, so
    // another page size or parameter order would count as no request at all.
    int historyRequests() const {
        int count = 0;
        for (const auto &request : server_.requests())
            count += request.target == QLatin1String("/api/calllogs?per_page=200&page=1");
        return count;
    }

    // The path has no query, unlike the target counted above. The tests rely on one fault
    // answering one request, after which the fixture's history of four rows is served again.
    void setFault(const QByteArray &body, int status = 200, int delayMs = 0) {
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = QStringLiteral("/api/calllogs");
        fault.status = status;
        fault.body = body;
        fault.delay = std::chrono::milliseconds(delayMs);
        server_.addFault(fault);
    }

private Q_SLOTS:
    void initTestCase() {
        server_.loadFixtures();
        port_ = server_.start();
        QVERIFY(port_ != 0);
        // The port is known only after the start, so the domain can't be set earlier. Tenants are
        // subdomains of it, as in acme.localhost.
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port_));
        server_test::openFreshPreferences(dir_);
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        await(SharedPref::preferences().setString(QStringLiteral("myDomain"), QStringLiteral("acme")));

        // The login goes through a client of its own, as the shared one has no token to send until
        // this answer has been read.
        HttpClient plain;
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", "agent@acme.test"}, {"password", "Agent#1001"}}));
        // Kept as bytes because the tests compare it with the raw authorization header that the
        // server logged.
        token_ = QByteArray::fromStdString(login.json()["data"]["access_token"].get<std::string>());
        HttpClientFactory::getClient();
        HttpClientFactory::setAuthorizationHeader(QString::fromLatin1(token_));
        sl().registerSingleton<ApiService>(std::make_shared<ApiService>(HttpClientFactory::getClient()));
    }

    // Qt Test calls this before every test function and every data row. A fault that was not used
    // up is dropped here, and the new repository has nothing loaded, so its first fetch goes to
    // the server.
    void init() {
        server_.clearFaults();
        repository_ = std::make_unique<CallHistoryRepository>();
    }

    void fetchOnceAsksOnceAndKeepsWhatIsNotMissed() {
        QSignalSpy changes(repository_.get(), &CallHistoryRepository::itemsChanged);
        const int before = historyRequests();
        // The task starts running when it is called and stops at its first wait, so the repository
        // is already loading before anything is awaited.
        QCoro::Task<void> first = repository_->fetchOnce();
        QVERIFY(repository_->isLoading());
        QCoro::Task<void> second = repository_->fetchOnce(); // returns at once: no request, no notification
        QCOMPARE(changes.size(), 1);
        await(std::move(second));
        await(std::move(first));
        QCOMPARE(historyRequests(), before + 1);
        // One notification when loading began and one when the rows arrived; the second call added
        // none.
        QCOMPARE(changes.size(), 2);
        QVERIFY(repository_->isLoaded() && !repository_->isLoading() && !repository_->hasError());

        // The missed call in capitals and the inbound call with "no answer" in small letters are gone.
        QCOMPARE(phoneNumbers(repository_->items()),
                 QStringList({"+971501234567", "+971509876543", "+971556667788", "+97143334455"}));
        // A filter keeps the order of the history: rows 0 and 3 are the incoming ones, rows 1 and
        // 2 the outgoing ones.
        QCOMPARE(phoneNumbers(repository_->getFiltered(QStringLiteral("incoming"))),
                 QStringList({"+971501234567", "+97143334455"}));
        QCOMPARE(phoneNumbers(repository_->getFiltered(QStringLiteral("outgoing"))),
                 QStringList({"+971509876543", "+971556667788"}));
        QCOMPARE(repository_->getFiltered(QStringLiteral("all")), repository_->items());
        // An outgoing call without an answer stays in the list, while an incoming one is dropped
        // as missed. This row has a recording path and still reports no recording, so the path
        // alone does not decide it.
        const CallHistoryItem unanswered = repository_->items().at(2);
        QVERIFY(unanswered.isNoAnswer() && unanswered.hasRecordingPath() && !unanswered.hasRecording());
        QCOMPARE(repository_->items().at(1).duration.value_or(QString()), QStringLiteral("47"));
        QCOMPARE(repository_->items().at(0).duration.value_or(QString()), QStringLiteral("125"));
        QCOMPARE(changes.last().constFirst().value<QList<CallHistoryItem>>(), repository_->items());

        // Once loaded, an unforced fetch is answered from memory: the count is still one above the
        // start.
        await(repository_->fetchOnce());
        QCOMPARE(historyRequests(), before + 1);
    }

    void forcedFetchReplacesTheList() {
        await(repository_->fetchOnce());
        // A local call goes to the front of the list. It is there to show that the forced fetch
        // replaces the rows and does not merge them: afterwards 555 is gone and the four server
        // rows are back.
        repository_->addLocalCall(CallHistoryRepository::buildLocalItem(
            QStringLiteral("Outgoing"), 12, QStringLiteral("555"), QStringLiteral("ANSWERED")));
        QCOMPARE(repository_->items().constFirst().phoneNumber.value_or(QString()), QStringLiteral("555"));
        const int before = historyRequests();
        await(repository_->fetchOnce(true));
        QCOMPARE(historyRequests(), before + 1);
        QCOMPARE(repository_->items().size(), 4);
        QCOMPARE(repository_->items().constFirst().phoneNumber.value_or(QString()), QStringLiteral("+971501234567"));
    }

    void aNewerForcedFetchIsNotOverwrittenByAnOlderOne() {
        // The older fetch must start first, so that it takes the one fault: a single row, 800 ms
        // late. The newer one then gets the four fixture rows at once.
        setFault(historyAnswer(Json::array({row("111", "inbound", "ANSWERED")})), 200, 800);
        QCoro::Task<void> older = repository_->fetchOnce(true);
        QCoro::Task<void> newer = repository_->fetchOnce(true);
        await(std::move(newer));
        QCOMPARE(repository_->items().size(), 4);
        QVERIFY(repository_->isLoading()); // the older one still runs
        await(std::move(older));
        // The late answer had one row. A size of four shows that it was dropped, although its
        // fetch was the last to finish.
        QCOMPARE(repository_->items().size(), 4);
        QVERIFY(!repository_->isLoading() && repository_->isLoaded());
    }

    // The expected values hold after a forced fetch on a repository that already has four rows.
    // That is why "loaded" stays true on errors: the earlier rows are still valid to show.
    void answersThatAreNotAHistory_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("rows");
        QTest::newRow("an empty history is loaded and empty")
            << historyAnswer(Json::array()) << 200 << true << false << 0;
        // An answer without a single page counts as an empty history, not as an error, so it
        // clears the rows.
        QTest::newRow("no pages at all") << QByteArray(R"({"status":true,"data":[]})") << 200 << true << false << 0;
        QTest::newRow("server error keeps the rows") << QByteArray(R"({"message":"down"})") << 500 << true << true << 4;
        // The first row is readable, the second has a number where text belongs. The whole answer
        // is refused, so the four old rows stay instead of one new row.
        QTest::newRow("a bad row spoils the answer")
            << historyAnswer(Json::array({row("111", "inbound", "ANSWERED"), Json{{"phone_number", 5}}})) << 200 << true
            << true << 4;
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << true << true << 4;
    }

    void answersThatAreNotAHistory() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, loaded);
        QFETCH(bool, error);
        QFETCH(int, rows);
        // Loaded before the fault is added, as this fetch would otherwise use it up. Starting from
        // four rows also makes kept rows (4) and replaced rows (0) tell apart.
        await(repository_->fetchOnce());
        QCOMPARE(repository_->items().size(), 4);
        setFault(body, status);
        await(repository_->fetchOnce(true));
        QCOMPARE(repository_->isLoaded(), loaded);
        QCOMPARE(repository_->hasError(), error);
        QCOMPARE(repository_->items().size(), rows);
        QVERIFY(!repository_->isLoading());
    }

    // A failure leaves the repository not loaded, so the next unforced fetch asks the server again
    // instead of keeping the error. The fault is spent by then, and the success clears the error
    // flag.
    void aFailedFirstFetchIsTriedAgain() {
        setFault(QByteArray(R"({"message":"down"})"), 503);
        await(repository_->fetchOnce());
        QVERIFY(repository_->hasError() && !repository_->isLoaded());
        await(repository_->fetchOnce());
        QVERIFY(!repository_->hasError() && repository_->isLoaded());
    }

    void resetEmptiesAndNotifies() {
        await(repository_->fetchOnce());
        // Attached after the fetch, so the one change counted below comes from the reset.
        QSignalSpy changes(repository_.get(), &CallHistoryRepository::itemsChanged);
        repository_->reset();
        QCOMPARE(changes.size(), 1);
        QVERIFY(changes.constFirst().constFirst().value<QList<CallHistoryItem>>().isEmpty());
        QVERIFY(!repository_->isLoaded() && !repository_->isLoading() && !repository_->hasError());
    }

    void localRows_data() {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("unanswered incoming counts as missed") << "Incoming" << 0 << "NO ANSWER" << false << "00:00";
        QTest::newRow("unanswered outgoing") << "Outgoing" << 0 << "NO ANSWER" << true << "00:00";
        QTest::newRow("minutes and seconds") << "Incoming" << 65 << "ANSWERED" << true << "01:05";
        // Minutes do not roll over into hours: 3725 seconds are 62 times 60 plus 5, shown as
        // 62:05.
        QTest::newRow("minutes past the hour") << "Outgoing" << 3725 << "ANSWERED" << true << "62:05";
    }

    void localRows() {
        QFETCH(QString, direction);
        QFETCH(int, seconds);
        QFETCH(QString, status);
        QFETCH(bool, added);
        QFETCH(QString, formatted);
        // Holds the time still, so that the call date written into the row can be compared to the
        // millisecond.
        FakeClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 30, 15)));
        // A known row at the front. If the row under test is refused, "1" is still first and no
        // signal is sent.
        repository_->addLocalCall(CallHistoryRepository::buildLocalItem(
            QStringLiteral("Outgoing"), 3, QStringLiteral("1"), QStringLiteral("ANSWERED")));
        QSignalSpy changes(repository_.get(), &CallHistoryRepository::itemsChanged);
        const CallHistoryItem item =
            CallHistoryRepository::buildLocalItem(direction, seconds, QStringLiteral("+4930123"), status);
        QCOMPARE(item.duration.value_or(QString()), QString::number(seconds));
        QCOMPARE(item.durationFormatted.value_or(QString()), formatted);
        QCOMPARE(item.callDate.value_or(QString()), QStringLiteral("2026-01-05T09:30:15.000"));
        repository_->addLocalCall(item);
        QCOMPARE(changes.size(), added ? 1 : 0);
        QCOMPARE(repository_->items().constFirst().phoneNumber.value_or(QString()),
                 added ? QStringLiteral("+4930123") : QStringLiteral("1"));
    }

    void rowReadingAndDerivedTests() {
        // The values are odd on purpose: the id 7.9 is cut to 7, the duration 2.5 becomes text,
        // direction and status are read whatever their letter case, and an empty contact name
        // gives way to the lead name.
        const CallHistoryItem fromServer = CallHistoryItem::fromJson(
            Json::parse(R"({"id": 7.9, "duration": 2.5, "ringtime": 3, "direction": "OUTBOUND",
                                                      "status": "answered", "contact_name": "", "lead_name": "Karim"})"));
        QVERIFY(fromServer.id == 7);
        QCOMPARE(fromServer.duration.value_or(QString()), QStringLiteral("2.5"));
        QVERIFY(fromServer.isOutgoing() && !fromServer.isNoAnswer());
        QCOMPARE(fromServer.displayName(), QStringLiteral("Karim"));
        QCOMPARE(CallHistoryItem().displayName(), QStringLiteral("Unknown"));
        const Json written = fromServer.toJson();
        // Fields without a value are written as null and not left out, so the number of keys is
        // fixed. Reading the result back must give an equal item.
        QCOMPARE(written.size(), size_t(21));
        QVERIFY(written["recording_path"].is_null());
        QVERIFY(CallHistoryItem::fromJson(written) == fromServer);
        // The ring time must be a number; digits in quotes are refused with an exception.
        QVERIFY_THROWS_EXCEPTION(json::JsonError, CallHistoryItem::fromJson(Json{{"ringtime", "3"}}));
    }

    // A null string stands for a field that is absent, an empty one for a field that is present
    // without text. The formatted text counts only when there is no duration: "0" with "0:05" is
    // not positive.
    void positiveDuration_data() {
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<bool>("positive");
        QTest::newRow("zero seconds wins over the formatted text") << "0"
                                                                   << "0:05" << false;
        QTest::newRow("seconds") << "42"
                                 << "" << true;
        QTest::newRow("no duration, an hour") << QString() << "1:00:00" << true;
        // Unreadable minutes make the whole text count as not positive, even though the seconds
        // say 5.
        QTest::newRow("minutes not a number") << QString() << "x:05" << false;
        QTest::newRow("nothing") << QString() << QString() << false;
    }

    void positiveDuration() {
        QFETCH(QString, duration);
        QFETCH(QString, formatted);
        QFETCH(bool, positive);
        CallHistoryItem item;
        // Tests for null, not for empty, to keep an absent field apart from an empty one.
        if (!duration.isNull())
            item.duration = duration;
        if (!formatted.isNull())
            item.durationFormatted = formatted;
        QCOMPARE(item.hasPositiveDuration(), positive);
    }

    void links_data() {
        QTest::addColumn<QString>("serverMode");
        QTest::addColumn<QString>("myDomain");
        QTest::addColumn<QString>("recordingPath");
        QTest::addColumn<QString>("linkedId");
        QTest::addColumn<QString>("expected");
        // The port is already known here, because Qt Test runs initTestCase before it asks for the
        // rows. In the expected links, arg() replaces only the lowest marker, %1, so escapes such
        // as %20 survive; a second arg() on the same string would overwrite one of them.
        const QString domain = QStringLiteral("localhost:%1").arg(port_);
        QTest::newRow("cloud tenant, path without slash")
            << "cloud"
            << "acme"
            << "rec/a.wav"
            << "" << QStringLiteral("https://acme.%1/rec/a.wav").arg(domain);
        QTest::newRow("local, no tenant stored, path with slash")
            << "local"
            << ""
            << "/rec/b.wav"
            << "" << QStringLiteral("http://default.%1/rec/b.wav").arg(domain);
        QTest::newRow("nothing stored is secure") << ""
                                                  << "acme"
                                                  << "/rec/c d.wav"
                                                  << "" << QStringLiteral("https://acme.%1/rec/c%20d.wav").arg(domain);
        // The question mark and the hash are escaped to %3F and %23, so all of the stored text
        // stays in the path and adds neither a query nor a fragment.
        QTest::newRow("a path cannot reach the query")
            << "local"
            << "acme"
            << "rec/x.wav?token=1#f"
            << "" << QStringLiteral("http://acme.%1/rec/x.wav%3Ftoken=1%23f").arg(domain);
        // A stored name with characters that a host label can't have is ignored, and the link
        // falls back to the default tenant as if nothing were stored.
        QTest::newRow("a stored name that is no tenant is not a host")
            << "local"
            << "evil.example/x?"
            << "rec/a.wav"
            << "" << QStringLiteral("http://default.%1/rec/a.wav").arg(domain);
        // Without a recording path the link is built from the linked id. Outer blanks are cut,
        // then the inner slash becomes %2F and the blank %20, so the id remains one path segment.
        QTest::newRow("listen link, blanks trimmed, one segment")
            << "local"
            << "acme"
            << ""
            << " 1767614515.106/a b "
            << QStringLiteral("http://acme.%1/api/reporting/listen/1767614515.106%2Fa%20b").arg(domain);
    }

    void links() {
        QFETCH(QString, serverMode);
        QFETCH(QString, myDomain);
        QFETCH(QString, recordingPath);
        QFETCH(QString, linkedId);
        QFETCH(QString, expected);
        SharedPref &prefs = SharedPref::preferences();
        // An empty column removes the key instead of storing empty text, so these rows test a
        // preference that was never set.
        serverMode.isEmpty() ? await(prefs.removePreference(QStringLiteral("serverMode")))
                             : await(prefs.setString(QStringLiteral("serverMode"), serverMode));
        myDomain.isEmpty() ? await(prefs.removePreference(QStringLiteral("myDomain")))
                           : await(prefs.setString(QStringLiteral("myDomain"), myDomain));
        CallHistoryItem item;
        item.direction = QStringLiteral("inbound");
        item.status = QStringLiteral("ANSWERED");
        if (!recordingPath.isEmpty())
            item.recordingPath = recordingPath;
        if (!linkedId.isEmpty())
            item.linkedid = linkedId;
        QCOMPARE(fullRecordingUrl(item).value_or(QStringLiteral("<none>")), expected);

        // The same item, path or id included, has no link once its direction is missed.
        item.direction = QStringLiteral("missed");
        QVERIFY(!fullRecordingUrl(item));
        // Back to what initTestCase stored, since the preferences outlive this test and the
        // recording test below expects links on acme over plain HTTP.
        await(prefs.setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        await(prefs.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
    }

    void recordingsAreFetchedWithTheTokenOnTheTenantsHostOnly() {
        await(repository_->fetchOnce());
        const CallHistoryItem answered = repository_->items().constFirst();
        // The fetcher sends the stored session's token.
        await(SharedPref::preferences().setString(QStringLiteral("accessToken"), QString::fromUtf8(token_)));
        RecordingFetch downloader;

        const QString recordingUrl = *fullRecordingUrl(answered);
        QCOMPARE(recordingUrl,
                 QStringLiteral("http://acme.localhost:%1/recordings/2026/01/05/in-1767604323.101.wav").arg(port_));
        // The server's answer names the path it served, so the bytes prove which recording was
        // fetched.
        QCOMPARE(fetchedRecordingBytes(await(downloader.fetch(QUrl(recordingUrl)))),
                 QByteArray("RIFF-recording:/recordings/2026/01/05/in-1767604323.101.wav"));

        // The listen link redirects on the same host: the token goes along.
        const QByteArray viaListen = fetchedRecordingBytes(await(downloader.fetch(QUrl(*answered.getListenUrl()))));
        QCOMPARE(viaListen, QByteArray("RIFF-recording:/recordings/2026/01/05/in-1767604323.101.wav"));
        // The last request in the log is the one after the redirect, so this checks the header on
        // the recording itself and not on the listen link.
        QCOMPARE(server_.requests().back().authorization, QByteArray("Bearer ") + token_);

        // A redirect to another host is followed without the token.
        DevFault elsewhere;
        // The target is plain localhost instead of acme.localhost. That is another host to the
        // fetcher, yet the same server and port, so both requests end up in one log.
        elsewhere.tenant = QStringLiteral("acme");
        elsewhere.path = QStringLiteral("/api/reporting/listen/1767604323.101");
        elsewhere.status = 302;
        elsewhere.location = QStringLiteral("http://localhost:%1/elsewhere/in.wav").arg(port_).toUtf8();
        server_.addFault(elsewhere);
        // The fetch ends in an error here, but its requests are in the log and can still be
        // judged.
        QVERIFY_THROWS_EXCEPTION(RecordingFetchError, await(downloader.fetch(QUrl(*answered.getListenUrl()))));
        const auto &requests = server_.requests();
        QCOMPARE(requests.back().target, QStringLiteral("/elsewhere/in.wav"));
        QCOMPARE(requests.back().tenant, QString());
        QVERIFY(requests.back().authorization.isEmpty());
        // The request before the last is the listen link on the tenant's host. Its token shows
        // that the header was dropped at the redirect and had not been missing from the start.
        QCOMPARE(requests.at(requests.size() - 2).authorization, QByteArray("Bearer ") + token_);
    }
};

// Supplies the application object and the entry point. The moc file is included after it because a
// Q_OBJECT class declared in a source file needs its generated code in the same translation unit.
QTEST_MAIN(CallHistoryTest)
#include "test_call_history.moc"
