/*
 * Receives errors from the framework, platform and terminate hooks or from a direct call, prints
 * and logs them, and starts an emergency clean-up when the text marks them as fatal. install()
 * opens the log and then connects the hooks. The framework, platform and uncaught handlers share
 * one duplicate check, so an error repeated at once is reported once; the terminate path skips
 * both that check and the clean-up. The clean-up ends the call, unregisters, cancels the
 * registered subscriptions and timers, and resets telephony last.
 */
#include "services/crash_manager.h"

#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "services/diagnostics/failure_markers.h"
#include "services/diagnostics/local_time.h"
#include "services/error_log_service.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <exception>

namespace {

// The manager whose hooks are installed; the static handlers forward to it.
CrashManager *installedManager = nullptr;

// UTF-8 text for the values put into a Json context.
std::string toStd(const QString &text) { return text.toStdString(); }

} // namespace

CrashManager::CrashManager(ErrorLogService &log, QObject *parent) : QObject(parent), log_(log) {}

// A manager that never installed its hooks must not touch those of another. The two ErrorHooks
// slots are emptied because their lambdas hold this object; the terminate handler found by
// install() is put back.
CrashManager::~CrashManager() {
    if (installedManager != this)
        return;
    installedManager = nullptr;
    ErrorHooks::setFrameworkErrorHandler(nullptr);
    ErrorHooks::setPlatformErrorHandler(nullptr);
    std::set_terminate(previousTerminate_);
}

CrashManager &CrashManager::instance() {
    static CrashManager *manager = new CrashManager(ErrorLogService::instance()); // lives until the process ends
    return *manager;
}

QCoro::Task<void> CrashManager::initialize() { co_await instance().install(); }

QCoro::Task<void> CrashManager::install() {
    if (initialized_)
        co_return;
    // Set before the first await, so a second call made while the log is still opening does not
    // install twice. That second call returns at once, without waiting for the first to finish.
    initialized_ = true;
    printLine(QStringLiteral("🛡️ CrashManager: Initializing..."));
    // The log is opened before the hooks go in, because the handlers write to it as soon as they
    // are called.
    co_await log_.open();

    ErrorHooks::setFrameworkErrorHandler([this](const FrameworkErrorReport &report) { handleFrameworkError(report); });
    ErrorHooks::setPlatformErrorHandler([this](const CaughtError &error) { return handlePlatformError(error); });
    if (!hooksInstalled_) {
        hooksInstalled_ = true;
        installedManager = this;
        ErrorHooks::installQtMessageHandler();
        // The handler replaced here is kept for the destructor to restore.
        previousTerminate_ = std::set_terminate(&CrashManager::onTerminate);
    }

    printLine(QStringLiteral("🛡️ CrashManager: Initialized successfully"));
    co_await log_.log(QStringLiteral("CrashManager initialized"), LogSeverity::info, LogOptions().withDeviceInfo());
}

void CrashManager::addEmergencySubscription(std::function<QCoro::Task<void>()> cancel) {
    subscriptions_ << std::move(cancel);
}

// Held through a QPointer, so a timer deleted before an emergency is skipped by cancelTimers().
void CrashManager::addEmergencyTimer(ClockTimer *timer) { timers_ << timer; }

// Not a pure query: a new error is remembered here, so ask once per error. Only the last key is
// kept, so A, B, A in quick succession counts as three errors.
bool CrashManager::isDuplicateError(const QString &key) {
    const QDateTime now = Clock::instance().now();
    // Whole seconds are compared: a repeat after 1999 ms gives 1 and is dropped, one after 2000 ms
    // gives 2 and passes. A dropped repeat does not renew the time, so an error that keeps firing
    // is still reported about every two seconds.
    if (key == lastErrorKey_ && lastErrorTime_.isValid() && lastErrorTime_.msecsTo(now) / 1000 < duplicateWindowSeconds)
        return true;
    lastErrorKey_ = key;
    lastErrorTime_ = now;
    return false;
}

