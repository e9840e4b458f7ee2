/*
 * Maps a route name to a Route whose page is built later, when the navigator asks for it. A lookup
 * walks one static table of names and factories. A factory reads the arguments it needs at once
 * and captures them by value in the page builder, so a bad argument throws from generateRoute,
 * before a page exists. Names outside the table give an error page instead of throwing. The
 * builders create pages without a parent, and the navigator adopts them when it adds them to its
 * stack.
 */
#include "core/routing/app_router.h"

#include "Features/auth_feature/presentation/mobile/forget_password_screen.h"
#include "Features/auth_feature/presentation/mobile/qr_code_scanner_screen.h"
#include "Features/auth_feature/presentation/mobile/verification_view.h"
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "Features/crm_features/answerd_features/presentation/mobile/mobile_answered_calls_view.h"
#include "Features/crm_features/contacts_features/presentation/mobile/mobile_contacts_page.h"
#include "Features/crm_features/leads_features/presentation/mobile/mobile_leads_page.h"
#include "Features/crm_features/missed_display/presentation/mobile/mobile_missed_calls_view.h"
#include "Features/crm_features/outbound_features/presentation/mobile/outbound_screen.h"
#include "Features/crm_features/tickets_features/presentation/mobile/mobile_tickets_page.h"
#include "Features/dashboard_feature/presentation/home_screen.h"
#include "Features/dial_features/call_feature/presentation/mobile/call_screen.h"
#include "Features/layout/presentation/layout_screen.h"
#include "Features/profile_features/presentation/profile_screen.h"
#include "Features/reporting_features/attendance_features/presentation/attendance_screen.h"
#include "Features/reporting_features/performance_features/presentation/performance_screen.h"
#include "Features/reporting_features/traffic_display/presentation/traffic_screen.h"
#include "Features/settings_feature/presentation/settings_panel.h"
#include "Features/splash_feature/presentation/splash_screen.h"
#include "core/routing/navigator.h"
#include "core/theme/active_theme.h"
#include "core/widgets/find_above.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// An absent key and an empty std::any both give nullopt, so the caller chooses the default. The
// stored type must match T exactly, as any_cast converts nothing: an int 1 under a bool key throws
// instead of reading as true.
template <typename T>
std::optional<T> optionalArgument(const RouteArguments &arguments, const QString &key) {
    const auto it = arguments.find(key);
    if (it == arguments.end() || !it->second.has_value())
        return std::nullopt;
    // The pointer form of any_cast gives null on a mismatch instead of throwing std::bad_any_cast,
    // so the error below can name the key.
    if (const T *value = std::any_cast<T>(&it->second))
        return *value;
    throw RouteArgumentError(QStringLiteral("route argument \"%1\" has the wrong type").arg(key).toStdString());
}

// No argument map, no key and an empty value all read as false; a value that is not a bool still
// throws.
bool initialOutbound(const RouteSettings &settings) {
    if (!settings.arguments)
        return false;
    return optionalArgument<bool>(*settings.arguments, QStringLiteral("initialOutbound")).value_or(false);
}

CallScreenArguments callScreenArguments(const RouteSettings &settings) {
    if (!settings.arguments)
        throw RouteArgumentError("\"/callScreen\" needs an argument map");
    const RouteArguments &args = *settings.arguments;
    const auto call = args.find(QStringLiteral("call"));
    if (call == args.end() || !call->second.has_value())
        throw RouteArgumentError("\"/callScreen\" needs a call");
    // Every key is read and checked: a value of another type is the caller's error, not a value to drop.
    using Flag = ValueNotifier<bool> *;
    using Toggle = std::function<void(bool)>;
    using Action = std::function<void()>;
    const auto key = [](const char *name) { return QString::fromLatin1(name); };
    CallScreenArguments result;
    result.call = call->second;
    // Only "call" is required. Absent notifiers and callbacks arrive as null, absent flags as
    // false.
    result.durationNotifier =
        optionalArgument<ValueNotifier<QString> *>(args, key("durationNotifier")).value_or(nullptr);
    result.audioMutedNotifier = optionalArgument<Flag>(args, key("audioMutedNotifier")).value_or(nullptr);
    result.holdNotifier = optionalArgument<Flag>(args, key("holdNotifier")).value_or(nullptr);
    result.speakerNotifier = optionalArgument<Flag>(args, key("speakerNotifier")).value_or(nullptr);
    result.updateMute = optionalArgument<Toggle>(args, key("updateMute")).value_or(nullptr);
    result.updateHold = optionalArgument<Toggle>(args, key("updateHold")).value_or(nullptr);
    result.updateSpeaker = optionalArgument<Toggle>(args, key("updateSpeaker")).value_or(nullptr);
    result.isActiveCall = optionalArgument<bool>(args, key("isActiveCall")).value_or(false);
    result.isIncomingCall = optionalArgument<bool>(args, key("isIncomingCall")).value_or(false);
    result.isOutgoingCall = optionalArgument<bool>(args, key("isOutgoingCall")).value_or(false);
    // Passed on without a default, so an absent state stays distinct from an empty text.
    result.callState = optionalArgument<QString>(args, key("callState"));
    result.acceptCall = optionalArgument<Action>(args, key("acceptCall")).value_or(nullptr);
    result.declineCall = optionalArgument<Action>(args, key("declineCall")).value_or(nullptr);
    result.endCall = optionalArgument<Action>(args, key("endCall")).value_or(nullptr);
    return result;
}

