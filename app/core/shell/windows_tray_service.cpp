/*
 * Drives the tray icon through a TrayFacility and the main window through WindowManager.
 * initialize sets tooltip, menu and icon, connects the facility's signals, and only then publishes
 * this service as the current SystemTrayHandle. From there a click arrives as a signal and starts
 * a coroutine that runs detached, because a slot cannot wait for one. exitApp ends telephony
 * first, then undoes the setup and calls the exit handler.
 */
#include "core/shell/windows_tray_service.h"

#include "core/app/start_marker.h"
#include "core/platform/telephony_exit.h"
#include "core/shell/qt_tray_facility.h"
#include "core/shell/window_manager.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

WindowsTrayService::WindowsTrayService(TrayFacility &facility, QObject *parent)
    : QObject(parent), facility_(facility), exit_([](int code) { QCoreApplication::exit(code); }) {}

// Clears the current handle only when it is still this service, so one installed later stays in
// place.
WindowsTrayService::~WindowsTrayService() {
    stopListening();
    if (SystemTrayHandle::current() == this)
        SystemTrayHandle::setCurrent(nullptr);
}

// Both objects are allocated once and never deleted, so neither is destroyed among the other
// statics at process end. The service keeps a reference to the facility, so that is made first.
WindowsTrayService &WindowsTrayService::instance() {
    static auto *facility = new QtTrayFacility;
    static auto *service = new WindowsTrayService(*facility);
    return *service;
}

QList<TrayMenuItem> WindowsTrayService::menuItems() {
    QList<TrayMenuItem> items;
    items.append({showKey, QStringLiteral("Show Kivora")});
    items.append({QString(), QString(), true, true});
    items.append({exitKey, QStringLiteral("Exit")});
    return items;
}

QCoro::Task<void> WindowsTrayService::initialize() {
    // A failed setup leaves the flag false, so a later call runs all the steps again.
    if (initialized_)
        co_return;
    printLine(QStringLiteral("Starting Windows System Tray initialization..."));
    try {
        QCoro::Task<void> toolTip = facility_.setToolTip(defaultToolTip);
        co_await toolTip;
        QCoro::Task<QList<TrayMenuItem>> menu = facility_.setContextMenu(menuItems());
        co_await menu;
        // setUpIcon handles the exceptions of its attempts itself, so a tray whose icon cannot be
        // set still gets its clicks connected and counts as initialised.
        QCoro::Task<void> icon = setUpIcon();
        co_await icon;
        listen();
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Failed to initialize Windows System Tray: ") + errorText(e));
        co_return;
    }
    // minimizeToTray does nothing until this is set, so it cannot hide the window before the tray
    // can bring it back.
    initialized_ = true;
    SystemTrayHandle::setCurrent(this);
    printLine(QStringLiteral("Windows System Tray initialized successfully - icon should be visible in system tray"));
}

// Tries three sources in turn and returns at the first that does not throw. executablePath_ is
// taken as a file path whose last part is dropped: /opt/app/bin/client leads to
// /opt/app/bin/app_icon.ico.
QCoro::Task<void> WindowsTrayService::setUpIcon() {
    const QString executable = executablePath_.isEmpty() ? QCoreApplication::applicationFilePath() : executablePath_;
    try {
        const QString directory = QFileInfo(executable).absolutePath();
        const QString iconPath = QDir(directory).filePath(QStringLiteral("app_icon.ico"));
        printLine(QStringLiteral("Executable path: ") + executable);
        printLine(QStringLiteral("Executable directory: ") + directory);
        printLine(QStringLiteral("Target icon path: ") + iconPath);
        const bool exists = QFileInfo::exists(iconPath);
        printLine(QStringLiteral("Icon file exists at target: ") + boolText(exists));
        // A missing file takes the same way as a failed setIcon: printed below, then the next
        // source.
        if (!exists)
            throw std::runtime_error("Icon file not found at target location");
        QCoro::Task<void> set = facility_.setIcon(iconPath);
        co_await set;
        printLine(QStringLiteral("Tray icon set successfully using copied icon file"));
        co_return;
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Failed to set tray icon using file: ") + errorText(e));
    }
    try {
        printLine(QStringLiteral("Trying executable embedded icon: ") + executable);
        QCoro::Task<void> set = facility_.setIcon(executable);
        co_await set;
        printLine(QStringLiteral("Tray icon set using executable embedded icon"));
        co_return;
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Failed to set tray icon using executable: ") + errorText(e));
    }
    try {
        printLine(QStringLiteral("Trying system default icon"));
        QCoro::Task<void> set = facility_.setIcon(QString());
        co_await set;
        printLine(QStringLiteral("Tray icon set to system default"));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("All tray icon attempts failed: ") + errorText(e));
    }
}

