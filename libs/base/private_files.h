#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <optional>

// The agent's files (logs, crash breadcrumbs with the last number, preferences with the tenant and
// extension) must not be readable by other users of a shared machine. Every folder and file the
// program keeps in its per-user locations is made through these, so it is owner-only whatever the
// umask, and so are the ones an older version left readable.
namespace kivora::private_files {

inline constexpr QFileDevice::Permissions folderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr QFileDevice::Permissions filePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Sets a file or folder's owner-only mode; false when it does not exist or cannot be changed.
inline bool tighten(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QFileDevice::Permissions wanted = info.isDir() ? folderPermissions : filePermissions;
    return QFile::setPermissions(path, wanted);
}

// Creates the folder with its missing parents, each owner-only. An existing folder is left as it
// is: it may be a fallback such as the documents folder, which is not the program's to change.
inline bool makeFolder(const QString &path) {
    if (path.isEmpty())
        return false;
    QStringList missing;
    for (QString folder = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        // Created owner-only at once, so nothing is readable for a moment; another process may
        // have made it meanwhile.
        if (!QDir().mkdir(folder, folderPermissions) && !QFileInfo(folder).isDir())
            return false;
    }
    return QFileInfo(path).isDir();
}

// Opens a file for writing; a new one is created owner-only, an existing one is tightened first.
inline bool open(QFile &file, QIODevice::OpenMode mode) {
    if (file.exists() && !file.setPermissions(filePermissions))
        return false;
    return file.open(mode, filePermissions);
}

// Opens a file written aside and renamed over the old one on commit; the new content is owner-only.
inline bool open(QSaveFile &file, QIODevice::OpenMode mode) {
    return file.open(mode) && file.setPermissions(filePermissions);
}

// Tightens a folder and everything below it. Links are not followed: what they point at is not ours.
inline void tightenTree(const QString &folder) {
    const QFileInfo root(folder);
    if (!root.isDir() || root.isSymLink())
        return;
    tighten(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isSymLink())
            tighten(info.filePath());
    }
}

} // namespace kivora::private_files