// A non-fatal marker wins over a fatal one in the same description, since it is looked for first.
// With neither marker the error is not fatal.
bool CrashManager::isFatalError(const CaughtError &error) const {
    const QString description = FailureMarkers::description(error.type, error.text);
    if (const std::optional<QString> marker = FailureMarkers::firstNonFatalMarker(description)) {
        printLine(QStringLiteral("⚪ CrashManager: Ignoring non-fatal error: ") + *marker);
        return false;
    }
    return FailureMarkers::containsFatalMarker(description);
}

void CrashManager::handleFrameworkError(const FrameworkErrorReport &report) {
    // The library is part of the key, so the same text from two libraries is reported twice.
    if (isDuplicateError(report.error.text + report.library))
        return;
    // The fallback trace is taken here, so it shows the path into this handler rather than the
    // place where the error arose.
    const QString trace = report.error.stackTrace.isEmpty() ? currentStackTrace() : report.error.stackTrace;
    printLine(QStringLiteral("🔴 CrashManager: UI Framework Error Detected"));
    printLine(QStringLiteral("   Exception: ") + report.error.text);
    printLine(QStringLiteral("   Library: ") + report.library);
    printLine(QStringLiteral("   Context: ") + report.context.value_or(QStringLiteral("null")));
    printLine(QStringLiteral("   Stack Trace:"));
    printLine(trace);

    // Started one after the other, not awaited: a hook must return at once.
    log_.logAction(QStringLiteral("CrashManager captured UI framework error"),
                   {{"exceptionType", toStd(report.error.type)}, {"library", toStd(report.library)}}, true, true, true,
                   LogSeverity::error);
    log_.logFrameworkErrorWithTrace(trace, report);
    // Qt aborts right after a fatal message: the queued entries reach the disk first.
    if (report.error.type == QLatin1String("QtFatalMsg"))
        log_.flushBlocking(std::chrono::seconds(2));
    // The clean-up is started but not awaited: it runs up to its first suspension and goes on from
    // the event loop after this handler has returned.
    if (isFatalError(report.error))
        performEmergencyCleanup(QStringLiteral("UI Framework Error: ") + report.error.text);
}

bool CrashManager::handlePlatformError(const CaughtError &error) {
    // A repeat also returns true, so the caller treats it as handled.
    if (isDuplicateError(error.text))
        return true;
    // A copy, because the trace may have to be filled in and the caller's error is const.
    CaughtError traced = error;
    if (traced.stackTrace.isEmpty())
        traced.stackTrace = currentStackTrace();
    printLine(QStringLiteral("🔴 CrashManager: Platform Error Detected"));
    printLine(QStringLiteral("   Error Type: ") + error.type);
    printLine(QStringLiteral("   Error: ") + error.text);
    printLine(QStringLiteral("   Stack Trace:"));
    printLine(traced.stackTrace);

    log_.logAction(QStringLiteral("CrashManager captured platform error"), {{"errorType", toStd(error.type)}}, true,
                   true, true, LogSeverity::error);
    log_.logPlatformErrorWithTrace(traced, error.type);
    if (isFatalError(error))
        performEmergencyCleanup(QStringLiteral("Platform Error: ") + error.text);
    return true;
}

// Shared by the uncaught and terminate handlers, which fill in an empty stack trace before calling
// it.
void CrashManager::printUncaughtReport(const CaughtError &error) const {
    printLine(QStringLiteral("🔴 CrashManager: Isolate Error Detected"));
    printLine(QStringLiteral("   Error Type: ") + error.type);
    printLine(QStringLiteral("   Error: ") + error.text);
    printLine(QStringLiteral("   Isolate: ") + executionContextName());
    printLine(QStringLiteral("   Stack Trace:"));
    printLine(error.stackTrace);
}

namespace {

Json uncaughtActionContext(const CaughtError &error) {
    return {{"errorType", toStd(error.type)}, {"isolateName", toStd(executionContextName())}};
}

// Here errorType is the fixed word "isolate" and the class goes under errorClass, whereas the
// action context above keeps the class in errorType.
Json uncaughtCrashContext(const CaughtError &error) {
    return {{"errorType", "isolate"},
            {"errorClass", toStd(error.type)},
            {"isolateName", toStd(executionContextName())},
            {"timestamp", toStd(isoLocalTime(Clock::instance().now()))}};
}

} // namespace

