/*
 * Exercises the permission poll and the permission recheck over real HTTP against a DevServer that
 * lives in the test object. initTestCase starts the server, logs in once and keeps the token; init
 * then puts the stored token, tenant and forced-phone preference back before each test function or
 * data row. A test that needs a special answer queues it on the server first and only then
 * constructs the holder, because construction itself starts a fetch. Results are read from the
 * holder's state, from the callbacks gathered in a PollProbe and from the server's record of
 * requests.
 */
#include "Features/layout/data/permission_response.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/logic/permission_recheck.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/services/shared_pref.h"
#include "dev_server.h"
#include "support/test_metatypes.h"
#include "unit/server/test_support.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using server_test::await;

namespace {

// Names go into the list exactly as given, blanks and case included, so the decision table can
// send near misses such as " phone" and compare userPermissions with its input.
QByteArray flatAnswer(const QStringList &names) {
    Json list = Json::array();
    for (const QString &name : names)
        list.push_back(name.toStdString());
    return QByteArray::fromStdString(Json{
        {"user", {{"id", 11}, {"name", "Amira"}, {"email", "agent@acme.test"}}},
        {"roles", Json::array()},
        {"permissions", list}}.dump());
}

// Parses the flat body back and nests it under "data", so both shapes carry the same content and
// differ only in the envelope.
QByteArray wrappedAnswer(const QStringList &names) {
    const Json flat = Json::parse(flatAnswer(names).toStdString());
    return QByteArray::fromStdString(
        Json{{"status", true}, {"data", flat}, {"message", "ok"}, {"errors", Json::array()}}.dump());
}

// Comparing names instead of enum values lets a failing QCOMPARE print readable modes.
QStringList modeNames(const QList<AppMode> &modes) {
    QStringList names;
    for (AppMode mode : modes)
        names << toString(mode);
    return names;
}

// What a holder did, seen from outside: the app modes it set and the registrations it started.
struct PollProbe {
    QList<AppMode> modes;
    int registrations = 0;

    // Both callbacks capture this, so a probe must stay where it is and outlive its holder; the
    // tests declare it before the cubit for that reason. The 60-second default keeps the timer
    // from ticking during a test, which leaves only the constructor's fetch and the ones a test
    // asks for.
    BottomNavigationCubit::Options options(std::chrono::milliseconds interval = std::chrono::seconds(60)) {
        BottomNavigationCubit::Options options;
        options.interval = interval;
        options.startSipRegistration = [this] { ++registrations; };
        options.setAppMode = [this](AppMode mode) { modes << mode; };
        return options;
    }
};

} // namespace

// The permission poll against the local contact-centre server: both answer shapes, the app-mode
// decision, failures before and after the first success, stale answers, and no request without a
// session on the tenant's host.
class PermissionPollTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    QTemporaryDir dir_;
    // Filled once by the login in initTestCase and written back to the preferences by init, since
    // some tests remove it there.
    QString token_;

    // Adds one for each recorded target that equals the path exactly. The record grows over the
    // whole run, so callers compare against a count taken earlier rather than against a fixed
    // number.
    int permissionRequests() const {
        int count = 0;
        for (const auto &request : server_.requests())
            count += request.target == QLatin1String("/api/permissions");
        return count;
    }

    // Queues one prepared answer for the acme tenant's permission path. The tests count on one
    // fault serving one request, in the order added: once the queue is empty, the next fetch gets
    // the fixture's own permissions. A delay holds the answer back so that a test can act while
    // the fetch is under way.
    void answerOnce(const QByteArray &body, int status = 200, int delayMs = 0) {
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = QStringLiteral("/api/permissions");
        fault.status = status;
        fault.body = body;
        fault.delay = std::chrono::milliseconds(delayMs);
        server_.addFault(fault);
    }

    // Both halves are needed: the first snapshot must have left the loading state, and no request
    // may still be running. After the first answer the status no longer returns to loading, so
    // from then on isFetching alone tells.
    static bool settled(const BottomNavigationCubit &cubit) {
        return !cubit.isFetching() && cubit.state().permissionStatus != PermissionStatus::loading;
    }

