#pragma once

#include "core/locale/app_locale.h"
#include "core/routing/app_navigator_observer.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>

class AccentColorCubit;
class LocaleCubit;
class LocalizationsScope;
class Navigator;
class SystemColorScheme;
class ThemeCubit;

namespace kivora::sip {
class UserAgent;
}

// The application's root view: the navigator with every page behind an error boundary, the
// navigation log, lifecycle entries and the window's close request. It also holds the UI
// language, theme mode and accent colour for the whole tree (views find them with findAbove)
// and puts them into effect whenever one changes.
class ZambrelApp : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds themeChangeDuration{200};

    explicit ZambrelApp(QWidget *parent = nullptr) : ZambrelApp(nullptr, parent) {}
    // sipUserAgent: the shared SIP user agent that named routes receive; may be none.
    ZambrelApp(kivora::sip::UserAgent *sipUserAgent, QWidget *parent);
    ~ZambrelApp() override;

    Navigator *navigator() const { return navigator_; }
    kivora::sip::UserAgent *sipUserAgent() const { return sipUserAgent_; }
    LocaleCubit *localeCubit() const { return localeCubit_; }
    ThemeCubit *themeCubit() const { return themeCubit_; }
    AccentColorCubit *accentColorCubit() const { return accentColorCubit_; }
    LocalizationsScope *localizations() const { return localizations_; }

    // The locale in effect: the chosen one when supported, else the first supported one.
    AppLocale resolvedLocale() const;

protected:
    // The screen-size scaling of the whole tree follows the root view's size.
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> onCloseRequested();
    void onApplicationStateChanged(Qt::ApplicationState state);
    // Language, direction, fonts and theme from the three holders' current states.
    void applyFrame(bool animate);
    bool systemPrefersDark();

    kivora::sip::UserAgent *sipUserAgent_;
    Navigator *navigator_;
    AppNavigatorObserver observer_;
    LocaleCubit *localeCubit_;
    ThemeCubit *themeCubit_;
    AccentColorCubit *accentColorCubit_;
    LocalizationsScope *localizations_;
    QPointer<SystemColorScheme> systemScheme_;
};
