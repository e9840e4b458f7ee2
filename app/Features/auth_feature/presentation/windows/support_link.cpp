/*
 * Works out the support address at each call and passes it to the desktop.
 */
#include "Features/auth_feature/presentation/windows/support_link.h"

#include "core/app/environment_file.h"

#include <QDesktopServices>

QUrl SupportLink::address() {
    QString configured = EnvironmentFile::instance().value(QString::fromLatin1(settingKey)).trimmed();
    // A blank setting in the file counts as unset. A filled but unusable one does not: it skips
    // the process environment and ends at the default.
    if (configured.isEmpty())
        configured = qEnvironmentVariable(settingKey).trimmed();
    const QUrl url(configured, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
        !url.host().isEmpty())
        return url;
    return QUrl(QString::fromLatin1(defaultAddress));
}

bool SupportLink::open() { return QDesktopServices::openUrl(address()); }