private Q_SLOTS:
    void initTestCase() {
        server_.loadFixtures();
        port_ = server_.start();
        // The service domain below is built from the port, so the server has to be listening
        // before anything else is configured.
        QVERIFY(port_ != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port_));
        server_test::openFreshPreferences(dir_);
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        // The login uses a client of its own, so the shared one still does not exist when the
        // first test starts its holder.
        HttpClient plain;
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", "agent@acme.test"}, {"password", "Agent#1001"}}));
        token_ = QString::fromStdString(login.json()["data"]["access_token"].get<std::string>());
    }

    // Qt Test calls this before every test function and every data row. It drops faults a previous
    // test left unused and undoes the preference changes made by the decision table and the
    // session test.
    void init() {
        server_.clearFaults();
        await(SharedPref::preferences().setString(QStringLiteral("accessToken"), token_));
        await(SharedPref::preferences().setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        await(SharedPref::preferences().removePreference(QStringLiteral("force_phone_only_mode")));
    }

    // First in the run: the shared HTTP client does not exist yet when the holder starts.
    void theFirstFetchCarriesTheToken() {
        PollProbe probe;
        BottomNavigationCubit cubit(probe.options(), nullptr);
        QTRY_VERIFY(settled(cubit));
        QCOMPARE(cubit.state().permissionStatus, PermissionStatus::loaded);
        // The login was recorded earlier, so the newest entry is the holder's own fetch.
        const DevServer::RecordedRequest &request = server_.requests().back();
        QCOMPARE(request.tenant, QStringLiteral("acme"));
        QCOMPARE(request.authorization, QByteArray("Bearer ") + token_.toUtf8());
    }

    void theFirstSnapshotHasTheTenModulesOff() {
        PollProbe probe;
        BottomNavigationCubit cubit(probe.options(), nullptr);
        // Read straight after construction, before the event loop has run, so no answer can have
        // been applied yet.
        const std::map<AppPermission, bool> &flags = cubit.state().availablePermissions;
        QCOMPARE(flags.size(), size_t(10));
        QVERIFY(!flags.contains(AppPermission::unknown));
        for (const auto &[module, granted] : flags)
            QVERIFY2(!granted, qPrintable(toString(module)));
        QCOMPARE(flags.at(AppPermission::crm), false);
        // Lets the constructor's fetch finish before the holder goes, so its request does not run
        // on into the next test.
        QTRY_VERIFY(settled(cubit));
    }

    void bothShapesGiveTheDecisionTable_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<bool>("registers");
        QTest::addColumn<bool>("crmModule");
        QTest::addColumn<bool>("reportingModule");
        QTest::newRow("nothing") << QStringList() << false << AppMode::noPermission << false << false << false;
        QTest::newRow("browse name alone")
            << QStringList{"calllogs.browse"} << true << AppMode::noPermission << false << false << false;
        // A dashboard name together with "phone" gives both modes; the next row shows the
        // preference reducing such a pair to phoneOnly. The "dashboard only" row shows that
        // without "phone" the preference changes nothing.
        QTest::newRow("dashboard and phone")
            << QStringList{"crm", "phone"} << false << AppMode::phoneAndDashboard << true << true << false;
        QTest::newRow("dashboard and phone, forced")
            << QStringList{"phone", "reporting.attendance"} << true << AppMode::phoneOnly << true << false << true;
        QTest::newRow("dashboard only") << QStringList{"reporting.performance"} << true << AppMode::dashboardOnly
                                        << false << false << true;
        QTest::newRow("phone only") << QStringList{"phone"} << false << AppMode::phoneOnly << true << false << false;
        // Here the two rules part: "CRM" folds to crm and switches the module flag on, yet it is
        // not the exact name the dashboard test wants, so only "phone" counts and the mode is
        // phoneOnly.
        QTest::newRow("upper-case CRM is no dashboard")
            << QStringList{"CRM", "phone"} << false << AppMode::phoneOnly << true << true << false;
        QTest::newRow("blank before phone is no phone")
            << QStringList{" phone", "crm"} << false << AppMode::dashboardOnly << false << true << false;
        // "reporting.inbound" switches the reporting module on by its prefix, but unlike
        // "reporting.performance" it is not among the names that open the dashboard, so the mode
        // stays noPermission.
        QTest::newRow("reporting. prefix is no dashboard")
            << QStringList{"reporting.inbound"} << false << AppMode::noPermission << false << false << true;
        // Module flags trim and fold case; the dashboard and phone tests do neither.
        QTest::newRow("blanks and mixed case set module flags only")
            << QStringList{" Crm ", "\tREPORTING "} << false << AppMode::noPermission << false << true << true;
        QTest::newRow("mixed-case reporting. prefix sets reporting")
            << QStringList{" Reporting.Dashboard.Calls"} << false << AppMode::noPermission << false << false << true;
    }
    void bothShapesGiveTheDecisionTable() {
        QFETCH(QStringList, permissions);
        QFETCH(bool, forced);
        QFETCH(AppMode, mode);
        QFETCH(bool, registers);
        QFETCH(bool, crmModule);
        QFETCH(bool, reportingModule);
        // Has to be stored before the holder is constructed, because the constructor's fetch
        // already makes the mode decision.
        await(SharedPref::preferences().setBool(QStringLiteral("force_phone_only_mode"), forced));
        // Each shape gets a fresh probe and holder, so the single mode and the registration count
        // below belong to one answer alone.
        for (const QByteArray &body : {flatAnswer(permissions), wrappedAnswer(permissions)}) {
            answerOnce(body);
            PollProbe probe;
            BottomNavigationCubit cubit(probe.options(), nullptr);
            QTRY_VERIFY(settled(cubit));
            QCOMPARE(cubit.state().permissionStatus, PermissionStatus::loaded);
            QCOMPARE(cubit.state().userPermissions, permissions);
            // Exactly one mode is expected even where nothing is granted: noPermission is
            // announced as well, not left out.
            QCOMPARE(modeNames(probe.modes), modeNames(QList<AppMode>{mode}));
            QCOMPARE(probe.registrations, registers ? 1 : 0);
            // hasPermission compares exactly while the module flag folds case: for {"CRM",
            // "phone"} this is false and the crm flag on the next line is true.
            QCOMPARE(cubit.state().hasPermission(QStringLiteral("crm")), permissions.contains(QStringLiteral("crm")));
            QCOMPARE(cubit.state().availablePermissions.at(AppPermission::crm), crmModule);
            QCOMPARE(cubit.state().availablePermissions.at(AppPermission::reporting), reportingModule);
            // std::map::at throws on a missing key, so this also shows that a loaded snapshot
            // holds an entry for unknown, which the first snapshot lacks.
            QCOMPARE(cubit.state().availablePermissions.at(AppPermission::unknown), false);
        }
    }

    // Null data or a null user yields an empty list without an exception, whereas a list element
    // that is not a string makes the parse throw.
    void answerShapesWithoutAList() {
        for (const char *body : {R"({"status": true, "data": null})",
                                 R"({"status": true, "data": {"user": null, "roles": [], "permissions": []}})"}) {
            const PermissionResponse response = PermissionResponse::fromJson(Json::parse(body));
            QVERIFY(response.permissionNames().isEmpty());
        }
        QVERIFY_THROWS_EXCEPTION(json::JsonError,
                                 PermissionResponse::fromJson(Json::parse(R"({"data": {"permissions": [1]}})")));
    }

    void failuresBeforeAndAfterTheFirstSuccess() {
        PollProbe probe;
        // Queued before construction, so the very first fetch is the one that fails.
        answerOnce({}, 500);
        BottomNavigationCubit cubit(probe.options(), nullptr);
        QTRY_VERIFY(settled(cubit));
        QCOMPARE(cubit.state().permissionStatus, PermissionStatus::error);
        QVERIFY(probe.modes.isEmpty());

        // Once answered, a poll shows no waiting, and a failure repeated is no news to the views.
        QSignalSpy changes(&cubit, &CubitBase::stateChanged);
        answerOnce({}, 500);
        await(cubit.fetchUserPermissions());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(cubit.state().permissionStatus, PermissionStatus::error);

        await(cubit.fetchUserPermissions()); // the fixture: phone, crm and browse names
        QCOMPARE(cubit.state().permissionStatus, PermissionStatus::loaded);
        const QStringList granted = cubit.state().userPermissions;
        QVERIFY(granted.contains(QStringLiteral("phone")));

        // A 204 without a body counts as a failure like the 500. After a success neither one
        // touches the status or the list, so a short outage takes no rights away.
        for (int status : {500, 204}) {
            answerOnce({}, status);
            await(cubit.fetchUserPermissions());
            QCOMPARE(cubit.state().permissionStatus, PermissionStatus::loaded);
            QCOMPARE(cubit.state().userPermissions, granted);
        }
        // Five fetches ran: 500, 500, the fixture, 500 and 204. Only the successful one set a
        // mode.
        QCOMPARE(probe.modes.size(), 1);
    }

    void aSlowAnswerOvertakenByANewerOneIsDropped() {
        PollProbe probe;
        answerOnce(flatAnswer({"phone"}), 200, 600); // the constructor's fetch: slow
        BottomNavigationCubit cubit(probe.options(), nullptr);
        answerOnce(flatAnswer({"reporting.performance"}));
        await(cubit.fetchUserPermissions());
        QCOMPARE(modeNames(probe.modes), modeNames(QList<AppMode>{AppMode::dashboardOnly}));
        // Waits until the slow first fetch has ended too, then repeats the comparison. Had its
        // "phone" answer been applied, a second mode, phoneOnly, and a SIP registration would show
        // up here.
        QTRY_VERIFY_WITH_TIMEOUT(!cubit.isFetching(), 5000);
        QCOMPARE(modeNames(probe.modes), modeNames(QList<AppMode>{AppMode::dashboardOnly}));
        QCOMPARE(cubit.state().userPermissions, QStringList{"reporting.performance"});
        QCOMPARE(probe.registrations, 0);
    }

    void ticksNeverOverlapAFetch() {
        PollProbe probe;
        answerOnce(flatAnswer({"crm"}), 200, 700);
        const int before = permissionRequests();
        BottomNavigationCubit cubit(probe.options(std::chrono::milliseconds(100)), nullptr);
        // -1 means that no loaded state has been seen yet; the lambda fills it once and ignores
        // later changes.
        int requestsAtLoad = -1;
        // The count has to be taken inside the signal, at the moment of loading. Read after the
        // wait, it could already include requests from later ticks. With before at 12, it must be
        // 13 here and reach at least 15 afterwards.
        connect(&cubit, &CubitBase::stateChanged, this, [&] {
            if (requestsAtLoad < 0 && cubit.state().permissionStatus == PermissionStatus::loaded)
                requestsAtLoad = permissionRequests();
        });
        QTRY_VERIFY_WITH_TIMEOUT(requestsAtLoad >= 0, 5000);
        QCOMPARE(requestsAtLoad, before + 1);            // six ticks passed while it waited
        QTRY_VERIFY(permissionRequests() >= before + 3); // and afterwards the poll goes on
        // The lambda refers to requestsAtLoad, which is declared after the cubit and so goes out
        // of scope first; closing ends the state changes before that.
        cubit.close();
    }

    void noSessionNoRequest_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("tenant");
        QTest::newRow("no token") << QString() << "acme";
        // The token column only matters as empty or not: "t" is never stored, and the valid token
        // from init stays in place.
        QTest::newRow("no company") << "t" << QString();
        QTest::newRow("company that is no host name") << "t"
                                                      << "evil.example/x";
    }
    void noSessionNoRequest() {
        QFETCH(QString, token);
        QFETCH(QString, tenant);
        PollProbe probe;
        BottomNavigationCubit cubit(probe.options(), nullptr);
        // Reaches loaded with a valid session first, so the missing session is met by a holder
        // that already has rights.
        QTRY_VERIFY(settled(cubit));
        QCOMPARE(cubit.state().permissionStatus, PermissionStatus::loaded);

        if (token.isEmpty())
            await(SharedPref::preferences().removePreference(QStringLiteral("accessToken")));
        if (tenant.isEmpty())
            await(SharedPref::preferences().removePreference(QStringLiteral("myDomain")));
        else
            await(SharedPref::preferences().setString(QStringLiteral("myDomain"), tenant));
        const quint64 recorded = server_.requestsSeen();
        await(cubit.fetchUserPermissions());
        // Unlike a failed request, which keeps loaded, a missing session turns the status to
        // error.
        QCOMPARE(cubit.state().permissionStatus, PermissionStatus::error); // even after loaded
        // Gives a request that was sent after all the time to reach the server before the counts
        // are compared.
        QTest::qWait(50);
        QCOMPARE(server_.requestsSeen(), recorded);
        QCOMPARE(probe.modes.size(), 1);
    }

    void aClosedHolderIgnoresItsLateAnswer_data() {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("closed and gone") << true;
        QTest::newRow("closed but still alive") << false;
    }
    void aClosedHolderIgnoresItsLateAnswer() {
        QFETCH(bool, deleted);
        PollProbe probe;
        answerOnce(flatAnswer({"phone"}), 200, 300);
        auto cubit = std::make_unique<BottomNavigationCubit>(probe.options(), nullptr);
        // The constructor has already started the fetch, so close comes while the answer is still
        // outstanding.
        QVERIFY(cubit->isFetching());
        const PermissionStatus before = cubit->state().permissionStatus;
        QSignalSpy changes(cubit.get(), &CubitBase::stateChanged);
        cubit->close();
        if (deleted) {
            // Destroys the holder with its request still open, then waits 600 ms, past the 300 ms
            // delay, so the answer comes in when the holder no longer exists.
            cubit.reset();
            QTest::qWait(600);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!cubit->isFetching(), 5000); // the answer arrived
            QCOMPARE(cubit->state().permissionStatus, before);
            QVERIFY(cubit->state().userPermissions.isEmpty());
        }
        QVERIFY(probe.modes.isEmpty());
        QCOMPARE(probe.registrations, 0);
        QCOMPARE(changes.size(), 0);
    }

    void recheckSwitchesOnlyOnAGrant_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<AppMode>("current");
        QTest::addColumn<QList<AppMode>>("modes");
        // The recheck decides more coarsely than the poll: "reporting.performance" without "phone"
        // gives phoneAndDashboard here, where the poll gives dashboardOnly.
        QTest::newRow("dashboard name") << QStringList{"reporting.performance"} << AppMode::noPermission
                                        << QList<AppMode>{AppMode::phoneAndDashboard};
        QTest::newRow("phone and crm") << QStringList{"phone", "crm"} << AppMode::noPermission
                                       << QList<AppMode>{AppMode::phoneAndDashboard};
        QTest::newRow("phone") << QStringList{"phone"} << AppMode::noPermission << QList<AppMode>{AppMode::phoneOnly};
        QTest::newRow("browse name alone") << QStringList{"leads.browse"} << AppMode::noPermission << QList<AppMode>{};
        // The switch happens only from noPermission: the dashboard right "crm" changes nothing for
        // an agent already in phoneOnly.
        QTest::newRow("phone only already") << QStringList{"crm"} << AppMode::phoneOnly << QList<AppMode>{};
    }
    void recheckSwitchesOnlyOnAGrant() {
        QFETCH(QStringList, permissions);
        QFETCH(AppMode, current);
        QFETCH(QList<AppMode>, modes);
        QList<AppMode> set;
        PermissionRecheck recheck(
            {std::chrono::seconds(60), [current] { return current; }, [&set](AppMode mode) { set << mode; }}, nullptr);
        // The 100 ms delay keeps the first check open long enough for the second call to overlap
        // it.
        answerOnce(wrappedAnswer(permissions), 200, 100);
        QSignalSpy busy(&recheck, &PermissionRecheck::checkingChanged);
        // The coroutine runs up to its first suspension as soon as it is called, so isChecking is
        // already true on the next line, before anything is awaited.
        QCoro::Task<void> check = recheck.checkPermissions(true);
        QVERIFY(recheck.isChecking());
        await(recheck.checkPermissions(false)); // overlaps nothing: returns at once
        await(std::move(check));
        QVERIFY(!recheck.isChecking());
        // One change to busy and one back; the overlapping call must add none.
        QCOMPARE(busy.size(), 2);
        QCOMPARE(modeNames(set), modeNames(modes));
    }
};

// Runs with a QCoreApplication: timers and sockets get an event loop, and no display is needed.
QTEST_GUILESS_MAIN(PermissionPollTest)
#include "test_permission_poll.moc"
