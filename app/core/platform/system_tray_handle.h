#pragma once

#include <QCoroTask>

// What the main window needs of the tray icon: a place to hide to. Set by the tray service once
// its icon is up; without one, closing the window ends the application.
class SystemTrayHandle {
public:
    virtual ~SystemTrayHandle() = default;
    virtual QCoro::Task<void> minimizeToTray() = 0;

    static SystemTrayHandle *current();
    static void setCurrent(SystemTrayHandle *tray);
};
