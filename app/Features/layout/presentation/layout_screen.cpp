#include "Features/layout/presentation/layout_screen.h"

#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/dispose_later.h"
#include "Features/layout/presentation/mobile/compact_call_notices.h"
#include "Features/layout/presentation/mobile/home.h"
#include "Features/layout/presentation/no_permission_screen.h"
#include "Features/layout/presentation/windows_phone_only_view.h"
#include "core/platform/sip_service_factory.h"
#include "core/utils/run_detached.h"
#include "core/widgets/custom_scaffold.h"
#include "core/widgets/platform_utils.h"

#include <QVBoxLayout>

LayoutScreen::LayoutScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LayoutScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&appModeNotifier(), &ValueNotifierBase::changed, this, &LayoutScreen::followAppMode);
    followAppMode();
    // The window may still have the sign-in page's geometry while the mode (the last session's, or
    // this one's first) is unchanged, so no change of mode would lay it out.
    runDetached(ensureWindowLayout(currentAppMode()));
    // In every app mode of the compact layout, the phone's bars show over whatever page is on top.
    if (!PlatformUtils::isLargeScreen(this))
        new CompactCallNotices(this);
}

void LayoutScreen::followAppMode() {
    const AppMode mode = currentAppMode();
    if (content_ && (mode == shownMode_ || (showsWorkspace_ && isWorkspaceMode(mode)))) {
        shownMode_ = mode;
        return;
    }
    if (content_) {
        // Its holders close and its timers stop now; the view goes once this call has returned.
        for (CubitBase *holder : content_->findChildren<CubitBase *>())
            holder->close();
        disposeLater(content_);
    }
    shownMode_ = mode;
    showsWorkspace_ = isWorkspaceMode(mode);
    if (mode == AppMode::noPermission)
        content_ = new NoPermissionScreen(this);
    else if (mode == AppMode::phoneOnly)
        content_ = new CustomScaffold(
            {nullptr, [](QWidget *parent) { return new Home(SipServiceFactory::sipUaHelper(), parent); },
             [](QWidget *parent) { return new WindowsPhoneOnlyView(parent); }},
            this);
    else
        content_ = new DashboardLayoutScreen(this);
    layout()->addWidget(content_);
    content_->show();
}
