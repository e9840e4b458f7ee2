#pragma once

#include "core/utils/json_utils.h"
#include "services/diagnostics/caught_error.h"
#include "services/diagnostics/error_hooks.h"
#include "services/windows_native_crash_report.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFileInfoList>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class LogFileStore;
class SerialWorker;

// Ordinal 0 (debug) is below what reaches the file; no caller uses it.
enum class LogSeverity { debug = 0, info = 1, warning = 2, error = 3, fatal = 4 };

QString logSeverityName(LogSeverity severity); // "warning"
QString logSeverityText(LogSeverity severity); // "LogSeverity.warning"

// One immutable log record.
struct LogEntry {
    QDateTime timestamp;
    LogSeverity severity = LogSeverity::info;
    QString message;
    std::optional<QString> error;
    std::optional<QString> stackTrace;
    std::optional<Json> context; // an object, in insertion order
    std::optional<QString> callState;
    std::optional<QString> sipState;
    std::optional<QString> deviceInfo;

    // The block appended to the log file; every line ends with "\n".
    QString toFormattedString() const;
    Json toJson() const;
};

// Telephony state as plain values; the telephony facade fills them in.
struct CallStateSnapshot {
    QString callState;
    bool hasActiveCall = false;
    QString unifiedState;
};

struct SipStateSnapshot {
    QString connection;
    QString callState;
    QString callDirection;
    bool isRegistered = false;
    bool hasActiveCall = false;
    QString errorMessage; // empty: none
};

QString formatCallState(const CallStateSnapshot &state);
QString formatSipState(const SipStateSnapshot &state);

// Where entries that ask for call or SIP state get it. Implementations may throw; the entry then
// records why the state could not be read.
class TelephonyStateSource {
public:
    virtual ~TelephonyStateSource() = default;
    virtual CallStateSnapshot callState() const = 0;
    virtual SipStateSnapshot sipState() const = 0;
};

// How log() records an entry. Built by chaining: LogOptions().withContext(c).withCallState().
// Deliberately not an aggregate: g++ 12 destroys an aggregate temporary made in a co_await
// expression twice (CONVENTIONS.md), and log() is mostly called from coroutines.
class LogOptions {
public:
    LogOptions() {}

    std::optional<QString> error; // the error's text
    QString stackTrace;
    std::optional<Json> context;
    bool includeCallState = false;
    bool includeSipState = false;
    bool includeDeviceInfo = false;
    // Written and synced at once on the calling thread instead of through the write queue.
    bool immediate = false;

    LogOptions withError(QString text) && {
        error = std::move(text);
        return std::move(*this);
    }
    LogOptions withStackTrace(QString trace) && {
        stackTrace = std::move(trace);
        return std::move(*this);
    }
    LogOptions withContext(Json value) && {
        context = std::move(value);
        return std::move(*this);
    }
    LogOptions withCallState(bool on = true) && {
        includeCallState = on;
        return std::move(*this);
    }
    LogOptions withSipState(bool on = true) && {
        includeSipState = on;
        return std::move(*this);
    }
    LogOptions withDeviceInfo(bool on = true) && {
        includeDeviceInfo = on;
        return std::move(*this);
    }
    LogOptions writtenImmediately(bool on = true) && {
        immediate = on;
        return std::move(*this);
    }
};

// The application's diagnostic log: the last 100 entries in memory and a readable daily file in
// "<application support>/kivora_logs". Disk writes run in call order on a writer thread; nothing
// here ever throws to its caller. Use from the UI thread only.
//
// Start-up: `co_await ErrorLogService::initialize()` before anything else writes to disk (entries
// logged earlier stay in memory only), then wire the optional sources below.
class ErrorLogService : public QObject {
    Q_OBJECT
public:
    static constexpr int maxRecentEntries = 100;
    static constexpr int maxStackTraceLines = 60;

    explicit ErrorLogService(QObject *parent = nullptr);
    ~ErrorLogService() override;

