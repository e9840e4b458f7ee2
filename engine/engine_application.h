#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace kivora::engine {

// The process's Qt application. An exception that escapes an event handler or slot is handed to
// the installed handler instead of unwinding through Qt (which Qt does not survive).
class EngineApplication : public QApplication {
public:
    // Returns true when the error was handled; otherwise it is printed and dropped.
    using UncaughtErrorHandler = std::function<bool(std::exception_ptr)>;

    EngineApplication(int &argc, char **argv) : QApplication(argc, argv) {}

    static void setUncaughtErrorHandler(UncaughtErrorHandler handler);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace kivora::engine
