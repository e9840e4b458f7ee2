#pragma once

#include "services/diagnostics/caught_error.h"
#include "services/diagnostics/error_hooks.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class ClockTimer;
class ErrorLogService;

// What an emergency clean-up asks of telephony. The telephony facade implements it and hands
// it to CrashManager::setTelephonyControl when it starts. Failures may throw; each step is
// reported and skipped.
class TelephonyEmergencyControl {
public:
    virtual ~TelephonyEmergencyControl() = default;
    virtual bool hasActiveCall() = 0;
    virtual QCoro::Task<void> endCall() = 0;
    // Also releases the system wake lock.
    virtual QCoro::Task<void> unregister() = 0;
    // Disposes the SIP service and its stack and resets the shared SIP state.
    virtual QCoro::Task<void> reset() = 0;
};

// Catches the errors no screen or service handled: drops repeats within 2 seconds, prints a
// report, records it in the application log and, for a fatal error, ends the call and resets
// telephony so a broken SIP stack does not outlive it. The application keeps running.
//
// Start-up, once the log and the native crash import are ready:
//   co_await CrashManager::initialize();
// It takes over the ErrorHooks slots (start-up's QApplication::notify override and detached-task
// catch-alls report through them), makes sure the one Qt message handler is in place (critical and
// fatal messages count as UI framework errors, ErrorHooks::installQtMessageHandler) and a
// std::terminate handler (an uncaught exception: logged and synced, then the process aborts).
class CrashManager : public QObject {
    Q_OBJECT
public:
    static constexpr int duplicateWindowSeconds = 2;

    explicit CrashManager(ErrorLogService &log, QObject *parent = nullptr);
    // Gives the hooks back to whoever held them before.
    ~CrashManager() override;

    static CrashManager &instance();
    // Installs the process-wide instance (see install()).
    static QCoro::Task<void> initialize();

    // Opens the log and installs the hooks; a second call does nothing.
    QCoro::Task<void> install();

    // Not owned; pass nullptr before the control goes away.
    void setTelephonyControl(TelephonyEmergencyControl *control) { telephony_ = control; }
    // Subscriptions and timers to cancel in an emergency.
    void addEmergencySubscription(std::function<QCoro::Task<void>()> cancel);
    void addEmergencyTimer(ClockTimer *timer);

    // The handlers behind the hooks. Synchronous ones start their logging and clean-up and return.
    void handleFrameworkError(const FrameworkErrorReport &report);
    bool handlePlatformError(const CaughtError &error); // always true: the error counts as handled
    // An uncaught error of the main thread, each step awaited.
    QCoro::Task<void> handleUncaughtError(CaughtError error);
    // The same for a process that is about to end: every write is synced before returning.
    void handleTerminate(const CaughtError &error);

    bool isDuplicateError(const QString &key);
    bool isFatalError(const CaughtError &error) const;
    QCoro::Task<void> performEmergencyCleanup(QString reason);
    bool isCleaningUp() const { return cleaningUp_; }

private:
    [[noreturn]] static void onTerminate();
    void printUncaughtReport(const CaughtError &error) const;
    QCoro::Task<void> endActiveCall();
    QCoro::Task<void> unregisterSip();
    QCoro::Task<void> cancelSubscriptions();
    void cancelTimers();
    QCoro::Task<void> resetTelephony();

    ErrorLogService &log_;
    TelephonyEmergencyControl *telephony_ = nullptr;
    bool initialized_ = false;
    bool hooksInstalled_ = false;
    bool cleaningUp_ = false;
    QString lastErrorKey_;
    QDateTime lastErrorTime_;
    QList<std::function<QCoro::Task<void>()>> subscriptions_;
    QList<QPointer<ClockTimer>> timers_;
    std::terminate_handler previousTerminate_ = nullptr;
};
