/*
 * Reads crash dumps and key=value marker files from one folder, passes them to the error log, and
 * leaves an extra file beside each dump or breadcrumb that has been imported. An import goes from
 * getReports, which pairs the dumps with the folder's merged markers, through the log to
 * writeSynced, whose file makes the next getReports set alreadyImported. With no dump present, the
 * breadcrumb is reported on its own. In the other direction writeBreadcrumb formats lines that
 * readMarkers can parse and saves them on a worker. Import before writing a run's first
 * breadcrumb, because that write replaces what the previous run left.
 */
#include "services/windows_native_crash_service.h"

#include "core/app/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "services/diagnostics/local_time.h"
#include "services/diagnostics/log_redaction.h"
#include "services/diagnostics/serial_worker.h"
#include "services/error_log_service.h"

#include "libs/base/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Replaces the file's content with text and syncs it to disk.
void writeSynced(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!kivora::private_files::open(file, QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    // A short write counts as a failure too. flush() has to come before fsync, which covers only
    // what Qt's buffer has already handed to the system.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
#ifdef Q_OS_UNIX
    ::fsync(file.handle());
#endif
}

QString nowIso() { return isoLocalTime(Clock::instance().now()); }

// Keeps a key or value on its own line.
QString escapeLineBreaks(QString text) {
    // An event "a", line feed, "b=c" stays one line in the file, so readMarkers finds no extra key
    // "b". Reading does not turn the escapes back into line breaks.
    return text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}

QString plainValue(const Json &value) { return value.is_null() ? QStringLiteral("null") : json::text(value); }

SerialWorker &breadcrumbWriter() {
    // Owned by the application object so the thread stops before Qt goes away.
    static QPointer<SerialWorker> worker;
    // The QPointer turns null when the application object deletes the worker, so a later call
    // makes a new one instead of following a dangling pointer.
    if (!worker)
        worker = new SerialWorker(QCoreApplication::instance());
    return *worker;
}

} // namespace

// Both failures end as nullopt, which callers treat as nothing to read or write, not as an error:
// importPendingReports then gives 0.
std::optional<QString> WindowsNativeCrashService::getNativeCrashDirectory() {
    const QString folder = AppPaths::crashDirectory();
    if (folder.isEmpty()) {
        printLine(QStringLiteral("[NATIVE CRASH] Error resolving crash dir: no application-support folder"));
        return std::nullopt;
    }
    if (!kivora::private_files::makeFolder(folder)) {
        printLine(QStringLiteral("[NATIVE CRASH] Error resolving crash dir: cannot create ") + folder);
        return std::nullopt;
    }
    return folder;
}

Json WindowsNativeCrashService::readMarkers(const QString &path) {
    Json markers = Json::object();
    QFile file(path);
    // A missing file is a normal case and gives an empty object; one that exists but cannot be
    // opened leaves markerReadError, so the two can be told apart.
    if (!file.exists())
        return markers;
    if (!file.open(QIODevice::ReadOnly)) {
        markers["markerReadError"] = file.errorString().toStdString();
        return markers;
    }
    const QByteArray bytes = file.readAll();
    // A report with a stray non-UTF-8 byte (a user name in the dump path) still has useful
    // markers: keep them, with the bad bytes replaced, and say so.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy result. Storing it as a QString runs the conversion here, and
    // hasError() below depends on that.
    const QString text = decoder.decode(bytes);
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // The first "=" splits the line, so a value may contain more of them: "path=a=b" gives key
        // "path" and value "a=b". The test below skips both lines without "=" (-1) and lines with
        // an empty key (0).
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 1)
            continue;
        markers[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
    }
    if (decoder.hasError())
        markers["markerReadError"] = "invalid UTF-8 in " + QFileInfo(path).fileName().toStdString();
    return markers;
}

