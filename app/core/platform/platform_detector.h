#pragma once

#include <QString>

enum class AppPlatformType { windows };

// Which platform the application runs as; it decides the SIP service implementation. This build
// always runs as the desktop ("windows") platform.
class PlatformDetector {
public:
    static PlatformDetector &instance();

    AppPlatformType currentPlatform() const { return platform_; }
    bool isAndroid() const { return false; }
    bool isWindows() const { return platform_ == AppPlatformType::windows; }
    // "PlatformDetector(platform: AppPlatformType.windows)"
    QString toString() const;

private:
    PlatformDetector() = default;
    AppPlatformType platform_ = AppPlatformType::windows;
};

inline PlatformDetector &platformDetector() { return PlatformDetector::instance(); }
