/*
 * Wraps Qt's event dispatch in a catch-all and passes an escaped exception to one process-wide
 * handler. The exception is printed to stderr when no handler is set, or when the handler returns
 * false or throws.
 */
#include "engine/engine_application.h"

#include <cstdio>

namespace kivora::engine {

namespace {
EngineApplication::UncaughtErrorHandler &handler() {
    // Built on first use, so a handler can be installed before the application object exists.
    static EngineApplication::UncaughtErrorHandler instance;
    return instance;
}

void printDropped(std::exception_ptr error) {
    try {
        // An exception_ptr does not expose its type, so it is rethrown to reach what().
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Uncaught exception in an event handler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Uncaught non-standard exception in an event handler\n");
    }
}
} // namespace

void EngineApplication::setUncaughtErrorHandler(UncaughtErrorHandler h) { handler() = std::move(h); }

bool EngineApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        bool handled = false;
        if (handler()) {
            try {
                handled = handler()(error);
            } catch (...) {
                // A failing handler must not take the process down either.
            }
        }
        if (!handled)
            printDropped(error);
        return false;
    }
}

} // namespace kivora::engine
