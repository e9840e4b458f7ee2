// The attendance and traffic pages offscreen, each with its largest answer: from the answer's bytes (decoded and
// read by the page's own readers) through the holder's emission to the page laid out and painted. Attendance
// takes a 14-day summary and a full log page; traffic a month of hourly figures, shown by hour. Alternate runs
// take a different answer, so every run redraws. Each figure is the median of the runs in the thread's CPU time;
// the last line reads
//   report_render_ms attendance=… traffic=…
#include "Features/reporting_features/attendance_features/logic/windows_attendance_cubit.h"
#include "Features/reporting_features/attendance_features/presentation/attendance_screen.h"
#include "Features/reporting_features/attendance_features/presentation/windows_attendance_view.h"
#include "Features/reporting_features/traffic_display/logic/display_traffic_bloc.h"
#include "Features/reporting_features/traffic_display/presentation/traffic_screen.h"
#include "Features/reporting_features/traffic_display/presentation/windows_traffic_view.h"
#include "core/app/app_environment.h"
#include "core/di/injection_container.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "integration/crm_data/crm_test_server.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// CPU time of the calling thread in milliseconds: 2 s and 500,000,000 ns give 2500. Only the
// difference between two readings on the same thread means anything, and time spent waiting or on
// other threads isn't in it.
double reportCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Sorts its own copy, so the caller's runs keep their order. The list must not be empty. With an
// even count it takes the upper of the two middle values: for 20 runs, index 10, the eleventh
// smallest.
double reportMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Asks the server object for its answer by a direct call, with no HTTP request. The path must
// arrive with its query already percent-encoded. The body comes back as raw bytes, so decoding
// stays inside the timed part of each run.
QByteArray storeAnswer(DevServer &server, const QString &pathAndQuery) {
    return server.attendanceTraffic()
        .route(QStringLiteral("acme"), QUrl(QStringLiteral("http://acme.localhost") + pathAndQuery))
        ->body;
}

