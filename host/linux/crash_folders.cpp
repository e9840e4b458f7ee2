#include "host/linux/crash_folders.h"

#include "host/common/crash_folder.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>

namespace kivora::host {

std::optional<std::string> supportCrashFolder() {
    // The same base QStandardPaths gives the application for its support folder.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        return std::nullopt;
    std::string path = QDir::cleanPath(dataHome).toStdString();
    for (const char *name : crash_folder::kSupportFolder)
        path.append("/").append(name);
    for (const char *name : crash_folder::kCrashFolder)
        path.append("/").append(name);
    if (!QDir().mkpath(QString::fromStdString(path)))
        return std::nullopt;
    return path;
}

std::string temporaryFolder() {
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace kivora::host