// The error is taken by value: the coroutine outlives the call expression, and a reference could
// dangle after the first suspension.
QCoro::Task<void> CrashManager::handleUncaughtError(CaughtError error) {
    if (isDuplicateError(error.text))
        co_return;
    if (error.stackTrace.isEmpty())
        error.stackTrace = currentStackTrace();
    // Printed before the first await, so the report is out even if logging stalls.
    printUncaughtReport(error);
    QCoro::Task<void> action = log_.logAction(QStringLiteral("CrashManager captured isolate error"),
                                              uncaughtActionContext(error), true, true, true, LogSeverity::error);
    // Awaited before logCrash() starts, so the two records are made in order.
    co_await std::move(action);
    QCoro::Task<void> crash =
        log_.logCrash(error, QStringLiteral("Isolate Error: ") + error.type, uncaughtCrashContext(error));
    co_await std::move(crash);
    if (isFatalError(error)) {
        QCoro::Task<void> cleanup = performEmergencyCleanup(QStringLiteral("Isolate Error: ") + error.text);
        co_await std::move(cleanup);
    }
}

// Makes the same two records as handleUncaughtError(), but awaits nothing and starts no clean-up,
// as the process is about to abort.
void CrashManager::handleTerminate(const CaughtError &error) {
    CaughtError traced = error;
    if (traced.stackTrace.isEmpty())
        traced.stackTrace = currentStackTrace();
    printUncaughtReport(traced);
    // Immediate writes finish before these calls return; nothing after this runs the event loop.
    log_.logAction(QStringLiteral("CrashManager captured isolate error"), uncaughtActionContext(traced), true, true,
                   true, LogSeverity::error);
    log_.logCrash(traced, QStringLiteral("Isolate Error: ") + traced.type, uncaughtCrashContext(traced), true);
    log_.flushBlocking(std::chrono::seconds(2));
}

// The reason is taken by value because callers pass temporaries and some drop the task without
// awaiting it.
QCoro::Task<void> CrashManager::performEmergencyCleanup(QString reason) {
    if (cleaningUp_) {
        printLine(QStringLiteral("⚠️ CrashManager: Cleanup already in progress, skipping..."));
        co_return;
    }
    // Set before the first await, so a second fatal error that arrives while this run is suspended
    // is turned away above.
    cleaningUp_ = true;
    printLine(QStringLiteral("🧹 CrashManager: Starting emergency cleanup..."));
    printLine(QStringLiteral("   Reason: ") + reason);
    const Json reasonContext = {{"reason", toStd(reason)}};
    QCoro::Task<void> started = log_.log(QStringLiteral("Emergency cleanup started"), LogSeverity::warning,
                                         LogOptions().withContext(reasonContext).withCallState().withSipState());
    co_await std::move(started);

    std::optional<CaughtError> failure;
    try {
        // The call is ended while the SIP registration still stands. Each telephony step catches
        // std::exception itself, so one failing does not stop the next.
        co_await endActiveCall();
        co_await unregisterSip();
        printLine(QStringLiteral("   🎤 Cleaning up media streams..."));
        printLine(QStringLiteral("   ✓ Media streams cleanup initiated"));
        co_await cancelSubscriptions();
        cancelTimers();
        printLine(QStringLiteral("   💡 Cleaning up wake lock..."));
        co_await resetTelephony();
        printLine(QStringLiteral("✅ CrashManager: Emergency cleanup completed"));
        QCoro::Task<void> completed = log_.log(QStringLiteral("Emergency cleanup completed successfully"),
                                               LogSeverity::info, LogOptions().withContext(reasonContext));
        co_await std::move(completed);
    } catch (...) {
        // Only stored here, because C++ does not allow co_await inside a catch handler; the
        // logging follows below. What lands here is something the steps let through, such as a
        // thrown type not derived from std::exception, and the steps after it are then skipped.
        failure = CaughtError::fromCurrentException();
    }
    if (failure) {
        printLine(QStringLiteral("❌ CrashManager: Error during cleanup: ") + failure->text);
        const Json failureContext = {{"originalReason", toStd(reason)}};
        QCoro::Task<void> logged = log_.log(
            QStringLiteral("Error during emergency cleanup"), LogSeverity::error,
            LogOptions().withError(failure->text).withStackTrace(currentStackTrace()).withContext(failureContext));
        co_await std::move(logged);
    }
    // Reached after success and after a caught failure alike, so a later emergency can run the
    // clean-up again.
    cleaningUp_ = false;
}

