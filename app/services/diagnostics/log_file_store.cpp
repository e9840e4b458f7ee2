/*
 * Keeps one open log file in a folder and moves it aside when it grows too big. Public methods
 * that touch the open file take the mutex, while the private helpers expect it to be held already,
 * since QMutex is not recursive. open() must succeed before appends have any effect; until then
 * they return without writing. Opening a file can trigger a rotation, which opens a fresh file in
 * turn and then trims the folder.
 */
#include "services/diagnostics/log_file_store.h"

#include "core/utils/print_line.h"

#include "libs/base/private_files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

[[noreturn]] void fail(const QString &what) { throw std::runtime_error(what.toStdString()); }

} // namespace

QFileInfoList LogFileStore::logFiles(const QString &folder) {
    QFileInfoList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &info : entries) {
        // The match is case-sensitive. Rotated files end in ".log" too, so they count towards the
        // limit on kept files.
        if (info.fileName().endsWith(QLatin1String(".log")))
            files << info;
    }
    return files;
}

LogFileStore::LogFileStore(std::function<QByteArray(const QDateTime &)> header) : header_(std::move(header)) {}

// Month and day are padded to two digits: 7 March 2025 gives "kivora_log_2025-03-07.log".
QString LogFileStore::dailyFileName(const QDate &date) {
    return QStringLiteral("kivora_log_%1-%2-%3.log")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString LogFileStore::rotatedFileName(const QDateTime &now) {
    QString stamp = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Windows allows no colon in a file name, and the dot would look like an extension:
    // 14:05:09.123 becomes "14-05-09-123".
    stamp.replace(u':', u'-').replace(u'.', u'-');
    return QStringLiteral("kivora_log_") + stamp + QStringLiteral(".log");
}

void LogFileStore::open(const QString &folder, const QDateTime &now) {
    QMutexLocker lock(&mutex_);
    if (!kivora::private_files::makeFolder(folder))
        fail(QStringLiteral("Cannot create log folder ") + folder);
    // Logs an older version left readable to others become the agent's alone.
    kivora::private_files::tightenTree(folder);
    folder_ = folder;
    openDailyFile(now);
    // A day's log rarely reaches the rotation size, so old days are also dropped at each start.
    deleteOldFiles();
}

bool LogFileStore::isOpen() const {
    QMutexLocker lock(&mutex_);
    return file_.isOpen();
}

QString LogFileStore::currentFilePath() const {
    QMutexLocker lock(&mutex_);
    return file_.fileName();
}

void LogFileStore::append(const QByteArray &block, const QDateTime &now) {
    QMutexLocker lock(&mutex_);
    if (!file_.isOpen())
        return;
    write(block);
    // Counts queued writes only; appendAndSync neither advances the counter nor rotates. A write
    // that throws is not counted either.
    if (++writeCounter_ >= writesPerRotationCheck) {
        writeCounter_ = 0;
        checkRotation(now);
    }
}

void LogFileStore::appendAndSync(const QByteArray &block) {
    QMutexLocker lock(&mutex_);
    if (!file_.isOpen())
        return;
    write(block);
#ifdef Q_OS_UNIX
    ::fsync(file_.handle());
#endif
}

void LogFileStore::write(const QByteArray &bytes) {
    // QFile returns -1 on failure, so this one comparison covers both a failed and a short write.
    if (file_.write(bytes) != bytes.size())
        fail(file_.errorString());
}

void LogFileStore::openDailyFile(const QDateTime &now) {
    file_.close();
    file_.setFileName(QDir(folder_).filePath(dailyFileName(now.date())));
    // Asked before opening, because opening creates the file and the header belongs only at the
    // top of a new one.
    const bool isNew = !file_.exists();
    // Unbuffered: each block reaches the file at once, so readers and a crash see whole entries.
    const QIODevice::OpenMode mode = isNew ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append;
    if (!kivora::private_files::open(file_, mode | QIODevice::Unbuffered))
        fail(QStringLiteral("Cannot open ") + file_.fileName() + QStringLiteral(": ") + file_.errorString());
    if (isNew)
        write(header_(now));
    // Catches a file that an earlier run already left above the threshold. The call back from
    // checkRotation ends here, as the file is new and holds only its header.
    checkRotation(now);
}

void LogFileStore::checkRotation(const QDateTime &now) {
    // A file of exactly 5,242,880 bytes stays; one byte more rotates it.
    if (!file_.exists() || file_.size() <= rotationThresholdBytes)
        return;
    const QString current = file_.fileName();
    // Closed first because Windows refuses to rename a file that is open this way.
    file_.close();
    const QString rotated = QDir(folder_).filePath(rotatedFileName(now));
    if (!QFile::rename(current, rotated)) {
        // Keep writing to the big file rather than lose entries.
        kivora::private_files::open(file_, QIODevice::Append | QIODevice::Unbuffered);
        fail(QStringLiteral("Cannot rotate ") + current);
    }
    openDailyFile(now);
    deleteOldFiles();
}

void LogFileStore::deleteOldFiles() {
    QFileInfoList files = logFiles(folder_);
    if (files.size() <= filesKept)
        return;
    // Oldest first by modification time, so the deletion loop can stop as soon as enough are gone.
    std::stable_sort(files.begin(), files.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    qsizetype remaining = files.size();
    for (const QFileInfo &oldest : std::as_const(files)) {
        if (remaining <= filesKept)
            break;
        // Only a successful removal counts. With 12 files and the oldest one locked, the second
        // and third oldest go instead, leaving 10.
        if (QFile::remove(oldest.filePath())) {
            --remaining;
            printLine(QStringLiteral("[LOG] ErrorLogService: Deleted old log: ") + oldest.filePath());
        }
    }
}
