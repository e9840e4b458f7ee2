/*
 * Picks the name at compile time; targets other than Windows and macOS report "linux".
 */
#include "core/app/platform_name.h"

QString platformName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}
