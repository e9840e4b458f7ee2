/*
 * Opens the attendance page, the inbound and outbound traffic pages and the state holders behind
 * them against a local test server, then checks the requests they send, what they make of good and
 * bad answers, and what stands on screen. Each test starts in init, which clears planted faults,
 * signs in and sends a numbered marker request; targets() then counts requests from that marker,
 * so a size of 2 means the first load and one more. Faults are planted before the page or the
 * action that should meet them. Loads end later than the call that starts them, so tests poll the
 * state together with the request count before they read results.
 */
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/crm_features/shared/presentation/date_range_filter_panel.h"
#include "Features/crm_features/shared/presentation/date_range_pickers.h"
#include "Features/reporting_features/attendance_features/logic/display_attendence_cubit.h"
#include "Features/reporting_features/attendance_features/logic/windows_attendance_cubit.h"
#include "Features/reporting_features/attendance_features/presentation/attendance_charts.h"
#include "Features/reporting_features/attendance_features/presentation/attendance_screen.h"
#include "Features/reporting_features/attendance_features/presentation/windows_attendance_view.h"
#include "Features/reporting_features/traffic_display/logic/display_traffic_bloc.h"
#include "Features/reporting_features/traffic_display/presentation/traffic_bar_chart.h"
#include "Features/reporting_features/traffic_display/presentation/traffic_screen.h"
#include "Features/reporting_features/traffic_display/presentation/windows_traffic_view.h"
#include "core/app/app_environment.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/localization/localizations_scope.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "integration/crm_data/crm_test_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>

#include <ctime>

using server_test::await;

namespace {

// The process's local zone while it lives; the earlier one again after. Local time follows TZ once tzset runs.
class AttendanceZoneScope {
public:
    // Both members are read before qputenv changes the variable; read any later they would hold
    // the new zone and nothing could be put back.
    explicit AttendanceZoneScope(const QByteArray &zone)
        : earlier_(qgetenv("TZ")), hadZone_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    // Runs on an early return too, so a failed check inside the scope does not leave its zone to
    // the tests that follow.
    ~AttendanceZoneScope() {
        if (hadZone_)
            qputenv("TZ", earlier_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was unset as well as when it was set to nothing; hadZone_ tells the two apart,
    // so the destructor knows whether to set the variable or remove it.
    QByteArray earlier_;
    bool hadZone_;
};

// Picks first to last on the open date-range panel's calendar and applies the range.
void attendancePickDays(QWidget *context, QDate first, QDate last) {
    // Filled inside the polled condition, because the dialog may come up some time after the click
    // that asks for it. The QtTest macros leave by a bare return, so this helper has to return
    // void.
    DateRangeFilterDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = DateRangeFilter::openDialog(context)));
    RangeCalendarCard *calendar = dialog->panel()->openCalendar();
    // The first pick sets the start and the second the end. For a one-day range the caller passes
    // the same date twice, and both picks still happen.
    calendar->pick(first);
    calendar->pick(last);
    // The range is taken in two steps: the calendar's own confirm hands it to the panel, then the
    // panel's apply button hands it to the page. Pressing apply first would leave the picks
    // behind.
    QTest::mouseClick(calendar->findChild<QPushButton *>(QStringLiteral("rangeCardConfirm")), Qt::LeftButton);
    QTest::mouseClick(dialog->panel()->findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
}

// The tail of a traffic failure whatever the server said: a 500 with the message "down" and a 503
// with no body both end in this text, while the attendance page shows the server's message or the
// status.
const QString unexpectedFailure = QStringLiteral("Exception: Unexpected error occurred");

// Maps the parameters of a request target to their decoded values, so tests can compare a whole
// query and notice an extra parameter too. Keys stay as they were sent, a repeated key keeps its
// last value, and a target without "?" gives an empty map.
QMap<QString, QString> decodedQuery(const QString &target) {
    // The values are taken still encoded and "+" is replaced before percent decoding; the other
    // way round, a real plus sent as %2B would turn into a space. Traced: "+00%3A00%3A00+-+"
    // becomes " 00:00:00 - ".
    QMap<QString, QString> items;
    // Form decoding: "+" is a space.
    for (auto [key, value] : QUrlQuery(target.section(QLatin1Char('?'), 1)).queryItems(QUrl::FullyEncoded))
        items[key] = QUrl::fromPercentEncoding(value.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
    return items;
}

// The summary and the log load apart and may end in either order, so both flags have to be down.
// It says nothing about which load ended; after an action, callers also check the number of
// requests, or the load before could satisfy the wait.
bool attendanceSettled(const WindowsAttendanceCubit &cubit) {
    return !cubit.state().isSummaryLoading && !cubit.state().isLogsLoading;
}

// The texts of the labels on view (hidden ones left out).
QStringList attendanceLabelTexts(const QWidget *root, const QString &name) {
    // Visibility is judged relative to root, so a label counts even when root itself is not on
    // screen. The texts come in the order of the object tree, which the list comparisons rely on;
    // callers pass a null name to search labels of all names.
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        if (label->isVisibleTo(root))
            texts << label->text();
    return texts;
}

// The page parts carry no meta-object of their own: they are found by name.
template <typename Part>
Part *partNamed(const QObject *root, const QString &name) {
    // Null both when nothing has the name and when the widget is of another type. findChild<Part
    // *> could not tell a part without a meta-object from its base class, hence the dynamic_cast.
    return dynamic_cast<Part *>(root->findChild<QWidget *>(name));
}

// Builds a summary answer from rows of a name and three durations written as H:MM or H:MM:SS. The
// second entry goes out as logged_in_time, and the page counts it as a share of tracked time
// beside reachable and pause.
QByteArray summaryBody(const QList<std::array<const char *, 4>> &rows) {
    // Starts as an explicit array so that no rows are sent as []; a default Json would be sent as
    // null.
    Json list = Json::array();
    for (const auto &[name, offline, reachable, pause] : rows)
        list.push_back({{"name", name},
                        {"email", "x@acme.test"},
                        {"logged_in_time", offline},
                        {"reachable_time", reachable},
                        {"pause_time", pause}});
    return QByteArray::fromStdString(Json{{"data", {{"summary", list}}}}.dump());
}

// Builds one page of the log, nested as data inside data. The total is fixed at 40 whatever the
// number of events, which is where the "40 events" subtitle comes from, and name and reason hold
// markup so that tests can check it is shown as plain text.
QByteArray logBody(const QStringList &statuses, int current, int last) {
    Json events = Json::array();
    for (const QString &status : statuses)
        events.push_back({{"event_time", "2026-03-05 09:00:00"},
                          {"agent_name", "Amy <i>A</i>"},
                          {"status", status.toStdString()},
                          {"pause_reason", "Lunch <b>x</b>"}});
    return QByteArray::fromStdString(
        Json{{"data", {{"data", events}, {"total", 40}, {"current_page", current}, {"last_page", last}}}}.dump());
}

// A traffic answer whose "days" series has count labels and rows, all zero, with a missed list one short.
QByteArray zeroTrafficBody(int count) {
    // The rows feed the table and chart_data feeds the bars, so the two are built side by side
    // from the same count. Only a "days" series is sent; the other periods are absent on purpose.
    Json labels = Json::array();
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) {
        // The first two labels stand on either side of the chart's cut: "Mondays12" has nine
        // characters and is shortened, "Tuesday8" has eight and stays whole.
        labels.push_back(i == 0 ? "Mondays12" : i == 1 ? "Tuesday8" : ("D" + std::to_string(i)));
        rows.push_back({{"day", "D" + std::to_string(i)}, {"answord", 0}, {"missed", 0}, {"offered", 0}});
    }
    Json chart = Json::object();
    chart["answered"] = std::vector<int>(size_t(count), 0);
    // One value fewer than there are labels, so the last group has no missed figure and the chart
    // has to cope with that. count must be at least 1, since count - 1 is turned into a size.
    chart["missed"] = std::vector<int>(size_t(count - 1), 0);
    Json days = Json::object();
    days["labels"] = labels;
    days["data"] = rows;
    days["chart_data"] = chart;
    Json body = Json::object();
    body["status"] = true;
    body["data"]["days"] = days;
    return QByteArray::fromStdString(body.dump());
}

} // namespace

// One server and one process-wide setup serve all the tests here, so anything a test changes
// beyond its own widgets has to be put back by init or by the test itself. init runs before each
// data row as well, so rows do not see each other's requests or faults.
class AttendanceTrafficPagesTest : public QObject {
    Q_OBJECT