QList<WindowsNativeCrashReport> WindowsNativeCrashService::getReports() {
    const std::optional<QString> folder = getNativeCrashDirectory();
    if (!folder || !QDir(*folder).exists())
        return {};
    const QDir dir(*folder);
    QFileInfoList dumps;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        // Matching the end of the name keeps the import marks out of the list: "a.dmp.imported"
        // does not end in ".dmp". The comparison is case-sensitive.
        if (info.fileName().endsWith(QLatin1String(".dmp")))
            dumps << info;
    }
    // The order decides which dumps are imported first when there are more than maxImportsPerCall.
    // Equal times keep the order of the directory listing.
    std::stable_sort(dumps.begin(), dumps.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });

    const QString nativePath = dir.filePath(nativeReportFileName);
    const QString breadcrumbPath = dir.filePath(breadcrumbFileName);
    Json markers = readMarkers(nativePath);
    const Json breadcrumbMarkers = readMarkers(breadcrumbPath);
    // The prefix keeps equal keys of the two files apart, including a markerReadError from each.
    for (const auto &[key, value] : breadcrumbMarkers.items())
        markers["lastBreadcrumb." + key] = value;
    // Names a single file although the markers may come from both; the host's report wins over the
    // breadcrumb.
    std::optional<QString> markerPath;
    if (QFile::exists(nativePath))
        markerPath = nativePath;
    else if (QFile::exists(breadcrumbPath))
        markerPath = breadcrumbPath;

    QList<WindowsNativeCrashReport> reports;
    for (const QFileInfo &dump : std::as_const(dumps)) {
        WindowsNativeCrashReport report;
        report.dumpPath = QDir::toNativeSeparators(dump.absoluteFilePath());
        report.dumpSizeBytes = std::max<qint64>(dump.size(), 0);
        // The marker files belong to the folder and not to one dump, so older dumps carry the same
        // markers as the newest.
        report.markers = markers;
        report.markerPath = markerPath ? std::optional(QDir::toNativeSeparators(*markerPath)) : std::nullopt;
        // Must be the same path that importPendingReports writes after logging, or a dump would be
        // imported at every start.
        report.alreadyImported = QFile::exists(dump.absoluteFilePath() + importedSuffix);
        reports << report;
    }
    return reports;
}

QCoro::Task<int> WindowsNativeCrashService::importPendingReports() {
    co_return co_await importPendingReports(ErrorLogService::instance());
}

QCoro::Task<int> WindowsNativeCrashService::importPendingReports(ErrorLogService &log) {
    int imported = 0;
    try {
        const QList<WindowsNativeCrashReport> reports = getReports();
        // The fallback needs a folder without dumps. Dumps that were imported earlier still count
        // as dumps and keep it from running.
        if (reports.isEmpty())
            co_await importBreadcrumbOnlyReport(log);
        for (const WindowsNativeCrashReport &report : reports) {
            // Only dumps logged in this call count towards the limit. With eight dumps, the newest
            // two already imported, this call takes the third to the seventh and leaves the eighth
            // for the next call.
            if (imported == maxImportsPerCall)
                break;
            if (report.alreadyImported)
                continue;
            QCoro::Task<void> logged = log.logNativeCrashDump(report);
            co_await std::move(logged);
            ++imported;
            // Marking follows logging, so an interruption in between repeats an entry instead of
            // losing it. The inner try keeps a failed mark from stopping the remaining dumps.
            try {
                writeSynced(QDir::fromNativeSeparators(report.dumpPath) + importedSuffix, nowIso().toUtf8());
            } catch (const std::exception &e) {
                printLine(QStringLiteral("[NATIVE CRASH] Failed to mark dump imported: ") + errorText(e));
            }
        }
        if (imported > 0) {
            co_await log.waitForPendingWrites();
            printLine(QStringLiteral("[NATIVE CRASH] Imported %1 Windows crash dump(s)").arg(imported));
        }
    } catch (const std::exception &e) {
        printLine(QStringLiteral("[NATIVE CRASH] Import failed: ") + errorText(e));
    }
    co_return imported;
}

