/*
 * Builds the root widget around a navigator and turns language, theme mode and accent colour into
 * the look of the whole application. A change signal from any of the three leads to applyFrame,
 * which reads all current states afresh, so it need not know which one changed. The constructor's
 * order matters: a first frame is applied, then the signals are connected, then the stored
 * language is requested, and the page guard and observer are in place before the first route is
 * pushed. Closing the window is held back while this object lives and goes through
 * onCloseRequested instead.
 */
#include "zambrel_app.h"

#include "core/app/platform_name.h"
#include "core/locale/app_localizations_setup.h"
#include "core/locale/locale_cubit.h"
#include "core/localization/localizations_scope.h"
#include "core/platform/system_tray_handle.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/routing/navigator.h"
#include "core/shell/app_startup.h"
#include "core/shell/error_boundary.h"
#include "core/shell/window_manager.h"
#include "core/theme/accent_color_cubit.h"
#include "core/theme/system_color_scheme.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_cross_fade.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/theme_resolver.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "core/widgets/screen_scale.h"
#include "services/error_log_service.h"

#include <QApplication>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

QString lifecycleName(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return QStringLiteral("resumed");
    case Qt::ApplicationInactive:
        return QStringLiteral("inactive");
    case Qt::ApplicationHidden:
        return QStringLiteral("hidden");
    case Qt::ApplicationSuspended:
        return QStringLiteral("paused");
    }
    // Reached only for a value outside the four cases. Without a default label the compiler can
    // warn about an enumerator left out of the switch.
    return QStringLiteral("detached");
}

} // namespace

ZambrelApp::ZambrelApp(kivora::sip::UserAgent *sipUserAgent, QWidget *parent)
    : QWidget(parent), sipUserAgent_(sipUserAgent), navigator_(new Navigator(this)),
      localeCubit_(new LocaleCubit(this)), themeCubit_(new ThemeCubit(this)),
      accentColorCubit_(new AccentColorCubit(this)), localizations_(new LocalizationsScope(this)) {
    setObjectName(QStringLiteral("ZambrelApp"));
    setWindowTitle(QStringLiteral("Kivora"));
    applyFrame(false);
    // A language change takes effect at once, while theme and accent changes cross-fade.
    connect(localeCubit_, &CubitBase::stateChanged, this, [this] { applyFrame(false); });
    connect(themeCubit_, &CubitBase::stateChanged, this, [this] { applyFrame(true); });
    connect(accentColorCubit_, &CubitBase::stateChanged, this, [this] { applyFrame(true); });
    // Until the stored language has been read, the first frames are English.
    runDetached(localeCubit_->getSavedLanguage());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator_);

    // GuardedPage receives a builder instead of a finished page, so buildPage() runs under its
    // control. The inner lambda holds the route by reference and must not be called after that
    // route is gone.
    navigator_->setPageGuard(
        [](const Route &route) { return new GuardedPage([&route] { return route.buildPage(); }); });
    navigator_->addObserver(&observer_);
    NavigationService::instance().attach(navigator_, sipUserAgent_);

    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ZambrelApp::onApplicationStateChanged);
    ErrorLogService::instance().logAction(QStringLiteral("ZambrelApp state initialised"),
                                          Json{{"platform", platformName().toStdString()}});

    WindowManager &window = WindowManager::instance();
    // Queued: the window is still inside its own close() when the request arrives, and a real
    // close from there would be refused.
    connect(
        &window, &WindowManager::closeRequested, this, [this] { onCloseRequested(); }, Qt::QueuedConnection);
    window.setPreventClose(true);

    // The first route is always the splash screen, whatever else was asked for.
    navigator_->push(AppRouter::generateRoute({QStringLiteral("/"), std::nullopt}));
}

ZambrelApp::~ZambrelApp() {
    // Once this object is gone, its handler no longer answers closeRequested, so the window has to
    // be able to close by itself again.
    WindowManager::instance().setPreventClose(false);
    // Detaches only its own navigator, so one attached later by someone else stays. The navigator
    // is a child widget and is still alive here, as children are deleted after this body.
    if (NavigationService::instance().navigator() == navigator_)
        NavigationService::instance().attach(nullptr);
}