    CrmTestServer server_;
    // Raised by init before each run, data rows included, so that each run has a marker path of
    // its own for targets() to look for.
    int testNumber_ = 0;

    // The requests of the running test to a reporting path (each test begins with a marker request).
    QStringList targets(const char *endpoint) const {
        // Walks the recorded requests in the order the server got them and empties the list at
        // this run's marker, which leaves just what came after it. Requests of earlier tests, and
        // those of signing in, drop out that way.
        const QString marker = QStringLiteral("/api/test-marker/%1").arg(testNumber_);
        // The path has to match whole or be followed by "?", so asking for "attendance" does not
        // also count "attendance/summary".
        const QString path = QStringLiteral("/api/reporting/") + QLatin1String(endpoint);
        QStringList found;
        for (const QString &target : server_.targets(QStringLiteral("/api/"))) {
            if (target == marker)
                found.clear();
            else if (target == path || target.startsWith(path + QLatin1Char('?')))
                found << target;
        }
        return found;
    }

    // Once this returns, every request the server received before it with a shorter delay is answered.
    void awaitMarkerAfter(int delayMs) {
        // Plants a delayed answer on a path the reporting pages do not use for their data, then
        // waits for it. For a log answer held 600 ms, a marker asked for later and held 900 ms
        // comes back at least 300 ms after it.
        server_.fault(QStringLiteral("/api/permissions"), 200, R"({"marker":true})", false, delayMs);
        HttpClient plain;
        await(plain.get(QUrl(QStringLiteral("http://acme.localhost:%1/api/permissions").arg(server_.port))));
    }

    // The last answer's render posts layout requests; parts shown by width wait for them.
    static void settleLayouts() {
        // The posted layout requests are delivered first, then processEvents handles what those
        // layouts set off, such as repaints and further events.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Puts the page into host, shows it and returns its view once both first loads have ended.
    // host must not have a layout yet, and it owns the page, so the returned pointer lives no
    // longer than host.
    WindowsAttendanceView *openAttendance(QWidget &host, int width = 1280) {
        auto *layout = new QVBoxLayout(&host);
        // Without margins the page is exactly as wide as host, so the width a test asks for is the
        // width the page gets.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *screen = new AttendanceScreen;
        layout->addWidget(screen);
        host.resize(width, 900);
        host.show();
        auto *view = partNamed<WindowsAttendanceView>(screen, QStringLiteral("WindowsAttendanceView"));
        // The macro leaves by a return without a value, which would not compile in a function that
        // returns a pointer; the lambda gives it a void function to leave. After a timeout the
        // failure is recorded and the view is still returned.
        [&] { QTRY_VERIFY(attendanceSettled(*view->cubit())); }();
        settleLayouts();
        return view;
    }

    // The traffic twin of openAttendance, with the same terms for host. The outbound flag chooses
    // which of the two pages is built.
    WindowsTrafficView *openTraffic(QWidget &host, bool outbound, int width = 1280) {
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *screen = new TrafficScreen(outbound);
        layout->addWidget(screen);
        host.resize(width, 900);
        host.show();
        auto *view = partNamed<WindowsTrafficView>(screen, QStringLiteral("WindowsTrafficView"));
        // The direction is part of the wait, so a state that is idle but still on the other kind
        // of traffic does not pass for loaded. The lambda is there for the same reason as in
        // openAttendance.
        [&] { QTRY_VERIFY(!view->bloc()->state().isLoading && view->bloc()->state().isOutTraffic == outbound); }();
        settleLayouts();
        return view;
    }

private Q_SLOTS:
    // Runs once, before the first test. Theme, fonts and injected services belong to the process,
    // so they stay in place for the later tests, and a test that switches the theme has to switch
    // it back.
    void initTestCase() {
        server_.start();
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        await(setupInjector());
    }

    // Brings the server and the stored preferences back to a known state before each test and each
    // data row. The order matters: faults go first so that none is left to meet the sign-in, and
    // the marker goes last so that the setup's own requests lie before it.
    void init() {
        server_.server.clearFaults();
        // logShapesRead changes the shape on the shared server, and this takes the change back.
        server_.server.attendanceTraffic().setLogShape(QStringLiteral("acme"),
                                                       AttendanceTrafficStore::LogShape::threeLevels);
        server_.signIn();
        // dormantHolderReadsAndFilters stores a filter under this key; left there, it would narrow
        // the list in the next run.
        await(SharedPref::preferences().removePreference(AttendanceService::lastFilterKey));
        HttpClient plain;
        // The server has no such path, so the call throws. What counts is that the request has
        // been recorded by then, which is enough for targets() to find it.
        try {
            await(plain.get(QUrl(
                QStringLiteral("http://acme.localhost:%1/api/test-marker/%2").arg(server_.port).arg(++testNumber_))));
        } catch (...) { // 404 by design
        }
    }

    // Creating the cubit is enough to start both loads with today's range. The rest follows one
    // cubit through an agent filter, a page that does not exist and a clearing of filters,
    // counting requests all the way.
    void firstAttendanceRequestsCarryToday() {
        WindowsAttendanceCubit cubit;
        QTRY_VERIFY(attendanceSettled(cubit));
        const QString day = QDate::currentDate().toString(Qt::ISODate);
        const QString today = day + QStringLiteral(" 00:00:00 - ") + day + QStringLiteral(" 23:59:59");
        const QStringList summaries = targets("attendance/summary");
        const QStringList logs = targets("attendance");
        QCOMPARE(summaries.size(), 1);
        QCOMPARE(logs.size(), 1);
        // The whole map is compared, so this also proves that the summary carries no page or
        // per_page, unlike the log below.
        QCOMPARE(decodedQuery(summaries[0]), (QMap<QString, QString>{{QStringLiteral("daterange"), today}}));
        // Looks at the raw target, because decodedQuery gives the same text for "+" and %20. The
        // server is meant to get spaces as "+" and colons as %3A.
        QVERIFY(summaries[0].contains(QStringLiteral("+00%3A00%3A00+-+")));
        QCOMPARE(decodedQuery(logs[0]), (QMap<QString, QString>{{QStringLiteral("daterange"), today},
                                                                {QStringLiteral("page"), QStringLiteral("1")},
                                                                {QStringLiteral("per_page"), QStringLiteral("15")}}));
        const WindowsAttendanceState &state = cubit.state();
        QCOMPARE(state.summary.size(), 4);
        QCOMPARE(state.agents.size(), 4);
        QCOMPARE(state.agents.first().name, QStringLiteral("Amira Haddad"));
        QCOMPARE(state.groups.size(), 2);
        // The log has 22 events at 15 a page, so the first page is full and a second holds the
        // remaining 7.
        QCOMPARE(state.logs.total, 22);
        QCOMPARE(state.logs.items.size(), 15);
        QCOMPARE(state.logs.lastPage, 2);

        // Started without waiting for it, so the next line polls. The request count in that
        // condition keeps the already ended first load from passing for this one.
        runDetached(cubit.setAgent(1002));
        QTRY_VERIFY(attendanceSettled(cubit) && targets("attendance").size() == 2);
        QCOMPARE(decodedQuery(targets("attendance/summary").last()).value(QStringLiteral("user_ext")),
                 QStringLiteral("1002"));
        // The agent filter narrows the rows of the summary from four to one.
        QCOMPARE(cubit.state().summary.size(), 1);
        QCOMPARE(cubit.state().agents.size(), 4); // the choices stay whole
        // Page 0 is out of range and must send nothing. The count shows it: first load, agent and
        // clearing make 3, and a request for page 0 would make it 4.
        runDetached(cubit.goToPage(0));
        runDetached(cubit.clearFilters());
        QTRY_VERIFY(attendanceSettled(cubit) && targets("attendance").size() == 3);
        QVERIFY(!decodedQuery(targets("attendance").last()).contains(QStringLiteral("user_ext")));
        // Clearing drops the agent but goes back to today's range, not to a request without dates.
        QCOMPARE(decodedQuery(targets("attendance").last()).value(QStringLiteral("daterange")), today);
    }

    // The shape travels as an int and is cast back in the test, which spares registering the enum
    // as a meta type for QFETCH.
    void logShapesRead_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("total");
        QTest::newRow("three levels") << int(AttendanceTrafficStore::LogShape::threeLevels) << 15 << qint64(22);
        QTest::newRow("two levels") << int(AttendanceTrafficStore::LogShape::twoLevels) << 15 << qint64(22);
        // A list without the page object around it reads as an empty log with total 0, not as a
        // failure.
        QTest::newRow("bare list") << int(AttendanceTrafficStore::LogShape::bareList) << 0 << qint64(0);
    }
    void logShapesRead() {
        QFETCH(int, shape);
        QFETCH(int, items);
        QFETCH(qint64, total);
        // Set before the cubit exists, since its constructor already sends the first request.
        server_.server.attendanceTraffic().setLogShape(QStringLiteral("acme"), AttendanceTrafficStore::LogShape(shape));
        WindowsAttendanceCubit cubit;
        QTRY_VERIFY(attendanceSettled(cubit));
        QCOMPARE(cubit.state().logs.items.size(), items);
        QCOMPARE(cubit.state().logs.total, total);
        QVERIFY(!cubit.state().logsFailure);
    }

