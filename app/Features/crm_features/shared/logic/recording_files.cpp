#include "Features/crm_features/shared/logic/recording_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    QDir().mkpath(QFileInfo(path).path());
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return kivora::Failure(QStringLiteral("Cannot create %1: %2").arg(path, systemError()));
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return kivora::Failure(QStringLiteral("Cannot read %1: %2").arg(path, systemError()));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return kivora::Failure(QStringLiteral("%1 is not a private folder of this user").arg(path));
    return path;
}

kivora::Result<QString> writePrivate(const QByteArray &bytes, const QString &extension) {
    const kivora::Result<QString> folder = privateFolder();
    if (!folder)
        return folder;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = QStringLiteral("recording_%1.%2")
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                                 .arg(extension);
        const QString path = *folder + QLatin1Char('/') + name;
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return kivora::Failure(QStringLiteral("Cannot create %1: %2").arg(path, systemError()));
        }
        QFile file;
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) || file.write(bytes) != bytes.size() ||
            !file.flush()) {
            const QString why = file.errorString();
            file.close();
            QFile::remove(path);
            return kivora::Failure(why);
        }
        return path;
    }
    return kivora::Failure(QStringLiteral("Cannot create a recording file"));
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

kivora::Result<QString> writeTo(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        return kivora::Failure(file.errorString());
    return path;
}

} // namespace recording_files
