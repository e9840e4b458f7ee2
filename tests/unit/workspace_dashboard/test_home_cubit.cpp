/*
 * Runs HomeCubit over real HTTP against a DevServer owned by the test, with preferences opened for
 * the test. The server is started and logged into once; before each test or data row the stored
 * values, the scenario and the faults are put back, since many tests change them. A test typically
 * builds its own cubit, loads it, then queues a fault or moves a fake clock, and checks the state,
 * the stored selection or the requests the server recorded. The cubit must be built after the
 * service domain is set, because it keeps the domain it was built with.
 */
#include "Features/dashboard_feature/logic/home_cubit.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/services/shared_pref.h"
#include "dashboard_feed.h"
#include "dev_server.h"
#include "support/fake_clock.h"
#include "unit/server/test_support.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using server_test::await;

namespace {

// The order matters, because the tests select by position: 0 Available, 1 Break, 2 Meeting, 3
// Lunch. Lunch has no command on purpose, for the test that must send nothing.
const QString fixtureStatuses = QStringLiteral(
    R"([{"name": "Available", "command": "available", "color": "green"}, {"name": "Break", "command": "break"},)"
    R"( {"name": "Meeting", "command": "meeting"}, {"name": "Lunch"}])");

// Builds one "caller|extension|line" text per channel, with an empty part for a missing field. The
// result is compared with DashboardFeed::liveCallKey(), so the two formats must stay the same.
// Without loaded channels the list is empty.
QStringList channelKeys(const HomeCubit &cubit) {
    QStringList keys;
    const auto *data = cubit.state().loaded ? cubit.state().loaded->data() : nullptr;
    if (!data || !data->channels || !data->channels->channels)
        return keys;
    for (const auto &channel : *data->channels->channels)
        keys << channel.callerIdNum.value_or(QString()) + QLatin1Char('|') + channel.extension.value_or(QString()) +
                    QLatin1Char('|') + channel.lineNumber.value_or(QString());
    return keys;
}

} // namespace

// The overview's holder against the local contact-centre server: statuses from the store, the refresh
// cycle on the application clock, failures that keep the last answer, skipped refreshes, closing, and the
// status change.
class HomeCubitTest : public QObject {
    Q_OBJECT

    DevServer server_;
    // Kept because one data row points the service domain at another port and has to set it back.
    quint16 port_ = 0;
    QTemporaryDir dir_;
    // The token from the single login. init() writes it into the store again each time, as one
    // test replaces the stored token with empty text.
    QString token_;

    // Counts the recorded requests whose whole target equals the path. Tests compare the result
    // with a count taken earlier, since the server outlives the single test.
    int requestsTo(const char *path) const {
        int count = 0;
        for (const auto &request : server_.requests())
            count += request.target == QLatin1String(path);
        return count;
    }

    // Queues one replacement answer for the acme tenant. A fault serves a single request: in the
    // failed-refresh test the very next fetch gets a good answer again.
    void answerOnce(const char *path, int status, const QByteArray &body, int delayMs = 0) {
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = QLatin1String(path);
        fault.status = status;
        fault.body = body;
        fault.delay = std::chrono::milliseconds(delayMs);
        server_.addFault(fault);
    }

