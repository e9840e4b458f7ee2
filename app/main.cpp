#include "core/app/app_environment.h"
#include "engine/app_entry.h"
#include "zambrel_app.h"

extern "C" Q_DECL_EXPORT QWidget *kivora_app_main(const KivoraAppContext *context) {
    AppEnvironment environment;
    environment.assetsPath = QString::fromUtf8(context->assetsPath);
    for (int i = 0; i < context->argumentCount; ++i)
        environment.entryArguments << QString::fromUtf8(context->arguments[i]);
    environment.messenger = context->messenger;
    AppEnvironment::set(std::move(environment));
    return new ZambrelApp;
}
