// One refresh of the overview with 1,000 agents and 200 live channels, from the answer's bytes to the page
// laid out and painted (offscreen), through the production path: the answer is parsed and read into records on
// a worker (as the dashboard's repository does), and the UI thread takes the records: the holder's emission,
// the page's render, pending layouts and one synchronous paint of the window. The refresh time is the wall
// time of all of it; the UI thread's block is what runs on it (emission, layout, paint). Answers alternate
// between two versions, as live data does. Parse and read are also timed apart, on the UI thread, for the
// record. The last line reads  dashboard_refresh_ms median=… p95=… max=…
#include "Features/dashboard_feature/data/update_status_repo.h"
#include "Features/dashboard_feature/logic/home_cubit.h"
#include "Features/dashboard_feature/presentation/home_screen.h"
#include "Features/dashboard_feature/presentation/windows/windows_home.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "core/app/app_environment.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/services/shared_pref.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/large_json.h"
#include "core/utils/off_thread.h"
#include "dashboard_feed.h"
#include "dev_server.h"
#include "support/await_task.h"
#include "unit/server/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

using server_test::await;

namespace {

// CPU time of the calling thread: what a refresh costs, apart from waiting for a busy machine.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

using task_test::awaitWorker;

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int runs =
        qEnvironmentVariableIntValue("KIVORA_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("KIVORA_BENCH_RUNS") : 60;
    DevServer server;
    server.loadFixtures();
    const quint16 port = server.start();
    if (port == 0)
        return 1;
    ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
    AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
    AppFonts::install();
    ThemeApplier::apply(TAppTheme::lightTheme());
    QTemporaryDir dir;
    server_test::openFreshPreferences(dir);
    SharedPref &store = SharedPref::preferences();
    await(store.setString(QStringLiteral("serverMode"), QStringLiteral("local")));
    HttpClient plain;
    const Json login = await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port)),
                                        Json{{"email", "manager@acme.test"}, {"password", "Manager#1005"}}))
                           .json()["data"];
    await(store.setString(QStringLiteral("accessToken"), QString::fromStdString(login["access_token"])));
    await(store.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
    await(store.setString(QStringLiteral("statuses"), QString::fromStdString(login["statuses"].dump())));
    await(store.setBool(QStringLiteral("showCid"), true));
    server.setDashboardScenario(QStringLiteral("acme"), "large");

    QWidget window;
    BottomNavigationCubit::Options quiet;
    quiet.interval = std::chrono::hours(1);
    auto *permissions = new BottomNavigationCubit(quiet, &window);
    QDeadlineTimer ready(15000);
    while (permissions->state().permissionStatus != PermissionStatus::loaded && !ready.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
    auto *screen = new HomeScreen(std::chrono::hours(1), &window);
    window.layout()->addWidget(screen);
    window.resize(1500, 1000);
    window.show();
    while (!(screen->cubit()->state().loaded && screen->cubit()->state().loaded->data()) && !ready.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (ready.hasExpired()) {
        std::fprintf(stderr, "the overview did not load\n");
        return 1;
    }
    for (int i = 0; i < 50; ++i) // let the entrance finish
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    std::array<HttpResponse, 2> answers;
    for (int version = 0; version < 2; ++version) {
        Json answer = DashboardFeed::largeAnswer();
        if (version == 1) {
            answer["data"]["channels"]["channels"].erase(answer["data"]["channels"]["channels"].begin());
            answer["data"]["offered_completed_missed"]["agents"].begin().value()["status"]["status"] = "busy";
        }
        answers[size_t(version)].statusCode = 200;
        answers[size_t(version)].body = QByteArray::fromStdString(answer.dump());
    }

    {
        // Parse and read apart, as a record of where reading time goes.
        std::vector<double> parses, reads;
        for (int run = 0; run < 20; ++run) {
            QElapsedTimer clock;
            clock.start();
            const std::optional<Json> parsed = json::tryParseLarge(answers[size_t(run % 2)].body);
            parses.push_back(double(clock.nsecsElapsed()) / 1e6);
            const auto records = dashboard::DashboardResponse::fromJson(*parsed);
            reads.push_back(double(clock.nsecsElapsed()) / 1e6 - parses.back());
        }
        std::printf("dashboard_read_ms parse=%.2f records=%.2f (on a worker during a refresh)\n", medianOf(parses),
                    medianOf(reads));
    }

    std::vector<double> times, offThread, renders, layouts, paints, blocks, cpuTimes;
    times.reserve(size_t(runs));
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const HttpResponse &answer = answers[size_t(run % 2)];
        auto read = [answer] { return dashboard::UpdateStatusRepoImp::dashboardFrom(answer); };
        ApiResult<dashboard::DashboardResponse> result = awaitWorker(runOffThread(std::move(read)));
        const qint64 read_ = timer.nsecsElapsed();
        const double cpuStart = threadCpuMs();
        screen->cubit()->showDashboard(std::move(result));
        const qint64 rendered = timer.nsecsElapsed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const qint64 laidOut = timer.nsecsElapsed();
        window.repaint();
        const qint64 painted = timer.nsecsElapsed();
        cpuTimes.push_back(threadCpuMs() - cpuStart);
        offThread.push_back(read_ / 1e6);
        renders.push_back((rendered - read_) / 1e6);
        layouts.push_back((laidOut - rendered) / 1e6);
        paints.push_back((painted - laidOut) / 1e6);
        blocks.push_back((painted - read_) / 1e6);
        if (qEnvironmentVariableIsSet("KIVORA_BENCH_STEPS"))
            std::printf("worker read %.2f render %.2f layout %.2f paint %.2f\n", offThread.back(), renders.back(),
                        layouts.back(), paints.back());
        times.push_back(double(painted) / 1e6);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5); // what the loop does between refreshes
    }
    const double longestBlock = *std::max_element(blocks.begin(), blocks.end());
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p95 = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.95))];
    std::printf("answer bytes: %lld, agents: 1000, channels: 200, runs: %d\n",
                static_cast<long long>(answers[0].body.size()), runs);
    std::printf("goal: median <= 16 ms, no refresh blocks the UI thread > 16 ms\n");
    std::printf("dashboard_steps_ms worker_read=%.2f render=%.2f layout=%.2f paint=%.2f (medians)\n",
                medianOf(offThread), medianOf(renders), medianOf(layouts), medianOf(paints));
    std::printf("ui thread per refresh: median=%.2f ms wall, %.2f ms cpu; longest block=%.2f ms\n", medianOf(blocks),
                medianOf(cpuTimes), longestBlock);
    std::printf("dashboard_refresh_ms median=%.2f p95=%.2f max=%.2f\n", median, p95, times.back());
    permissions->close();
    return 0;
}
