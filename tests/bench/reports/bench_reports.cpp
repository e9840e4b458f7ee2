// Each performance page with the largest report (200 agents, 50 queues, 90 days), offscreen: from the answer's
// bytes, as the reporting server sends them, through the production reading (parsed and read into records on a
// worker, as the report's repository does), the holder's emission on the UI thread and the page laid out and
// painted into a window-sized image. Two cases: a report arriving over the page's loading view (the page opens,
// or comes back from a failure), and a new report over the one on screen (a filter change or Refresh: the
// holder keeps the report, with its thin bar, while the next one loads; the answers alternate between the whole
// range and one day less). Wall time, median of the runs; the UI thread's part (emission, layout, paint) is its
// block. In the second case the turn that starts a real filter change (the new range in the chips, the thin bar,
// the filter stored and both requests sent) is a block too. The longest block of either kind is printed, with the turn
// it came from and its parts. Parse and read are also timed apart, and so is the request logger's look at the answer,
// the UI thread's other block when a report arrives. After its runs, the outbound page opens once more, on its holder
// without the report: its construction and the longest pass of the event loop in its first second are printed apart
// (its widgets are built ahead in those turns). The last line reads
//   report_render_ms inbound=… outbound=…
// with the slower of the two cases of each page.
#include "Features/reporting_features/performance_features/data/performance_reading.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/performance_features/presentation/windows_performance_view.h"
#include "core/app/app_environment.h"
#include "core/networking/log_redaction.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/large_json.h"
#include "core/utils/off_thread.h"
#include "core/utils/run_detached.h"
#include "integration/crm_data/crm_test_server.h"
#include "support/await_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace {

// The page's holder, handed each answer as a finished load would.
class BenchPerformanceCubit : public DisplayPerformanceCubit {
public:
    using DisplayPerformanceCubit::DisplayPerformanceCubit;
    void showInbound(std::optional<performance::PerformanceResponse> answer) {
        State next = state();
        next.isLoading = false;
        next.performanceData = std::move(answer);
        emit(std::move(next));
    }
    void showOutbound(std::optional<performance::OutPerformanceResponse> answer) {
        State next = state();
        next.isLoading = false;
        next.outPerformanceData = std::move(answer);
        emit(std::move(next));
    }
    // A report is due: the report on screen stays, under the thin bar.
    void startLoading() {
        State next = state();
        next.isLoading = true;
        emit(std::move(next));
    }
};

bool benchSettled(const DisplayPerformanceCubit &cubit) {
    return !cubit.state().isLoading && cubit.state().agentUserList;
}

// CPU time of the calling thread.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The report over the whole range (from 2026-09-02), or over all days but the first.
QByteArray answerBytes(CrmTestServer &server, const char *path, bool dayLess = false) {
    QString url = QStringLiteral("http://acme.localhost/api/reporting/%1?page=1").arg(path);
    if (dayLess)
        url += QStringLiteral("&daterange=2026-9-3%2000:00:00%20-%202026-11-30%2023:59:59");
    const auto reply = server.server.performance().route(QStringLiteral("acme"), QUrl(url));
    return reply ? reply->body : QByteArray();
}

using task_test::awaitWorker;

// A turn of the event loop between two answers. The bench runs outside any event loop, where Qt never delivers a
// deferred delete on its own: without this, every view the page replaced would stay, laid out and painted beside
// the next one.
void benchIdle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// How a page's answer reaches its holder.
template <typename Response>
using ShowAnswer = void (BenchPerformanceCubit::*)(std::optional<Response>);

template <typename Response>
std::optional<Response> readOnWorker(const QByteArray &bytes) {
    auto read = [bytes] { return performance::readAnswer<Response>(bytes); };
    performance::Reading<Response> reading = awaitWorker(runOffThread(std::move(read)));
    return std::move(reading.value);
}

struct PageTimes {
    double total = 0;   // median, bytes to painted
    double worker = 0;  // median, parse and read on the worker, with the hand-over
    double emitted = 0; // median, the holder's emission and the page's render
    double layout = 0;
    double paint = 0;
    double filterChange = 0; // median, the turn in which a filter change starts (the thin bar), none over loading
    double longestBlock = 0; // the UI thread's longest turn, an answer's or a filter change's
    QByteArray longestTurn;  // which turn that was, with its parts
};

// The UI thread's part of one page change: the change itself, the queued calls and layouts it left, and the
// window painted.
struct Turn {
    double change = 0, layout = 0, paint = 0;
    double cpu = 0; // the UI thread's own CPU time in it: less than the wall time when it waited or was preempted
    double total() const { return change + layout + paint; }
};

