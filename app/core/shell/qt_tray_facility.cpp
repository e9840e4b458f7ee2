#include "core/shell/qt_tray_facility.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QSystemTrayIcon>

#include <stdexcept>

namespace {

// The icon shown when neither the icon file nor the program's own icon can be had.
QIcon systemDefaultIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon;
}

} // namespace

QtTrayFacility::QtTrayFacility(QObject *parent) : TrayFacility(parent) {}

QtTrayFacility::~QtTrayFacility() = default;

QSystemTrayIcon &QtTrayFacility::ensureIcon() {
    if (!icon_) {
        // Asked once, on creation: the question can be a blocking D-Bus round trip on the UI thread.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            throw std::runtime_error("no system tray is available on this desktop");
        icon_ = std::make_unique<QSystemTrayIcon>();
        connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger:
            case QSystemTrayIcon::DoubleClick:
                Q_EMIT mouseDown(Qt::LeftButton);
                Q_EMIT mouseUp(Qt::LeftButton);
                break;
            case QSystemTrayIcon::Context:
                Q_EMIT mouseDown(Qt::RightButton);
                Q_EMIT mouseUp(Qt::RightButton);
                break;
            case QSystemTrayIcon::MiddleClick:
            case QSystemTrayIcon::Unknown:
                break;
            }
        });
    }
    return *icon_;
}

void QtTrayFacility::showIfReady() {
    if (icon_ && !icon_->icon().isNull())
        icon_->show();
}

QCoro::Task<void> QtTrayFacility::setToolTip(QString text) {
    ensureIcon().setToolTip(text);
    co_return;
}

QString QtTrayFacility::toolTip() const { return icon_ ? icon_->toolTip() : QString(); }

QCoro::Task<QList<TrayMenuItem>> QtTrayFacility::setContextMenu(QList<TrayMenuItem> items) {
    QSystemTrayIcon &icon = ensureIcon();
    auto menu = std::make_unique<QMenu>();
    for (TrayMenuItem &item : items) {
        item.id = nextId_++;
        if (item.isSeparator) {
            menu->addSeparator()->setEnabled(!item.disabled);
            continue;
        }
        QAction *action = menu->addAction(item.label);
        action->setEnabled(!item.disabled);
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { Q_EMIT menuItemClicked(id); });
    }
    // Handed to the tray too: hosts that draw their own menus (StatusNotifierItem) need it.
    icon.setContextMenu(menu.get());
    menu_ = std::move(menu);
    items_ = items;
    co_return items;
}

QCoro::Task<void> QtTrayFacility::setIcon(QString path) {
    QSystemTrayIcon &tray = ensureIcon();
    QIcon icon;
    if (path.isEmpty()) {
        icon = systemDefaultIcon();
    } else if (QFileInfo(path) == QFileInfo(QCoreApplication::applicationFilePath())) {
        // A Linux executable carries no icon resource: its own icon is the one the program set.
        icon = QApplication::windowIcon();
        if (icon.isNull() || icon.availableSizes().isEmpty())
            throw std::runtime_error("the executable has no icon of its own");
    } else {
        if (!QFileInfo::exists(path))
            throw std::runtime_error("icon file not found: " + path.toStdString());
        icon = QIcon(path);
        if (icon.availableSizes().isEmpty())
            throw std::runtime_error("icon file cannot be read: " + path.toStdString());
    }
    if (icon.isNull())
        throw std::runtime_error("no icon to show");
    tray.setIcon(icon);
    showIfReady();
    co_return;
}

QCoro::Task<void> QtTrayFacility::popUpContextMenu() {
    // Qt opens the menu by itself on a right click on XEmbed trays; only open it when it is not up.
    if (menu_ && !menu_->isVisible())
        menu_->popup(QCursor::pos());
    co_return;
}

QCoro::Task<void> QtTrayFacility::destroy() {
    if (icon_) {
        icon_->hide();
        icon_->setContextMenu(nullptr);
    }
    icon_.reset();
    menu_.reset();
    items_.clear();
    co_return;
}