void WindowsTrayService::listen() {
    // Without this, a second call would connect the signals twice and run a click's action twice.
    stopListening();
    listening_.append(connect(&facility_, &TrayFacility::mouseDown, this, &WindowsTrayService::onMouseDown));
    listening_.append(
        connect(&facility_, &TrayFacility::menuItemClicked, this, &WindowsTrayService::onMenuItemClicked));
}

// Drops just the connections made in listen and empties the list, so a further call, as from the
// destructor after exitApp, does nothing.
void WindowsTrayService::stopListening() {
    for (const QMetaObject::Connection &connection : std::as_const(listening_))
        disconnect(connection);
    listening_.clear();
}

void WindowsTrayService::onMouseDown(Qt::MouseButton button) {
    if (button == Qt::LeftButton)
        runDetached(showWindow());
    else if (button == Qt::RightButton)
        runDetached(facility_.popUpContextMenu());
}

void WindowsTrayService::onMenuItemClicked(int id) {
    // The signal carries only an id, so the entry is looked up in the facility's menu and its key
    // picks the action. An entry added to menuItems needs a branch here too; an unknown id is
    // ignored.
    for (const TrayMenuItem &item : facility_.contextMenu()) {
        if (item.id != id)
            continue;
        if (item.key == showKey)
            runDetached(showWindow());
        else if (item.key == exitKey)
            runDetached(exitApp());
        return;
    }
}

// An exception from the window, such as QtWindowManager's when no widget is attached, surfaces at
// the co_await; the remaining steps are then skipped and the failure is printed.
QCoro::Task<void> WindowsTrayService::showWindow() {
    try {
        WindowManager &window = WindowManager::instance();
        QCoro::Task<void> show = window.show(); // restores a minimized window first
        co_await show;
        QCoro::Task<void> focus = window.focus();
        co_await focus;
        printLine(QStringLiteral("Window restored from system tray"));
        QCoro::Task<void> toolTip = facility_.setToolTip(defaultToolTip);
        co_await toolTip;
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Failed to show window: ") + errorText(e));
    }
}

QCoro::Task<void> WindowsTrayService::minimizeToTray() {
    if (!initialized_)
        co_return;
    try {
        QCoro::Task<void> hide = WindowManager::instance().hide();
        co_await hide;
        printLine(QStringLiteral("Window minimized to system tray"));
        QCoro::Task<void> toolTip = facility_.setToolTip(defaultToolTip);
        co_await toolTip;
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Failed to minimize to tray: ") + errorText(e));
    }
}

// Does not ask for initialized_, so a call brings the window up even when the tray setup failed.
// The call tooltip stays until showWindow or minimizeToTray puts the default back.
QCoro::Task<void> WindowsTrayService::showWindowForIncomingCall() {
    try {
        printLine(QStringLiteral("Showing window for incoming call"));
        WindowManager &window = WindowManager::instance();
        QCoro::Task<void> show = window.show();
        co_await show;
        QCoro::Task<void> focus = window.focus();
        co_await focus;
        QCoro::Task<void> toolTip = facility_.setToolTip(incomingCallToolTip);
        co_await toolTip;
        printLine(QStringLiteral("Window shown for incoming call"));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Failed to show window for incoming call: ") + errorText(e));
    }
}

QCoro::Task<void> WindowsTrayService::exitApp() {
    // The customer hears the call end and the PBX stops ringing this phone before the process goes.
    QCoro::Task<void> telephony = endTelephonyForExit(telephonyExitBound);
    co_await std::move(telephony);
    int code = 0;
    try {
        StartMarker::remove();
        // Comes before destroy, so a click cannot start another showWindow or exitApp while the
        // icon is being removed.
        stopListening();
        QCoro::Task<void> destroy = facility_.destroy();
        co_await destroy;
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Error during app exit: ") + errorText(e));
        // A failure skips the rest of the cleanup but not the exit: exit_ below still runs, with
        // 1.
        code = 1;
    }
    if (SystemTrayHandle::current() == this)
        SystemTrayHandle::setCurrent(nullptr);
    exit_(code);
}
