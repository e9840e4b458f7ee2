#pragma once

#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/app/startup_hooks.h"
#include "core/di/injection_container.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/routing/app_router.h"
#include "core/routing/navigator.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/shell/app_wiring.h"
#include "core/shell/window_manager.h"
#include "core/theme/app_fonts.h"
#include "dev_server.h"
#include "support/every_right.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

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

// The application's root view in a new window of the given size, showing only the named route.
inline ZambrelApp *showRootView(std::unique_ptr<QWidget> &window, QtWindowManager &windowManager, QSize size,
                                const QString &route) {
    window = std::make_unique<QWidget>();
    (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
    windowManager.attach(window.get());
    auto *root = new ZambrelApp(window.get());
    window->layout()->addWidget(root);
    window->resize(size);
    window->show();
    root->navigator()->pushAndRemoveUntil(AppRouter::generateRoute({route, std::nullopt}),
                                          [](const Route &) { return false; });
    return root;
}

// Saves a picture of the window under KIVORA_SCREENSHOT_DIR when it is set; false when saving failed.
inline bool saveScreenshot(QWidget *window, const QString &name) {
    const QString dir = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR");
    return dir.isEmpty() || window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Stores the session of agent@acme.test, signed in on the local server at port, as sign-in does, with
// numbers shown, and opens the phone and the dashboard.
inline void storeSignedInAgent(quint16 port) {
    using server_test::await;
    SharedPref &prefs = SharedPref::preferences();
    await(prefs.setString(QStringLiteral("serverMode"), QStringLiteral("local")));
    await(prefs.setBool(QStringLiteral("showCid"), true));
    HttpClient plain;
    const HttpResponse login = await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port)),
                                                Json{{"email", "agent@acme.test"}, {"password", "Agent#1001"}}));
    const QString token = QString::fromStdString(login.json()["data"]["access_token"].get<std::string>());
    await(prefs.setString(QStringLiteral("accessToken"), token));
    await(prefs.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
    await(prefs.setString(QStringLiteral("firstName"), QStringLiteral("Lina")));
    await(prefs.setString(QStringLiteral("lastName"), QStringLiteral("Haddad")));
    await(prefs.setString(QStringLiteral("sipExtension"), QStringLiteral("1001")));
    await(prefs.setString(QStringLiteral("email"), QStringLiteral("agent@acme.test")));
    HttpClientFactory::setAuthorizationHeader(token);
    appModeNotifier().setValue(AppMode::phoneAndDashboard);
}

// The start the screen tests share: the server and the shell, agent@acme.test holding every right, fresh
// preferences in preferences, the application's services, and the agent signed in. Answers the server's port
// (0: not started, and nothing else done).
inline quint16 startSignedInWithEveryRight(DevServer &server, QtWindowManager &windowManager,
                                           const QTemporaryDir &preferences) {
    const quint16 port = startServerAndShell(server, windowManager);
    if (port == 0)
        return 0;
    server.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), everyRight());
    server_test::openFreshPreferences(preferences);
    server_test::await(setupInjector());
    storeSignedInAgent(port);
    return port;
}

} // namespace settings_test
