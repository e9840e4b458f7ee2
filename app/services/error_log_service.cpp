/*
 * Builds log entries, keeps the latest in memory and gets them into the log file. The log...
 * methods only shape a message, context and options; log() then has makeEntry build the entry,
 * remembers it and picks a path. Queued entries are formatted and appended by the serial worker,
 * while immediate ones are written on the calling thread, and both meet in the LogFileStore.
 * Nothing reaches the file until open() has finished; until then entries stay in memory and errors
 * are printed.
 */
#include "services/error_log_service.h"

#include "core/app/app_paths.h"
#include "core/app/platform_name.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "services/diagnostics/local_time.h"
#include "services/diagnostics/log_file_store.h"
#include "services/diagnostics/log_redaction.h"
#include "services/diagnostics/serial_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

namespace {

const QString frameLine = QString(80, u'=');
const QString dividerLine = QString(80, u'-');
constexpr char buildMode[] = "RELEASE";

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString fromStd(const std::string &text) { return QString::fromStdString(text); }

// A value as plain text: strings bare, null as "null", maps as {a: 1} and lists as [1, 2].
QString plainText(const Json &value) {
    if (value.is_null())
        return QStringLiteral("null");
    if (value.is_object()) {
        QStringList parts;
        for (const auto &[key, item] : value.items())
            parts << fromStd(key) + QStringLiteral(": ") + plainText(item);
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    if (value.is_array()) {
        QStringList parts;
        for (const Json &item : value)
            parts << plainText(item);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    // Null, objects and lists have been handled above. Nothing is quoted at any depth, so the
    // result is for reading and cannot be parsed back.
    return json::text(value);
}

// Trims a trace to its first maxStackTraceLines lines that are not blank. A trace without any
// gives no value, and the entry then has no stack trace section at all.
std::optional<QString> normalisedStackTrace(const QString &trace) {
    // "\r\n" comes first in the pattern so that a Windows line end counts as one break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList kept;
    for (const QString &line : trace.split(lineBreak)) {
        // Blank lines are dropped before counting, so they use up none of the limit.
        if (line.trimmed().isEmpty())
            continue;
        kept << line;
        if (kept.size() == ErrorLogService::maxStackTraceLines)
            break;
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(u'\n');
}

// The store calls this on a new file while holding its mutex, so it must not call back into the
// store. Four "#" lines are followed by an empty one that sets them off from the first entry.
QByteArray fileHeader(const QDateTime &now) {
    return (QStringLiteral("# Kivora Error Log - Created: ") + isoLocalTime(now) + u'\n' +
            QStringLiteral("# Platform: ") + platformName() + u' ' + QSysInfo::prettyProductName() + u'\n' +
            QStringLiteral("# Mode: ") + QLatin1String(buildMode) + u'\n' + QStringLiteral("# Version: ") +
            QCoreApplication::applicationVersion() + u'\n' + u'\n')
        .toUtf8();
}

} // namespace

QString logSeverityName(LogSeverity severity) {
    switch (severity) {
    case LogSeverity::debug:
        return QStringLiteral("debug");
    case LogSeverity::info:
        return QStringLiteral("info");
    case LogSeverity::warning:
        return QStringLiteral("warning");
    case LogSeverity::error:
        return QStringLiteral("error");
    case LogSeverity::fatal:
        return QStringLiteral("fatal");
    }
    // The switch has no default, so the compiler can warn when a new severity is left out. A value
    // outside the enum ends up here.
    return QStringLiteral("info");
}

QString logSeverityText(LogSeverity severity) { return QStringLiteral("LogSeverity.") + logSeverityName(severity); }

// Lays the entry out as a framed block of text, leaving out each section whose value is absent.
// For queued entries it runs on the writer thread, so it should read nothing but the entry itself.
QString LogEntry::toFormattedString() const {
    QString out;
    // Room for a short entry up front, sparing the first few reallocations.
    out.reserve(512);
    out += frameLine + u'\n';
    // Whole seconds only; toJson keeps the milliseconds.
    out += u'[' + logSeverityText(severity) + QStringLiteral("] ") +
           timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\n';
    out += dividerLine + u'\n';
    out += QStringLiteral("MESSAGE: ") + message + u'\n';
    if (error)
        out += QStringLiteral("\nERROR: ") + *error + u'\n';
    if (callState)
        out += QStringLiteral("\nCALL STATE: ") + *callState + u'\n';
    if (sipState)
        out += QStringLiteral("\nSIP STATE: ") + *sipState + u'\n';
    if (deviceInfo)
        out += QStringLiteral("\nDEVICE INFO:\n") + *deviceInfo + u'\n';
    // An empty object is skipped too, so the heading never stands without lines below it.
    if (context && context->is_object() && !context->empty()) {
        out += QStringLiteral("\nCONTEXT:\n");
        for (const auto &[key, value] : context->items())
            out += QStringLiteral("  ") + fromStd(key) + QStringLiteral(": ") + plainText(value) + u'\n';
    }
    if (stackTrace)
        out += QStringLiteral("\nSTACK TRACE:\n") + *stackTrace + u'\n';
    out += frameLine + u'\n';
    return out;
}

// Absent values leave their key out instead of writing null, and the context keeps its nesting.
// The severity is the bare name in capitals, "WARNING", where the text form has
// "LogSeverity.warning".
Json LogEntry::toJson() const {
    Json out = Json::object();
    out["timestamp"] = isoLocalTime(timestamp).toStdString();
    out["severity"] = logSeverityName(severity).toUpper().toStdString();
    out["message"] = message.toStdString();
    if (error)
        out["error"] = error->toStdString();
    if (stackTrace)
        out["stackTrace"] = stackTrace->toStdString();
    if (context)
        out["context"] = *context;
    if (callState)
        out["callState"] = callState->toStdString();
    if (sipState)
        out["sipState"] = sipState->toStdString();
    if (deviceInfo)
        out["deviceInfo"] = deviceInfo->toStdString();
    return out;
}

// The first line has no indent because it follows "CALL STATE: " on the same line; the others are
// set in by two spaces beneath it.
QString formatCallState(const CallStateSnapshot &state) {
    return QStringLiteral("Current Call State: ") + state.callState + QStringLiteral("\n  Has Active Call: ") +
           boolText(state.hasActiveCall) + QStringLiteral("\n  Unified State: ") + state.unifiedState;
}

QString formatSipState(const SipStateSnapshot &state) {
    return QStringLiteral("Connection: ") + state.connection + QStringLiteral("\n  Call State: ") + state.callState +
           QStringLiteral("\n  Call Direction: ") + state.callDirection + QStringLiteral("\n  Is Registered: ") +
           boolText(state.isRegistered) + QStringLiteral("\n  Has Active Call: ") + boolText(state.hasActiveCall) +
           QStringLiteral("\n  Error Message: ") +
           (state.errorMessage.isEmpty() ? QStringLiteral("None") : state.errorMessage);
}

ErrorLogService::ErrorLogService(QObject *parent)
    : QObject(parent), store_(std::make_unique<LogFileStore>(fileHeader)), writer_(new SerialWorker(this)) {}

// As a child object the writer would be deleted only by the QObject destructor, after store_ is
// already gone. Deleting it here also takes it off the parent's list, so it is not deleted twice.
ErrorLogService::~ErrorLogService() {
    // The writer's jobs use the store: stop it first.
    delete writer_;
}

ErrorLogService &ErrorLogService::instance() {
    // Lives until the process ends; what is still queued when the application object goes away
    // reaches the disk first.
    static ErrorLogService *service = [] {
        // Qt runs this while the application object is being destroyed. The event loop no longer
        // turns then, hence the blocking flush, and two seconds cap the delay at exit when the
        // disk is slow. The lambda calls instance() only at that point, when the static is long
        // set.
        qAddPostRoutine([] { instance().flushBlocking(std::chrono::seconds(2)); });
        return new ErrorLogService;
    }();
    return *service;
}

QCoro::Task<void> ErrorLogService::initialize() { co_await instance().open(); }

void ErrorLogService::setHideCallerNumbers(bool hide) { LogRedaction::setHideCallerNumbers(hide); }

// open() reads the preferences once, for the device text, so a reader set after that does not
// change the text already stored.
void ErrorLogService::setPreferenceReader(std::function<std::optional<QString>(const QString &)> reader) {
    readPreference_ = std::move(reader);
}

QString ErrorLogService::currentLogFilePath() const { return store_->currentFilePath(); }

// Opens the store on the writer thread and marks the service ready. A failure is printed and not
// passed on, and initialized_ stays false, so a later call can try again.
QCoro::Task<void> ErrorLogService::open() {
    if (initialized_)
        co_return;
    try {
        // Tries the application's own folder, then Documents, then the temporary folder, moving on
        // while the path is empty. A path that exists but cannot be written to is not replaced; it
        // fails in store->open.
        QString base = AppPaths::applicationSupportDirectory();
        if (base.isEmpty())
            base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (base.isEmpty())
            base = QDir::tempPath();
        const QString folder = QDir(base).filePath(QStringLiteral("kivora_logs"));
        LogFileStore *store = store_.get();
        // run()'s awaiter stays in a variable, as g++ 12 needs of it (CONVENTIONS.md).
        auto opened = writer_->run([store, folder, now = Clock::instance().now()] { store->open(folder, now); });
        // Rethrows whatever store->open threw, which skips to the catch below before any member
        // has changed.
        co_await opened;
        // Set only once the folder is known to exist; getLogFiles takes an empty value to mean
        // that nothing has been opened.
        logFolder_ = folder;
        deviceInfo_ = computeDeviceInfo();
        // Must come before the log() call below, or the start entry would stay in memory and never
        // reach the file.
        initialized_ = true;
        printLine(QStringLiteral("[LOG] ErrorLogService: Initialized at ") + folder);
        Json context = {{"mode", buildMode}, {"platform", platformName().toStdString()}};
        co_await log(QStringLiteral("Application started"), LogSeverity::info,
                     LogOptions().withContext(std::move(context)));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("[ERROR] ErrorLogService: Failed to initialize: ") + QString::fromUtf8(e.what()));
        // This is the stack at the catch, not at the point of the throw, which has been unwound by
        // now.
        printLine(QStringLiteral("Stack: ") + currentStackTrace());
    }
}

// Gathered once by open() and reused for later entries. Lines are indented by two spaces because
// they stand under the "DEVICE INFO:" heading.
QString ErrorLogService::computeDeviceInfo() const {
    QString info;
    info += QStringLiteral("  OS: ") + platformName() + u'\n';
    info += QStringLiteral("  OS Version: ") + QSysInfo::prettyProductName() + u'\n';
    info += QStringLiteral("  Runtime Version: Qt ") + QLatin1String(qVersion()) + u'\n';
    info += QStringLiteral("  Locale: ") + QLocale::system().name() + u'\n';
    info += QStringLiteral("  Processors: ") + QString::number(QThread::idealThreadCount()) + u'\n';
    info += QStringLiteral("  Mode: ") + QLatin1String(buildMode) + u'\n';
    try {
        // A missing reader and a missing key both read as "N/A"; only a reader that throws removes
        // the lines.
        const auto stored = [this](const char *key) -> QString {
            const std::optional<QString> value =
                readPreference_ ? readPreference_(QString::fromLatin1(key)) : std::nullopt;
            return value.value_or(QStringLiteral("N/A"));
        };
        // Both values are read before either line is added, so a throw on the second cannot leave
        // the first one standing alone.
        const QString extension = stored("sipExtension");
        const QString domain = stored("myDomain");
        info += QStringLiteral("  SIP Extension: ") + extension + u'\n';
        info += QStringLiteral("  Domain: ") + domain + u'\n';
    } catch (...) {
        // An unreadable preference store leaves the two account lines out.
    }
    return info;
}

namespace {

// What describe makes of the telephony service, or why it could not be read.
template <typename Describe>
QString telephonyText(const TelephonyStateSource *telephony, const QString &what, Describe describe) {
    // The reason is put in the place of the state, for example "Unable to get call state:
    // telephony service not started", so the section still appears in the entry.
    const QString unable = QStringLiteral("Unable to get %1: ").arg(what);
    if (!telephony)
        return unable + QStringLiteral("telephony service not started");
    // A state that cannot be read must not cost the entry being written, so the failure becomes
    // part of its text.
    try {
        return describe(*telephony);
    } catch (const std::exception &e) {
        return unable + QString::fromUtf8(e.what());
    }
}

} // namespace

// Read on the calling thread while the entry is built, so it shows the call as it was when the
// event was logged, not when the writer got round to it.
QString ErrorLogService::callStateText() const {
    return telephonyText(telephony_, QStringLiteral("call state"),
                         [](const TelephonyStateSource &source) { return formatCallState(source.callState()); });
}

QString ErrorLogService::sipStateText() const {
    return telephonyText(telephony_, QStringLiteral("SIP state"),
                         [](const TelephonyStateSource &source) { return formatSipState(source.sipState()); });
}

// Takes everything the entry needs at the moment of the call, so that the writer thread never
// touches the telephony service or the preferences. It moves the error text out of the options;
// log() uses only their immediate flag afterwards.
std::shared_ptr<const LogEntry> ErrorLogService::makeEntry(const QString &message, LogSeverity severity,
                                                           LogOptions &options) const {
    auto entry = std::make_shared<LogEntry>();
    entry->timestamp = Clock::instance().now();
    entry->severity = severity;
    entry->message = message;
    entry->error = std::move(options.error);
    entry->stackTrace = normalisedStackTrace(options.stackTrace);
    // Redacted before the entry is stored anywhere, so the recent list, the file and the console
    // all get the masked context.
    if (options.context)
        entry->context = LogRedaction::redacted(*options.context);
    if (options.includeCallState)
        entry->callState = callStateText();
    if (options.includeSipState)
        entry->sipState = sipStateText();
    // The text is empty until open() has filled it, and the section is then left out.
    if (options.includeDeviceInfo && !deviceInfo_.isEmpty())
        entry->deviceInfo = deviceInfo_;
    return entry;
}

// Keeps the newest maxRecentEntries entries, oldest at the front. The pointers are shared with the
// writer, so an entry dropped here lives on until its write is done.
void ErrorLogService::remember(std::shared_ptr<const LogEntry> entry) {
    recent_.push_back(std::move(entry));
    // One removal is enough, as each call adds just one entry.
    if (recent_.size() > maxRecentEntries)
        recent_.pop_front();
}

// The entry is built and remembered before this returns, even if the caller never awaits the task.
// Debug entries go no further than the recent list. Standard exceptions are printed here, so a
// failure to log does not disturb the code that was logging.
QCoro::Task<void> ErrorLogService::log(QString message, LogSeverity severity, LogOptions options) {
    // A plain function, so callers may pass braced options inside a co_await expression: g++ 12
    // destroys such a temporary twice when it is a coroutine's parameter (CONVENTIONS.md).
    try {
        std::shared_ptr<const LogEntry> entry = makeEntry(message, severity, options);
        remember(entry);
        if (severity >= LogSeverity::info && initialized_) {
            // writeQueued prints the entry itself once the write is over, so this path returns
            // before printIfError below.
            if (!options.immediate)
                return writeQueued(std::move(entry));
            // Overtakes entries still waiting in the queue, so the order in the file can differ
            // from the order of the timestamps.
            writeImmediately(*entry);
        }
        printIfError(*entry);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("[ERROR] ErrorLogService: Failed to log: ") + QString::fromUtf8(e.what()));
    }
    return completed();
}

// log() is not a coroutine, so it needs a finished task to return when there is nothing left to
// wait for.
QCoro::Task<void> ErrorLogService::completed() { co_return; }

// Prints the same framed block that goes into the file, for error and fatal entries.
void ErrorLogService::printIfError(const LogEntry &entry) {
    if (entry.severity >= LogSeverity::error)
        printLine(entry.toFormattedString());
}

// Resumes once the entry is in the file or the attempt has failed. The time is taken now, not when
// the job runs, and the store uses it for its rotation check and file names.
QCoro::Task<void> ErrorLogService::writeQueued(std::shared_ptr<const LogEntry> entry) {
    LogFileStore *store = store_.get();
    // Formatting runs on the writer too, keeping the caller's cost to building the entry.
    auto written = writer_->run([store, entry, now = Clock::instance().now()] {
        // Caught inside the job, so the await below does not throw for a failed write and an error
        // entry is still printed.
        try {
            store->append(entry->toFormattedString().toUtf8(), now);
        } catch (const std::exception &e) {
            printLine(QStringLiteral("[ERROR] ErrorLogService: Failed to write to file: ") +
                      QString::fromUtf8(e.what()));
        }
    });
    co_await written;
    printIfError(*entry);
}

// Blocks the caller until the store has written the block, and on Unix until it is synced. It
// skips the worker, and the store's mutex keeps the block from mixing with one being appended
// there.
void ErrorLogService::writeImmediately(const LogEntry &entry) {
    try {
        store_->appendAndSync(entry.toFormattedString().toUtf8());
    } catch (const std::exception &e) {
        printLine(QStringLiteral("[ERROR] ErrorLogService: Immediate write failed: ") + QString::fromUtf8(e.what()));
    }
}

// Jobs run in the order posted, so once this empty one is done, all writes queued before it are
// too.
QCoro::Task<void> ErrorLogService::waitForPendingWrites() {
    auto drained = writer_->run([] {});
    co_await drained;
}

// Returns false when the timeout passes first. It waits for the writes only: coroutines awaiting
// them still need the event loop to resume.
bool ErrorLogService::flushBlocking(std::chrono::milliseconds timeout) { return writer_->drainBlocking(timeout); }

// Copies the entries, oldest first, so the list stays as it is when newer ones push old ones out.
QList<LogEntry> ErrorLogService::recentEntries() const {
    QList<LogEntry> out;
    out.reserve(static_cast<qsizetype>(recent_.size()));
    for (const auto &entry : recent_)
        out << *entry;
    return out;
}

QCoro::Task<void> ErrorLogService::logAction(QString action, Json context, bool includeCallState, bool includeSipState,
                                             bool immediate, LogSeverity severity) {
    return log(QStringLiteral("[ACTION] ") + action, severity,
               LogOptions()
                   .withContext(std::move(context))
                   .withCallState(includeCallState)
                   .withSipState(includeSipState)
                   .writtenImmediately(immediate));
}

// Logs a crash as a fatal entry with call, SIP and device details. The "isolate" key holds the
// name of the thread this is called on, which need not be the one that failed.
QCoro::Task<void> ErrorLogService::logCrash(CaughtError error, QString message, Json additionalContext,
                                            bool immediate) {
    Json context = {{"crashType", error.type.toStdString()}, {"isolate", executionContextName().toStdString()}};
    if (additionalContext.is_object()) {
        // Merged last, so a caller's "crashType" or "isolate" replaces the value set above.
        // Anything but an object is ignored.
        for (const auto &[key, value] : additionalContext.items())
            context[key] = value;
    }
    return log(QStringLiteral("[CRASH] ") + message, LogSeverity::fatal,
               LogOptions()
                   .withError(error.text)
                   .withStackTrace(error.stackTrace)
                   .withContext(std::move(context))
                   .withCallState()
                   .withSipState()
                   .withDeviceInfo()
                   .writtenImmediately(immediate));
}

// The message carries only the type, and the error's own text goes into the ERROR section.
QCoro::Task<void> ErrorLogService::logPlatformError(CaughtError error) {
    Json context = {{"errorType", error.type.toStdString()}};
    return log(QStringLiteral("[ERROR] Platform Error: ") + error.type, LogSeverity::error,
               LogOptions()
                   .withError(error.text)
                   .withStackTrace(error.stackTrace)
                   .withContext(std::move(context))
                   .withCallState()
                   .withSipState()
                   .withDeviceInfo());
}

namespace {

// Keeps the key in the context with an explicit null, which the log prints as "null", so a reader
// can tell that the value was not given.
Json logTextOrNull(const std::optional<QString> &text) { return text ? Json(text->toStdString()) : Json(nullptr); }

} // namespace

// The message gets just the first line of the error, so the MESSAGE line stays a single line; the
// full text follows in the ERROR section.
QCoro::Task<void> ErrorLogService::logFrameworkError(FrameworkErrorReport report) {
    Json context = Json::object();
    context["library"] = report.library.toStdString();
    context["context"] = logTextOrNull(report.context);
    context["informationCollector"] =
        logTextOrNull(report.information.isEmpty() ? std::nullopt : std::optional(report.information.join(u'\n')));
    return log(QStringLiteral("[ERROR] UI Framework Error: ") + report.summary(), LogSeverity::error,
               LogOptions()
                   .withError(report.error.text)
                   .withStackTrace(report.error.stackTrace)
                   .withContext(std::move(context))
                   .withCallState()
                   .withSipState()
                   .withDeviceInfo());
}

// Turns the error's category into flags in the context. A std::runtime_error gets "isException"
// alone, while a std::out_of_range gets "isError" and "isArgumentError" plus two nulls. The
// category other gets no flag.
QCoro::Task<void> ErrorLogService::logPlatformErrorWithTrace(CaughtError error, QString errorType) {
    Json context = Json::object();
    context["errorType"] = errorType.toStdString();
    context["errorClass"] = error.type.toStdString();
    context["timestamp"] = isoLocalTime(Clock::instance().now()).toStdString();
    if (error.category == ErrorCategory::exception) {
        context["isException"] = true;
    } else if (error.isProgrammingError()) {
        context["isError"] = true;
        switch (error.category) {
        case ErrorCategory::typeError:
            context["isTypeError"] = true;
            break;
        case ErrorCategory::missingMember:
            context["isNoSuchMethodError"] = true;
            break;
        case ErrorCategory::argumentError:
            // C++ exceptions carry neither the offending value nor the argument's name.
            context["isArgumentError"] = true;
            context["invalidValue"] = nullptr;
            context["name"] = nullptr;
            break;
        case ErrorCategory::stateError:
            context["isStateError"] = true;
            break;
        // Only ErrorCategory::error gets this far, and it keeps "isError" as its single flag.
        default:
            break;
        }
    }
    return log(QStringLiteral("[CRASH] Platform/Async Error: ") + errorType, LogSeverity::error,
               LogOptions()
                   .withError(error.text)
                   .withStackTrace(error.stackTrace)
                   .withContext(std::move(context))
                   .withCallState()
                   .withSipState()
                   .withDeviceInfo());
}

// The trace comes as its own argument and is the one logged; report.error.stackTrace is not used.
// Exception, library, context and extra lines are joined into one text for the ERROR section.
QCoro::Task<void> ErrorLogService::logFrameworkErrorWithTrace(QString stackTrace, FrameworkErrorReport report) {
    QString text = QStringLiteral("Exception: ") + report.error.text + u'\n' + QStringLiteral("Library: ") +
                   report.library + u'\n' + QStringLiteral("Context: ") +
                   report.context.value_or(QStringLiteral("null")) + u'\n';
    if (!report.information.isEmpty()) {
        text += QStringLiteral("\nAdditional Information:\n");
        for (const QString &line : std::as_const(report.information))
            text += QStringLiteral("  ") + line + u'\n';
    }
    Json context = Json::object();
    context["errorType"] = report.error.type.toStdString();
    context["library"] = report.library.toStdString();
    context["viewContext"] = logTextOrNull(report.context);
    context["silent"] = report.silent;
    context["timestamp"] = isoLocalTime(Clock::instance().now()).toStdString();
    // The message is the same for each such error; the type and library that tell them apart are
    // in the context.
    return log(QStringLiteral("[CRASH] UI Framework Error"), LogSeverity::error,
               LogOptions()
                   .withError(text)
                   .withStackTrace(stackTrace)
                   .withContext(std::move(context))
                   .withCallState()
                   .withSipState()
                   .withDeviceInfo());
}

// Records a dump left by an earlier launch. The call and SIP sections describe the present launch,
// since makeEntry reads them now. The entry is written before this returns.
QCoro::Task<void> ErrorLogService::logNativeCrashDump(WindowsNativeCrashReport report) {
    Json context = Json::object();
    context["dumpPath"] = report.dumpPath.toStdString();
    context["dumpFileName"] = report.dumpFileName().toStdString();
    context["dumpSizeBytes"] = report.dumpSizeBytes;
    context["dumpSize"] = formatBytes(report.dumpSizeBytes).toStdString();
    context["markerPath"] = report.markerPath.value_or(QStringLiteral("none")).toStdString();
    context["alreadyImported"] = report.alreadyImported;
    // Markers are added last and replace an equal key set above, such as "dumpSize".
    for (const auto &[key, value] : report.markers.items())
        context[key] = value;
    return log(QStringLiteral("[NATIVE WINDOWS CRASH] MiniDump captured from previous launch"), LogSeverity::fatal,
               LogOptions()
                   .withError(QStringLiteral("Native Windows process crash. Open the .dmp file in WinDbg for the "
                                             "native stack trace."))
                   .withContext(std::move(context))
                   .withCallState()
                   .withSipState()
                   .withDeviceInfo()
                   .writtenImmediately());
}

// Newest first, the reverse of the order the store deletes in. The list is empty before open() has
// succeeded and also when the folder has since been removed.
QFileInfoList ErrorLogService::getLogFiles() const {
    if (logFolder_.isEmpty() || !QDir(logFolder_).exists())
        return {};
    QFileInfoList files = LogFileStore::logFiles(logFolder_);
    std::stable_sort(files.begin(), files.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    return files;
}

QString ErrorLogService::getTotalLogSize() const {
    try {
        qint64 total = 0;
        for (const QFileInfo &file : getLogFiles()) {
            // QFileInfo caches what it has read, so a new one asks the disk again. The writer may
            // have deleted a file since the listing, and such a file adds nothing.
            QFileInfo fresh(file.filePath());
            if (fresh.exists())
                total += fresh.size();
        }
        return formatBytes(total);
    } catch (...) {
        return QStringLiteral("Unknown");
    }
}

// Units step at 1024: 1023 gives "1023 B", 1536 gives "1.5 KB" and 5242880 gives "5.00 MB". The
// unit is chosen before rounding, so 1048575 reads "1024.0 KB".
QString ErrorLogService::formatBytes(qint64 bytes) {
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes >= 1024 * 1024)
        return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 2) + QStringLiteral(" MB");
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

void logInfoInBackground(const QString &message, Json context) {
    LogOptions options;
    // A null context is left unset, so the entry has no context at all.
    if (!context.is_null())
        options = std::move(options).withContext(std::move(context));
    // Nobody awaits this task, so the caller carries on without waiting for the write and learns
    // nothing of its outcome.
    runDetached(ErrorLogService::instance().log(message, LogSeverity::info, std::move(options)));
}
