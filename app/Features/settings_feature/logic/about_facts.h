#pragma once

#include <QCoroTask>
#include <QString>

// What the About tab shows of the application and its diagnostics.
namespace about_facts {

// The environment file's "WINDOWS_VERSION_NAME" when it has one, else the application's version.
QString versionText();
// The day this build was made, as "d MMMM yyyy" with English month names.
QString buildDateText();

struct CrashLogsSummary {
    QString logSize; // as the log service writes it, "Unknown" on failure
    int dumpCount = 0;
    QString dumpSize; // "0 B", "1.0 KB", "1.00 MB"
};
CrashLogsSummary crashLogsSummary();

// The whole file as UTF-8, or byte for byte as Latin-1 when it is not valid UTF-8; a file that cannot
// be read gives "Error reading log file: " and the reason.
QString readLogText(const QString &path);

} // namespace about_facts