template <typename Change>
Turn timeTurn(QWidget &window, QImage &frame, Change &&change) {
    const double cpuBefore = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    change();
    const double changed = double(clock.nsecsElapsed()) / 1e6;
    // Queued calls first, as the event loop would deliver them before the frame: a widget added to a shown
    // layout is shown by one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.layout()->activate();
    const double laidOut = double(clock.nsecsElapsed()) / 1e6;
    QPainter painter(&frame);
    window.render(&painter);
    painter.end();
    const double painted = double(clock.nsecsElapsed()) / 1e6;
    return {changed, laidOut - changed, painted - laidOut, threadCpuMs() - cpuBefore};
}

struct PageRuns {
    std::vector<double> runs, workers, emits, layouts, paints, filterChanges;
    double longestBlock = 0;
    QByteArray longestTurn;
    void noteBlock(const char *what, int run, const Turn &turn) {
        if (turn.total() <= longestBlock)
            return;
        longestBlock = turn.total();
        longestTurn = QByteArray(what) + " run " + QByteArray::number(run) + ": change " +
                      QByteArray::number(turn.change, 'f', 1) + ", layout " + QByteArray::number(turn.layout, 'f', 1) +
                      ", paint " + QByteArray::number(turn.paint, 'f', 1) + "; cpu " +
                      QByteArray::number(turn.cpu, 'f', 1);
    }
    PageTimes times() const {
        return {median(runs),    median(workers), median(emits),
                median(layouts), median(paints),  filterChanges.empty() ? 0 : median(filterChanges),
                longestBlock,    longestTurn};
    }
};

// One answer from its bytes to the page laid out and painted.
template <typename Response>
void timeAnswer(QWidget &window, BenchPerformanceCubit &cubit, const QByteArray &bytes, ShowAnswer<Response> show,
                QImage &frame, PageRuns &into, int run) {
    QElapsedTimer clock;
    clock.start();
    std::optional<Response> answer = readOnWorker<Response>(bytes); // the UI loop is free meanwhile
    const double worker = double(clock.nsecsElapsed()) / 1e6;
    const Turn turn = timeTurn(window, frame, [&] { (cubit.*show)(std::move(answer)); });
    into.runs.push_back(worker + turn.total());
    into.workers.push_back(worker);
    into.emits.push_back(turn.change);
    into.layouts.push_back(turn.layout);
    into.paints.push_back(turn.paint);
    into.noteBlock("answer", run, turn);
}