QCoro::Task<void> WindowsNativeCrashService::importBreadcrumbOnlyReport(ErrorLogService &log) {
    try {
        const std::optional<QString> folder = getNativeCrashDirectory();
        if (!folder || !QDir(*folder).exists())
            co_return;
        const QString breadcrumbPath = QDir(*folder).filePath(breadcrumbFileName);
        const QFileInfo breadcrumb(breadcrumbPath);
        if (!breadcrumb.exists())
            co_return;
        const QFileInfo twin(breadcrumbPath + importedSuffix);
        // The breadcrumb's name is reused, so the mark's existence is not enough and the times are
        // compared. A breadcrumb of 10:00 with a mark of 10:05 is skipped; once rewritten at 11:00
        // it is reported again. Equal times count as reported.
        if (twin.exists() && breadcrumb.lastModified() <= twin.lastModified())
            co_return; // already reported

        Json context = Json::object();
        context["breadcrumbPath"] = QDir::toNativeSeparators(breadcrumbPath).toStdString();
        context["reason"] = "No .dmp file found. The app may have exited normally, aborted before dump capture, "
                            "or Windows Error Reporting did not run.";
        const Json markers = readMarkers(breadcrumbPath);
        // Copied after the fixed entries, so a marker called "reason" or "breadcrumbPath" replaces
        // the one set above.
        for (const auto &[key, value] : markers.items())
            context[key] = value;
        QCoro::Task<void> logged = log.log(
            QStringLiteral("[NATIVE WINDOWS CRASH] Previous run ended after native breadcrumb but no dump was created"),
            LogSeverity::warning, LogOptions().withContext(std::move(context)).withDeviceInfo().writtenImmediately());
        co_await std::move(logged);
        // Reached only when logging did not throw; otherwise the breadcrumb stays unmarked and the
        // next import tries again.
        writeSynced(breadcrumbPath + importedSuffix, nowIso().toUtf8());
    } catch (const std::exception &e) {
        printLine(QStringLiteral("[NATIVE CRASH] Failed to import breadcrumb-only report: ") + errorText(e));
    }
}

QString WindowsNativeCrashService::breadcrumbText(const QString &event, const Json &data, const QDateTime &now,
                                                  qint64 processId) {
    QString text = QStringLiteral("timestamp=") + isoLocalTime(now) + u'\n';
    text += QStringLiteral("event=") + escapeLineBreaks(event) + u'\n';
    text += QStringLiteral("processId=") + QString::number(processId) + u'\n';
    if (data.is_object()) {
        // Redaction works on the structured data, before keys and values are flattened into lines.
        // Data that is not an object adds no lines.
        const Json safeData = LogRedaction::redacted(data);
        for (const auto &[key, value] : safeData.items())
            text += escapeLineBreaks(QString::fromStdString(key)) + u'=' + escapeLineBreaks(plainValue(value)) + u'\n';
    }
    return text;
}

QCoro::Task<void> WindowsNativeCrashService::writeBreadcrumb(QString event, Json data) {
    try {
        const std::optional<QString> folder = getNativeCrashDirectory();
        if (!folder)
            co_return;
        const QString path = QDir(*folder).filePath(breadcrumbFileName);
        // Built before the hand-over to the worker, so the timestamp is that of the call and not
        // of the moment the write gets its turn.
        const QByteArray bytes =
            breadcrumbText(event, data, Clock::instance().now(), QCoreApplication::applicationPid()).toUtf8();
        // The lambda owns copies of path and bytes and catches its own write errors on the worker;
        // the outer catch covers the steps before it.
        auto written = breadcrumbWriter().run([path, bytes] {
            try {
                writeSynced(path, bytes);
            } catch (const std::exception &e) {
                printLine(QStringLiteral("[NATIVE CRASH] Failed to write breadcrumb: ") + errorText(e));
            }
        });
        co_await written;
    } catch (const std::exception &e) {
        printLine(QStringLiteral("[NATIVE CRASH] Failed to write breadcrumb: ") + errorText(e));
    }
}
