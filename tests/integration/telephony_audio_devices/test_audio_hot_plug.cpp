#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/settings_panel.h"
#include "combo_items.h"
#include "core/app/app_environment.h"
#include "core/app/startup_hooks.h"
#include "core/platform/media_engine_provider.h"
#include "core/services/audio_device_service.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/shell/app_wiring.h"
#include "integration/media/critical_log.h"
#include "integration/media/media_test_support.h"
#include "integration/media/pulse_server.h"
#include "support/stdout_capture.h"
#include "unit/server/test_support.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

using namespace media_test;

// Devices plugged in and out while the program runs, in one process that started as the program does:
// its start-up asked for the microphone and the camera and started the device monitoring. The settings'
// device lists follow within a second or two, and nothing logs a critical on the way.
class AudioHotPlugTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    std::unique_ptr<PulseServer> pulse_;
    StartupHooks startup_;
    SessionHooks session_;

    static constexpr int followMs = 2000;

    // The Facilities tab of the settings view, or the settings panel, with its device lists loaded.
    // Tall enough for all of it unless a height is given.
    static std::unique_ptr<QWidget> settingsWith(bool panel, int height = 0) {
        std::unique_ptr<QWidget> view;
        if (panel) {
            view = std::make_unique<SettingsPanel>(false, [] {});
            view->resize(1100, height > 0 ? height : 1400);
        } else {
            auto compact = std::make_unique<CompactSettingsView>(false, [] {});
            compact->selectTab(1);
            compact->resize(700, height > 0 ? height : 1600);
            view = std::move(compact);
        }
        view->show();
        [&view] { QTRY_VERIFY_WITH_TIMEOUT(comboItemTexts(speakers(view.get())).size() > 2, 10000); }();
        return view;
    }
    // Found anew each time: the card is built again when its lists change.
    static QComboBox *microphones(const QWidget *view) {
        return view->findChild<QComboBox *>(QStringLiteral("microphoneSelector"));
    }
    static QComboBox *speakers(const QWidget *view) {
        return view->findChild<QComboBox *>(QStringLiteral("speakerSelector"));
    }

    // The lists with or without the headset, on screen and laid out.
    static bool listsShown(const QWidget *view, bool withHeadset) {
        QComboBox *list = speakers(view);
        if (!list || !list->isVisible() || comboItemTexts(list).contains(QStringLiteral("Headset")) != withHeadset)
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return true;
    }

    // A headset: a microphone and a speaker of its own, as PulseAudio shows a USB one.
    struct Headset {
        QString speaker;
        QString microphone;
    };
    Headset plugIn() const {
        Headset headset;
        headset.speaker = pulse_
                              ->pactl({"load-module", "module-null-sink", "sink_name=usb_headset",
                                       "sink_properties=device.description=Headset"})
                              .trimmed();
        headset.microphone = pulse_
                                 ->pactl({"load-module", "module-remap-source", "source_name=usb_headset_mic",
                                          "master=usb_headset.monitor", "source_properties=device.description=Headset"})
                                 .trimmed();
        return headset;
    }
    void unplug(const Headset &headset) const {
        pulse_->pactl({"unload-module", headset.microphone});
        pulse_->pactl({"unload-module", headset.speaker});
    }

