#include "Features/crm_features/shared/logic/recording_files.h"
#include "libs/base/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace recording_files {

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString folderPath(const QString &name) {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/') + name;
}

} // namespace

QString extensionForMime(const QString &mimeType) {
    const QString type = mimeType.trimmed().toLower();
    static const std::pair<const char *, const char *> table[] = {
        {"audio/wav", "wav"}, {"audio/x-wav", "wav"}, {"audio/wave", "wav"}, {"audio/vnd.wave", "wav"},
        {"audio/ogg", "ogg"}, {"audio/opus", "ogg"},  {"audio/aac", "aac"},  {"audio/x-aac", "aac"},
        {"audio/mp4", "m4a"}, {"audio/x-m4a", "m4a"}, {"audio/m4a", "m4a"},
    };
    for (const auto &[mime, extension] : table) {
        if (type == QLatin1String(mime))
            return QLatin1String(extension);
    }
    return QStringLiteral("mp3");
}

QString saveName(const QString &suggested, const QString &extension) {
    static const QRegularExpression forbidden(QStringLiteral(R"([/\\:*?"<>|\s]+)"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString name = suggested;
    name.replace(forbidden, QStringLiteral("_"));
    name.replace(underscores, QStringLiteral("_"));
    if (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    if (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("record");
    const QString ending = QLatin1Char('.') + extension.toLower();
    return name.toLower().endsWith(ending) ? name : name + ending;
}

kivora::Result<QString> privateFolder(const QString &name) {
    const QString path = folderPath(name);
    const QByteArray native = QFile::encodeName(path);
    // The cache folder holding it may be new too: owner-only like every folder the program makes.
    kivora::private_files::makeFolder(QFileInfo(path).path());
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return kivora::Failure(QStringLiteral("Cannot create %1: %2").arg(path, systemError()));
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return kivora::Failure(QStringLiteral("Cannot read %1: %2").arg(path, systemError()));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return kivora::Failure(QStringLiteral("%1 is not a private folder of this user").arg(path));
    return path;
}

kivora::Result<std::unique_ptr<QFile>> createPrivate(const QString &extension) {
    const kivora::Result<QString> folder = privateFolder();
    if (!folder)
        return kivora::Failure(folder.error());
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = QStringLiteral("recording_%1.%2")
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                                 .arg(extension);
        const QString path = *folder + QLatin1Char('/') + name;
        // NewOnly creates exclusively (O_EXCL), so a link planted under the name is never followed.
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            struct stat info {};
            if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
                continue; // the name is taken
            return kivora::Failure(QStringLiteral("Cannot create %1: %2").arg(path, file->errorString()));
        }
        return file;
    }
    return kivora::Failure(QStringLiteral("Cannot create a recording file"));
}

namespace {

// Fills a new private file through write, or removes it: its path, or why it failed.
kivora::Result<QString> fillPrivateRecording(const QString &extension,
                                             const std::function<kivora::Result<>(QFile &)> &write) {
    kivora::Result<std::unique_ptr<QFile>> created = createPrivate(extension);
    if (!created)
        return kivora::Failure(created.error());
    std::unique_ptr<QFile> file = std::move(created).value();
    const QString path = file->fileName();
    kivora::Result<> written = write(*file);
    if (written && !file->flush())
        written = kivora::Failure(file->errorString());
    file->close();
    if (!written) {
        QFile::remove(path);
        return kivora::Failure(written.error());
    }
    return path;
}

// Copies all of source into target, a piece at a time so that no recording is held whole in memory.
kivora::Result<> copyRecordingInto(const QString &source, QFileDevice &target) {
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return kivora::Failure(input.errorString());
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    while (true) {
        const qint64 read = input.read(piece.data(), piece.size());
        if (read < 0)
            return kivora::Failure(input.errorString());
        if (read == 0)
            return {};
        const qint64 written = target.write(piece.constData(), read);
        if (written < 0)
            return kivora::Failure(target.errorString());
        if (written != read) // no error of its own: the file may not grow further (a full disk, a size limit)
            return kivora::Failure(QStringLiteral("Only part of the recording could be written to %1.")
                                       .arg(QFileInfo(target.fileName()).fileName()));
    }
}

} // namespace

kivora::Result<QString> writePrivate(const QByteArray &bytes, const QString &extension) {
    return fillPrivateRecording(extension, [&bytes](QFile &file) -> kivora::Result<> {
        if (file.write(bytes) != bytes.size())
            return kivora::Failure(file.errorString());
        return {};
    });
}

kivora::Result<QString> copyPrivate(const QString &source, const QString &extension) {
    return fillPrivateRecording(extension, [&source](QFile &file) { return copyRecordingInto(source, file); });
}

void purge() {
    const QString path = folderPath(QStringLiteral("recordings"));
    struct stat info {};
    // Never follow a link planted in place of the folder.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return;
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QFileInfo &file : files)
        QFile::remove(file.filePath());
}

void installCleanup() {
    purge();
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { purge(); });
}

kivora::Result<QString> copyTo(const QString &source, const QString &path) {
    // Written beside the chosen file and renamed over it on commit: a full disk or a lost folder half-way
    // must not destroy the file the user chose to replace.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return kivora::Failure(file.errorString());
    // A recording holds the customer's voice: for this user alone, before any of it is written. QSaveFile
    // would give a new file the umask's mode (readable by all) and a replaced one the mode it had.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString why = file.errorString();
        file.cancelWriting();
        return kivora::Failure(QStringLiteral("Cannot make %1 private: %2").arg(path, why));
    }
    const kivora::Result<> copied = copyRecordingInto(source, file);
    if (!copied) {
        file.cancelWriting();
        return kivora::Failure(copied.error());
    }
    if (!file.commit())
        return kivora::Failure(file.errorString());
    return path;
}

} // namespace recording_files
