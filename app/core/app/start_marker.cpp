/*
 * Writes and removes a small text file recording the process id and the start time. The path is
 * worked out afresh on each call, so write and remove meet on the same file only while the
 * environment stays the same.
 */
#include "core/app/start_marker.h"

#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace StartMarker {

QString path() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A variable that names something other than an existing folder counts as unset.
    const QString folder = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("kivora_single_instance.lock"));
}

QString content(qint64 pid, qint64 epochMs) {
    return QStringLiteral("PID: %1\nTimestamp: %2\nKivora instance running").arg(pid).arg(epochMs);
}

void write() {
    // The folder may be shared (/tmp): a link planted at our name must not redirect the write.
    const QByteArray target = QFile::encodeName(path());
    // O_NOFOLLOW makes the open fail if the name is a symbolic link, and O_TRUNC drops the text of
    // the previous start.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error(std::string(target.constData()) + ": " + std::strerror(errno));
    const QByteArray bytes =
        content(QCoreApplication::applicationPid(), Clock::instance().now().toMSecsSinceEpoch()).toUtf8();
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // Saved now because close may overwrite errno.
    const int writeErrno = errno;
    ::close(fd);
    if (!written)
        throw std::runtime_error(std::string(target.constData()) + ": " + std::strerror(writeErrno));
}

void remove() { QFile::remove(path()); }

} // namespace StartMarker
