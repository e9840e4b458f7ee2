/*
 * Shows, replaces and closes desktop notifications through asynchronous D-Bus calls. initialize()
 * probes the server once and stores the outcome in result_, which then gates show() and cancel().
 * show() records the server's id under the application's id in serverIds_; cancel() and the close
 * signal remove that entry, and an action signal is translated back through it before the tap
 * handler runs.
 */
#include "core/notification/desktop_notifications.h"

#include "core/utils/print_line.h"

#include <QCoroDBus>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>
#include <QVariantMap>

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent), bus_(std::move(bus)) {}

QCoro::Task<bool> DesktopNotifications::initialize(NotificationIdentity identity) {
    if (result_)
        co_return *result_;
    // The object may be destroyed during a wait. The guard is null then, so it is tested before a
    // member is touched again.
    QPointer<DesktopNotifications> self(this);
    if (initializing_) {
        co_await qCoro(this, &DesktopNotifications::initializationFinished);
        co_return self && self->result_.value_or(false);
    }
    initializing_ = true;
    identity_ = std::move(identity);
    QCoro::Task<bool> probe = probeServer();
    const bool answered = co_await probe;
    if (!self)
        co_return false;
    // Stored before the signal goes out, because callers waiting on initializationFinished read
    // result_ when they resume.
    result_ = answered;
    initializing_ = false;
    if (answered) {
        bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                     SLOT(onNotificationClosed(uint, uint)));
        bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(uint, QString)));
    }
    Q_EMIT initializationFinished();
    co_return answered;
}

QCoro::Task<bool> DesktopNotifications::probeServer() {
    if (!bus_.isConnected()) {
        printLine(QStringLiteral("[DesktopNotifications] No session bus: notifications are off"));
        co_return false;
    }
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetServerInformation"));
    QDBusPendingCall pending = bus_.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        printLine(QStringLiteral("[DesktopNotifications] No notification server: ") + reply.errorMessage());
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> DesktopNotifications::show(int id, QString title, QString body) {
    if (!isInitialized())
        co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), identity_.appUserModelId);
    // An id not yet shown is sent as 0, which asks for a new notification; a known one replaces
    // its predecessor. The "default" action makes a click arrive as ActionInvoked, and -1 leaves
    // the expiry time to the server.
    call << identity_.appName << serverIds_.value(id, 0u) << identity_.iconPath << title << body
         << QStringList{QStringLiteral("default"), QString()} << hints << qint32(-1);
    QPointer<DesktopNotifications> self(this);
    QDBusPendingCall pending = bus_.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return false;
    serverIds_.insert(id, reply.arguments().constFirst().toUInt());
    co_return true;
}

QCoro::Task<void> DesktopNotifications::cancel(int id) {
    if (!isInitialized())
        co_return;
    const auto found = serverIds_.constFind(id);
    if (found == serverIds_.constEnd())
        co_return; // not showing: there is nothing of ours to close
    const uint serverId = *found;
    // Forgotten before the wait, so that a show() of the same id meanwhile opens a new
    // notification instead of replacing the one being closed. Nothing after the wait touches this
    // object, so no guard is needed.
    serverIds_.erase(found);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
    call << serverId;
    QDBusPendingCall pending = bus_.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage)
        printLine(QStringLiteral("[DesktopNotifications] Closing a notification failed: ") + reply.errorMessage());
}

// Searches the values, since the hash is keyed by the application's id. An empty result means the
// server's id is not tracked here, for example because it belongs to another program.
std::optional<int> DesktopNotifications::applicationIdOf(uint serverId) const {
    for (auto it = serverIds_.constBegin(); it != serverIds_.constEnd(); ++it) {
        if (it.value() == serverId)
            return it.key();
    }
    return std::nullopt;
}

void DesktopNotifications::onNotificationClosed(uint serverId, uint) {
    if (const std::optional<int> id = applicationIdOf(serverId))
        serverIds_.remove(*id);
}

void DesktopNotifications::onActionInvoked(uint serverId, const QString &) {
    const std::optional<int> id = applicationIdOf(serverId);
    if (id && tapHandler_)
        tapHandler_(*id);
}