    // A holder that has loaded its statuses and its first answer.
    void startLoaded(HomeCubit &cubit) {
        // Waits for the whole of init(), first fetch included, so a fault added after this call
        // meets a later request and not the first one.
        await(cubit.init());
        QVERIFY(cubit.state().loaded);
        QVERIFY(cubit.state().loaded->data());
    }

private Q_SLOTS:
    void initTestCase() {
        server_.loadFixtures();
        port_ = server_.start();
        // Without a port nothing below can work. When initTestCase fails, Qt Test skips the test
        // functions instead of letting each fail by itself.
        QVERIFY(port_ != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port_));
        // The preferences must be open before the first value is stored in them.
        server_test::openFreshPreferences(dir_);
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        // The login goes through a plain client and not a cubit, because the cubit already needs
        // the token that this request returns.
        HttpClient plain;
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", "manager@acme.test"}, {"password", "Manager#1005"}}));
        token_ = QString::fromStdString(login.json()["data"]["access_token"].get<std::string>());
    }

    // Qt Test calls this before each test function and each data row. Clearing the faults keeps
    // one that was never used from hitting the next test, and removing currentStatus makes the
    // selection start at index 0.
    void init() {
        server_.clearFaults();
        server_.setDashboardScenario(QStringLiteral("acme"), "fixture");
        SharedPref &store = SharedPref::preferences();
        await(store.setString(QStringLiteral("accessToken"), token_));
        await(store.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        await(store.setString(QStringLiteral("statuses"), fixtureStatuses));
        await(store.removePreference(QStringLiteral("currentStatus")));
    }

    void loadsTheStatusesThenTheDashboard() {
        // Stored before init() reads it: index 2 in the fixture list is Meeting, as checked below.
        await(SharedPref::preferences().setInt(QStringLiteral("currentStatus"), 2));
        HomeCubit cubit;
        // The spy is attached before loading, so that it also catches the first of the two
        // changes.
        QSignalSpy emitted(&cubit, &CubitBase::stateChanged);
        startLoaded(cubit);
        QCOMPARE(emitted.count(), 2); // the statuses, then the answer
        QCOMPARE(*cubit.state().loaded->selectedStatus()->name, QStringLiteral("Meeting"));
        QCOMPARE(cubit.state().loaded->statuses->size(), size_t(4));
        const auto &data = *cubit.state().loaded->data();
        QCOMPARE(data.offeredCompletedMissed->agents->entries.size(), size_t(8));
        QCOMPARE(*data.report->overallAnsweredCalls, int64_t(128));
        // The dashboard fetch is the last request of init(), so back() finds it. The tenant, path
        // and bearer token prove that the stored values were used.
        const DevServer::RecordedRequest &request = server_.requests().back();
        QCOMPARE(request.tenant, QStringLiteral("acme"));
        QCOMPARE(request.target, QStringLiteral("/api/ccDashboard"));
        QCOMPARE(request.authorization, QByteArray("Bearer ") + token_.toUtf8());
        QVERIFY(cubit.hasRefreshTimer());
    }

    // A stored index is used when it lies within the list; otherwise the first status is selected.
    // With four statuses, 1 gives 1, while 5, -1 and a missing value give 0. An empty list has
    // nothing to select and gives -1, even with a stored 0.
    void theStoredStatusListDecidesTheSelection_data() {
        QTest::addColumn<QVariant>("statuses"); // a text, or nothing for a missing key
        QTest::addColumn<QVariant>("current");  // an integer, or nothing
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::newRow("current missing") << QVariant(fixtureStatuses) << QVariant() << 4 << 0;
        QTest::newRow("current 1") << QVariant(fixtureStatuses) << QVariant(1) << 4 << 1;
        QTest::newRow("current beyond") << QVariant(fixtureStatuses) << QVariant(5) << 4 << 0;
        QTest::newRow("current -1") << QVariant(fixtureStatuses) << QVariant(-1) << 4 << 0;
        QTest::newRow("empty list") << QVariant(QStringLiteral("[]")) << QVariant(0) << 0 << -1;
        QTest::newRow("statuses missing") << QVariant() << QVariant() << 0 << -1;
        // A stored null or broken JSON counts as an empty list, not as a failure, so the dashboard
        // still loads.
        QTest::newRow("stored null") << QVariant(QStringLiteral("null")) << QVariant() << 0 << -1;
        QTest::newRow("malformed") << QVariant(QStringLiteral("[{")) << QVariant() << 0 << -1;
    }
    void theStoredStatusListDecidesTheSelection() {
        QFETCH(QVariant, statuses);
        QFETCH(QVariant, current);
        QFETCH(int, count);
        QFETCH(int, selected);
        SharedPref &store = SharedPref::preferences();
        // An invalid QVariant means a missing key. It has to be removed explicitly here, because
        // init() has just stored the fixture list.
        if (statuses.isValid())
            await(store.setString(QStringLiteral("statuses"), statuses.toString()));
        else
            await(store.removePreference(QStringLiteral("statuses")));
        // No removal is needed in the other case, since init() has already removed this key.
        if (current.isValid())
            await(store.setInt(QStringLiteral("currentStatus"), current.toInt()));
        HomeCubit cubit;
        startLoaded(cubit); // the dashboard shows whatever the list held
        QCOMPARE(int(cubit.state().loaded->statuses->size()), count);
        QCOMPARE(cubit.state().loaded->selectedIndex, selected);
    }

    // The text after "Could not refresh: " on the page: the server's message when it gives one, else the
    // status, never the JSON parser's words; a request that got no answer keeps the network's own words.
    void aFailedRefreshKeepsTheLastAnswerAndSaysWhy_data() {
        QTest::addColumn<int>("status"); // 0: nothing answers
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("error");
        const QByteArray json = "application/json";
        QTest::newRow("JSON with a message")
            << 500 << QByteArray(R"({"message": "Database unavailable"})") << json << "Database unavailable";
        QTest::newRow("JSON without a message")
            << 500 << QByteArray(R"({"errors": [], "code": 12})") << json << "Request failed with status: 500";
        // A message of blanks only counts as no message, so the status text is used.
        QTest::newRow("JSON with a blank message")
            << 503 << QByteArray(R"({"message": "  "})") << json << "Request failed with status: 503";
        QTest::newRow("422 with a message")
            << 422 << QByteArray(R"({"message": "Invalid filter"})") << json << "Invalid filter";
        QTest::newRow("HTML body") << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                                   << QByteArray("text/html") << "Request failed with status: 502";
        QTest::newRow("empty body") << 500 << QByteArray() << json << "Request failed with status: 500";
        QTest::newRow("204") << 204 << QByteArray() << json << "Request failed with status: 204";
        // A 200 can fail as well. A body that is not JSON is reported by its status, while in the
        // next row the JSON is fine but a field has the wrong type, and the reader's own message
        // is shown.
        QTest::newRow("200 with HTML") << 200 << QByteArray("<html>oops</html>") << QByteArray("text/html")
                                       << "Request failed with status: 200";
        QTest::newRow("extension as a number")
            << 200 << QByteArray(R"({"status": true, "data": {"channels": {"channels": [{"extension": 1001}]}}})")
            << json << "\"extension\" is not text";
        QTest::newRow("nothing answers") << 0 << QByteArray() << json << "Connection refused";
    }
    void aFailedRefreshKeepsTheLastAnswerAndSaysWhy() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, error);
        std::unique_ptr<HomeCubit> cubit;
        if (status == 0) {
            QTcpServer closed; // a port that nobody listens on once closed
            // Port 0 lets the system choose a free port. Closing the listener again leaves a port
            // number where a connection is refused.
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            const quint16 port = closed.serverPort();
            closed.close();
            ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
            cubit = std::make_unique<HomeCubit>();
            // The cubit keeps the dead port it was built with, so the domain can be set back at
            // once. Doing that before the checks matters: a failed check leaves the function and
            // would otherwise leave the wrong domain to later tests.
            ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port_));
            await(cubit->init());
            // This cubit never had an answer, so there is none to keep; the state is still loaded
            // and carries the error.
            QVERIFY(!cubit->state().loaded->data());
            QVERIFY(cubit->state().loaded->refreshError);
            QCOMPARE(*cubit->state().loaded->refreshError, error);
            return;
        }
        cubit = std::make_unique<HomeCubit>();
        startLoaded(*cubit);
        const auto before = cubit->state().loaded->dashboardResponse;
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = QStringLiteral("/api/ccDashboard");
        fault.status = status;
        fault.body = body;
        fault.noBody = body.isEmpty();
        fault.contentType = contentType;
        server_.addFault(fault);
        await(cubit->getDashboardData());
        // The failure only adds a note. The answer held from before must still be the one in the
        // state.
        QCOMPARE(cubit->state().loaded->dashboardResponse, before);
        QVERIFY(cubit->state().loaded->refreshError);
        QCOMPARE(*cubit->state().loaded->refreshError, error);
        await(cubit->getDashboardData()); // the next good answer clears the note
        QVERIFY(!cubit->state().loaded->refreshError);
        // A successful refresh replaces the held answer, although the server still plays the same
        // scenario.
        QVERIFY(cubit->state().loaded->dashboardResponse != before);
    }

    void aRefreshDuringAFetchIsSkipped() {
        HomeCubit cubit;
        startLoaded(cubit);
        const int before = requestsTo("/api/ccDashboard");
        DevFault slow;
        slow.tenant = QStringLiteral("acme");
        slow.path = QStringLiteral("/api/ccDashboard");
        slow.status = 200;
        slow.applyFirst = true; // the normal answer, late
        slow.delay = std::chrono::milliseconds(300);
        server_.addFault(slow);
        // The coroutine runs up to its first wait as soon as it is called, so isFetching() is
        // already true on the next line without any event loop turn.
        QCoro::Task<void> first = cubit.getDashboardData();
        QVERIFY(cubit.isFetching());
        await(cubit.getDashboardData()); // returns at once: skipped, and the cycle starts again
        QVERIFY(cubit.isFetching());
        QVERIFY(cubit.hasRefreshTimer());
        // A QCoro task can only be moved. Waiting for it here lets the slow answer arrive before
        // the requests are counted and before the cubit goes out of scope.
        await(std::move(first));
        // Two refreshes were asked for, but only the first reached the server.
        QCOMPARE(requestsTo("/api/ccDashboard"), before + 1);
    }

    void theCycleRunsEveryRefreshIntervalOnTheClock() {
        // The clock is set up before the cubit, so that the cubit's refresh cycle runs on it from
        // the start.
        FakeClock clock;
        HomeCubit cubit;
        startLoaded(cubit);
        const int before = requestsTo("/api/ccDashboard");
        // The interval is 20000 ms. At 19999 nothing may have started, and one more millisecond
        // must start the fetch, which pins the exact value.
        clock.advance(std::chrono::milliseconds(19999));
        QVERIFY(!cubit.isFetching());
        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(cubit.isFetching());
        // The fake clock only triggers the fetch; the HTTP exchange takes real time, so the test
        // has to let the event loop run until it ends.
        QTRY_VERIFY(!cubit.isFetching());
        QCOMPARE(requestsTo("/api/ccDashboard"), before + 1);
        // Refresh restarts the cycle from the end of its fetch.
        clock.advance(std::chrono::milliseconds(10000));
        await(cubit.getDashboardData());
        // The cycle was already 10000 ms old when the refresh was asked for. Had it not restarted,
        // it would fire 10000 ms into this step; with the restart it fires a full 20000 ms after
        // the refresh.
        clock.advance(std::chrono::milliseconds(19999));
        QVERIFY(!cubit.isFetching());
        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(cubit.isFetching());
        QTRY_VERIFY(!cubit.isFetching());
    }

    void aClosedHolderEmitsNothing() {
        FakeClock clock;
        HomeCubit cubit;
        startLoaded(cubit);
        DevFault slow;
        slow.path = QStringLiteral("/api/ccDashboard");
        slow.status = 200;
        slow.applyFirst = true;
        // The delay keeps the request open while the cubit is closed, which is the case under
        // test.
        slow.delay = std::chrono::milliseconds(200);
        server_.addFault(slow);
        QCoro::Task<void> refresh = cubit.getDashboardData();
        QVERIFY(cubit.isFetching());
        // Attached after the refresh has begun, so that changes made by loading or by starting the
        // fetch are not counted.
        QSignalSpy emitted(&cubit, &CubitBase::stateChanged);
        cubit.close();
        QVERIFY(!cubit.hasRefreshTimer());
        // The running request is still waited for after close(); its answer arrives but must not
        // change the state.
        await(std::move(refresh));
        QCOMPARE(emitted.count(), 0);
        // Sixty seconds are three refresh intervals, so a timer that survived close() would have
        // started a fetch by now.
        clock.advance(std::chrono::seconds(60));
        QVERIFY(!cubit.isFetching());
        await(cubit.updateStatus(1));
        QCOMPARE(emitted.count(), 0);
    }

    void nothingIsSentWithoutATokenOrToAnotherHost_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("tenant");
        QTest::newRow("no token") << QString() << "acme";
        // Placed in front of the service domain, this text would end the host name at its slash
        // and turn the rest into a path and query, so the request would go to another host.
        QTest::newRow("tenant that is no host name") << token_ << "evil.example/x?";
    }
    void nothingIsSentWithoutATokenOrToAnotherHost() {
        QFETCH(QString, token);
        QFETCH(QString, tenant);
        SharedPref &store = SharedPref::preferences();
        await(store.setString(QStringLiteral("accessToken"), token));
        await(store.setString(QStringLiteral("myDomain"), tenant));
        const quint64 before = server_.requestsSeen();
        HomeCubit cubit;
        await(cubit.init());
        // Tried as well because a status change sends a request of its own, separate from the
        // dashboard fetch in init().
        await(cubit.updateStatus(1));
        // The statuses come from the store and need no request, so the state is loaded even though
        // it holds no dashboard data.
        QVERIFY(cubit.state().loaded);
        QVERIFY(!cubit.state().loaded->data());
        QCOMPARE(server_.requestsSeen(), before);
    }

    void liveDataMovesBetweenRefreshes() {
        // Replaces the scenario set by init(). This scenario moves on with each fetch, so the
        // fetch inside startLoaded() is its first step and the refresh below its second.
        server_.setDashboardScenario(QStringLiteral("acme"), "live");
        HomeCubit cubit;
        startLoaded(cubit);
        const QString liveCall = QString::fromStdString(DashboardFeed::liveCallKey());
        QVERIFY(channelKeys(cubit).contains(liveCall)); // first request: the extra call is up
        await(cubit.getDashboardData());
        QVERIFY(!channelKeys(cubit).contains(liveCall)); // and ended by the next
        QCOMPARE(channelKeys(cubit).size(), 3);
    }

    // A change is taken only if both the HTTP status and the body allow it: a 200 with status
    // false is refused, and so are 500 and 422.
    void aStatusChangeFollowsTheOneWriteRule_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("status"); // 0: the server's own answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the server's answer") << 1 << 0 << QByteArray() << true;
        QTest::newRow("status true with a message")
            << 2 << 200 << QByteArray(R"({"status": true, "message": "ok"})") << true;
        QTest::newRow("status false") << 1 << 200 << QByteArray(R"({"status": false, "message": "on a call"})")
                                      << false;
        QTest::newRow("500") << 1 << 500 << QByteArray() << false;
        QTest::newRow("unknown status 422") << 1 << 422 << QByteArray(R"({"status": "error"})") << false;
    }
    void aStatusChangeFollowsTheOneWriteRule() {
        QFETCH(int, index);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        HomeCubit cubit;
        startLoaded(cubit);
        // With 0 no fault is queued, and the server's own handler answers.
        if (status)
            answerOnce("/api/operations/status/update", status, body);
        await(cubit.updateStatus(index));
        // A refused change leaves both places as they were: the selection at 0, and currentStatus
        // still missing from the store because init() removed it.
        QCOMPARE(cubit.state().loaded->selectedIndex, taken ? index : 0);
        QCOMPARE(SharedPref::preferences().getInt(QStringLiteral("currentStatus")),
                 taken ? std::optional<int64_t>(index) : std::nullopt);
        // The request is checked in refused rows too, since it is sent before the answer is
        // judged. It is also the last one recorded, so the change has not set off a dashboard
        // fetch by this point.
        const DevServer::RecordedRequest &request = server_.requests().back();
        QCOMPARE(request.target, QStringLiteral("/api/operations/status/update"));
        const Json sent = Json::parse(request.body.toStdString());
        // Parsing and dumping removes differences in spacing but keeps the order of the members.
        // The expected text knows only indexes 1 and 2, so a row with another index needs its own
        // name and command.
        QCOMPARE(QString::fromStdString(sent.dump()),
                 QStringLiteral(R"({"name":"%1","command":"%2"})")
                     .arg(index == 1 ? "Break" : "Meeting", index == 1 ? "break" : "meeting"));
    }

    void aStatusWithoutACommandSendsNothing() {
        HomeCubit cubit;
        startLoaded(cubit);
        // Counted after loading, because loading sends a dashboard request itself.
        const quint64 before = server_.requestsSeen();
        await(cubit.updateStatus(3)); // "Lunch" has no command
        await(cubit.updateStatus(9)); // not in the list
        QCOMPARE(server_.requestsSeen(), before);
        // Neither call may move the selection: a status that could not be sent must not look
        // chosen.
        QCOMPARE(cubit.state().loaded->selectedIndex, 0);
    }
};

// A QCoreApplication is enough, as there are no widgets; it supplies the event loop that the
// network requests and the waiting depend on.
QTEST_GUILESS_MAIN(HomeCubitTest)
#include "test_home_cubit.moc"
