#include "core/app/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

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
    if (support.isEmpty())
        return {};
    return QDir(support).filePath(QStringLiteral("ZambrelKivora/crashes"));
}

} // namespace AppPaths
