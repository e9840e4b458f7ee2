#pragma once

#include <QWidget>

#include <functional>

class SplashCubit;

// The page of the first route "/": the animated splash, then the workspace for a remembered
// sign-in or the sign-in screen otherwise, replacing this route.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    // Replaces the splash's route with the named one.
    using RouteReplacer = std::function<void(QWidget *page, const QString &routeName)>;

    explicit SplashScreen(QWidget *parent = nullptr);
    // For tests: opens routes through replaceRoute instead of the navigator.
    SplashScreen(RouteReplacer replaceRoute, QWidget *parent = nullptr);
    ~SplashScreen() override;

    SplashCubit *cubit() const { return cubit_; }

    // Replaces the top route of the navigator that shows page (or the application's navigator).
    static void replaceInNavigator(QWidget *page, const QString &routeName);

private:
    void onStateChanged();

    RouteReplacer replaceRoute_;
    SplashCubit *cubit_;
    bool navigated_ = false;
};
