/*
 * Collects the values an about page shows: a version, a build date, log and crash dump sizes, and
 * the text of a log file. The functions share no state and do not call each other, so they can be
 * called in any order. Each reads its source again on every call and returns finished text or
 * numbers.
 */
#include "Features/settings_feature/logic/about_facts.h"

#include "build_date.h"
#include "core/app/environment_file.h"
#include "services/error_log_service.h"
#include "services/windows_native_crash_service.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

namespace about_facts {

QString versionText() {
    const EnvironmentFile &environment = EnvironmentFile::instance();
    const QString named =
        environment.isLoaded() ? environment.value(QStringLiteral("WINDOWS_VERSION_NAME")) : QString();
    return named.isEmpty() ? QCoreApplication::applicationVersion() : named;
}

QString buildDateText() {
    // Needs an ISO date in the macro; with anything else the QDate is invalid and the text comes
    // out empty.
    const QDate built = QDate::fromString(QStringLiteral(KIVORA_BUILD_DATE), Qt::ISODate);
    return QLocale(QLocale::English).toString(built, QStringLiteral("d MMMM yyyy"));
}

CrashLogsSummary crashLogsSummary() {
    CrashLogsSummary summary;
    summary.logSize = ErrorLogService::instance().getTotalLogSize();
    qint64 bytes = 0;
    const QList<WindowsNativeCrashReport> reports = WindowsNativeCrashService::getReports();
    for (const WindowsNativeCrashReport &report : reports)
        bytes += report.dumpSizeBytes;
    summary.dumpCount = int(reports.size());
    summary.dumpSize = ErrorLogService::formatBytes(bytes);
    return summary;
}

QString readLogText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Error reading log file: ") + file.errorString();
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily: the conversion to QString runs it, so hasError means something
    // only after this line. Being stateless, it counts a multi-byte character cut off at the end
    // of the file as an error instead of waiting for more bytes.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace about_facts
