#include "services/wake_lock_service.h"
#include "unit/server/test_support.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QElapsedTimer>
#include <QtTest>

using server_test::await;

namespace {

// The desktop's screen-saver service as a test double on the private session bus this test runs on.
class ScreenSaverDouble : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    uint nextCookie = 41;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason) {
        calls << QStringLiteral("Inhibit %1: %2").arg(application, reason);
        return ++nextCookie;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

// A screen saver that takes the release and never answers it.
class SilentScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public Q_SLOTS:
    uint Inhibit(const QString &, const QString &) { return 7; }
    void UnInhibit(uint) { setDelayedReply(true); }
};

} // namespace

// The wake lock over a real session bus (dbus-run-session), with a stand-in for the desktop's
// screen-saver service, which needs a desktop session.
class WakeLockTest : public QObject {
    Q_OBJECT

private:
    ScreenSaverDouble screenSaver_;
    QDBusConnection serviceBus_ =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("screensaver"));

private Q_SLOTS:
    void inhibitsOnceAndReleasesItsCookie() {
        QVERIFY(serviceBus_.isConnected());
        QVERIFY(serviceBus_.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        QVERIFY(serviceBus_.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver_,
                                           QDBusConnection::ExportAllSlots));
        ScreenSaverWakeLock lock;
        await(lock.enable());
        QVERIFY(lock.isEnabled());
        // Registering again while the lock is held keeps the one inhibition.
        await(lock.enable());
        await(lock.disable());
        QVERIFY(!lock.isEnabled());
        await(lock.disable());
        QCOMPARE(screenSaver_.calls, (QStringList{QStringLiteral("Inhibit Kivora: Phone registered for calls"),
                                                  QStringLiteral("UnInhibit 42")}));
        serviceBus_.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        serviceBus_.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    }

    // Sign-out and exit wait on the release: an unanswered one ends in a couple of seconds, not the
    // bus's 25.
    void anUnansweredReleaseEndsWithinItsBound() {
        SilentScreenSaver silent;
        QVERIFY(serviceBus_.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        QVERIFY(serviceBus_.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &silent,
                                           QDBusConnection::ExportAllSlots));
        ScreenSaverWakeLock lock;
        await(lock.enable());
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(std::exception, await(lock.disable()));
        QCOMPARE_LT(clock.elapsed(), 5000);
        QVERIFY(!lock.isEnabled());
        serviceBus_.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        serviceBus_.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    }

    void failsWithoutAScreenSaver() {
        ScreenSaverWakeLock lock;
        QVERIFY_THROWS_EXCEPTION(std::exception, await(lock.enable()));
        QVERIFY(!lock.isEnabled());
    }

    void releaseWithoutTheHeldFlagDoesNothing() {
        QVERIFY(!WakeLockService::instance().held());
        await(WakeLockService::instance().releaseWakeLock());
        QVERIFY(!WakeLockService::instance().held());
    }
};

QTEST_GUILESS_MAIN(WakeLockTest)
#include "test_wake_lock.moc"
