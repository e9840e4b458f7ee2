#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfoList>
#include <QMutex>
#include <QString>

#include <functional>

// The disk side of the application log: the daily file with its header, appends, size-based
// rotation and the clean-up of old files. Safe to call from the writer thread and, for immediate
// writes, from the UI thread. Failures throw std::runtime_error; callers decide what to print.
class LogFileStore {
public:
    static constexpr qint64 rotationThresholdBytes = 5 * 1024 * 1024;
    static constexpr int writesPerRotationCheck = 50;
    static constexpr int filesKept = 10;

    // header(now) gives the lines written at the top of a new daily file.
    explicit LogFileStore(std::function<QByteArray(const QDateTime &)> header);

    // Creates the folder when missing, opens today's file (creating it with its header) and
    // runs the rotation check.
    void open(const QString &folder, const QDateTime &now);
    bool isOpen() const;
    QString currentFilePath() const;

    // A queued write: appended without syncing; every 50th write runs the rotation check.
    void append(const QByteArray &block, const QDateTime &now);
    // An immediate write: appended and synced to disk before returning.
    void appendAndSync(const QByteArray &block);

    // The plain files of the folder whose names end in ".log", in no particular order.
    static QFileInfoList logFiles(const QString &folder);
    static QString dailyFileName(const QDate &date);
    static QString rotatedFileName(const QDateTime &now);

private:
    void openDailyFile(const QDateTime &now);
    void checkRotation(const QDateTime &now);
    void deleteOldFiles();
    void write(const QByteArray &bytes);

    mutable QMutex mutex_;
    std::function<QByteArray(const QDateTime &)> header_;
    QString folder_;
    QFile file_;
    int writeCounter_ = 0;
};
