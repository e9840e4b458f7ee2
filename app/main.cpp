#include "core/app/app_environment.h"
#include "core/app/app_paths.h"
#include "core/services/session_hooks.h"
#include "core/shell/app_startup.h"
#include "core/shell/app_wiring.h"
#include "core/shell/window_manager.h"
#include "core/utils/run_detached.h"
#include "engine/app_entry.h"

#include <QVBoxLayout>

// The host embeds the returned view at once; start-up then fills it with the root view.
extern "C" Q_DECL_EXPORT QWidget *kivora_app_main(const KivoraAppContext *context) {
    AppPaths::applyApplicationIdentity();
    AppEnvironment environment;
    environment.assetsPath = QString::fromUtf8(context->assetsPath);
    for (int i = 0; i < context->argumentCount; ++i)
        environment.entryArguments << QString::fromUtf8(context->arguments[i]);
    environment.messenger = context->messenger;
    AppEnvironment::set(std::move(environment));

    auto *hostView = new QWidget;
    hostView->setObjectName(QStringLiteral("ApplicationView"));
    auto *layout = new QVBoxLayout(hostView);
    layout->setContentsMargins(0, 0, 0, 0);

    if (auto *window = dynamic_cast<QtWindowManager *>(&WindowManager::instance()))
        window->attach(hostView);

    installApplicationHooks(StartupHooks::installed(), SessionHooks::instance());

    // Start-up and its registration timer live as long as the process, whatever happens to the view.
    auto *startup = new AppStartup(hostView, StartupHooks::installed());
    runDetached(startup->run());
    return hostView;
}