    static ErrorLogService &instance();
    // Opens the log on the process-wide instance (see open()).
    static QCoro::Task<void> initialize();

    // Resolves the log folder, opens today's file, logs "Application started". Does nothing once
    // it succeeded; after a failure (printed) the next call tries again.
    QCoro::Task<void> open();
    bool isInitialized() const { return initialized_; }
    QString logFolderPath() const { return logFolder_; }
    QString currentLogFilePath() const;

    // Wiring, all optional. The telephony service sets the state source when it starts (entries
    // asking for call/SIP state without one say so); the preference reader gives stored texts
    // ("sipExtension", "myDomain") or nullopt, and may throw.
    void setTelephonyStateSource(const TelephonyStateSource *source) { telephony_ = source; }
    void setPreferenceReader(std::function<std::optional<QString>(const QString &key)> reader);
    // Mirrors the tenant's "showCid" (false hides): masks caller numbers in log and breadcrumb values.
    static void setHideCallerNumbers(bool hide);

    // Records one entry. Completes once it is in the file (or kept in memory only). The coroutines
    // take their arguments by value: callers may drop the task and let it finish on its own.
    QCoro::Task<void> log(QString message, LogSeverity severity, LogOptions options = {});
    QCoro::Task<void> logAction(QString action, Json context = Json::object(), bool includeCallState = false,
                                bool includeSipState = false, bool immediate = false,
                                LogSeverity severity = LogSeverity::info);
    // A fatal "[CRASH] " entry; immediate when the process is about to end.
    QCoro::Task<void> logCrash(CaughtError error, QString message, Json additionalContext = Json::object(),
                               bool immediate = false);
    QCoro::Task<void> logPlatformError(CaughtError error);
    QCoro::Task<void> logFrameworkError(FrameworkErrorReport report);
    QCoro::Task<void> logPlatformErrorWithTrace(CaughtError error, QString errorType);
    QCoro::Task<void> logFrameworkErrorWithTrace(QString stackTrace, FrameworkErrorReport report);
    QCoro::Task<void> logNativeCrashDump(WindowsNativeCrashReport report);

    // Completes once every write queued so far is on disk.
    QCoro::Task<void> waitForPendingWrites();
    // The same, blocking, for a process about to end; false on timeout.
    bool flushBlocking(std::chrono::milliseconds timeout);

    // The recent entries, oldest first.
    QList<LogEntry> recentEntries() const;
    // The ".log" files of the log folder, newest first.
    QFileInfoList getLogFiles() const;
    // Their total size as "1023 B", "1.0 KB", "1.00 MB"; "Unknown" on failure.
    QString getTotalLogSize() const;
    static QString formatBytes(qint64 bytes);

    // "  OS: ...\n  OS Version: ...\n" … as computed at initialisation; empty before.
    QString deviceInfo() const { return deviceInfo_; }

private:
    std::shared_ptr<const LogEntry> makeEntry(const QString &message, LogSeverity severity, LogOptions &options) const;
    void remember(std::shared_ptr<const LogEntry> entry);
    QString callStateText() const;
    QString sipStateText() const;
    QString computeDeviceInfo() const;
    QCoro::Task<void> writeQueued(std::shared_ptr<const LogEntry> entry);
    static QCoro::Task<void> completed();
    static void printIfError(const LogEntry &entry);
    void writeImmediately(const LogEntry &entry);

    std::unique_ptr<LogFileStore> store_;
    SerialWorker *writer_;
    bool initialized_ = false;
    QString logFolder_;
    QString deviceInfo_;
    std::deque<std::shared_ptr<const LogEntry>> recent_;
    const TelephonyStateSource *telephony_ = nullptr;
    std::function<std::optional<QString>(const QString &)> readPreference_;
};

// An info entry, with context when given, recorded without waiting for the file.
void logInfoInBackground(const QString &message, Json context = Json());
