/*
 * Implements the tray interface with one QSystemTrayIcon and one QMenu. The icon is created by the
 * first operation that needs it and becomes visible once it has a picture. destroy() drops both
 * objects, and a later call creates the icon anew.
 */
#pragma once

#include "core/shell/tray_facility.h"

#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The tray over QSystemTrayIcon (XEmbed or StatusNotifierItem on Linux desktops).
class QtTrayFacility : public TrayFacility {
    Q_OBJECT
public:
    explicit QtTrayFacility(QObject *parent = nullptr);
    // Defined in the source file, where QMenu and QSystemTrayIcon are complete types, as the
    // unique_ptr members need for deletion.
    ~QtTrayFacility() override;

    QCoro::Task<void> setToolTip(QString text) override;
    QCoro::Task<QList<TrayMenuItem>> setContextMenu(QList<TrayMenuItem> items) override;
    QCoro::Task<void> setIcon(QString path) override;
    QCoro::Task<void> popUpContextMenu() override;
    QCoro::Task<void> destroy() override;

    QString toolTip() const override;
    QList<TrayMenuItem> contextMenu() const override { return items_; }

    // The Qt objects, for tests that drive the real tray.
    QSystemTrayIcon *trayIcon() const { return icon_.get(); }
    QMenu *menu() const { return menu_.get(); }

private:
    QSystemTrayIcon &ensureIcon();
    void showIfReady();

    // Declared before the icon so that it is destroyed after it: the icon points to this menu
    // without owning it.
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QList<TrayMenuItem> items_;
    // Separators use up ids too: two entries around a separator get 1, 2 and 3, and the next menu
    // starts at 4. It is not reset by destroy(), so an old id does not match an entry of a newer
    // menu.
    int nextId_ = 1;
};