private Q_SLOTS:
    void initTestCase() {
        CriticalLog::install();
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        pulse_ = std::make_unique<PulseServer>();
        QVERIFY2(pulse_->isReady(), "PulseAudio did not start");
        MediaEngineProvider::configure(isolatedOptions(true));
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});

        // The start-up's own steps, as the program runs them.
        installApplicationHooks(startup_, session_);
        await(startup_.openPreferences());
        StdoutCapture output;
        await(startup_.requestPermissions(), 15000);
        const QString printed = output.finish();
        QVERIFY2(printed.contains(QLatin1String("[CameraPermission] ")), qPrintable(printed));
        await(startup_.startDeviceMonitoring());
        QVERIFY(AudioDeviceService::instance().isMonitoring());
    }

    void cleanup() {
        const QStringList criticals = CriticalLog::take();
        QVERIFY2(criticals.isEmpty(), qPrintable(criticals.join(QLatin1Char('\n'))));
    }

    // A headset plugged in shows in both lists and can be chosen; unplugged, it leaves the speaker list and the
    // chosen microphone shows as not connected; plugged in again, it is the chosen one again. Ten times over.
    void listsFollowAHeadsetPluggedInAndOut_data() {
        QTest::addColumn<bool>("panel");
        QTest::newRow("settings view") << false;
        QTest::newRow("settings panel") << true;
    }
    void listsFollowAHeadsetPluggedInAndOut() {
        QFETCH(bool, panel);
        const std::unique_ptr<QWidget> view = settingsWith(panel);
        QVERIFY(!comboItemTexts(microphones(view.get())).contains(QStringLiteral("Headset")));
        const auto chooseSystemDefault =
            qScopeGuard([] { await(AudioDeviceService::instance().setPreferredInputDevice(QString())); });

        Headset headset = plugIn();
        auto unplugged = qScopeGuard([this, &headset] { unplug(headset); });
        QTRY_VERIFY_WITH_TIMEOUT(comboItemTexts(microphones(view.get())).contains(QStringLiteral("Headset")) &&
                                     comboItemTexts(speakers(view.get())).contains(QStringLiteral("Headset")),
                                 followMs);
        QComboBox *microphone = microphones(view.get());
        const int index = microphone->findData(QStringLiteral("usb_headset_mic"));
        QVERIFY(index > 0);
        microphone->setCurrentIndex(index);
        Q_EMIT microphone->activated(index);
        QTRY_COMPARE(SharedPref::preferences().getString(AudioDeviceService::preferredInputKey).value_or(QString()),
                     QStringLiteral("usb_headset_mic"));
        QCOMPARE(MediaEngineProvider::engine().inputDeviceId(), QStringLiteral("usb_headset_mic"));

        for (int round = 1; round <= 10; ++round) {
            unplug(headset);
            QTRY_VERIFY2_WITH_TIMEOUT(
                microphones(view.get())->currentText() == QStringLiteral("Headset (not connected)") &&
                    !comboItemTexts(speakers(view.get())).contains(QStringLiteral("Headset")),
                qPrintable(QStringLiteral("round %1: %2 / %3")
                               .arg(round)
                               .arg(comboItemTexts(microphones(view.get())).join(QLatin1String(", ")),
                                    comboItemTexts(speakers(view.get())).join(QLatin1String(", ")))),
                followMs);
            headset = plugIn();
            QTRY_VERIFY2_WITH_TIMEOUT(
                microphones(view.get())->currentText() == QStringLiteral("Headset") &&
                    comboItemTexts(speakers(view.get())).contains(QStringLiteral("Headset")),
                qPrintable(QStringLiteral("round %1: %2")
                               .arg(round)
                               .arg(comboItemTexts(microphones(view.get())).join(QLatin1String(", ")))),
                followMs);
        }
    }

    // The agent has scrolled down to the device lists: the lists change in place, the page stays where it was.
    void aScrolledPageKeepsItsPlaceWhenTheListsChange_data() { listsFollowAHeadsetPluggedInAndOut_data(); }
    void aScrolledPageKeepsItsPlaceWhenTheListsChange() {
        QFETCH(bool, panel);
        const std::unique_ptr<QWidget> view = settingsWith(panel, 700);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(listsShown(view.get(), false));
        QScrollBar *scroll = nullptr;
        for (QScrollArea *area : view->findChildren<QScrollArea *>())
            if (area->isVisible() && area->isAncestorOf(microphones(view.get())))
                scroll = area->verticalScrollBar();
        QVERIFY(scroll && scroll->maximum() > 0);
        scroll->setValue(scroll->maximum());
        const int place = scroll->value();

        Headset headset = plugIn();
        auto unplugged = qScopeGuard([this, &headset] { unplug(headset); });
        QTRY_VERIFY_WITH_TIMEOUT(listsShown(view.get(), true), followMs);
        QCOMPARE(scroll->value(), place);
        unplug(headset);
        unplugged.dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(listsShown(view.get(), false), followMs);
        QCOMPARE(scroll->value(), place);
    }
};

QTEST_MAIN(AudioHotPlugTest)
#include "test_audio_hot_plug.moc"
