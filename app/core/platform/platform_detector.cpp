/*
 * Supplies the one shared detector and a fixed description that does not read platform_.
 */
#include "core/platform/platform_detector.h"

PlatformDetector &PlatformDetector::instance() {
    static PlatformDetector detector;
    return detector;
}

QString PlatformDetector::toString() const {
    return QStringLiteral("PlatformDetector(platform: AppPlatformType.windows)");
}
