/*
 * Keeps the desktop awake by asking the session bus's screen saver for an inhibition and giving it
 * back later. WakeLockService forwards to the lock it owns; ScreenSaverWakeLock makes the bus
 * calls through callScreenSaver and remembers the cookie that UnInhibit needs. Errors travel up as
 * exceptions, except in releaseWakeLock, which prints them.
 */
#include "services/wake_lock_service.h"

#include "core/utils/print_line.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>

#include <stdexcept>

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
// Sign-out and exit wait on the release: a screen saver that never answers must not hold them for the
// bus's default 25 s.
constexpr int screenSaverTimeoutMs = 2000;

// Takes its arguments by value, so they live in the coroutine's frame while it waits. A missing
// bus and an error reply, a timeout among them, both become a std::runtime_error.
QCoro::Task<QDBusMessage> callScreenSaver(QString method, QVariantList arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw std::runtime_error("no session bus");
    // The same name serves twice, as the bus name and as the interface.
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, service, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = bus.asyncCall(message, screenSaverTimeoutMs);
    QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw std::runtime_error((reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString());
    co_return reply;
}

} // namespace

QCoro::Task<void> ScreenSaverWakeLock::enable() {
    if (cookie_ != 0)
        co_return;
    // Inhibit expects the application's name first and the reason second.
    const QVariantList arguments{QStringLiteral("Kivora"), QStringLiteral("Phone registered for calls")};
    QCoro::Task<QDBusMessage> call = callScreenSaver(QStringLiteral("Inhibit"), arguments);
    const QDBusMessage reply = co_await std::move(call);
    const QVariantList values = reply.arguments();
    if (values.isEmpty())
        throw std::runtime_error("Inhibit gave no cookie");
    // From here on a nonzero cookie_ means the inhibition is held.
    cookie_ = values.constFirst().toUInt();
}

QCoro::Task<void> ScreenSaverWakeLock::disable() {
    if (cookie_ == 0)
        co_return;
    // Cleared before the call goes out, so a second disable during the wait sends nothing. A
    // failed UnInhibit therefore leaves the lock counted as off.
    const uint cookie = std::exchange(cookie_, 0);
    const QVariantList arguments{cookie};
    QCoro::Task<QDBusMessage> call = callScreenSaver(QStringLiteral("UnInhibit"), arguments);
    co_await std::move(call);
}

WakeLockService::WakeLockService() : lock_(std::make_unique<ScreenSaverWakeLock>()) {}

WakeLockService &WakeLockService::instance() {
    static auto *service = new WakeLockService;
    return *service;
}

QCoro::Task<void> WakeLockService::enable() {
    QCoro::Task<void> task = lock_->enable();
    co_await std::move(task);
}

QCoro::Task<void> WakeLockService::disable() {
    QCoro::Task<void> task = lock_->disable();
    co_await std::move(task);
}

QCoro::Task<void> WakeLockService::releaseWakeLock() {
    if (!held_)
        co_return;
    QString failure;
    try {
        QCoro::Task<void> task = lock_->disable();
        co_await std::move(task);
        // Reached only when the disable went through; after a failure the flag stays set and a
        // later call tries again.
        held_ = false;
        printLine(QStringLiteral("Wake lock released successfully"));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Null means nothing was caught. An exception with an empty text gives an empty but non-null
    // string and is still printed.
    if (!failure.isNull())
        printLine(QStringLiteral("Error releasing wake lock: ") + failure);
}
