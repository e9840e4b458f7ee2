#pragma once

#include "core/app/app_environment.h"
#include "core/app/startup_hooks.h"
#include "core/networking/base_url.h"
#include "core/services/session_hooks.h"
#include "core/shell/app_wiring.h"
#include "core/shell/window_manager.h"
#include "core/theme/app_fonts.h"
#include "dev_server.h"

#include <QtTest>

// What the settings screens' tests share.
namespace settings_test {

// The local server with its fixtures as the tenants' service, the application's assets, fonts and
// desktop hooks, and the window manager the views reach. Answers the server's port (0: not started).
inline quint16 startServerAndShell(DevServer &server, QtWindowManager &windowManager) {
    server.loadFixtures();
    const quint16 port = server.start();
    if (port == 0)
        return 0;
    ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
    AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
    AppFonts::install();
    StartupHooks startup;
    installApplicationHooks(startup, SessionHooks::instance());
    WindowManager::setInstance(&windowManager);
    return port;
}

} // namespace settings_test
