/*
 * Resolves the per-user folders from the organisation and application names and restricts access
 * to them. The other folder functions start from applicationSupportDirectory, which sets the names
 * first when they differ, because QStandardPaths builds its path from them.
 */
#include "core/app/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "libs/base/private_files.h"

namespace AppPaths {

void applyApplicationIdentity() {
    QCoreApplication::setOrganizationName(QString::fromLatin1(organizationName));
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(KIVORA_VERSION));
}

QString applicationSupportDirectory() {
    // The folder names must match the host's, whoever created the application object.
    if (QCoreApplication::organizationName() != QLatin1String(organizationName) ||
        QCoreApplication::applicationName() != QLatin1String(applicationName))
        applyApplicationIdentity();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString crashDirectory() {
    const QString support = applicationSupportDirectory();
    // Going on with an empty path would give a folder relative to the current directory instead of
    // a per-user one.
    if (support.isEmpty())
        return {};
    return QDir(support).filePath(QStringLiteral("ZambrelKivora/crashes"));
}

void securePrivateFolders() {
    const QString support = applicationSupportDirectory();
    if (support.isEmpty())
        return;
    kivora::private_files::makeFolder(support);
    // The organisation's folder above it is the program's own too.
    const QFileInfo organisation(QFileInfo(support).path());
    // The parent is tightened only when it bears the organisation's name; otherwise it may be a
    // folder that other programs share.
    if (organisation.fileName() == QLatin1String(organizationName))
        kivora::private_files::tighten(organisation.filePath());
    kivora::private_files::tightenTree(support);
}

} // namespace AppPaths