    // Forms of a summary answer with status 200 that must not become a failure, each with the
    // number of rows to be read from it.
    void summaryAnswerForms_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        // The body is a JSON string whose text is JSON again, so it has to be decoded twice. Its
        // rows also lie directly under "data" instead of under data.summary, and both forms must
        // give the row.
        QTest::newRow("JSON text holding an object")
            << QByteArray::fromStdString(Json(std::string(R"({"data":[{"name":"A"}]})")).dump()) << 1;
        // Text that cannot be parsed counts here as a summary with no rows, and the test requires
        // that no failure is set.
        QTest::newRow("not JSON") << QByteArray("<html>") << 0;
        QTest::newRow("no options") << QByteArray(R"({"data":{"summary":[{"name":"A"},{"name":"B"}]}})") << 2;
    }
    void summaryAnswerForms() {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        server_.fault(QStringLiteral("/api/reporting/attendance/summary"), 200, body);
        WindowsAttendanceCubit cubit;
        QTRY_VERIFY(attendanceSettled(cubit));
        QCOMPARE(cubit.state().summary.size(), rows);
        // The choices for the agent filter come from the answer's options, not from its rows: two
        // rows without options still leave the list empty.
        QVERIFY(cubit.state().agents.isEmpty());
        QVERIFY(!cubit.state().summaryFailure);
    }

