/*
 * Ties the call tracker to the application's state and to navigation, around a phone view that
 * fills the widget. State changes tell the tracker whether the app is in front, and its request
 * for a call screen becomes a pushed route.
 */
#include "Features/layout/presentation/mobile/home.h"

#include "Features/layout/logic/mobile_call_tracker.h"
#include "Features/layout/presentation/windows_phone_only_view.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/utils/print_line.h"

#include "libs/sip/ua/call.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace {

QString homeLifecycleMarker(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return QStringLiteral("== resumed ==");
    case Qt::ApplicationInactive:
        return QStringLiteral("== inactive ==");
    case Qt::ApplicationHidden:
        return QStringLiteral("== hidden ==");
    case Qt::ApplicationSuspended:
        return QStringLiteral("== paused ==");
    }
    // The switch has no default; only a value outside the four states above gets here.
    return QStringLiteral("== detached ==");
}

} // namespace

Home::Home(kivora::sip::UserAgent &agent, QWidget *parent)
    : QWidget(parent), agent_(agent), tracker_(new MobileCallTracker(&agent, this)) {
    setObjectName(QStringLiteral("Home"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    phoneView_ = new WindowsPhoneOnlyView(this);
    column->addWidget(phoneView_);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only the active state counts as foreground: inactive, hidden and suspended all pass
        // false.
        tracker_->setInForeground(state == Qt::ApplicationActive);
        printLine(homeLifecycleMarker(state));
    });
    connect(tracker_, &MobileCallTracker::callScreenWanted, this, [this](const kivora::sip::CallPtr &call) {
        Navigator *navigator = NavigationService::instance().navigator();
        if (!navigator)
            return;
        // The call is copied into the route, but the notifiers go as pointers to the tracker's own
        // members, so they hold only while this widget, the tracker's parent, lives. std::any
        // gives a value back only as the exact type put in, so a change of type here must be
        // matched where it is read.
        const RouteArguments arguments{{QStringLiteral("call"), std::any(call)},
                                       {QStringLiteral("durationNotifier"), std::any(&tracker_->durationNotifier)},
                                       {QStringLiteral("audioMutedNotifier"), std::any(&tracker_->audioMutedNotifier)},
                                       {QStringLiteral("holdNotifier"), std::any(&tracker_->holdNotifier)},
                                       {QStringLiteral("speakerNotifier"), std::any(&tracker_->speakerNotifier)}};
        static_cast<void>(
            navigator->push(AppRouter::generateRoute({QStringLiteral("/callScreen"), arguments}, &agent_)));
    });
}
