// Appending pages of 25 rows to a missed-calls list of 10,000 rows in the desktop page frame, and scrolling
// the grown list, offscreen. An append is the holder's emission through the page's model and view: it should
// cost the page, not the list. A scroll frame is one step of the scroll bar, the items coming into view built,
// and one synchronous paint of the rows' area. Both are the thread's CPU time. An append's time is also told
// in its parts: the model (the emissions through the model into the page), the layout they asked for, and the
// paint of what they dirtied, which the append figure leaves out. The last line reads
//   call_list_append_ms median=… frame_ms_p95=…
#include "Features/crm_features/missed_display/presentation/windows/windows_missed_calls_view.h"
#include "Features/crm_features/shared/presentation/call_list_provider.h"
#include "core/app/app_environment.h"
#include "core/localization/localizations_scope.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "integration/crm_data/crm_test_server.h"

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * q))];
}

// The holder's list grown by one page, as a next page arrives.
class BenchMissedCubit : public MissedCallsCubit {
public:
    using MissedCallsCubit::MissedCallsCubit;
    void append(const QList<MissedCall> &page) {
        MissedCallsState loading = state();
        loading.status = CallListStatus::loadingMore;
        emit(loading);
        MissedCallsState next = state();
        next.allCalls << page;
        next.filteredCalls = next.allCalls;
        next.status = CallListStatus::success;
        next.currentPage += 1;
        emit(std::move(next));
    }
};

MissedCall benchCall(int index) {
    MissedCall call;
    call.callerNumber = QStringLiteral("+97150%1").arg(index, 7, 10, QLatin1Char('0'));
    call.callTimeIso = QStringLiteral("2026-11-05T09:%1:00").arg(index % 60, 2, 10, QLatin1Char('0'));
    call.callid = QStringLiteral("c-%1").arg(index);
    call.queueNamePrimary = QStringLiteral("Support");
    call.hangupReason = index % 2 ? QStringLiteral("RINGNOANSWER") : QStringLiteral("RINGCANCELED");
    call.ringDuration = QStringLiteral("0:00:%1").arg(index % 50 + 5, 2, 10, QLatin1Char('0'));
    if (index % 3 == 0)
        call.ringDetails = QList<RingDetail>{{QStringLiteral("1001"), QStringLiteral("RINGNOANSWER"), {}, {}}};
    return call;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    CrmTestServer crm;
    crm.start();
    crm.signIn();
    AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
    AppFonts::install();
    ThemeApplier::apply(TAppTheme::lightTheme());

    QWidget window;
    (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(QStringLiteral("en")));
    auto *provider = new CallListProvider<BenchMissedCubit, WindowsMissedCallsView>(false, &window);
    (new QVBoxLayout(&window))->addWidget(provider);
    window.resize(1400, 900);
    window.show();
    QDeadlineTimer ready(15000);
    while (provider->cubit()->state().status != CallListStatus::success && !ready.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (ready.hasExpired()) {
        std::fprintf(stderr, "the missed list did not load\n");
        return 1;
    }

    QDeadlineTimer faded(CallListPage::fadeInMs + 300); // the page's entrance is over
    while (!faded.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    constexpr int pageSize = 25;
    int next = 0;
    while (provider->cubit()->state().allCalls.size() < 10000) {
        QList<MissedCall> page;
        for (int i = 0; i < pageSize; ++i)
            page << benchCall(next++);
        provider->cubit()->append(page);
    }
    QCoreApplication::processEvents();

    // An append is the emissions through the model into the page (model), the layouts they asked for (layout),
    // and the painting of what they dirtied (paint). The append figure stays model and layout, as before.
    std::vector<double> appends;
    std::vector<double> models;
    std::vector<double> layouts;
    std::vector<double> paints;
    for (int run = 0; run < 60; ++run) {
        QList<MissedCall> page;
        for (int i = 0; i < pageSize; ++i)
            page << benchCall(next++);
        const double start = threadCpuMs();
        provider->cubit()->append(page);
        const double emitted = threadCpuMs();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const double laidOut = threadCpuMs();
        QEvent paint(QEvent::UpdateRequest); // the window paints its dirty region, as at the next frame
        QCoreApplication::sendEvent(&window, &paint);
        paints.push_back(threadCpuMs() - laidOut);
        models.push_back(emitted - start);
        layouts.push_back(laidOut - emitted);
        appends.push_back(laidOut - start);
    }

    QScrollBar *bar = provider->page()->rowsView()->verticalScrollBar();
    bar->setValue(0);
    std::vector<double> frames;
    std::vector<double> builds;
    for (int step = 0; step < 240; ++step) {
        const double start = threadCpuMs();
        bar->setValue(bar->value() + 137);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        builds.push_back(threadCpuMs() - start);
        // What a scroll dirties: the rows' area, with the page beneath it.
        provider->page()->rowsView()->viewport()->repaint();
        frames.push_back(threadCpuMs() - start);
    }
    std::printf("call_list_scroll_build_ms p95=%.3f\n", quantile(builds, 0.95));
    std::printf("call_list_append_model_ms median=%.3f\n", quantile(models, 0.5));
    std::printf("call_list_append_layout_ms median=%.3f\n", quantile(layouts, 0.5));
    std::printf("call_list_append_paint_ms median=%.3f\n", quantile(paints, 0.5));
    std::printf("call_list_rows=%lld\n", static_cast<long long>(provider->cubit()->state().allCalls.size()));
    std::printf("call_list_append_ms median=%.3f frame_ms_p95=%.3f\n", quantile(appends, 0.5), quantile(frames, 0.95));
    return 0;
}
