// Each performance page with the largest report (200 agents, 50 queues, 90 days), offscreen: from the answer's
// bytes, as the reporting server sends them, through reading and the holder's emission to the page laid out
// and painted into a window-sized image. Wall time, median of the runs. The last line reads
//   report_render_ms inbound=… outbound=…
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/performance_features/presentation/windows_performance_view.h"
#include "core/app/app_environment.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "integration/crm_data/crm_test_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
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
};

bool benchSettled(const DisplayPerformanceCubit &cubit) {
    return !cubit.state().isLoading && cubit.state().agentUserList;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray answerBytes(CrmTestServer &server, const char *path) {
    const auto reply = server.server.performance().route(
        QStringLiteral("acme"), QUrl(QStringLiteral("http://acme.localhost/api/reporting/%1?page=1").arg(path)));
    return reply ? reply->body : QByteArray();
}

// The page's answer read from bytes and handed to the holder; none when bytes is null.
using BenchShow = void (*)(BenchPerformanceCubit &cubit, const QByteArray *bytes);

void showInboundBytes(BenchPerformanceCubit &cubit, const QByteArray *bytes) {
    if (!bytes)
        return cubit.showInbound(std::nullopt);
    cubit.showInbound(performance::PerformanceResponse::fromJson(*json::tryParse(bytes->toStdString())));
}

void showOutboundBytes(BenchPerformanceCubit &cubit, const QByteArray *bytes) {
    if (!bytes)
        return cubit.showOutbound(std::nullopt);
    cubit.showOutbound(performance::OutPerformanceResponse::fromJson(*json::tryParse(bytes->toStdString())));
}

// One page: builds it, waits for its start-up and fade-in, then times the runs.
template <typename View>
double timePage(QWidget &window, const QByteArray &bytes, BenchShow show) {
    auto *cubit = new BenchPerformanceCubit(PerformanceService{}, &window);
    auto *view = new View(cubit, &window);
    window.layout()->addWidget(view);
    view->show();
    QElapsedTimer wait;
    wait.start();
    while ((!benchSettled(*cubit) || wait.elapsed() < 700) && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    for (int run = 0; run < 15; ++run) {
        show(*cubit, nullptr);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        show(*cubit, &bytes);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.layout()->activate();
        QPainter painter(&frame);
        window.render(&painter);
        painter.end();
        runs.push_back(double(clock.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    delete view;
    delete cubit;
    return median(runs);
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
    std::printf("answer_bytes inbound=%lld outbound=%lld\n", qlonglong(inboundBytes.size()),
                qlonglong(outboundBytes.size()));
    {
        std::vector<double> parses, reads;
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer clock;
            clock.start();
            const std::optional<Json> parsed = json::tryParse(outboundBytes.toStdString());
            parses.push_back(double(clock.nsecsElapsed()) / 1e6);
            const auto response = performance::OutPerformanceResponse::fromJson(*parsed);
            reads.push_back(double(clock.nsecsElapsed()) / 1e6 - parses.back());
        }
        std::printf("outbound_read_ms parse=%.1f records=%.1f\n", median(parses), median(reads));
    }
    const double inbound = timePage<WindowsPerformanceView>(window, inboundBytes, showInboundBytes);
    const double outbound = timePage<WindowsOutPerformanceView>(window, outboundBytes, showOutboundBytes);
    std::printf("report_render_ms inbound=%.1f outbound=%.1f\n", inbound, outbound);
    std::fflush(stdout);
    return inboundBytes.isEmpty() || outboundBytes.isEmpty() ? 1 : 0;
}
