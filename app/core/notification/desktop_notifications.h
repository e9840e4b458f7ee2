#pragma once

#include "core/notification/notification_identity.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

// The desktop notification facility over D-Bus (org.freedesktop.Notifications). The application
// numbers its notifications itself; the facility's own ids are kept per application id, so closing
// one of ours never touches another program's notification that happens to share the number.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interface = QStringLiteral("org.freedesktop.Notifications");

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Once: checks that a notification server answers and keeps the identity. Later calls (also
    // while the first is under way) return the first result.
    QCoro::Task<bool> initialize(NotificationIdentity identity);
    bool isInitialized() const { return result_.value_or(false); }
    const NotificationIdentity &identity() const { return identity_; }

    // Shows (or replaces) the application's notification id. False when not initialised or the
    // server refuses.
    QCoro::Task<bool> show(int id, QString title, QString body);
    // Removes the application's notification id; nothing happens while not initialised or when
    // that notification is not showing.
    QCoro::Task<void> cancel(int id);

    // Called with the application's id when the user activates a notification.
    void setTapHandler(std::function<void(int id)> handler) { tapHandler_ = std::move(handler); }

Q_SIGNALS:
    void initializationFinished();

private Q_SLOTS:
    void onNotificationClosed(uint serverId, uint reason);
    void onActionInvoked(uint serverId, const QString &actionKey);

private:
    QCoro::Task<bool> probeServer();
    std::optional<int> applicationIdOf(uint serverId) const;

    QDBusConnection bus_;
    NotificationIdentity identity_;
    std::optional<bool> result_;
    bool initializing_ = false;
    QHash<int, uint> serverIds_; // application id → the facility's id
    std::function<void(int)> tapHandler_;
};
