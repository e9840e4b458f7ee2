#include "Features/settings_feature/data/settings_service.h"
#include "core/app/startup_hooks.h"
#include "core/platform/sip_service_factory.h"
#include "core/services/desktop_seams.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/shell/app_wiring.h"
#include "core/utils/bidi_text.h"
#include "services/crash_manager.h"
#include "services/error_log_service.h"
#include "support/stdout_capture.h"
#include "unit/server/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

using server_test::await;

// What the application's wiring plugs into the logic, checked on the services it wires: the
// same call the entry point makes, then the services used as production uses them.
class AppWiringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        installApplicationHooks(startup_, session_);
        await(startup_.openPreferences());
    }

    void logDeviceInformationNamesTheStoredSipAccount() {
        SharedPref &prefs = SharedPref::preferences();
        await(prefs.setString(QStringLiteral("sipExtension"), QStringLiteral("1001")));
        await(prefs.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        await(ErrorLogService::initialize());
        QVERIFY(ErrorLogService::instance().isInitialized());
        const QString info = ErrorLogService::instance().deviceInfo();
        QVERIFY2(info.contains(QLatin1String("  SIP Extension: 1001\n")), qPrintable(info));
        QVERIFY2(info.contains(QLatin1String("  Domain: acme\n")), qPrintable(info));
    }

    // A copy is the value itself, without the marks that keep it left to right on screen.
    void copiesLeaveTheDirectionMarksBehind_data() {
        QTest::addColumn<bool>("settings");
        QTest::newRow("desktop seam") << false;
        QTest::newRow("number copying on answer") << true;
    }
    void copiesLeaveTheDirectionMarksBehind() {
        QFETCH(bool, settings);
        const QString number = QStringLiteral("+971556667788");
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        if (settings) {
            await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_copy_number"), true));
            QVERIFY(SettingsService::instance().autoCopyNumberOnAccept());
            QVERIFY(await(SettingsService::instance().autoCopyIfEnabled(ltrIsolated(number))));
        } else {
            QVERIFY(DesktopSeams::copyToClipboard(ltrIsolated(number)));
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), number);
    }

    // Signed out: the registration timer's tick does nothing, and starts no SIP stack.
    void registrationTickWithoutATokenDoesNothing() {
        QVERIFY(!SharedPref::preferences().getString(QStringLiteral("accessToken")));
        await(startup_.checkSipRegistration());
        QVERIFY(!SipServiceFactory::hasInstance());
    }

    void emergencyCleanUpBuildsNoTelephonyThatDidNotExist() {
        QVERIFY(!SipServiceFactory::hasInstance());
        await(CrashManager::instance().performEmergencyCleanup(QStringLiteral("render thread lost")));
        QVERIFY(!SipServiceFactory::hasInstance());
    }

    void signOutBuildsNoTelephonyThatDidNotExist() {
        QVERIFY(!SipServiceFactory::hasInstance());
        await(session_.stopSip());
        QVERIFY(!SipServiceFactory::hasInstance());
    }

    // Start-up asks for the microphone, then the camera; a computer without a camera is no failure.
    void startUpAsksForMicrophoneAndCamera() {
        StdoutCapture output;
        await(startup_.requestPermissions(), 15000);
        const QString printed = output.finish();
        QVERIFY2(printed.contains(QLatin1String("[CameraPermission] ")), qPrintable(printed));
    }

private:
    QTemporaryDir home_;
    StartupHooks startup_;
    SessionHooks session_;
};

QTEST_MAIN(AppWiringTest)
#include "test_app_wiring.moc"