    void failedLoadsOfferRetry_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");
        QTest::newRow("log") << QStringLiteral("/api/reporting/attendance") << QStringLiteral("Failed to load logs: ");
        QTest::newRow("summary") << QStringLiteral("/api/reporting/attendance/summary")
                                 << QStringLiteral("Failed to load summary: ");
    }
    void failedLoadsOfferRetry() {
        QFETCH(QString, path);
        QFETCH(QString, failure);
        // Planted before the page opens, so the first load meets it. It answers one request, which
        // is why the retry further down succeeds without the fault being cleared.
        server_.fault(path, 500, R"({"message":"<b>boom</b>"})");
        QWidget host;
        WindowsAttendanceView *view = openAttendance(host);
        const WindowsAttendanceState &state = view->cubit()->state();
        // Either failure leads to the same error line on the page, but the state keeps them apart;
        // the path tells which one to read.
        const std::optional<QString> shown = path.endsWith(u"summary") ? state.summaryFailure : state.logsFailure;
        QVERIFY(shown && shown->startsWith(failure));
        auto *line = view->findChild<QWidget *>(QStringLiteral("attendanceError"));
        QVERIFY(line && line->isVisible());
        // A failed log must not look like a quiet day, so the note for an empty period may not
        // stand beside the error.
        QVERIFY(!attendanceLabelTexts(view, QStringLiteral("attendanceNote"))
                     .contains(QStringLiteral("No activity in this period")));
        // The planted message holds <b> tags. A label left to detect the format by itself would
        // take them as markup, so each label with text has to be set to plain text.
        for (const QLabel *label : line->findChildren<QLabel *>())
            QVERIFY(label->text().isEmpty() || label->textFormat() == Qt::PlainText);
        line->findChild<QAbstractButton *>(QStringLiteral("attendanceRetry"))->click();
        QTRY_VERIFY(attendanceSettled(*view->cubit()) && !view->cubit()->state().summaryFailure &&
                    !view->cubit()->state().logsFailure);
        // Polled, as the line may leave the page a little after the state has changed.
        QTRY_VERIFY(!view->findChild<QWidget *>(QStringLiteral("attendanceError")));
        QVERIFY(!view->findChildren<QWidget *>(QStringLiteral("attendanceLogRow")).isEmpty());
    }

    // What follows the colon is the server's message when it gives one, else the status; never nothing and
    // never the JSON parser's words.
    void failedLoadsSayWhy_data() {
        // Each row gives the faulty path, its status, its body, whether it is sent as HTML, and
        // the full text expected in the state.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("failure");
        const QString summary = QStringLiteral("/api/reporting/attendance/summary");
        const QString logs = QStringLiteral("/api/reporting/attendance");
        QTest::newRow("summary, JSON with a message")
            << summary << 500 << QByteArray(R"({"message":"Report database offline"})") << false
            << "Failed to load summary: Report database offline";
        QTest::newRow("summary, JSON without a message") << summary << 500 << QByteArray(R"({"status":false})") << false
                                                         << "Failed to load summary: Request failed with status: 500";
        // The HTML itself must not reach the text: a body that is not JSON gives no message, so
        // the status stands in for it.
        QTest::newRow("summary, HTML body") << summary << 502 << QByteArray("<html><h1>Bad gateway</h1></html>") << true
                                            << "Failed to load summary: Request failed with status: 502";
        QTest::newRow("summary, empty body")
            << summary << 503 << QByteArray() << false << "Failed to load summary: Request failed with status: 503";
        QTest::newRow("logs, JSON without a message") << logs << 500 << QByteArray(R"({"code":9})") << false
                                                      << "Failed to load logs: Request failed with status: 500";
        // A log answer can fail with status 200 as well. The page gets HTML where it needs JSON,
        // and the text then names the 200.
        QTest::newRow("logs, HTML with 200") << logs << 200 << QByteArray("<html>maintenance</html>") << true
                                             << "Failed to load logs: Request failed with status: 200";
    }
    void failedLoadsSayWhy() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, html);
        QFETCH(QString, failure);
        // Filled in by hand because these rows need the content type and the missing body set,
        // which the shorter server_.fault calls in this class do not pass.
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = path;
        fault.status = status;
        fault.body = body;
        // An empty body in the row means an answer with no body at all.
        fault.noBody = body.isEmpty();
        fault.contentType = html ? "text/html" : "application/json";
        server_.server.addFault(fault);
        WindowsAttendanceCubit cubit;
        QTRY_VERIFY(attendanceSettled(cubit));
        const std::optional<QString> shown =
            path.endsWith(u"summary") ? cubit.state().summaryFailure : cubit.state().logsFailure;
        // Stops here when no failure was recorded, so that the optional is not read while empty.
        QVERIFY(shown);
        QCOMPARE(*shown, failure);
    }

    // Starts a slow log load and then a fast one, and checks that the slow answer, arriving last,
    // does not replace the newer page.
    void supersededLogAnswerIsDropped() {
        WindowsAttendanceCubit cubit;
        QTRY_VERIFY(attendanceSettled(cubit));
        // The slow answer calls itself page 9 of 9, which the real log of two pages never does, so
        // it would show at once if it were taken over.
        server_.fault(QStringLiteral("/api/reporting/attendance"), 200, logBody({QStringLiteral("LOGIN")}, 9, 9), false,
                      600);
        runDetached(cubit.goToPage(1)); // slow
        // Waits until the server has given the fault to the first request. Without this the second
        // request could arrive first, take the slow answer itself and turn the order round.
        QTRY_VERIFY(server_.server.faultsWaiting() == 0);
        runDetached(cubit.goToPage(2)); // fast
        QTRY_COMPARE(cubit.state().logs.currentPage, qint64(2));
        // The loading flag stays up while any log request is out, even though the newer page is
        // already in the state.
        QVERIFY(cubit.state().isLogsLoading); // the slow one still runs
        // 900 ms outlasts the 600 ms of the slow answer, so after this it has been sent, and the
        // page number below is read when it could have done harm.
        awaitMarkerAfter(900);
        QTRY_VERIFY(!cubit.state().isLogsLoading);
        QCOMPARE(cubit.state().logs.currentPage, qint64(2));
    }

    // Each row holds a summary and the texts it must lead to: the five figure captions, the
    // subtitle of the top chart and one percentage per agent.
    void kpiAndChartTexts_data() {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("topSubtitle");
        QTest::addColumn<QStringList>("meters");
        // With no agents the averages and shares would divide by zero; they have to read 0m and
        // 0.0% instead.
        QTest::newRow("empty") << summaryBody({})
                               << QStringList{"in selected range", "avg 0m / agent", "0.0% of tracked time",
                                              "0.0% of tracked time", "reachable ÷ tracked time"}
                               << QStringLiteral("Reachable vs pause time (top 0)") << QStringList{};
        // Logged-in 60 + 65 min and reachable 30 min make 155 min tracked. The average is 125 / 3
        // = 41.67, cut to 41m, and reachable is 30 / 155 = 19.4%. A's meter is 30 of 90 min, 33%;
        // B has nothing reachable and C nothing tracked, so both read 0%.
        QTest::newRow("three agents") << summaryBody({{"A", "1:00", "0:30", "0:00"},
                                                      {"B", "1:05", "0:00", "0:00"},
                                                      {"C", "0:00", "0:00", "0:00"}})
                                      << QStringList{"in selected range", "avg 41m / agent", "19.4% of tracked time",
                                                     "0.0% of tracked time", "reachable ÷ tracked time"}
                                      << QStringLiteral("Reachable vs pause time (top 3)")
                                      << QStringList{"33%", "0%", "0%"};
        // 59.4 reachable minutes beside 99 hours are 0.99 of 99.99 hours, which rounds to 1.0% in
        // the caption and 1% on the meter. The row is here for a share too thin to be drawn to
        // scale.
        QTest::newRow("tiny productivity")
            << summaryBody({{"A", "99:00:00", "0:59:24", "0:00"}})
            << QStringList{"in selected range", "avg 99h 00m / agent", "1.0% of tracked time", "0.0% of tracked time",
                           "reachable ÷ tracked time"}
            << QStringLiteral("Reachable vs pause time (top 1)") << QStringList{"1%"};
        QList<std::array<const char *, 4>> nine;
        // One agent more than the top chart shows, each with a different time from 0:09 down to
        // 0:01, so no two tie for a place.
        static const char *names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
        static const char *times[] = {"0:09", "0:08", "0:07", "0:06", "0:05", "0:04", "0:03", "0:02", "0:01"};
        for (int i = 0; i < 9; ++i)
            nine.push_back({names[i], "0:00", times[i], "0:00"});
        // All tracked time is reachable, so each meter reads 100%. The logged-in average is 0m
        // because reachable time does not count towards it.
        QTest::newRow("nine agents") << summaryBody(nine)
                                     << QStringList{"in selected range", "avg 0m / agent", "100.0% of tracked time",
                                                    "0.0% of tracked time", "reachable ÷ tracked time"}
                                     << QStringLiteral("Reachable vs pause time (top 8)")
                                     << QStringList(9, QStringLiteral("100%"));
    }
    void kpiAndChartTexts() {
        QFETCH(QByteArray, summary);
        QFETCH(QStringList, captions);
        QFETCH(QString, topSubtitle);
        QFETCH(QStringList, meters);
        server_.fault(QStringLiteral("/api/reporting/attendance/summary"), 200, summary);
        QWidget host;
        WindowsAttendanceView *view = openAttendance(host);
        QCOMPARE(attendanceLabelTexts(view, QStringLiteral("attendanceKpiCaption")), captions);
        QVERIFY(attendanceLabelTexts(view, QStringLiteral("attendancePanelSubtitle")).contains(topSubtitle));
        QCOMPARE(attendanceLabelTexts(view, QStringLiteral("attendanceMeterText")), meters);
        const QList<ShareBar *> bars = view->findChildren<ShareBar *>(QStringLiteral("attendanceMeter"));
        // The bar is drawn at 6% although the text says 1%: a share above zero gets a least width
        // so that it can still be seen.
        if (meters == QStringList{QStringLiteral("1%")})
            QCOMPARE(bars.first()->parts().first().fraction, 0.06);
        // Only the empty and the three-agent rows check the ring. Without agents it is hidden and
        // "No data" stands there; with agents it is the other way round.
        if (summary == summaryBody({}) || meters.size() == 3) {
            QCOMPARE(partNamed<AttendanceRing>(view, QStringLiteral("attendanceRing"))->isVisible(), !meters.isEmpty());
            QVERIFY(attendanceLabelTexts(view, QStringLiteral("attendanceNote")).contains(QStringLiteral("No data")) ==
                    meters.isEmpty());
        }
        if (meters.size() == 3) {
            // The least width is for shares above zero; an agent with nothing reachable gets a bar
            // with no filled part.
            QCOMPARE(bars[1]->parts().first().fraction, 0.0);
            // Ring: reachable 30m of 2h35m is 19 %; pause 0 carries no label.
            QCOMPARE(partNamed<AttendanceRing>(view, QStringLiteral("attendanceRing"))->labels(),
                     (QStringList{"19%", QString(), "81%"}));
        }
        // The table lists all nine agents, as the nine meters show, while the top chart stops at
        // eight entries.
        if (meters.size() == 9)
            QCOMPARE(view->findChildren<QWidget *>(QStringLiteral("attendanceTopEntry")).size(), 8);
    }

    // Six statuses chosen for their odd forms: two that contain other status words, one with an
    // underscore, an empty one and one in lower case.
    void statusChipsAndPlainTexts() {
        server_.fault(QStringLiteral("/api/reporting/attendance"), 200,
                      logBody({"UNPAUSE", "UNREACHABLE", "OFFLINE", "LOGGED_OUT", "", "agent_login"}, 1, 1));
        QWidget host;
        WindowsAttendanceView *view = openAttendance(host);
        QStringList colours;
        // Each chip gives its colour as a property, so the test need not read pixels. LOGGED_OUT
        // and the empty status share one colour.
        for (const QWidget *chip : view->findChildren<QWidget *>(QStringLiteral("attendanceStatusChip")))
            colours << chip->property("statusColour").toString();
        QCOMPARE(colours, (QStringList{"#f59e0b", "#3b82f6", "#ef4444", "#8b5cf6", "#8b5cf6", "#10b981"}));
        // Underscores become spaces, the letter case stays as sent, and an empty status reads
        // EVENT so that the chip is never blank.
        QCOMPARE(attendanceLabelTexts(view, QStringLiteral("attendanceStatusText")),
                 (QStringList{"UNPAUSE", "UNREACHABLE", "OFFLINE", "LOGGED OUT", "EVENT", "agent login"}));
        // The agent names and pause reasons from logBody hold tags. They have to be shown as
        // typed, not rendered.
        for (const QLabel *label : view->findChildren<QLabel *>())
            if (label->text().contains(QLatin1Char('<')))
                QVERIFY(label->textFormat() == Qt::PlainText);
    }

    // Going back needs a page above 1 and going on needs a page below the last, so a single page
    // has both buttons off and the middle of three has both on.
    void paginatorStates_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("single page") << 1 << 1 << false << false;
        QTest::newRow("first of three") << 1 << 3 << false << true;
        QTest::newRow("middle") << 2 << 3 << true << true;
        QTest::newRow("last") << 3 << 3 << true << false;
    }
    void paginatorStates() {
        QFETCH(int, current);
        QFETCH(int, last);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        server_.fault(QStringLiteral("/api/reporting/attendance"), 200, logBody({"LOGIN"}, current, last));
        QWidget host;
        WindowsAttendanceView *view = openAttendance(host);
        auto *back = view->findChild<QAbstractButton *>(QStringLiteral("attendancePrevious"));
        auto *forward = view->findChild<QAbstractButton *>(QStringLiteral("attendanceNext"));
        QCOMPARE(back->isEnabled(), previous);
        QCOMPARE(forward->isEnabled(), next);
        QCOMPARE(attendanceLabelTexts(view, QStringLiteral("attendancePageText")),
                 QStringList{QStringLiteral("%1 / %2").arg(current).arg(last)});
        QVERIFY(attendanceLabelTexts(view, QStringLiteral("attendancePanelSubtitle"))
                    .contains(QStringLiteral("40 events · page %1 of %2").arg(current).arg(last)));
        // The planted answer was used up by the first load, so this click reaches the server's own
        // log. What is checked is the page asked for: from page 1 of 3 it must be 2.
        if (next) {
            QTest::mouseClick(forward, Qt::LeftButton);
            QTRY_COMPARE(targets("attendance").size(), 2);
            QCOMPARE(decodedQuery(targets("attendance").last()).value(QStringLiteral("page")),
                     QString::number(current + 1));
        }
    }

    // Each limit is tried on both sides. The width is that of the part itself, not of the window:
    // the cards stand in one line from 1101 px, the filter bar from 1000 and the charts from 900.
    void breakpoints_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("KPI cards at 1100") << QStringLiteral("attendanceKpiRow") << 1100 << false;
        QTest::newRow("KPI cards at 1101") << QStringLiteral("attendanceKpiRow") << 1101 << true;
        QTest::newRow("filter bar at 1000") << QStringLiteral("attendanceFilterBar") << 1000 << true;
        QTest::newRow("filter bar at 999") << QStringLiteral("attendanceFilterBar") << 999 << false;
        QTest::newRow("charts at 900") << QStringLiteral("attendanceCharts") << 900 << true;
        QTest::newRow("charts at 899") << QStringLiteral("attendanceCharts") << 899 << false;
    }
    void breakpoints() {
        QFETCH(QString, part);
        QFETCH(int, width);
        QFETCH(bool, oneLine);
        QWidget host;
        WindowsAttendanceView *view = openAttendance(host, 1400);
        QWidget *widget = view->findChild<QWidget *>(part);
        // The scroll bar may come or go as the width changes: step until the part has the width.
        for (int step = 0; step < 4 && widget->width() != width; ++step) {
            // Adds the missing width, or takes off the surplus, on the window. If the part is 1340
            // wide in a 1400 window and 1100 is wanted, the window goes to 1160; a scroll bar that
            // then goes away is made up for in the next step.
            host.resize(host.width() + width - widget->width(), 900);
            QTest::qWait(50);
        }
        QCOMPARE(widget->width(), width);
        // Collects the different y positions of the parts on view. A single one means they stand
        // in one line. Hidden children are left out, as their positions say nothing about the
        // layout.
        QSet<int> tops;
        for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(widget))
                tops << child->y();
        QTRY_COMPARE(tops.size() == 1, oneLine);
    }

    // Where daylight saving starts at midnight, the day has no local 00:00:00: the range must still reach the
    // server whole, from the first day's 00:00:00 to the last day's 23:59:59.
    void rangesFromADaylightSavingGap_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("gapDay");
        QTest::newRow("Asia/Beirut") << QByteArray("Asia/Beirut") << QDate(2024, 3, 31);
        QTest::newRow("Africa/Cairo") << QByteArray("Africa/Cairo") << QDate(2023, 4, 28);
        QTest::newRow("America/Havana") << QByteArray("America/Havana") << QDate(2024, 3, 10);
        QTest::newRow("America/Asuncion") << QByteArray("America/Asuncion") << QDate(2023, 10, 1);
    }
    void rangesFromADaylightSavingGap() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, gapDay);
        // Declared before any widget, so it is destroyed after them and the zone holds for as long
        // as a page lives.
        const AttendanceZoneScope inZone(zone);
        // Checks what the test rests on: if the system's zone data had a midnight on this day, the
        // rest would pass without trying the gap.
        QVERIFY2(!QDateTime(gapDay, QTime(0, 0)).isValid(), "the day should start in a gap in this zone");
        const QDate next = gapDay.addDays(1);
        const QString first = gapDay.toString(Qt::ISODate);
        const QString last = next.toString(Qt::ISODate);

        // Attendance: one day, then a range that starts on the gap day.
        {
            // The block ends the attendance page before the traffic page opens, so the two do not
            // share a host or an open dialog.
            QWidget host;
            WindowsAttendanceView *view = openAttendance(host);
            // First the gap day alone, where start and end fall on the same day, then a range of
            // two days from it.
            for (const QDate end : {gapDay, next}) {
                // The count is taken anew in each round, since the page stays open and its
                // requests add up.
                const qsizetype before = targets("attendance/summary").size();
                view->findChild<QPushButton *>(QStringLiteral("attendanceDateField"))->click();
                attendancePickDays(&host, gapDay, end);
                QTRY_VERIFY(targets("attendance/summary").size() == before + 1 && attendanceSettled(*view->cubit()));
                const QString range =
                    first + QStringLiteral(" 00:00:00 - ") + end.toString(Qt::ISODate) + QStringLiteral(" 23:59:59");
                // Summary and log must carry the same range; they are sent apart, so each is
                // checked.
                QCOMPARE(decodedQuery(targets("attendance/summary").last()).value(QStringLiteral("daterange")), range);
                QCOMPARE(decodedQuery(targets("attendance").last()).value(QStringLiteral("daterange")), range);
                QVERIFY(!view->cubit()->state().summaryFailure);
                // The field shows ISO dates with an arrow between them, wrapped so that they keep
                // their left-to-right order inside right-to-left text.
                QCOMPARE(view->findChild<QPushButton *>(QStringLiteral("attendanceDateField"))->text(),
                         ltrIsolated(first + QStringLiteral("  →  ") + end.toString(Qt::ISODate)));
                QTRY_VERIFY(!DateRangeFilter::openDialog(&host)); // closed before it opens again
            }
        }

        // Traffic: the same range, in the traffic form.
        QWidget host;
        WindowsTrafficView *view = openTraffic(host, false);
        view->findChild<QPushButton *>(QStringLiteral("trafficDateField"))->click();
        attendancePickDays(&host, gapDay, next);
        // The first load is one request and the applied range makes the second.
        QTRY_VERIFY(targets("inDist").size() == 2 && !view->bloc()->state().isLoading);
        // The traffic requests write milliseconds after the times, which the attendance requests
        // do not.
        QCOMPARE(decodedQuery(targets("inDist").last()).value(QStringLiteral("daterange")),
                 first + QStringLiteral(" 00:00:00.000 - ") + last + QStringLiteral(" 23:59:59.000"));
        // Day, month and year stand here without leading zeros: for the Beirut row the field reads
        // 31/3/2024 - 1/4/2024.
        QCOMPARE(view->findChild<QPushButton *>(QStringLiteral("trafficDateField"))->text(),
                 QStringLiteral("%1/%2/%3 - %4/%5/%6")
                     .arg(gapDay.day())
                     .arg(gapDay.month())
                     .arg(gapDay.year())
                     .arg(next.day())
                     .arg(next.month())
                     .arg(next.year()));
        // The panel opens again on the range it gave.
        QTRY_VERIFY(!DateRangeFilter::openDialog(&host));
        view->findChild<QPushButton *>(QStringLiteral("trafficDateField"))->click();
        DateRangeFilterDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = DateRangeFilter::openDialog(&host)));
        // Date and time are checked apart: a start pushed out of the gap would still be on the
        // right day but would no longer read 00:00.
        QCOMPARE(dialog->panel()->draft().start().date(), gapDay);
        QCOMPARE(dialog->panel()->draft().start().time(), QTime(0, 0));
        delete dialog;
    }

    // After a filter change whose summary fails, the page shows the failure with Retry, not the figures of
    // the filter before.
    void failedReloadAfterAFilterChangeShowsTheFailure() {
        // The page first loads well, so there are real figures that could wrongly stay. The fault
        // is planted only after that and meets the request of the new filter.
        QWidget host;
        WindowsAttendanceView *view = openAttendance(host);
        QCOMPARE(view->cubit()->state().summary.size(), 4);
        QTRY_COMPARE(view->findChildren<QWidget *>(QStringLiteral("attendanceAgentRow")).size(), 4);
        server_.fault(QStringLiteral("/api/reporting/attendance/summary"), 500,
                      R"({"message":"Report database offline"})");
        auto *agents = view->findChild<QComboBox *>(QStringLiteral("attendanceAgentField"));
        // Index 1 is chosen below, so the box must hold more than its first entry.
        QVERIFY(agents->count() > 1);
        agents->setCurrentIndex(1);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand to act as that choice.
        Q_EMIT agents->activated(1);
        QTRY_VERIFY(targets("attendance/summary").size() == 2 && attendanceSettled(*view->cubit()));
        // Shows that the failed request was the one with the agent, so the failure belongs to the
        // new filter.
        QVERIFY(decodedQuery(targets("attendance/summary").last()).contains(QStringLiteral("user_ext")));
        QCOMPARE(view->cubit()->state().summaryFailure,
                 QStringLiteral("Failed to load summary: Report database offline"));
        QTRY_VERIFY(view->findChild<QWidget *>(QStringLiteral("attendanceError")));
        auto *line = view->findChild<QWidget *>(QStringLiteral("attendanceError"));
        QVERIFY(line->isVisible());
        QVERIFY(attendanceLabelTexts(line, QString())
                    .contains(QStringLiteral("Failed to load summary: Report database offline")));
        // The rows of the earlier filter have to go, or they would pass for the chosen agent's
        // figures.
        QVERIFY(view->findChildren<QWidget *>(QStringLiteral("attendanceAgentRow")).isEmpty());
        // No figures stand beside the failure: not the old filter's, and no zeros.
        const QList<QLabel *> figures = view->findChildren<QLabel *>(QStringLiteral("attendanceKpiValue"));
        // Without this the loop below would pass when no figure labels were found at all.
        QVERIFY(!figures.isEmpty());
        for (const QLabel *figure : figures)
            QVERIFY(!figure->isVisibleTo(view));
        // Retry loads the new filter's figures.
        line->findChild<QAbstractButton *>(QStringLiteral("attendanceRetry"))->click();
        QTRY_VERIFY(targets("attendance/summary").size() == 3 && attendanceSettled(*view->cubit()) &&
                    !view->cubit()->state().summaryFailure);
        // Retry must repeat the request with the chosen agent, not fall back to the unfiltered
        // one.
        QVERIFY(decodedQuery(targets("attendance/summary").last()).contains(QStringLiteral("user_ext")));
        QTRY_VERIFY(!view->findChild<QWidget *>(QStringLiteral("attendanceError")));
        QTRY_COMPARE(view->findChildren<QWidget *>(QStringLiteral("attendanceAgentRow")).size(),
                     int(view->cubit()->state().summary.size()));
        // Uses a label found before the retry. The page hides and shows the same figure labels
        // instead of building new ones, so the pointers still hold.
        QVERIFY(figures.first()->isVisibleTo(view));
    }

    // The failure texts on the pages read whole: the part that failed and why.
    void failureTextsOnThePages_data() {
        // The page column chooses what to open and shown is the full text expected on it.
        // Attendance rows end in the message or the status; traffic rows end in one fixed text.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("attendance summary, message")
            << "attendance"
            << "/api/reporting/attendance/summary" << 500 << QByteArray(R"({"message":"Report database offline"})")
            << "Failed to load summary: Report database offline";
        QTest::newRow("attendance logs, no message")
            << "attendance"
            << "/api/reporting/attendance" << 502 << QByteArray(R"({"status":false})")
            << "Failed to load logs: Request failed with status: 502";
        QTest::newRow("inbound traffic") << "traffic in"
                                         << "/api/reporting/inDist" << 500 << QByteArray(R"({"message":"down"})")
                                         << "Failed to load in-traffic data: " + unexpectedFailure;
        QTest::newRow("outbound traffic") << "traffic out"
                                          << "/api/reporting/outDist" << 503 << QByteArray()
                                          << "Failed to load out-traffic data: " + unexpectedFailure;
    }
    void failureTextsOnThePages() {
        QFETCH(QString, page);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = path;
        fault.status = status;
        fault.body = body;
        fault.noBody = body.isEmpty();
        server_.server.addFault(fault);
        QWidget host;
        if (page == u"attendance")
            openAttendance(host);
        else
            openTraffic(host, page == u"traffic out");
        // Searches the labels of all names under host, since the two pages use different widgets
        // for their errors.
        QTRY_VERIFY(attendanceLabelTexts(&host, QString()).contains(shown));
    }

    // Follows one inbound page from a load without dates through a range and back, and checks the
    // exact form of each request.
    void trafficRequestsAndRanges() {
        QWidget host;
        WindowsTrafficView *view = openTraffic(host, false);
        QCOMPARE(targets("inDist"), QStringList{QStringLiteral("/api/reporting/inDist?page=1")});
        // The inbound page must not load outbound figures as well.
        QVERIFY(targets("outDist").isEmpty());
        DisplayTrafficBloc *bloc = view->bloc();
        QVERIFY(bloc->state().inTrafficData && bloc->state().inTrafficData->data);
        const QDateTime start(QDate(2024, 3, 1), QTime(0, 0));
        const QDateTime end(QDate(2024, 3, 31), QTime(23, 59, 59));
        // The filter goes to the bloc as an event, without the date panel, so this test covers the
        // request and the field's text alone.
        bloc->add(ApplyFiltersEvent{start, end});
        QTRY_VERIFY(!bloc->state().isLoading && targets("inDist").size() == 2);
        QCOMPARE(decodedQuery(targets("inDist").last()),
                 (QMap<QString, QString>{
                     {QStringLiteral("daterange"), QStringLiteral("2024-03-01 00:00:00.000 - 2024-03-31 23:59:59.000")},
                     {QStringLiteral("page"), QStringLiteral("1")}}));
        auto *field = view->findChild<QPushButton *>(QStringLiteral("trafficDateField"));
        QTRY_COMPARE(field->text(), QStringLiteral("1/3/2024 - 31/3/2024"));
        // March has 31 days and the days series carries one label for each.
        QCOMPARE(bloc->state().inTrafficData->data->days->labels->size(), 31);
        view->findChild<QPushButton *>(QStringLiteral("trafficDateClear"))->click();
        QTRY_VERIFY(!bloc->state().isLoading && targets("inDist").size() == 3);
        // After clearing, the request is the same as the first one, with no empty daterange left
        // in it.
        QCOMPARE(targets("inDist").last(), QStringLiteral("/api/reporting/inDist?page=1"));
        QVERIFY(!bloc->state().hasDateFilter && !bloc->state().hasActiveFilters && !bloc->state().fromDate);
        QCOMPARE(field->text(), QStringLiteral("Select date range"));
    }

    // The last column says whether the answer counts as a failure. A status of 201 or 204 fails,
    // and so does a wrong type deep in the body: a number among the labels or a null among the
    // counts.
    void trafficAnswersThatFail_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fails");
        QTest::newRow("201") << 201 << QByteArray(R"({"status":true,"data":null})") << true;
        QTest::newRow("204") << 204 << QByteArray() << true;
        QTest::newRow("array") << 200 << QByteArray("[]") << true;
        QTest::newRow("text label") << 200 << QByteArray(R"({"data":{"days":{"labels":[1]}}})") << true;
        QTest::newRow("null element") << 200 << QByteArray(R"({"data":{"days":{"chart_data":{"missed":[null]}}}})")
                                      << true;
        // Data that is null with status 200 is a valid answer without figures, even when the
        // body's own status says false.
        QTest::newRow("data null") << 200 << QByteArray(R"({"status":false,"data":null})") << false;
    }
    void trafficAnswersThatFail() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);
        QWidget host;
        WindowsTrafficView *view = openTraffic(host, false);
        DisplayTrafficBloc *bloc = view->bloc();
        // A copy taken before the refresh, to compare with what the state holds after the failure.
        const std::optional<traffic::TrafficResponse> earlier = bloc->state().inTrafficData;
        server_.fault(QStringLiteral("/api/reporting/inDist"), status, body);
        view->findChild<QPushButton *>(QStringLiteral("trafficRefresh"))->click();
        QTRY_VERIFY(!bloc->state().isLoading && targets("inDist").size() == 2);
        if (fails) {
            QCOMPARE(bloc->state().error, QStringLiteral("Failed to load in-traffic data: ") + unexpectedFailure);
            // A failed refresh keeps the earlier answer in the state; only the error is added.
            QCOMPARE(bloc->state().inTrafficData, earlier);
            QTRY_VERIFY(attendanceLabelTexts(view, QString()).contains(QStringLiteral("Failed to load traffic data")));
            // A type change clears the error at once.
            bloc->add(ChangeTrafficTypeEvent{false});
            // Checked without waiting: the event has to clear the error in the same call, before
            // any new answer can arrive.
            QVERIFY(!bloc->state().error);
        } else {
            QVERIFY(!bloc->state().error);
            // The answer is stored although it holds no data, so the state can tell an empty
            // answer from none at all.
            QVERIFY(bloc->state().inTrafficData && !bloc->state().inTrafficData->data);
            QTRY_VERIFY(
                attendanceLabelTexts(view, QString()).contains(QStringLiteral("No inbound traffic data available")));
            // Without data the cards read zero, and the share reads 0% instead of failing on a
            // division by zero.
            QCOMPARE(attendanceLabelTexts(view, QStringLiteral("trafficCardValue")),
                     (QStringList{"0", "0", "0", "0%"}));
        }
    }

    void periodToggleSwitchesSeriesWithoutRequest() {
        QWidget host;
        WindowsTrafficView *view = openTraffic(host, true);
        QCOMPARE(targets("outDist").size(), 1);
        // Looks the canvas up anew at each call, since a change of period may replace it and a
        // kept pointer could then dangle.
        auto canvas = [view] { return partNamed<BarCanvas>(view, QStringLiteral("trafficBarCanvas")); };
        QTRY_VERIFY(canvas());
        QCOMPARE(canvas()->groupCount(), 30);
        view->findChild<QPushButton *>(QStringLiteral("trafficPeriod_hours"))->click();
        // 30 days of 24 hours make 720 groups. The canvas may be missing for a moment during the
        // change, which then counts as 0 groups and is tried again.
        QTRY_COMPARE(canvas() ? canvas()->groupCount() : 0, 720);
        view->findChild<QPushButton *>(QStringLiteral("trafficPeriod_months"))->click();
        QTRY_VERIFY(canvas() && canvas()->groupCount() <= 2);
        QCOMPARE(view->selectedPeriod(), QStringLiteral("months"));
        // Still the one request of the first load: an answer carries the series of each period, so
        // the toggle works on what is already there.
        QCOMPARE(targets("outDist").size(), 1);
        QCOMPARE(attendanceLabelTexts(view, QStringLiteral("trafficCardValue")).size(), 4);
        // Narrower than 700 px: no toggle, the period stays.
        host.resize(680, 900);
        QTRY_VERIFY(!view->findChild<QWidget *>(QStringLiteral("trafficPeriodToggle"))->isVisible());
        // Hiding the toggle must not put the page back to another period.
        QCOMPARE(view->selectedPeriod(), QStringLiteral("months"));
    }

    void zeroSeriesAndTableRows() {
        server_.fault(QStringLiteral("/api/reporting/inDist"), 200, zeroTrafficBody(25));
        QWidget host;
        WindowsTrafficView *view = openTraffic(host, false);
        BarCanvas *canvas = nullptr;
        QTRY_VERIFY((canvas = partNamed<BarCanvas>(view, QStringLiteral("trafficBarCanvas"))));
        QCOMPARE(canvas->groupCount(), 25);
        // A count of zero is still drawn 4 high so that its place can be seen. The last group,
        // whose missed value was not sent, must look the same as the others.
        for (const QList<int> &group : canvas->barHeights())
            QCOMPARE(group, (QList<int>{4, 4}));
        // Labels longer than eight characters are cut to eight and given three dots.
        QCOMPARE(canvas->shownLabels().mid(0, 2), (QStringList{"Mondays1...", "Tuesday8"}));
        // The table shows 10 of the 25 rows at first.
        QTRY_COMPARE(attendanceLabelTexts(view, QStringLiteral("trafficRowPeriod")).size(), 10);
        // The hours series is absent: both notes.
        view->findChild<QPushButton *>(QStringLiteral("trafficPeriod_hours"))->click();
        QTRY_VERIFY(attendanceLabelTexts(view, QStringLiteral("trafficChartNote")) ==
                    QStringList{"No chart data available"});
        // The hours table has its own note, apart from the chart's, so both are checked.
        QCOMPARE(attendanceLabelTexts(view, QStringLiteral("trafficTableNote")), QStringList{"No data available"});
    }

    // A stored filter that can be read narrows the list; none, or one whose status is a number,
    // leaves it whole.
    void dormantHolderReadsAndFilters_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("narrowed");
        QTest::newRow("nothing stored") << QString() << false;
        QTest::newRow("status stored") << QStringLiteral(R"({"status":"PAUSE"})") << true;
        QTest::newRow("unreadable stored") << QStringLiteral(R"({"status":5})") << false;
    }
    void dormantHolderReadsAndFilters() {
        QFETCH(QString, stored);
        QFETCH(bool, narrowed);
        // Written before the cubit is created, since the cubit reads it on its first load.
        if (!stored.isEmpty())
            await(SharedPref::preferences().setString(AttendanceService::lastFilterKey, stored));
        DisplayAttendenceCubit cubit{AttendanceService{}};
        QTRY_VERIFY(!cubit.state().isLoading && cubit.state().groupsList);
        const QDate today = QDate::currentDate();
        // This cubit writes its dates without leading zeros and without times, as in 2026-3-5,
        // unlike the attendance page's requests.
        const QString day = QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day());
        // The stored status does not appear in the request: it is applied to the rows after they
        // arrive.
        QCOMPARE(decodedQuery(targets("attendance").first()),
                 (QMap<QString, QString>{{QStringLiteral("daterange"), day + QStringLiteral(" - ") + day},
                                         {QStringLiteral("page"), QStringLiteral("1")}}));
        const DisplayAttendenceState &state = cubit.state();
        QCOMPARE(state.attendanceList.size(), 15);
        QCOMPARE(state.agentUserList->agents->size(), 4);
        if (narrowed) {
            // 5 of the 15 loaded rows have the status PAUSE. The full list stays beside the
            // narrowed one.
            QCOMPARE(state.filteredList.size(), 5);
            for (const attendance::AttendanceData &row : state.filteredList)
                QCOMPARE(row.status, QStringLiteral("PAUSE"));
        } else {
            QCOMPARE(state.filteredList, state.attendanceList);
        }
        // A stored filter that cannot be read is passed over without an error.
        QVERIFY(!state.error);
    }

    // In Arabic both traffic pages read right to left, as every page does: each text starts at the
    // right edge (they are English, which a label would otherwise keep on the left) and the title
    // stands right of the period toggle.
    void trafficPagesFollowTheLanguagesDirection_data() {
        QTest::addColumn<bool>("outbound");
        QTest::addColumn<QString>("language");
        for (const bool outbound : {false, true})
            for (const char *language : {"en", "ar"})
                QTest::addRow("%s %s", outbound ? "outbound" : "inbound", language)
                    << outbound << QString::fromLatin1(language);
    }
    void trafficPagesFollowTheLanguagesDirection() {
        QFETCH(bool, outbound);
        QFETCH(QString, language);
        const bool rtl = language == u"ar";
        // Set before the host is built, as widgets take the application's direction when they are
        // created. The scope for the language must likewise exist before the page opens inside
        // host.
        QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QWidget host;
        (new LocalizationsScope(&host))->setLocale(AppLocale::fromName(language));
        WindowsTrafficView *view = openTraffic(host, outbound);
        // Makes sure the figures are there, or the loop over the labels would check little more
        // than the heading.
        QVERIFY(view->findChild<QWidget *>(QStringLiteral("trafficFigures"))); // the chart and the table too
        QCOMPARE(view->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QStringList wrongSide;
        for (const QLabel *label : view->findChildren<QLabel *>()) {
            // Hidden and empty labels show nothing, and centred ones have no side to be wrong
            // about.
            if (!label->isVisibleTo(view) || label->text().isEmpty() || (label->alignment() & Qt::AlignHCenter))
                continue;
            // A plain-text label aligns by its text's own direction unless the alignment is absolute.
            const Qt::LayoutDirection reading = label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
            // Works out the side the text really lands on. An English label with plain AlignLeft
            // comes out left and is reported in Arabic; one with AlignRight and AlignAbsolute
            // stays right and passes.
            const Qt::Alignment shown = QStyle::visualAlignment(reading, label->alignment());
            if (!(shown & (rtl ? Qt::AlignRight : Qt::AlignLeft)))
                wrongSide << label->text();
        }
        // Compared with an empty list instead of counted, so that a failure prints the texts on
        // the wrong side.
        QCOMPARE(wrongSide, QStringList());
        // Gives a part's left edge in the view's coordinates, since title and toggle may lie in
        // different parents and their own x values could not be compared.
        const auto left = [view](const char *name) {
            const QWidget *part = view->findChild<QWidget *>(QLatin1String(name));
            return part->mapTo(view, QPoint(0, 0)).x();
        };
        // Compared with rtl, so it covers both languages: the title must be right of the toggle in
        // Arabic and must not be in English.
        QCOMPARE(left("trafficTitle") > left("trafficPeriodToggle"), rtl);
        // The direction belongs to the application and would carry over into the tests that
        // follow.
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // Saves pictures for people to look at and checks nothing. Two themes, two languages and three
    // pages give 12 pictures, plus 4 of the whole attendance column.
    void pictures() {
        const QString saveDir = QString::fromLocal8Bit(qgetenv("KIVORA_SCREENSHOT_DIR"));
        if (saveDir.isEmpty())
            QSKIP("KIVORA_SCREENSHOT_DIR is not set");
        for (const bool dark : {false, true}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                for (const char *page : {"attendance", "traffic_in", "traffic_out"}) {
                    // A new host for each picture, so the page is built under the theme and
                    // direction set just before and goes away at the end of the round.
                    QWidget host;
                    (new LocalizationsScope(&host))->setLocale(AppLocale::fromName(language));
                    if (QByteArray(page) == "attendance")
                        openAttendance(host, 1280);
                    else
                        openTraffic(host, QByteArray(page) == "traffic_out", 1280);
                    QTest::qWait(700); // the fade-in
                    // The whole scrolling column of the attendance page, the activity log included.
                    if (QWidget *column = host.findChild<QWidget *>(QStringLiteral("attendanceColumn")))
                        column->grab().save(QStringLiteral("%1/attendance_column_%2_%3.png")
                                                .arg(saveDir, dark ? "dark" : "light", language));
                    host.grab().save(
                        QStringLiteral("%1/%2_%3_%4.png").arg(saveDir, page, dark ? "dark" : "light", language));
                }
            }
        }
        // Theme and direction belong to the process; both go back to what the other tests start
        // from.
        ThemeApplier::apply(TAppTheme::lightTheme());
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

// The include after this line brings in the meta-object code that moc makes for a Q_OBJECT class
// defined in a .cpp file; without it the program would not link.
QTEST_MAIN(AttendanceTrafficPagesTest)
#include "test_attendance_traffic_pages.moc"
