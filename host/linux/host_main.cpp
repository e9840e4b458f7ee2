/*
 * Starts the host in a fixed order: crash hooks, engine project, Qt application, view controller,
 * window, event loop. The project finds its data folder from the executable's own location, and
 * the controller built on it moves into the window. The window's destruction ends the event loop.
 */
#include "host/linux/host_main.h"

#include "engine/engine_project.h"
#include "engine/view_controller.h"
#include "host/linux/crash_handler.h"
#include "host/linux/main_window.h"

#include <QApplication>

#include <cstdio>
#include <system_error>

namespace kivora::host {

std::filesystem::path dataFolderBeside(const std::filesystem::path &executable) {
    return executable.parent_path() / "data";
}

// The std::min keeps the range empty when argc is 0; with argc 3 the last two arguments remain.
std::vector<std::string> entryArgumentsOf(int argc, char **argv) {
    // Linux hands arguments over as bytes; they are UTF-8 on every supported system.
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

namespace {

std::filesystem::path currentExecutable(const char *argv0) {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable /proc link, argv[0] is resolved against the working directory.
    if (error)
        path = std::filesystem::absolute(argv0 ? argv0 : "kivora", error);
    return path;
}

} // namespace

int runHost(int argc, char **argv) {
    installCrashHooks();
    engine::EngineProject project(dataFolderBeside(currentExecutable(argc > 0 ? argv[0] : nullptr)));
    project.setEntryArguments(entryArgumentsOf(argc, argv));

    QApplication *application = engine::ViewController::ensureApplication(argc, argv);
    auto controller =
        std::make_unique<engine::ViewController>(MainWindow::kSize.width(), MainWindow::kSize.height(), project);
    if (!controller->isValid()) {
        std::fprintf(stderr, "kivora: %s\n", qPrintable(controller->errorString()));
        return 1;
    }

    auto *window = new MainWindow(std::move(controller));
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, application, &QCoreApplication::quit);
    // Closing deletes the window, and its destruction, not the last window's closing, is what
    // quits.
    application->setQuitOnLastWindowClosed(false);
    return application->exec() == 0 ? 0 : 1;
}

} // namespace kivora::host
