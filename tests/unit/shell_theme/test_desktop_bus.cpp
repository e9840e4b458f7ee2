/*
 * Tests the notification and colour scheme clients against fake desktop services on a private
 * session bus. FakeDesktop owns both fakes, runs them in a thread of their own and claims their
 * bus names on request, so a test can also run with a service absent. The test thread reads the
 * recorded calls through locked copies and changes the portal's state through atomics. Signals go
 * out on the same named connection that serves the fakes, so FakeDesktop must exist while they are
 * sent.
 */
#include "core/notification/local_notification_service.h"
#include "core/theme/system_color_scheme.h"
#include "libs/sip/ua/call_state.h"
#include "unit/server/test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutex>
#include <QThread>
#include <QtTest>

using server_test::await;

namespace {

// A notification server with the freedesktop interface, on its own bus connection and thread, so
// every call from the code under test is a real round trip through the bus daemon.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The parts of one Notify call that the tests look at; the icon, body, actions and timeout are
    // dropped on arrival.
    struct Shown {
        QString appName;
        uint replacesId;
        QString summary;
        QVariantMap hints;
    };

    // Returns a copy made under the lock, because the bus thread may append while the test reads.
    QList<Shown> shown() const {
        QMutexLocker lock(&mutex_);
        return shown_;
    }
    QList<uint> closed() const {
        QMutexLocker lock(&mutex_);
        return closed_;
    }
    int informationRequests() const {
        QMutexLocker lock(&mutex_);
        return informationRequests_;
    }

public Q_SLOTS:
    // Qt sends the return value first and then the reference parameters as further output
    // arguments, so the reply holds name, vendor, version and specification version in that order.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion) {
        QMutexLocker lock(&mutex_);
        ++informationRequests_;
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }
    // Qt finds the slot by its argument types, so the unused arguments must stay in the signature
    // although they have no names.
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary, const QString &,
                const QStringList &, const QVariantMap &hints, int) {
        QMutexLocker lock(&mutex_);
        // Appended before the id is worked out, so the first new notification gets 40 + 1 = 41 and
        // the second 42. A call that replaces one is recorded too, but returns the id it was
        // given.
        shown_.append({appName, replacesId, summary, hints});
        // Ids the server hands out are its own; start away from the application's numbers.
        return replacesId ? replacesId : 40 + uint(shown_.size());
    }
    void CloseNotification(uint id) {
        {
            // The lock covers only the list and is released before the signal goes out, so the
            // send does not hold up a test thread that reads closed().
            QMutexLocker lock(&mutex_);
            closed_.append(id);
        }
        QDBusMessage signal = QDBusMessage::createSignal(DesktopNotifications::path, DesktopNotifications::interface,
                                                         QStringLiteral("NotificationClosed"));
        signal << id << 3u; // closed by a call to CloseNotification
        // Looks up the connection FakeDesktop opened under this name; the signal thus comes from
        // the sender that owns the service name.
        QDBusConnection(QStringLiteral("fake-desktop")).send(signal);
    }

private:
    mutable QMutex mutex_;
    QList<Shown> shown_;
    QList<uint> closed_;
    int informationRequests_ = 0;
};

// The desktop portal's settings, with the colour scheme a test sets.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Written by the test thread and read by the bus thread while it answers a call, hence atomic.
    std::atomic<uint> scheme{0};
    std::atomic<bool> hasReadOne{true};

    void announce(uint value) {
        // Set before the signal is sent, so a client that reads the setting again on the signal
        // gets the same value.
        scheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(
            SystemColorScheme::portalPath, SystemColorScheme::settingsInterface, QStringLiteral("SettingChanged"));
        signal << SystemColorScheme::appearanceNamespace << SystemColorScheme::colorSchemeKey
               << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection(QStringLiteral("fake-desktop")).send(signal);
    }

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &group, const QString &key) {
        if (!hasReadOne) {
            // Once an error reply is sent, Qt does not send the slot's return value, so the empty
            // variant below never reaches the caller.
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne in this version"));
            return {};
        }
        return value(group, key);
    }
    // The older method wraps the value once more.
    QDBusVariant Read(const QString &group, const QString &key) {
        // The caller has to unwrap twice: a variant that holds a variant that holds the uint.
        return QDBusVariant(QVariant::fromValue(value(group, key)));
    }

private:
    QDBusVariant value(const QString &group, const QString &key) {
        // Only the one setting is known; a request with another group or key gets an error and not
        // a default value.
        if (group != SystemColorScheme::appearanceNamespace || key != SystemColorScheme::colorSchemeKey) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
            return {};
        }
        return QDBusVariant(uint(scheme));
    }
};

// Serves the fakes from a thread of their own on a second connection to the private session bus.
struct FakeDesktop {
    // Order matters here: the fakes are made in the test thread, which must own them for
    // moveToThread() in the constructor to work.
    QThread thread;
    FakeNotificationServer *notifications = new FakeNotificationServer;
    FakePortal *portal = new FakePortal;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-desktop"));

    FakeDesktop() {
        thread.start();
        notifications->moveToThread(&thread);
        portal->moveToThread(&thread);
    }
    // The names go first so that no new calls arrive, then the connection name is dropped so that
    // the next FakeDesktop opens a new connection. The fakes belong to the thread, so they are
    // deleted only after it has ended.
    ~FakeDesktop() {
        stop();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop"));
        thread.quit();
        thread.wait();
        delete notifications;
        delete portal;
    }
    bool serveNotifications() {
        // The object is registered before the name is claimed, so a client that sees the name
        // finds the object behind it. If the first step fails, the name is not claimed.
        return bus.registerObject(DesktopNotifications::path, notifications, QDBusConnection::ExportAllSlots) &&
               bus.registerService(DesktopNotifications::service);
    }
    bool servePortal() {
        return bus.registerObject(SystemColorScheme::portalPath, portal, QDBusConnection::ExportAllSlots) &&
               bus.registerService(SystemColorScheme::portalService);
    }
    // Also runs when a fake was never served; the results of unregistering are not looked at.
    void stop() {
        bus.unregisterService(DesktopNotifications::service);
        bus.unregisterService(SystemColorScheme::portalService);
        bus.unregisterObject(DesktopNotifications::path);
        bus.unregisterObject(SystemColorScheme::portalPath);
    }
};

