#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One sheet of a call-list workbook: the titles and, per call, its texts ("N/A" already in place).
struct SheetLayout {
    QString sheetName;
    QString filePrefix;
    QStringList titles;
    QList<QStringList> rows;
};

// Writes call lists into XLSX workbooks and hands a written one on. Every cell is a text cell, so a value that
// begins with "=" stays text; titles are bold and centred on #D9EAD3, every column 20 wide.
class ExcelExportService {
public:
    using Progress = std::function<void(double)>;

    // prefix, "_<start>_to_<end>" when both are given, "_", the moment as "yyyyMMdd_HHmmss", ".xlsx"; every
    // character that Windows or Linux refuses in a file name, and blanks, become "-".
    static QString fileName(const QString &prefix, const std::optional<QString> &startDate,
                            const std::optional<QString> &endDate, const QDateTime &moment);
    // The documents folder, or the one set for this run.
    static QString exportFolder();
    static void setExportFolder(std::optional<QString> folder);

    // Writes the workbook at path, replacing a file there; false on any failure. Runs on any thread; progress
    // (0 to 1) is called on that thread.
    static bool writeWorkbook(const SheetLayout &layout, const QString &path, const Progress &progress = {});

    // Writes layout into the export folder on a worker thread; the file written, or none on any failure.
    // progress is called on the caller's thread.
    static QCoro::Task<std::optional<QString>> exportSheet(SheetLayout layout, std::optional<QString> startDate,
                                                           std::optional<QString> endDate, Progress progress = {});

    // The desktop has no share sheet: shows the file in its folder and puts its path on the clipboard. Never
    // fails; false when the file is gone or nothing could be done.
    static bool shareExcelFile(const QString &path, const QString &text);
};