// A filter change over the report on screen, as the date panel makes it: the holder takes the new range and
// starts loading, the chips and the thin bar show it, the filter is stored and both reports are requested. That
// turn is timed. The answers it asked for are then awaited untimed (the local server builds them on this thread);
// their range is neither of the bench's answers, so the timed answer after it always changes the figures. The
// page is left loading, as when that answer is due.
void timeFilterChange(QWidget &window, BenchPerformanceCubit &cubit, QImage &frame, PageRuns &into, int run) {
    const QString from = run % 2 ? QStringLiteral("2026-9-4 00:00:00") : QStringLiteral("2026-9-5 00:00:00");
    const Turn turn = timeTurn(
        window, frame, [&] { runDetached(cubit.filterByDateRange(from, QStringLiteral("2026-11-30 23:59:59"))); });
    into.filterChanges.push_back(turn.total());
    into.noteBlock("filter change", run, turn);
    QElapsedTimer wait;
    wait.start();
    while (cubit.state().isLoading && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    cubit.startLoading();
}

// Another page opened on the holder, once its report is taken away: its construction, then each pass of the event
// loop for a second, while it shows the loading view: its fade-in (600 ms), and after it the turns that build its
// report's widgets ahead. The construction and the longest pass after it; the page is deleted after.
struct Opening {
    double construction = 0;
    double longestPass = 0;
};

template <typename View>
Opening timeOpening(QWidget &window, BenchPerformanceCubit &cubit) {
    QElapsedTimer clock;
    clock.start();
    auto *view = new View(&cubit, &window);
    window.layout()->addWidget(view);
    view->show();
    Opening opening{double(clock.nsecsElapsed()) / 1e6, 0};
    QElapsedTimer fade;
    fade.start();
    while (fade.elapsed() < 1000) {
        clock.restart();
        QCoreApplication::processEvents();
        opening.longestPass = std::max(opening.longestPass, double(clock.nsecsElapsed()) / 1e6);
    }
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return opening;
}

// One page: builds it, waits for its start-up and fade-in, then times the runs of both cases.
template <typename View, typename Response>
std::pair<PageTimes, PageTimes> timePage(QWidget &window, const std::array<QByteArray, 2> &answers,
                                         ShowAnswer<Response> show, Opening *opening) {
    auto *cubit = new BenchPerformanceCubit(PerformanceService{}, &window);
    auto *view = new View(cubit, &window);
    window.layout()->addWidget(view);
    view->show();
    QElapsedTimer wait;
    wait.start();
    while ((!benchSettled(*cubit) || wait.elapsed() < 700) && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    PageRuns overLoading, overReport;
    for (int run = 0; run < 15; ++run) {
        (cubit->*show)(std::nullopt);
        benchIdle();
        timeAnswer(window, *cubit, answers[size_t(run % 2)], show, frame, overLoading, run);
        benchIdle();
    }
    for (int run = 0; run < 15; ++run) {
        timeFilterChange(window, *cubit, frame, overReport, run);
        benchIdle();
        timeAnswer(window, *cubit, answers[size_t((run + 1) % 2)], show, frame, overReport, run);
        benchIdle();
    }
    delete view;
    if (opening) {
        (cubit->*show)(std::nullopt);
        *opening = timeOpening<View>(window, *cubit);
    }
    delete cubit;
    return {overLoading.times(), overReport.times()};
}

void printPage(const char *name, const char *which, const PageTimes &times) {
    std::printf("%s_%s_ms total=%.1f worker_read=%.1f emit=%.1f layout=%.1f paint=%.1f", name, which, times.total,
                times.worker, times.emitted, times.layout, times.paint);
    if (times.filterChange > 0)
        std::printf(" filter_change=%.1f", times.filterChange);
    std::printf(" longest_ui_block=%.1f (%s)\n", times.longestBlock, times.longestTurn.constData());
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    CrmTestServer server;
    server.start();
    server.signIn();
    server.server.performance().generate(QStringLiteral("acme"), 200, 50, 90);
    AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
    AppFonts::install();
    ThemeApplier::apply(TAppTheme::lightTheme());

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 900);
    window.show();

    const QByteArray inboundBytes = answerBytes(server, "performance");
    const QByteArray outboundBytes = answerBytes(server, "outPerformance");
    const std::array<QByteArray, 2> inboundAnswers{inboundBytes, answerBytes(server, "performance", true)};
    const std::array<QByteArray, 2> outboundAnswers{outboundBytes, answerBytes(server, "outPerformance", true)};
    std::printf("answer_bytes inbound=%lld outbound=%lld\n", qlonglong(inboundBytes.size()),
                qlonglong(outboundBytes.size()));
    auto readTimes = [](const char *name, const QByteArray &bytes, auto fromJson) {
        std::vector<double> parses, reads;
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer clock;
            clock.start();
            const std::optional<Json> parsed = json::tryParseLarge(bytes);
            parses.push_back(double(clock.nsecsElapsed()) / 1e6);
            const auto response = fromJson(*parsed);
            reads.push_back(double(clock.nsecsElapsed()) / 1e6 - parses.back());
        }
        std::printf("%s_read_ms parse=%.1f records=%.1f (on a worker when a report loads)\n", name, median(parses),
                    median(reads));
    };
    readTimes("inbound", inboundBytes, performance::PerformanceResponse::fromJson);
    readTimes("outbound", outboundBytes, performance::OutPerformanceResponse::fromJson);
    // The shared client's logger prints every answer's body on the UI thread, in a turn of its own before the
    // read starts: a block of its own.
    std::vector<double> logs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        const QString logged = redaction::bodyForLog(outboundBytes);
        logs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("outbound_log_ms body_for_log=%.1f (on the UI thread as the answer arrives)\n", median(logs));
    const auto [inboundFirst, inbound] =
        timePage<WindowsPerformanceView>(window, inboundAnswers, &BenchPerformanceCubit::showInbound, nullptr);
    // The outbound page opens on the holder without its report (the inbound one opens on its report).
    Opening outboundOpening;
    const auto [outboundFirst, outbound] = timePage<WindowsOutPerformanceView>(
        window, outboundAnswers, &BenchPerformanceCubit::showOutbound, &outboundOpening);
    printPage("inbound", "over_loading", inboundFirst);
    printPage("inbound", "over_report", inbound);
    printPage("outbound", "over_loading", outboundFirst);
    printPage("outbound", "over_report", outbound);
    std::printf("outbound_opening_ms construction=%.1f longest_pass_after=%.1f (the page opening over its loading "
                "view, before any report)\n",
                outboundOpening.construction, outboundOpening.longestPass);
    std::printf("longest_ui_block_ms inbound=%.1f outbound=%.1f\n",
                std::max(inboundFirst.longestBlock, inbound.longestBlock),
                std::max(outboundFirst.longestBlock, outbound.longestBlock));
    std::printf("goal: each <= 50 ms, no page change blocks the UI thread > 16 ms\n");
    std::printf("report_render_ms inbound=%.1f outbound=%.1f\n", std::max(inboundFirst.total, inbound.total),
                std::max(outboundFirst.total, outbound.total));
    std::fflush(stdout);
    return inboundBytes.isEmpty() || outboundBytes.isEmpty() || inboundAnswers[1].isEmpty() ||
                   outboundAnswers[1].isEmpty()
               ? 1
               : 0;
}
