#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "combo_items.h"
#include "core/app/app_environment.h"
#include "core/app/startup_hooks.h"
#include "core/locale/app_locale.h"
#include "core/localization/localizations_scope.h"
#include "core/platform/media_engine_provider.h"
#include "core/services/audio_device_service.h"
#include "core/services/session_hooks.h"
#include "core/shell/app_wiring.h"
#include "integration/media/critical_log.h"
#include "integration/media/media_test_support.h"
#include "integration/media/pipewire_server.h"
#include "integration/media/pulse_server.h"
#include "unit/server/test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace media_test;

// The program started before its sound server: Settings tells that there is none, not that the microphone
// is refused, and follows when the server starts and when it goes, without being opened again.
// KIVORA_TEST_SOUND_SERVER=pipewire starts a PipeWire session, else a PulseAudio.
class SettingsSoundServerTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    StartupHooks startup_;
    SessionHooks session_;
    std::unique_ptr<SoundServer> server_;

    // The server is looked for every 2 s; the rest is a microphone opened and the lists read.
    static constexpr int followMs = 10000;

    static QString serverBadgeText(const QWidget *view) {
        const auto *badge = view->findChild<QLabel *>(QStringLiteral("micPermissionBadge"));
        return badge ? badge->text() : QString();
    }
    static QString serverLineText(const QWidget *view) {
        const auto *line = view->findChild<QLabel *>(QStringLiteral("soundServerLine"));
        return line && line->isVisible() ? line->text() : QString();
    }
    static QComboBox *serverSelector(const QWidget *view, const char *name) {
        return view->findChild<QComboBox *>(QString::fromLatin1(name));
    }
    // The audio card scrolled into view, and a picture of the window to look at when KIVORA_SCREENSHOT_DIR is set.
    static void saveCard(QWidget &window, QWidget *view, const QString &name) {
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
        scroll->ensureWidgetVisible(view->findChild<QWidget *>(QStringLiteral("audioDevicesCard")), 0, 0);
        const QString dir = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR");
        QVERIFY(dir.isEmpty() || window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
    static bool testsEnabled(const QWidget *view) {
        return view->findChild<QAbstractButton *>(QStringLiteral("testMic"))->isEnabled() &&
               view->findChild<QAbstractButton *>(QStringLiteral("testSound"))->isEnabled();
    }

private Q_SLOTS:
    void initTestCase() {
        CriticalLog::install();
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        // No server yet, and none of the desktop's: a named one is never started on demand.
        qputenv("XDG_RUNTIME_DIR", home_.path().toUtf8());
        qputenv("PULSE_SERVER", ("unix:" + home_.filePath("no-server/native")).toUtf8());
        qunsetenv("PIPEWIRE_RUNTIME_DIR");
        qunsetenv("PIPEWIRE_REMOTE");
        MediaEngineProvider::configure(isolatedOptions(true));
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});

        // The start-up's own steps, as the program runs them.
        installApplicationHooks(startup_, session_);
        await(startup_.openPreferences());
        await(startup_.requestPermissions(), 15000);
        await(startup_.startDeviceMonitoring());
        QCOMPARE(MediaEngineProvider::engine().soundServerState(), kivora::media::SoundServerState::Absent);
    }

    void cleanupTestCase() { server_.reset(); }

    void cleanup() {
        const QStringList criticals = CriticalLog::take();
        QVERIFY2(criticals.isEmpty(), qPrintable(criticals.join(QLatin1Char('\n'))));
    }

    void settingsFollowTheSoundServerComingAndGoing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en light") << "en" << false;
        QTest::newRow("ar dark") << "ar" << true;
    }
    void settingsFollowTheSoundServerComingAndGoing() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        const bool english = language == u"en";
        const QString noServer = english ? QStringLiteral("No Sound Server") : QStringLiteral("لا يوجد خادم صوت");
        const QString noDevices = english ? QStringLiteral("No devices found") : QStringLiteral("لا توجد أجهزة");
        QWidget window;
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(language));
        auto *view = new CompactSettingsView(
            dark, [] {}, &window);
        (new QVBoxLayout(&window))->addWidget(view);
        view->selectTab(1);
        window.resize(1366, 768);
        window.show();
        const auto showCard = [&window, view](const QString &name) { saveCard(window, view, name); };

        // No server: said so in the badge and in words; no list, no test to start.
        QTRY_COMPARE(serverBadgeText(view), noServer);
        QCOMPARE(serverLineText(view),
                 english ? QStringLiteral("No sound server is running; the devices will show when one starts.")
                         : QStringLiteral("لا يعمل أي خادم صوت؛ ستظهر الأجهزة عند تشغيله."));
        QTRY_VERIFY(!view->state().audio.loadingDevices && !view->state().audio.checkingPermission);
        QCOMPARE(serverBadgeText(view), noServer);
        QCOMPARE(serverSelector(view, "microphoneSelector")->currentText(), noDevices);
        QCOMPARE(serverSelector(view, "speakerSelector")->currentText(), noDevices);
        QVERIFY(!testsEnabled(view));
        showCard(QStringLiteral("settings_no_sound_server_%1_%2").arg(language, dark ? "dark" : "light"));

        // The server starts: the same view lists its devices and the microphone is granted.
        if (qgetenv("KIVORA_TEST_SOUND_SERVER") == "pipewire")
            server_ = std::make_unique<PipeWireServer>();
        else
            server_ = std::make_unique<PulseServer>();
        QVERIFY2(server_->isReady(), "the sound server did not start");
        QTRY_COMPARE_WITH_TIMEOUT(serverBadgeText(view), QStringLiteral("Granted"), followMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            comboItemTexts(serverSelector(view, "microphoneSelector")).contains(QStringLiteral("Microphone")) &&
                comboItemTexts(serverSelector(view, "speakerSelector")).contains(QStringLiteral("Speakers")),
            followMs);
        QCOMPARE(serverLineText(view), QString());
        QVERIFY(testsEnabled(view));
        showCard(QStringLiteral("settings_sound_server_back_%1_%2").arg(language, dark ? "dark" : "light"));

        // It goes: said so again, not as a refused microphone. Whoever hears of its devices going reads that
        // the server went, not that a device failed.
        QList<kivora::media::SoundServerState> statesAtRemoval;
        const QMetaObject::Connection removals =
            connect(&MediaEngineProvider::engine(), &kivora::media::MediaEngine::deviceRemoved, this,
                    [&statesAtRemoval] { statesAtRemoval << MediaEngineProvider::engine().soundServerState(); });
        const auto stopFollowing = qScopeGuard([removals] { disconnect(removals); });
        server_.reset();
        QTRY_COMPARE_WITH_TIMEOUT(serverBadgeText(view), noServer, followMs);
        QVERIFY(!statesAtRemoval.isEmpty());
        QCOMPARE(statesAtRemoval.count(kivora::media::SoundServerState::Absent), statesAtRemoval.size());
        QTRY_COMPARE(serverSelector(view, "microphoneSelector")->currentText(), noDevices);
        QVERIFY(!serverLineText(view).isEmpty());
        QTRY_VERIFY(!view->state().audio.checkingPermission);
        QCOMPARE(serverBadgeText(view), noServer);
    }

    // The server stops answering (stopped, as a wedged one): a reading left unanswered tells it, the open
    // view says so and keeps the lists it had, a view opened then shows the last known lists at once, and
    // both follow when it answers again.
    void settingsTellTheSoundServerNotAnswering_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void settingsTellTheSoundServerNotAnswering() {
        QFETCH(QString, language);
        const bool english = language == u"en";
        const QString silent = english ? QStringLiteral("Server Not Answering") : QStringLiteral("الخادم لا يستجيب");
        const QString silentLine =
            english ? QStringLiteral("The sound server is not answering; the devices shown are the last known ones.")
                    : QStringLiteral("خادم الصوت لا يستجيب؛ الأجهزة المعروضة هي آخر ما عُرف منها.");
        if (!server_) {
            if (qgetenv("KIVORA_TEST_SOUND_SERVER") == "pipewire")
                server_ = std::make_unique<PipeWireServer>();
            else
                server_ = std::make_unique<PulseServer>();
            QVERIFY2(server_->isReady(), "the sound server did not start");
        }
        QTRY_COMPARE_WITH_TIMEOUT(MediaEngineProvider::engine().soundServerState(),
                                  kivora::media::SoundServerState::Answering, followMs);
        QWidget window;
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(language));
        auto *column = new QVBoxLayout(&window);
        auto *view = new CompactSettingsView(
            false, [] {}, &window);
        column->addWidget(view);
        view->selectTab(1);
        window.resize(1366, 768);
        window.show();
        const auto listsFilled = [](const QWidget *shown) {
            return comboItemTexts(serverSelector(shown, "microphoneSelector")).contains(QStringLiteral("Microphone")) &&
                   comboItemTexts(serverSelector(shown, "speakerSelector")).contains(QStringLiteral("Speakers"));
        };
        QTRY_COMPARE_WITH_TIMEOUT(serverBadgeText(view), QStringLiteral("Granted"), followMs);
        QTRY_VERIFY_WITH_TIMEOUT(listsFilled(view) && !view->state().audio.loadingDevices, followMs);

        server_->freeze();
        auto thaw = qScopeGuard([this] { server_->thaw(); });
        // A reading asked for and not answered: the bound is about 2 s.
        view->findChild<QAbstractButton *>(QStringLiteral("refreshDevices"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(serverBadgeText(view), silent, followMs);
        QCOMPARE(serverLineText(view), silentLine);
        QTRY_VERIFY(!view->state().audio.loadingDevices);
        QVERIFY(listsFilled(view));
        QVERIFY(!testsEnabled(view));
        saveCard(window, view, QStringLiteral("settings_sound_server_not_answering_") + language);

        // Opened now, another view does not wait on the server: the lists it last told, and the line.
        auto *second = new CompactSettingsView(
            false, [] {}, &window);
        column->addWidget(second);
        second->selectTab(1);
        QCOMPARE(serverBadgeText(second), silent);
        QTRY_COMPARE(serverLineText(second), silentLine); // shown once the layout has shown it
        QTRY_VERIFY(!second->state().audio.loadingDevices);
        QVERIFY(listsFilled(second));
        QCOMPARE(serverBadgeText(second), silent);

        thaw.dismiss();
        server_->thaw();
        for (const QWidget *shown : {static_cast<const QWidget *>(view), static_cast<const QWidget *>(second)}) {
            QTRY_COMPARE_WITH_TIMEOUT(serverBadgeText(shown), QStringLiteral("Granted"), followMs);
            QCOMPARE(serverLineText(shown), QString());
            QVERIFY(listsFilled(shown));
            QVERIFY(testsEnabled(shown));
        }
    }
};

QTEST_MAIN(SettingsSoundServerTest)
#include "test_settings_sound_server.moc"
