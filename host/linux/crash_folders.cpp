/*
 * Tries the user's data folder first and the temporary folder second, and hands out a crash path
 * only after its folder was made. A failure at any step of the first choice falls through to the
 * second, and there is no result when both fail.
 */
#include "host/linux/crash_folders.h"

#include "host/common/crash_folder.h"
#include "libs/base/private_files.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>

namespace kivora::host {

namespace {

// Dumps hold the process's memory: the folders are the user's alone.
bool makeFolder(const std::string &path) { return kivora::private_files::makeFolder(QString::fromStdString(path)); }

std::optional<std::string> supportCrashFolder() {
    // The same base QStandardPaths gives the application for its support folder.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative path would depend on the working directory, so it counts as no support folder.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        return std::nullopt;
    std::string path = QDir::cleanPath(dataHome).toStdString();
    for (const char *name : crash_folder::kSupportFolder)
        path.append("/").append(name);
    for (const char *name : crash_folder::kCrashFolder)
        path.append("/").append(name);
    if (!makeFolder(path))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<std::string> crashFolder() {
    if (auto folder = supportCrashFolder())
        return folder;
    std::string fallback = temporaryFolder() + "/" + crash_folder::kTemporaryCrashFolder;
    if (!makeFolder(fallback))
        return std::nullopt;
    return fallback;
}

std::string temporaryFolder() {
    const char *tmp = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR gives "/tmp".
    std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    // "/var/tmp//" becomes "/var/tmp", while a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace kivora::host
