#pragma once

#include "core/utils/json_utils.h"
#include "services/windows_native_crash_report.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ErrorLogService;

// The application's side of the crash folder it shares with the host: imports the host's native
// crash dumps into the application log at start, and keeps "last_breadcrumb.txt" up to date so
// that a crash without a dump still says what telephony was doing. Keeps no state of its own.
//
// Start-up, right after the log is initialised: co_await WindowsNativeCrashService::importPendingReports();
class WindowsNativeCrashService {
public:
    static constexpr int maxImportsPerCall = 5;

    WindowsNativeCrashService() = delete;

    // The crash folder, created with missing parents; nullopt when it cannot be had (printed).
    static std::optional<QString> getNativeCrashDirectory();

    // The ".dmp" files of the crash folder, newest first, each with the folder's markers.
    static QList<WindowsNativeCrashReport> getReports();

    // Logs up to five dumps not imported yet as fatal entries and marks each imported; with no
    // dump at all, reports a breadcrumb left by a run that ended without one. Gives the number
    // of dumps imported now. Never throws.
    static QCoro::Task<int> importPendingReports(ErrorLogService &log);
    static QCoro::Task<int> importPendingReports();

    // Replaces "last_breadcrumb.txt" with the event and its data (values in insertion order).
    // Written on a background thread; callers need not wait. Line breaks in keys and values are
    // escaped so a value cannot forge marker lines; secrets and hidden caller numbers are masked.
    static QCoro::Task<void> writeBreadcrumb(QString event, Json data = Json::object());

    // The text written by writeBreadcrumb.
    static QString breadcrumbText(const QString &event, const Json &data, const QDateTime &now, qint64 processId);

    // key=value lines of a marker file (CR LF or LF). Lines without a key are skipped; a later
    // key replaces an earlier one. Read failures add "markerReadError".
    static Json readMarkers(const QString &path);

    static inline const QString nativeReportFileName = QStringLiteral("last_native_crash.txt");
    static inline const QString breadcrumbFileName = QStringLiteral("last_breadcrumb.txt");
    static inline const QString importedSuffix = QStringLiteral(".imported");

private:
    static QCoro::Task<void> importBreadcrumbOnlyReport(ErrorLogService &log);
};
