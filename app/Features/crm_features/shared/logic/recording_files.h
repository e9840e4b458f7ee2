#pragma once

#include "libs/base/result.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

// Where recordings go on this computer, and what they are called.
namespace recording_files {

// The one MIME table: "wav", "ogg", "aac", "m4a", else "mp3"; the type is compared in lower case.
QString extensionForMime(const QString &mimeType);

// A file name from a suggestion: runs of / \ : * ? " < > | and whitespace become one "_", runs of "_" one "_",
// one "_" trimmed at each end, "record" when nothing is left; the extension appended unless it already ends so.
QString saveName(const QString &suggested, const QString &extension);

// The user's private folder for recordings handed to the system's player (created 0700 when missing). A folder
// there that another user owns, that others may read, or that is a link is refused.
kivora::Result<QString> privateFolder(const QString &name = QStringLiteral("recordings"));
// The user's private folder of shared recordings, kept for the application the user hands them to.
inline kivora::Result<QString> shareFolder() { return privateFolder(QStringLiteral("Kivora")); }

// A new file of the private folder (0600, created exclusively under an unguessable name), open for writing.
kivora::Result<std::unique_ptr<QFile>> createPrivate(const QString &extension);
// Writes bytes into a new file of the private folder and returns its path.
kivora::Result<QString> writePrivate(const QByteArray &bytes, const QString &extension);
// Copies the file at source into a new file of the private folder and returns its path.
kivora::Result<QString> copyPrivate(const QString &source, const QString &extension);

// Deletes every recording in the private folder: at exit (the player has had them while the application ran)
// and at start (what a crash left behind).
void purge();

// Purges now and again when the application quits.
void installCleanup();

// Copies the file at source to exactly path, replacing what is there only once the copy is whole and flushed:
// a failed write leaves the file that was there as it was. The written file is the user's alone (0600), also
// where it replaces one that others could read. Returns path.
kivora::Result<QString> copyTo(const QString &source, const QString &path);

} // namespace recording_files
