/*
 * Assembles the pages that show the performance reports. The base page obtains the state holder
 * and plans the switch to the outbound report; each derived constructor then sets its body. The
 * views come from functions given to CustomScaffold and all work on the one holder from cubit().
 */
#include "Features/reporting_features/performance_features/presentation/performance_screen.h"

#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/performance_features/presentation/mobile_performance_dashboard.h"
#include "Features/reporting_features/performance_features/presentation/out_performance_view.h"
#include "Features/reporting_features/performance_features/presentation/windows_performance_view.h"
#include "core/di/service_locator.h"
#include "core/widgets/custom_scaffold.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

std::unique_ptr<DisplayPerformanceCubit> takePerformanceHolder() {
    // Pages built outside the started application (a bare route) still get a holder of their own.
    if (sl().isRegistered<DisplayPerformanceCubit>())
        return sl().make<DisplayPerformanceCubit>();
    return std::make_unique<DisplayPerformanceCubit>(PerformanceService{});
}

} // namespace

PerformancePage::PerformancePage(const QString &name, bool opensOutbound, QWidget *parent)
    : QWidget(parent), cubit_(takePerformanceHolder()), opensOutbound_(opensOutbound) {
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// The holder is a member, so it is destroyed after this body but before QWidget deletes the child
// views. A view must therefore not use the cubit in its destructor.
PerformancePage::~PerformancePage() { cubit_->close(); }

void PerformancePage::setBody(QWidget *body) { layout()->addWidget(body); }

void PerformancePage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (shownOnce_ || !opensOutbound_)
        return;
    // Set before the timer starts, so that showing the page again does not switch the report a
    // second time. The timer has the page as its context, so Qt drops the call if the page is
    // destroyed first.
    shownOnce_ = true;
    // After the first frame, and only while the page is still there and shown.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            cubit_->switchToOutPerformance();
    });
}

PerformanceScreen::PerformanceScreen(bool initialOutbound, QWidget *parent)
    : PerformancePage(QStringLiteral("PerformanceScreen"), initialOutbound, parent), initialOutbound_(initialOutbound) {
    setBody(new CustomScaffold({nullptr,
                                [this, initialOutbound](QWidget *frame) {
                                    return new MobilePerformanceDashboard(cubit(), initialOutbound, frame);
                                },
                                [this](QWidget *frame) { return new WindowsPerformanceView(cubit(), frame); }},
                               this));
}

OutPerformanceScreen::OutPerformanceScreen(QWidget *parent)
    : PerformancePage(QStringLiteral("OutPerformanceScreen"), true, parent) {
    // Neither body of this page offers a queue chip: a stored queue must not narrow figures that do not show it.
    cubit()->setOutboundCarriesQueue(false);
    // The body follows the queue setting, which is thus in place before any view can load through
    // the holder.
    setBody(new CustomScaffold({nullptr, [this](QWidget *frame) { return new OutPerformanceView(cubit(), frame); },
                                [this](QWidget *frame) { return new WindowsOutPerformanceView(cubit(), frame); }},
                               this));
}