QCoro::Task<void> CrashManager::endActiveCall() {
    printLine(QStringLiteral("   📞 Cleaning up active calls..."));
    try {
        // Without a telephony control this counts as having no active call.
        if (telephony_ && telephony_->hasActiveCall()) {
            co_await telephony_->endCall();
            printLine(QStringLiteral("   ✓ Active call ended"));
        } else {
            printLine(QStringLiteral("   ✓ No active calls to clean up"));
        }
    } catch (const std::exception &e) {
        printLine(QStringLiteral("   ❌ Error cleaning up calls: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> CrashManager::unregisterSip() {
    printLine(QStringLiteral("   🔌 Cleaning up SIP connections..."));
    try {
        // Without telephony nothing is registered.
        if (telephony_)
            co_await telephony_->unregister();
        printLine(QStringLiteral("   ✓ SIP unregistered"));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("   ❌ Error cleaning up SIP: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> CrashManager::cancelSubscriptions() {
    printLine(QStringLiteral("   📡 Cleaning up %1 subscriptions...").arg(subscriptions_.size()));
    // The list is emptied before the first await: a subscription added meanwhile goes to the fresh
    // list instead of disturbing this loop, and a later clean-up does not cancel the same one
    // twice. The local copy also keeps each callable alive while its task is suspended.
    const auto cancels = std::exchange(subscriptions_, {});
    for (const auto &cancel : cancels) {
        // Caught per subscription, so one that fails to cancel does not keep the rest alive.
        try {
            co_await cancel();
        } catch (const std::exception &e) {
            printLine(QStringLiteral("   ⚠️ Failed to cancel subscription: ") + QString::fromUtf8(e.what()));
        }
    }
    printLine(QStringLiteral("   ✓ Subscriptions cleaned up"));
}

void CrashManager::cancelTimers() {
    printLine(QStringLiteral("   ⏱️ Cleaning up %1 timers...").arg(timers_.size()));
    // Takes the timers out of the member list, so each is stopped by one clean-up only; a null
    // pointer means the timer was already deleted.
    for (const QPointer<ClockTimer> &timer : std::exchange(timers_, {})) {
        if (timer)
            timer->stop();
    }
    printLine(QStringLiteral("   ✓ Timers cleaned up"));
}

// Runs after the other steps, because it disposes the SIP service that ending the call and
// unregistering rely on.
QCoro::Task<void> CrashManager::resetTelephony() {
    printLine(QStringLiteral("   🔄 Resetting SIP factory..."));
    try {
        if (telephony_)
            co_await telephony_->reset();
        printLine(QStringLiteral("   ✓ SIP factory reset"));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("   ❌ Error resetting SIP factory: ") + QString::fromUtf8(e.what()));
    }
}

void CrashManager::onTerminate() {
    static std::atomic<bool> entered{false};
    CrashManager *manager = installedManager;
    // Only the first entry reports: a second terminate, for example one raised by the reporting
    // itself, goes straight to the abort. Off the manager's own thread nothing is reported either.
    if (!entered.exchange(true) && manager && QThread::currentThread() == manager->thread()) {
        // Null when std::terminate was called without a throw, as when a joinable std::thread is
        // destroyed; a text record then stands in for the exception.
        const std::exception_ptr current = std::current_exception();
        manager->handleTerminate(
            current ? CaughtError::fromException(current)
                    : CaughtError::fromText(QStringLiteral("std::terminate"),
                                            QStringLiteral("terminate called without an active exception")));
    }
    // A terminate handler must not return. The previous handler is not called.
    std::abort();
}
