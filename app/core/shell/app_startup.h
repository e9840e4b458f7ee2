#pragma once

#include "core/app/startup_hooks.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <exception>

class QWidget;
#include "zambrel_app.h"

// The application's start-up sequence: opens the process-wide services in a fixed order, sets up
// the window, starts the periodic SIP registration check and finally shows the root view inside
// the view the host embedded. Errors that escape it reach the catch-all handler.
class AppStartup : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds registrationInterval{30};

    AppStartup(QWidget *hostView, StartupHooks hooks, QObject *parent = nullptr);

    // Runs the sequence inside the catch-all handler; never throws.
    QCoro::Task<void> run();

    const QStringList &completedSteps() const { return completed_; }
    ZambrelApp *rootView() const { return root_; }

    // The catch-all handler: prints, logs an action and a crash entry, waits for the log file.
    static QCoro::Task<void> handleUncaughtError(std::exception_ptr error);

Q_SIGNALS:
    void stepCompleted(const QString &step);
    void finished(bool succeeded);

private:
    QCoro::Task<void> initializeApp();
    QCoro::Task<void> setUpWindow();
    void startRegistrationTimer();
    QCoro::Task<void> registrationTick();
    void showStartupFailure(const QString &message);
    void done(const QString &step);

    QPointer<QWidget> hostView_;
    StartupHooks hooks_;
    QStringList completed_;
    QPointer<ZambrelApp> root_;
    bool windowReady_ = false;
};
