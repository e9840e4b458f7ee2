#pragma once

// The one C entry point an application library for the stand-in engine exports.

#include <windows.h>

namespace kivora::standin {
class BinaryMessenger;
class Engine;
} // namespace kivora::standin

extern "C" {

struct KivoraStandinAppContext {
    const char *const *arguments; // the entry arguments, UTF-8
    int argumentCount;
    const char *assetsPath; // UTF-8
    kivora::standin::BinaryMessenger *messenger;
    kivora::standin::Engine *engine;
    HWND view; // the view window the application draws into
};

// 0 when the application started; anything else makes the engine fail to start.
typedef int (*KivoraStandinAppEntryPoint)(const KivoraStandinAppContext *context);
}

#define KIVORA_STANDIN_APP_ENTRY_SYMBOL "kivora_app_main"
