#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

// One entry of the tray menu. The facility gives each entry its id when the menu is set.
struct TrayMenuItem {
    QString key;
    QString label;
    bool isSeparator = false;
    bool disabled = false;
    int id = 0;
};

// The desktop's system tray as the tray service uses it: one icon with a tooltip and a menu.
// Operations throw std::runtime_error when the tray refuses them.
class TrayFacility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<void> setToolTip(QString text) = 0;
    // Replaces the menu; answers the items with their ids.
    virtual QCoro::Task<QList<TrayMenuItem>> setContextMenu(QList<TrayMenuItem> items) = 0;
    // An image file; the running executable's path for its own icon; empty for the system default.
    virtual QCoro::Task<void> setIcon(QString path) = 0;
    // Opens the menu at the icon without bringing the application to the front.
    virtual QCoro::Task<void> popUpContextMenu() = 0;
    // Removes the icon from the tray.
    virtual QCoro::Task<void> destroy() = 0;

    virtual QString toolTip() const = 0;
    virtual QList<TrayMenuItem> contextMenu() const = 0;

Q_SIGNALS:
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);
    void menuItemClicked(int id);
};
