#pragma once

// The one C entry point the application library exports, and what the engine hands it.

class QWidget;

namespace kivora::engine {
class BinaryMessenger;
}

extern "C" {

struct KivoraAppContext {
    const char *const *arguments; // the entry arguments, UTF-8
    int argumentCount;
    const char *assetsPath; // UTF-8 path of the assets folder
    kivora::engine::BinaryMessenger *messenger;
};

// Builds the application and returns its root view, owned by the caller; null on failure.
typedef QWidget *(*KivoraAppEntryPoint)(const KivoraAppContext *context);
}

#define KIVORA_APP_ENTRY_SYMBOL "kivora_app_main"
