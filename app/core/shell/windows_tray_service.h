#pragma once

#include "core/platform/system_tray_handle.h"
#include "core/shell/tray_facility.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

// The process's tray icon, its tooltip and menu, and showing, hiding and ending the application.
// Closing the main window hides it here; the icon brings it back; the menu's Exit ends the process.
class WindowsTrayService : public QObject, public SystemTrayHandle {
    Q_OBJECT
public:
    static inline const QString defaultToolTip = QStringLiteral("Kivora");
    static inline const QString incomingCallToolTip = QStringLiteral("Kivora - Incoming Call!");
    static inline const QString showKey = QStringLiteral("show");
    static inline const QString exitKey = QStringLiteral("exit");
    // How long Exit waits for the SIP server to take the calls' end and the un-REGISTER.
    static constexpr std::chrono::seconds telephonyExitBound{3};

    // Works on facility (not owned); the window through WindowManager::instance().
    explicit WindowsTrayService(TrayFacility &facility, QObject *parent = nullptr);
    ~WindowsTrayService() override;

    // The process's one service on the desktop's tray; made on first use.
    static WindowsTrayService &instance();

    // Sets up tooltip, menu and icon once; on failure prints it and stays not initialised.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return initialized_; }

    QCoro::Task<void> showWindow();
    QCoro::Task<void> minimizeToTray() override;
    QCoro::Task<void> showWindowForIncomingCall();
    // Ends the agent's calls and unregisters (waiting at most telephonyExitBound), removes the start
    // marker and the icon, then ends the process (0; 1 when that fails).
    QCoro::Task<void> exitApp();

    // How the process ends; tests put their own here. Default: QCoreApplication::exit.
    void setExitHandler(std::function<void(int code)> handler) { exit_ = std::move(handler); }
    // The folder "app_icon.ico" is looked for in; default: the running executable's.
    void setExecutablePath(QString path) { executablePath_ = std::move(path); }

    TrayFacility &facility() { return facility_; }

private:
    static QList<TrayMenuItem> menuItems();
    QCoro::Task<void> setUpIcon();
    void listen();
    void stopListening();
    void onMouseDown(Qt::MouseButton button);
    void onMenuItemClicked(int id);

    TrayFacility &facility_;
    bool initialized_ = false;
    QList<QMetaObject::Connection> listening_;
    std::function<void(int)> exit_;
    QString executablePath_;
};