// Turns the event loop until the condition holds or 15 s pass, then 900 ms more in either case.
// The condition is asked again at the end, so a page that went back to loading during the entrance
// counts as not settled.
template <typename Ready>
bool settle(Ready ready) {
    QDeadlineTimer deadline(15000);
    while (!ready() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QDeadlineTimer faded(900); // the pages' entrance is over
    while (!faded.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return ready();
}

// Lays the window out and paints it, as a frame after a change does.
void drawFrame(QWidget &window) {
    // Delivers the pending layout requests first, so the widgets have their new geometry when
    // painted. repaint() paints at once, where update() would only queue it, so both costs fall
    // before the caller's second clock reading.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    CrmTestServer server;
    server.start();
    server.signIn();
    AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
    AppFonts::install();
    ThemeApplier::apply(TAppTheme::lightTheme());
    server_test::await(setupInjector());
    // An even count gives each of the two alternating answers the same number of runs, ten.
    constexpr int runs = 20;

    // Read once, so all the ranges below agree even if midnight passes during the bench.
    const QDate today = QDate::currentDate();
    // Both ends count, so 13 days back makes 14 days: on 2026-03-14 the range starts at 2026-03-01
    // 00:00:00. The encoded text is plain ASCII, which Latin-1 reads without loss.
    const QString fortnight = QString::fromLatin1(
        QUrl::toPercentEncoding(today.addDays(-13).toString(Qt::ISODate) + QStringLiteral(" 00:00:00 - ") +
                                today.toString(Qt::ISODate) + QStringLiteral(" 23:59:59")));
    // Each pair holds the summary first and the log page second, the order in which the loop
    // unpacks them. The second pair asks for the summary without a range and for page 2 of the
    // log.
    const QList<std::pair<QByteArray, QByteArray>> attendanceAnswers{
        {storeAnswer(server.server, QStringLiteral("/api/reporting/attendance/summary?daterange=") + fortnight),
         storeAnswer(server.server,
                     QStringLiteral("/api/reporting/attendance?page=1&per_page=15&daterange=") + fortnight)},
        {storeAnswer(server.server, QStringLiteral("/api/reporting/attendance/summary")),
         storeAnswer(server.server,
                     QStringLiteral("/api/reporting/attendance?page=2&per_page=15&daterange=") + fortnight)}};

    QWidget attendanceWindow;
    (new QVBoxLayout(&attendanceWindow))->addWidget(new AttendanceScreen);
    attendanceWindow.resize(1400, 900);
    attendanceWindow.show();
    WindowsAttendanceCubit *cubit = dynamic_cast<WindowsAttendanceView *>(
                                        attendanceWindow.findChild<QWidget *>(QStringLiteral("WindowsAttendanceView")))
                                        ->cubit();
    // The page's own first load has to end before the runs start, or its answer could arrive
    // between them and replace the state under measurement.
    if (!settle([cubit] { return !cubit->state().isSummaryLoading && !cubit->state().isLogsLoading; })) {
        std::fprintf(stderr, "the attendance page did not load\n");
        return 1;
    }
    std::vector<double> attendanceMs;
    for (int run = 0; run < runs; ++run) {
        const auto &[summaryBytes, logBytes] = attendanceAnswers[run % 2];
        const double start = reportCpuMs();
        const Json summary = json::parse(summaryBytes.toStdString());
        const Json logs = json::parse(logBytes.toStdString());
        // Starts from a copy of the current state, so the fields not set below keep their values.
        WindowsAttendanceState next = cubit->state();
        next.summary = attendance::parseSummaryResponse(summary);
        next.agents = attendance::parseSummaryAgentOptions(summary);
        next.groups = attendance::parseSummaryGroupOptions(summary);
        next.logs = attendance::AttendanceLogsPage::fromResponse(logs);
        cubit->emit(std::move(next));
        drawFrame(attendanceWindow);
        attendanceMs.push_back(reportCpuMs() - start);
        // No event loop is running here, so deferred deletes must be sent by hand or replaced
        // widgets would pile up from run to run. It comes after the reading, which keeps
        // destruction out of the figures.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    attendanceWindow.hide();

    const QString month = QString::fromLatin1(
        QUrl::toPercentEncoding(today.addDays(-29).toString(Qt::ISODate) + QStringLiteral(" 00:00:00.000 - ") +
                                today.toString(Qt::ISODate) + QStringLiteral(" 23:59:59.000")));
    // The second range is the first moved back one day, from 30 days ago to yesterday: still 30
    // days long.
    const QList<QByteArray> trafficAnswers{
        storeAnswer(server.server,
                    QStringLiteral("/api/reporting/inDist?daterange=") + month + QStringLiteral("&page=1")),
        storeAnswer(server.server,
                    QStringLiteral("/api/reporting/inDist?daterange=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(
                            today.addDays(-30).toString(Qt::ISODate) + QStringLiteral(" 00:00:00.000 - ") +
                            today.addDays(-1).toString(Qt::ISODate) + QStringLiteral(" 23:59:59.000"))) +
                        QStringLiteral("&page=1")),
    };
    QWidget trafficWindow;
    (new QVBoxLayout(&trafficWindow))->addWidget(new TrafficScreen(false));
    trafficWindow.resize(1400, 900);
    trafficWindow.show();
    auto *trafficView =
        dynamic_cast<WindowsTrafficView *>(trafficWindow.findChild<QWidget *>(QStringLiteral("WindowsTrafficView")));
    DisplayTrafficBloc *bloc = trafficView->bloc();
    if (!settle([bloc] { return !bloc->state().isLoading && bloc->state().inTrafficData; })) {
        std::fprintf(stderr, "the traffic page did not load\n");
        return 1;
    }
    // The switch to hours and the work it queues are done before the first run, so no run pays for
    // them.
    trafficView->findChild<QPushButton *>(QStringLiteral("trafficPeriod_hours"))->click();
    QCoreApplication::processEvents();
    std::vector<double> trafficMs;
    qsizetype hours = 0;
    for (int run = 0; run < runs; ++run) {
        const double start = reportCpuMs();
        DisplayTrafficState next = bloc->state();
        next.inTrafficData = traffic::TrafficResponse::fromJson(json::parse(trafficAnswers[run % 2].toStdString()));
        // Each run overwrites this, so the count printed at the end is the last run's.
        hours = next.inTrafficData->data->hours->labels->size();
        bloc->emit(std::move(next));
        drawFrame(trafficWindow);
        trafficMs.push_back(reportCpuMs() - start);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::printf("report_attendance_rows=%lld report_traffic_hours=%lld\n",
                static_cast<long long>(cubit->state().summary.size() + cubit->state().logs.items.size()),
                static_cast<long long>(hours));
    std::printf("report_render_ms attendance=%.3f traffic=%.3f\n", reportMedian(attendanceMs), reportMedian(trafficMs));
    return 0;
}