template <typename Page>
RoutePtr pageRoute() {
    return std::make_shared<Route>([] { return new Page; });
}

// The larger settings panel on a page of its own; its close action goes back.
QWidget *settingsPanelPage() {
    // The panel takes its close action in its constructor, before its own pointer exists, so the
    // action captures a shared slot that is filled in afterwards. The slot holds a QPointer: once
    // the panel is gone it reads null and the action does nothing.
    auto self = std::make_shared<QPointer<SettingsPanel>>();
    auto *panel = new SettingsPanel(
        ActiveTheme::instance().isDark(),
        [self] {
            // The navigator is looked for when the action runs, as the panel is not yet inside one
            // while it is being built.
            if (Navigator *navigator = *self ? findAbove<Navigator>(*self) : nullptr)
                navigator->pop();
        },
        true);
    *self = panel;
    return panel;
}

} // namespace

RouteNotFoundPage::RouteNotFoundPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RouteNotFoundPage"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Error"), this);
    title->setObjectName(QStringLiteral("appBarTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    layout->addWidget(title);
    auto *message = new QLabel(QStringLiteral("Route not found!"), this);
    message->setAlignment(Qt::AlignCenter);
    // Stretch 1 gives the message the height the title leaves, so it is centred in the rest of the
    // page.
    layout->addWidget(message, 1);
}

namespace {

using RouteFactory = RoutePtr (*)(const RouteSettings &settings, kivora::sip::UserAgent *sipUserAgent);

// The factory is a plain function pointer, so a lambda in the table must not capture; what a page
// needs comes in through the two parameters. The name points to a string literal, which lives as
// long as the program.
struct RouteEntry {
    const char16_t *name;
    RouteFactory make;
};

// Fits a page without arguments to the RouteFactory signature; arguments passed for such a route
// are ignored, not refused.
template <typename Page>
RoutePtr plainRoute(const RouteSettings &, kivora::sip::UserAgent *) {
    return pageRoute<Page>();
}

// The route table: the names the navigator knows, each with the page it opens. The list of names and the
// lookup both read it, so a route added here is known everywhere at once.
const RouteEntry routeTable[] = {
    {u"/", plainRoute<SplashScreen>},
    {u"/login", plainRoute<LoginPage>},
    {u"/forgetPassword", plainRoute<ForgetPasswordScreen>},
    {u"/verification", plainRoute<VerificationView>},
    {u"/home", plainRoute<LayoutScreen>},
    {u"/callScreen",
     [](const RouteSettings &settings, kivora::sip::UserAgent *sipUserAgent) -> RoutePtr {
         auto arguments = callScreenArguments(settings);
         // The user agent comes from the caller of generateRoute, not from the argument map, and
         // may be null.
         arguments.userAgent = sipUserAgent;
         return std::make_shared<Route>([arguments] { return new CallScreen(arguments); });
     }},
    {u"/qrScanner", plainRoute<QRCodeScannerScreen>},
    {u"/dashboardHome", plainRoute<HomeScreen>},
    {u"/displayLeads", plainRoute<MobileLeadsPage>},
    {u"/displayContacts", plainRoute<MobileContactsPage>},
    {u"/displayTickets", plainRoute<MobileTicketsPage>},
    {u"/answeredCalls", plainRoute<AnsweredCallsRoute>},
    {u"/missedCalls", plainRoute<MissedCallsRoute>},
    {u"/outboundCalls", plainRoute<OutboundScreen>},
    {u"/attendanceReport", plainRoute<AttendanceScreen>},
    {u"/performanceReport",
     [](const RouteSettings &settings, kivora::sip::UserAgent *) -> RoutePtr {
         // Read here and not in the builder, so a wrong type throws to generateRoute's caller
         // while no route exists yet.
         const bool outbound = initialOutbound(settings);
         return std::make_shared<Route>([outbound] { return new PerformanceScreen(outbound); });
     }},
    {u"/trafficReport",
     [](const RouteSettings &settings, kivora::sip::UserAgent *) -> RoutePtr {
         const bool outbound = initialOutbound(settings);
         return std::make_shared<Route>([outbound] { return new TrafficScreen(outbound); });
     }},
    {u"/profile", plainRoute<ProfileScreen>},
    {u"/settingsPanel",
     [](const RouteSettings &, kivora::sip::UserAgent *) -> RoutePtr {
         return std::make_shared<Route>([] { return settingsPanelPage(); });
     }},
};

} // namespace

const QStringList &AppRouter::routeNames() {
    // Built on the first call and kept, so the returned reference stays valid; the names follow
    // table order.
    static const QStringList names = [] {
        QStringList all;
        for (const RouteEntry &entry : routeTable)
            all << QString::fromUtf16(entry.name);
        return all;
    }();
    return names;
}

RoutePtr AppRouter::generateRoute(const RouteSettings &settings, kivora::sip::UserAgent *sipUserAgent) {
    for (const RouteEntry &entry : routeTable) {
        // The match is exact and case-sensitive: "/home" opens LayoutScreen, while "/Home" or
        // "/home/" falls through to the not-found page.
        if (settings.name == QStringView(entry.name))
            return entry.make(settings, sipUserAgent);
    }
    return pageRoute<RouteNotFoundPage>();
}
