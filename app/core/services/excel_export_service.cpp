/*
 * Writes a sheet of texts to an XLSX file in the export folder and hands the finished file to the
 * user. exportSheet settles folder and name on the caller's thread, runs writeWorkbook on a pool
 * thread and awaits its answer through a promise, while progress values are posted back to the
 * caller's thread. shareExcelFile is a separate step that takes the path of an existing file.
 */
#include "core/services/excel_export_service.h"

#include "core/services/desktop_seams.h"
#include "core/utils/print_line.h"
#include "libs/base/private_files.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>

#include <xlsxwriter.h>

#include <memory>

namespace {

std::optional<QString> &folderOverride() {
    static std::optional<QString> folder;
    return folder;
}

// An XLSX cell holds at most 32767 characters; longer server texts are cut rather than losing the file.
constexpr int maxCellLength = 32767;

// A text of 40000 characters loses its last 7233. The cut is made before the conversion, because
// the limit counts characters and not UTF-8 bytes.
QByteArray cellText(const QString &text) {
    return (text.size() > maxCellLength ? text.left(maxCellLength) : text).toUtf8();
}

} // namespace

QString ExcelExportService::fileName(const QString &prefix, const std::optional<QString> &startDate,
                                     const std::optional<QString> &endDate, const QDateTime &moment) {
    QString datePart;
    // One date alone adds nothing to the name. Only this part has its refused characters replaced:
    // "1/5" and "2/5" become "_1-5_to_2-5", while the prefix is used as given.
    if (startDate && endDate)
        datePart = QLatin1Char('_') + *startDate + QStringLiteral("_to_") + *endDate;
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\s\\x00-\\x1F]"));
    datePart.replace(refused, QStringLiteral("-"));
    return prefix + datePart + QLatin1Char('_') + moment.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".xlsx");
}

QString ExcelExportService::exportFolder() {
    if (folderOverride())
        return *folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// nullopt ends the override and brings the documents folder back.
void ExcelExportService::setExportFolder(std::optional<QString> folder) { folderOverride() = std::move(folder); }

bool ExcelExportService::writeWorkbook(const SheetLayout &layout, const QString &path, const Progress &progress) {
    // A list of calls holds customers' numbers and names: the file is this user's alone before any row lands.
    // The writer opens the path as it is, so it keeps this mode; it would make a new file with the umask's.
    {
        // The inner scope closes this handle before the writer opens the same path.
        QFile made(path);
        if (!kivora::private_files::open(made, QIODevice::WriteOnly | QIODevice::Truncate)) {
            printLine(QStringLiteral("Error exporting to Excel: ") + made.errorString());
            return false;
        }
    }
    const QByteArray file = QFile::encodeName(path);
    const QByteArray temporaryFolder = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(temporaryFolder.constData());
    lxw_workbook *book = workbook_new_opt(file.constData(), &options);
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, layout.sheetName.toUtf8().constData());
    lxw_format *title = workbook_add_format(book);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_bg_color(title, 0xD9EAD3);
    format_set_pattern(title, LXW_PATTERN_SOLID);
    // Once a write fails, written stops the loops, but control still reaches workbook_close, which
    // also frees the book.
    bool written = sheet != nullptr;
    for (int column = 0; written && column < layout.titles.size(); ++column)
        written = worksheet_write_string(sheet, 0, lxw_col_t(column), cellText(layout.titles.at(column)).constData(),
                                         title) == LXW_NO_ERROR;
    const qsizetype count = layout.rows.size();
    // About twenty reports per sheet: 100 rows give a step of 5. Under 20 rows the division yields
    // 0, which the minimum of 1 keeps out of the modulo below. With 45 rows the step is 2 and the
    // last report is 44/45, so 1.0 is not a dependable sign of the end.
    const qsizetype step = qMax<qsizetype>(1, count / 20);
    for (qsizetype row = 0; written && row < count; ++row) {
        const QStringList &values = layout.rows.at(row);
        // Sheet row 0 holds the titles, so data row 0 lands in sheet row 1.
        for (int column = 0; written && column < values.size(); ++column)
            written = worksheet_write_string(sheet, lxw_row_t(row + 1), lxw_col_t(column),
                                             cellText(values.at(column)).constData(), nullptr) == LXW_NO_ERROR;
        if (progress && (row + 1) % step == 0)
            progress(double(row + 1) / double(count));
    }
    // Without titles the last column index would be -1, which wraps to a huge value in the
    // unsigned column type.
    if (written && !layout.titles.isEmpty())
        written = worksheet_set_column(sheet, 0, lxw_col_t(layout.titles.size() - 1), 20, nullptr) == LXW_NO_ERROR;
    const lxw_error closed = workbook_close(book);
    // Closing is what writes the workbook out, so its result counts as much as the cell writes. A
    // partial file is removed rather than left looking like an export.
    if (!written || closed != LXW_NO_ERROR) {
        printLine(QStringLiteral("Error exporting to Excel: ") + QString::fromUtf8(lxw_strerror(closed)));
        QFile::remove(path);
        return false;
    }
    return true;
}

QCoro::Task<std::optional<QString>> ExcelExportService::exportSheet(SheetLayout layout,
                                                                    std::optional<QString> startDate,
                                                                    std::optional<QString> endDate, Progress progress) {
    const QString folder = exportFolder();
    // The documents location can come back empty; mkpath also succeeds when the folder already
    // exists.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        printLine(QStringLiteral("Error exporting to Excel: no documents folder"));
        co_return std::nullopt;
    }
    const QString path =
        QDir(folder).filePath(fileName(layout.filePrefix, startDate, endDate, QDateTime::currentDateTime()));
    printLine(QStringLiteral("Saving Excel file to: ") + path);
    // Progress crosses back to this thread; a receiver gone by then drops it.
    auto *relay = new QObject;
    // relay belongs to the calling thread, so calls queued on it run there and not on the pool
    // thread that reports.
    QPointer<QObject> guard(relay);
    auto report = [guard, progress](double value) {
        if (!progress)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, progress, value] {
                if (guard)
                    progress(value);
            },
            Qt::QueuedConnection);
    };
    // Shared because a QPromise can only be moved, while the pool's callable may have to be
    // copied.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, layout = std::move(layout), path, report] {
        promise->addResult(writeWorkbook(layout, path, report));
        promise->finish();
    });
    const bool written = co_await done;
    // Deleted through the event loop, so progress calls posted earlier are delivered before relay
    // goes.
    relay->deleteLater();
    if (!written)
        co_return std::nullopt;
    printLine(QStringLiteral("Excel file written successfully"));
    co_return path;
}

bool ExcelExportService::shareExcelFile(const QString &path, const QString &text) {
    printLine(QStringLiteral("Sharing file: ") + path);
    const QFileInfo file(path);
    if (!file.exists()) {
        printLine(QStringLiteral("Error: File does not exist for sharing"));
        return false;
    }
    // Both are tried whatever the first one answers, and one success is enough: the path is on the
    // clipboard or the folder is on screen. The text goes only into the printed line.
    const bool copied = DesktopSeams::copyToClipboard(file.absoluteFilePath());
    const bool shown = DesktopSeams::openFolder(file.absolutePath());
    if (!copied && !shown) {
        printLine(QStringLiteral("Error sharing file: no share facility"));
        return false;
    }
    printLine(QStringLiteral("File shared successfully: ") + text);
    return true;
}
