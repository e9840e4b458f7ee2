/*
 * Shows the splash and decides once where it leads. The constructor starts the delay of the cubit;
 * its state change runs onStateChanged, which reads the flags and the token from SharedPref,
 * prints the flags and passes the route name to replaceRoute_. Whatever cannot be read counts as
 * absent, so a failing store leads to the sign-in screen.
 */
#include "Features/splash_feature/presentation/splash_screen.h"

#include "Features/splash_feature/logic/cubit/splash_cubit.h"
#include "Features/splash_feature/logic/splash_navigation.h"
#include "Features/splash_feature/presentation/mobile/mobile_splash_view.h"
#include "Features/splash_feature/presentation/windows/windows_splash_view.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/routing/navigator.h"
#include "core/services/shared_pref.h"
#include "core/utils/print_line.h"
#include "core/widgets/custom_scaffold.h"
#include "core/widgets/find_above.h"

#include <QVBoxLayout>

namespace {

// A missing key reads false; so does a store that is not open yet, which holds no sign-in.
bool storedFlag(const QString &key) {
    const SharedPref &store = SharedPref::preferences();
    if (!store.isOpen())
        return false;
    // A read error must not keep the user on the splash, so it counts as false.
    try {
        return store.getBool(key);
    } catch (const PreferenceError &) {
        return false;
    }
}

// A token that is blank counts as none.
bool storedToken() {
    const SharedPref &store = SharedPref::preferences();
    if (!store.isOpen())
        return false;
    try {
        // A missing key gives an empty string here, so it ends the same way as a blank token.
        return !store.getString(SplashNavigation::tokenKey).value_or(QString()).trimmed().isEmpty();
    } catch (const PreferenceError &) {
        return false;
    }
}

} // namespace

SplashScreen::SplashScreen(QWidget *parent) : SplashScreen(&SplashScreen::replaceInNavigator, parent) {}

SplashScreen::SplashScreen(RouteReplacer replaceRoute, QWidget *parent)
    : QWidget(parent), replaceRoute_(std::move(replaceRoute)), cubit_(new SplashCubit(this)) {
    setObjectName(QStringLiteral("SplashScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CustomScaffold({nullptr, [](QWidget *frame) { return new MobileSplashView(frame); },
                                          [](QWidget *frame) { return new WindowsSplashView(frame); }},
                                         this));
    // Connected before the delay starts, so the change of state cannot be missed.
    connect(cubit_, &CubitBase::stateChanged, this, &SplashScreen::onStateChanged);
    cubit_->navigateToLogin();
}

// Closed while the members of the page still exist; the cubit itself is deleted later, as a child
// of the page.
SplashScreen::~SplashScreen() { cubit_->close(); }

void SplashScreen::onStateChanged() {
    if (!std::holds_alternative<SplashNavigateToLogin>(cubit_->state()) || navigated_)
        return;
    // Set before the route is replaced, so that another state change meanwhile cannot navigate
    // twice.
    navigated_ = true;
    const bool isAuthenticated = storedFlag(SplashNavigation::authenticatedKey);
    const bool rememberMe = storedFlag(SplashNavigation::rememberMeKey);
    printLine(SplashNavigation::consoleLine(isAuthenticated, rememberMe));
    replaceRoute_(this, SplashNavigation::destination(isAuthenticated, rememberMe, storedToken()));
}

void SplashScreen::replaceInNavigator(QWidget *page, const QString &routeName) {
    Navigator *navigator = findAbove<Navigator>(page);
    // A page outside any navigator falls back to the one of the application; with neither, nothing
    // happens.
    if (!navigator)
        navigator = NavigationService::instance().navigator();
    if (navigator)
        navigator->pushReplacement(AppRouter::generateRoute({routeName, std::nullopt}));
}
