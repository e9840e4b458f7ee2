#pragma once

#include <QCoroTask>

#include <functional>

namespace kivora::sip {
class UserAgent;
}

// Start-up steps served by parts of the application that plug themselves in. An empty hook is a
// step that has nothing to do in this build.
struct StartupHooks {
    std::function<QCoro::Task<void>()> openPreferences;
    std::function<bool()> forcePhoneOnlyMode; // the stored "force_phone_only_mode"
    std::function<QCoro::Task<void>()> initializeTray;
    std::function<QCoro::Task<void>()> requestPermissions;
    std::function<QCoro::Task<void>()> startDeviceMonitoring;
    std::function<QCoro::Task<void>()> checkSipRegistration; // one tick of the registration timer
    std::function<QCoro::Task<void>()> initializeNotifications;
    std::function<QCoro::Task<void>()> setupInjector;
    // The shared SIP user agent the root view holds (made on first use); empty: the root holds none.
    std::function<kivora::sip::UserAgent *()> sipUserAgent;

    // What the application registers before start-up runs.
    static StartupHooks &installed();
};