kivora::sip::CallStateEvent callEvent(kivora::sip::CallState state) {
    kivora::sip::CallStateEvent event;
    event.state = state;
    return event;
}

} // namespace

// Runs under dbus-run-session: a private session bus with nothing else on it.
class DesktopBusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes Qt Test skip the tests that follow, so a missing bus shows up once and
    // not as many odd failures.
    void initTestCase() { QVERIFY(QDBusConnection::sessionBus().isConnected()); }

    void colorScheme_data() {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("readOne");
        QTest::addColumn<uint>("value");
        QTest::addColumn<bool>("dark");
        // The value is 1, dark, but no portal is served to report it, so light shows that the
        // default was used.
        QTest::newRow("no portal: light") << false << true << 1u << false;
        QTest::newRow("prefers dark") << true << true << 1u << true;
        QTest::newRow("prefers light") << true << true << 2u << false;
        QTest::newRow("no preference") << true << true << 0u << false;
        // ReadOne answers with UnknownMethod, so dark can come only from the doubly wrapped reply
        // of Read.
        QTest::newRow("older portal, Read only") << true << false << 1u << true;
    }
    void colorScheme() {
        QFETCH(bool, portal);
        QFETCH(bool, readOne);
        QFETCH(uint, value);
        QFETCH(bool, dark);
        FakeDesktop desktop;
        // Set before the portal is served and before SystemColorScheme is made, so its first read
        // already gets the row's values.
        desktop.portal->scheme = value;
        desktop.portal->hasReadOne = readOne;
        if (portal)
            QVERIFY(desktop.servePortal());
        SystemColorScheme scheme;
        QCOMPARE(scheme.isDark(), dark);
    }

    void colorSchemeFollowsTheDesktop() {
        FakeDesktop desktop;
        QVERIFY(desktop.servePortal());
        SystemColorScheme scheme;
        QVERIFY(!scheme.isDark());
        QSignalSpy changed(&scheme, &SystemColorScheme::changed);
        desktop.portal->announce(1);
        // The signal travels through the bus daemon, so the test has to run the event loop until
        // it arrives.
        QVERIFY(changed.wait(3000));
        QVERIFY(scheme.isDark());
        desktop.portal->announce(2);
        QTRY_VERIFY(!scheme.isDark());
    }

    void callEndRemovesTheCallNotification() {
        FakeDesktop desktop;
        QVERIFY(desktop.serveNotifications());
        DesktopNotifications notifications;
        LocalNotificationService service(notifications);
        QVERIFY(await(service.init(nullptr)));
        QVERIFY(await(service.init(nullptr))); // the first result, without asking again
        QCOMPARE(desktop.notifications->informationRequests(), 1);
        QCOMPARE(notifications.identity().appName, QStringLiteral("Kivora"));
        QCOMPARE(notifications.identity().activatorClassId, QStringLiteral("d9b6a1e4-5c3f-4b2a-9e8d-7f1c2b3a4d5e"));

        // Nothing of ours is showing: another program's notification 2 is left alone.
        service.callStateChanged(nullptr, callEvent(kivora::sip::CallState::Ended));
        // That nothing happens cannot be waited for; 200 ms give a wrongly sent close the time to
        // reach the server.
        QTest::qWait(200);
        QVERIFY(desktop.notifications->closed().isEmpty());

        QVERIFY(await(notifications.show(LocalNotificationService::callNotificationId, QStringLiteral("Incoming call"),
                                         QStringLiteral("1002"))));
        const auto shown = desktop.notifications->shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].appName, QStringLiteral("Kivora"));
        QCOMPARE(shown[0].hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("com.zambrel.kivora"));

        service.callStateChanged(nullptr, callEvent(kivora::sip::CallState::Confirmed));
        QTest::qWait(200);
        QVERIFY(desktop.notifications->closed().isEmpty());
        service.callStateChanged(nullptr, callEvent(kivora::sip::CallState::Ended));
        // The server's own id 41 is closed, not the application's number 2, so the client must
        // have kept the id that Notify returned.
        QTRY_COMPARE(desktop.notifications->closed(), QList<uint>{41});

        QVERIFY(await(notifications.show(2, QStringLiteral("Incoming call"), QStringLiteral("1003"))));
        service.callStateChanged(nullptr, callEvent(kivora::sip::CallState::Failed));
        // Id 42 shows that the second call was sent as a new notification: had it replaced 41, the
        // server would have returned 41 again.
        QTRY_COMPARE(desktop.notifications->closed(), (QList<uint>{41, 42}));
    }

    void withoutAServerNothingIsAsked() {
        DesktopNotifications notifications;
        LocalNotificationService service(notifications);
        // No FakeDesktop exists here, so nobody owns the notification name and init() has to give
        // false.
        QVERIFY(!await(service.init(nullptr)));
        QVERIFY(!notifications.isInitialized());
        QVERIFY(!await(notifications.show(2, QStringLiteral("x"), QStringLiteral("y"))));
        // Ignored while not initialised: it asks nothing and initialises nothing.
        service.dismissCallNotification();
        QCoreApplication::processEvents();
        QVERIFY(!notifications.isInitialized());
    }
};

QTEST_MAIN(DesktopBusTest)
#include "test_desktop_bus.moc"