AppLocale ZambrelApp::resolvedLocale() const {
    const std::optional<AppLocale> resolved = AppLocalizationsSetup::localeResolutionCallback(
        localeCubit_->state().locale, AppLocalizationsSetup::supportedLocales());
    // English is the last resort, used when the resolution yields no locale at all.
    return resolved.value_or(AppLocale{QStringLiteral("en"), {}});
}

bool ZambrelApp::systemPrefersDark() {
    if (!systemScheme_) {
        // Asked only once the user follows the system: the first read is a (short) D-Bus call.
        systemScheme_ = new SystemColorScheme(QDBusConnection::sessionBus(), this);
        connect(systemScheme_, &SystemColorScheme::changed, this, [this] { applyFrame(true); });
    }
    return systemScheme_->isDark();
}

void ZambrelApp::applyFrame(bool animate) {
    const AppLocale locale = resolvedLocale();
    // Has to be worked out before setLocale(), after which the two locales would compare equal.
    // The generated() test makes the first call count as a change.
    const bool languageChanged = !localizations_->generated() || !(localizations_->locale() == locale);
    localizations_->setLocale(locale);
    const ThemeMode mode = themeCubit_->state();
    // The order of the && matters: systemPrefersDark() creates the D-Bus reader, which light and
    // dark mode do not need. Once created, the reader keeps triggering applyFrame, but outside
    // system mode systemDark stays false.
    const bool systemDark = mode == ThemeMode::system && systemPrefersDark();
    // The language code is an input of the theme, so a new language needs the theme applied again
    // as well.
    const ThemeData theme =
        ThemeResolver::resolve(mode, systemDark, accentColorCubit_->state(), locale.canonical().languageCode);
    const Qt::LayoutDirection direction = localizations_->isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;

    // Captures copies, so the change does not depend on this call's locals when crossFade runs it.
    auto change = [theme, direction, languageChanged] {
        ThemeApplier::apply(theme);
        QGuiApplication::setLayoutDirection(direction);
        if (!languageChanged)
            return;
        // Views that carry texts of both languages pick theirs again. A widget hands the event on
        // to its children, so only the roots of the widget trees get it.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            // topLevelWidgets() also lists dialogs that have a parent. They get the event through
            // that parent, and sending it here too would make them handle it twice.
            if (window->parentWidget())
                continue;
            QEvent languageChange(QEvent::LanguageChange);
            QCoreApplication::sendEvent(window, &languageChange);
        }
    };
    if (animate)
        crossFade(this, themeChangeDuration, change);
    else
        change();
}

void ZambrelApp::onApplicationStateChanged(Qt::ApplicationState state) {
    ErrorLogService::instance().logAction(QStringLiteral("App lifecycle changed"),
                                          Json{{"state", lifecycleName(state).toStdString()}}, true, true);
}

void ZambrelApp::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // size() already holds the new size when Qt delivers the event.
    ScreenScale::instance().setScreenSize(QSizeF(size()));
}

QCoro::Task<void> ZambrelApp::onCloseRequested() {
    printLine(QStringLiteral("Window close intercepted - minimizing to tray"));
    const QString action = QStringLiteral("Window close intercepted, minimizing to tray");
    Json context = Json::object();
    context["platform"] = platformName().toStdString();
    // Awaited so that the entry is dealt with before the application can end below. Nothing after
    // this point uses a member, so the code does not rely on the widget having outlived the wait;
    // keep it that way.
    co_await ErrorLogService::instance().logAction(action, context, true, true, true);
    // Looked up only after the wait, so the decision rests on the tray icon that exists now.
    if (SystemTrayHandle *tray = SystemTrayHandle::current()) {
        co_await tray->minimizeToTray();
        co_return;
    }
    // Without a tray icon there is nowhere to hide to and nothing to bring the window back:
    // closing must end the application.
    printLine(QStringLiteral("No tray icon - closing the application"));
    // Must come before close(): with the flag still set, the close would be intercepted again and
    // lead back to this method.
    WindowManager::instance().setPreventClose(false);
    WindowManager::instance().close();
}
