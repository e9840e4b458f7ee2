/*
 * Drives the settings' audio card as a user would, picking list entries and clicking the test
 * buttons, then checks the result in the widgets, in the stored preferences and in the streams the
 * sound server reports. One server, one engine and one preferences store serve all the tests, so a
 * device id or default source that a test leaves behind is what the next one starts with. Set-up
 * therefore brings these up once, in a fixed order: server, engine, tones, preferences,
 * monitoring. Choices, unplugged devices and sounds take effect some time later, so most checks
 * poll until they hold.
 */
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/settings_panel.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "combo_items.h"
#include "core/app/app_environment.h"
#include "core/app/startup_hooks.h"
#include "core/locale/app_locale.h"
#include "core/localization/l10n.h"
#include "core/localization/localizations_scope.h"
#include "core/platform/media_engine_provider.h"
#include "core/services/desktop_permission_service.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/shell/app_wiring.h"
#include "integration/media/critical_log.h"
#include "integration/media/media_test_support.h"
#include "integration/media/pulse_server.h"
#include "unit/server/test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace media_test;

// The settings' audio card on the process's own audio services, over a PulseAudio of the test's own.
class SettingsAudioCardTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared before the tones, so it is destroyed after them: members go in reverse order.
    std::unique_ptr<PulseServer> pulse_;
    // Made only after the engine has initialised GStreamer, and released in cleanupTestCase while
    // the server is still there.
    std::unique_ptr<SinkTone> tone_;
    std::unique_ptr<SinkTone> room_;
    StartupHooks startup_;
    SessionHooks session_;

    // Gives null while the view has no such child, which is why waits that may run before the card
    // is built test the pointer first. Search again after a wait rather than keep the result: a
    // rebuilt page has new combo boxes.
    static QComboBox *selector(const QWidget *view, const char *name) {
        return view->findChild<QComboBox *>(QString::fromLatin1(name));
    }
    // By the shown name, or by the device id.
    static void choose(QComboBox *box, const QString &text) {
        // The text match is exact and case-sensitive. "Microphone" is found as a shown name;
        // "microphone" is not, so it falls through to the data and is found as an id. An empty
        // string matches no shown name and finds the system default by its empty id.
        int index = box->findText(text);
        if (index < 0)
            index = box->findData(text);
        // A failed check returns from this helper only; the calling test carries on with its next
        // line.
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand. Without it the box would show the new entry and nothing
        // would be stored.
        Q_EMIT box->activated(index);
    }
    // The view must already hold a button of this name; callers wait for the card to load first.
    static void click(const QWidget *view, const char *name) {
        QTest::mouseClick(view->findChild<QAbstractButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    // A view on its Facilities tab with both device lists loaded.
    static std::unique_ptr<CompactSettingsView> facilitiesView() {
        auto view = std::make_unique<CompactSettingsView>(false, [] {});
        // High enough for the card to be on the page without scrolling, so that clicks reach its
        // buttons. testsKeepThePageStill shrinks the view again to get a scroll bar.
        view->resize(700, 1600);
        view->show();
        view->selectTab(1);
        // The macro returns without a value on failure, which this function could not do, hence
        // the lambda. More than 2 entries means the system default and at least two devices. On a
        // timeout the view is still returned, with the failure already recorded.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(selector(view.get(), "speakerSelector")->count() > 2, 10000); }();
        return view;
    }

private Q_SLOTS:
    void initTestCase() {
        // Installed before the engine and GStreamer start, so that criticals from set-up are
        // caught too.
        CriticalLog::install();
        pulse_ = std::make_unique<PulseServer>();
        QVERIFY2(pulse_->isReady(), "PulseAudio did not start");
        MediaEngineProvider::configure(isolatedOptions(true));
        MediaEngineProvider::engine(); // initialises GStreamer
        // Sounds in the sink behind mic440, which makes that microphone the loud one: the tests
        // expect it to read above 0.5.
        tone_ = std::make_unique<SinkTone>("mic440_feed", 440);
        // The default microphone hears a room kept silent: left idle, it would send its first audio only with
        // the room's next two-second block, and each permission check, which waits for that audio, with it.
        room_ = std::make_unique<SinkTone>("quiet_room", 0);
        // Comes before the hooks and the first view, so that no device id from an earlier run is
        // in the store.
        server_test::openFreshPreferences(dir_);
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        // The program's own device monitoring, which the views follow.
        installApplicationHooks(startup_, session_);
        // Awaited so that monitoring runs before the first view opens. The unplugging tests depend
        // on it: without it the lists would not follow the server.
        await(startup_.startDeviceMonitoring());
    }

    void cleanupTestCase() {
        // The members themselves last until the test object is destroyed; the tones are stopped
        // here, ahead of the server they play into.
        tone_.reset();
        room_.reset();
    }

    // A critical of GLib or GStreamer is a bug, whatever the test checked.
    void cleanup() {
        // Qt Test calls this after each test function and each data row, including one that
        // failed.
        const QStringList criticals = CriticalLog::take();
        QVERIFY2(criticals.isEmpty(), qPrintable(criticals.join(QLatin1Char('\n'))));
    }

    void devicesAreListedAndTheChosenIdsStored() {
        auto view = facilitiesView();
        QComboBox *microphones = selector(view.get(), "microphoneSelector");
        QComboBox *speakers = selector(view.get(), "speakerSelector");
        // The system default is the first entry, ahead of the devices.
        QCOMPARE(microphones->itemText(0), QStringLiteral("System Default"));
        QVERIFY(comboItemTexts(microphones).contains(QStringLiteral("Microphone")));
        QVERIFY(comboItemTexts(speakers).contains(QStringLiteral("Headphones")));
        QVERIFY(comboItemTexts(speakers).contains(QStringLiteral("Speakers")));

        choose(speakers, QStringLiteral("Headphones"));
        // The choice is stored asynchronously, so the value is polled. What is stored is the id
        // "headphones", not the shown name.
        QTRY_COMPARE(SharedPref::preferences().getString(AudioDeviceService::preferredOutputKey).value_or(QString()),
                     QStringLiteral("headphones"));
        choose(speakers, QStringLiteral("System Default"));
        // The fallback "?" tells a stored empty string from a missing key: if the key were absent,
        // the comparison would see "?" and fail.
        QTRY_COMPARE(
            SharedPref::preferences().getString(AudioDeviceService::preferredOutputKey).value_or(QStringLiteral("?")),
            QString());

        // A stored id that is no longer listed shows as not connected and stays stored.
        await(
            SharedPref::preferences().setString(AudioDeviceService::preferredInputKey, QStringLiteral("gone_usb_mic")));
        // The new view is built before the old one is destroyed. microphones and speakers point
        // into the old one and must not be used from here on.
        view = facilitiesView();
        // No name is known for this id, so the id itself is shown. A microphone unplugged while
        // the program runs keeps its name instead, as lastMicrophoneUnplugged checks.
        QCOMPARE(selector(view.get(), "microphoneSelector")->currentText(),
                 QStringLiteral("gone_usb_mic (not connected)"));
        QCOMPARE(SharedPref::preferences().getString(AudioDeviceService::preferredInputKey).value_or(QString()),
                 QStringLiteral("gone_usb_mic"));
        // The permission does not hang on the chosen device: the badge reads Granted although that
        // one is gone, as other microphones are there.
        QTRY_COMPARE(view->findChild<QLabel *>(QStringLiteral("micPermissionBadge"))->text(),
                     QStringLiteral("Granted"));
    }

    // Every microphone unplugged: a chosen one still shows, by the name it had, as not connected, in either
    // language and in both settings views; with none chosen the list reads "No devices found" and cannot be
    // opened. The permission follows the microphones: blocked while there is none, granted when they are back.
    void lastMicrophoneUnplugged_data() {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QString>("language");
        // The device id to choose, empty for the system default; "shown" is the list's text once
        // every microphone is gone.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shown");
        QTest::newRow("view en, chosen") << false << "en"
                                         << "microphone"
                                         << "Microphone (not connected)";
        // Only the suffix is translated; the device's own name stays as the server gives it.
        QTest::newRow("view ar, chosen") << false << "ar"
                                         << "microphone" << QStringLiteral("Microphone (غير متصل)");
        QTest::newRow("view en, none chosen") << false << "en" << QString() << "No devices found";
        QTest::newRow("view ar, none chosen") << false << "ar" << QString() << QStringLiteral("لا توجد أجهزة");
        QTest::newRow("panel, chosen") << true << "en"
                                       << "microphone"
                                       << "Microphone (not connected)";
        QTest::newRow("panel, none chosen") << true << "en" << QString() << "No devices found";
    }
    void lastMicrophoneUnplugged() {
        QFETCH(bool, panel);
        QFETCH(QString, language);
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        // Parent of the scope, the layout and the view, which all go with it at the end of the
        // test. The language is set before the view is made, so the view is built in it. The
        // guards below are declared later and so run first, while the view still exists.
        QWidget window;
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(language));
        auto *column = new QVBoxLayout(&window);
        QWidget *view = nullptr;
        if (panel) {
            view = new SettingsPanel(
                false, [] {}, true, &window);
            window.resize(1100, 1400);
        } else {
            auto *compact = new CompactSettingsView(
                false, [] {}, &window);
            compact->selectTab(1);
            view = compact;
            window.resize(700, 1600);
        }
        column->addWidget(view);
        window.show();
        // Looked up at each use, since the card may be rebuilt when its lists change.
        const auto microphones = [view] { return selector(view, "microphoneSelector"); };
        const auto badge = [view] { return view->findChild<QLabel *>(QStringLiteral("micPermissionBadge")); };
        QTRY_VERIFY_WITH_TIMEOUT(microphones() && comboItemTexts(microphones()).contains(QStringLiteral("Microphone")),
                                 10000);
        const auto systemDefault =
            qScopeGuard([] { await(AudioDeviceService::instance().setPreferredInputDevice({})); });
        choose(microphones(), chosen); // by its id: "" is the system default
        QTRY_COMPARE(
            SharedPref::preferences().getString(AudioDeviceService::preferredInputKey).value_or(QStringLiteral("?")),
            chosen);
        // Only the compact view's badge is checked. Waiting for Granted here makes the later
        // "System Blocked" a change caused by unplugging, not a first answer still on its way.
        if (!panel)
            QTRY_COMPARE_WITH_TIMEOUT(badge()->text(), QStringLiteral("Granted"), 10000);

        // Takes away the microphones only: the speakers come from another module and must stay
        // listed, which is checked below. The returned list is what plugIn needs to bring the same
        // ones back.
        const QStringList unplugged = pulse_->unplugAll(QStringLiteral("module-remap-source"));
        auto plugBackIn = qScopeGuard([this, &unplugged] {
            pulse_->plugIn(QStringLiteral("module-remap-source"), unplugged);
            // The default is named again, rather than left to whatever the server settled on while
            // this source was gone.
            pulse_->pactl({"set-default-source", "microphone"});
        });
        QTRY_COMPARE_WITH_TIMEOUT(microphones()->currentText(), shown, 5000);
        if (chosen.isEmpty()) {
            // The message is the list's only entry and the box is disabled, so there is nothing to
            // choose.
            QCOMPARE(microphones()->count(), 1);
            QVERIFY(!microphones()->isEnabled());
        } else {
            // The missing device is kept beside the system default, and the box stays enabled so
            // that the user can still switch to the default.
            QCOMPARE(comboItemTexts(microphones()), (QStringList{L10n::text(view, QStringLiteral("System Default"),
                                                                            QStringLiteral("الافتراضي للنظام")),
                                                                 shown}));
            QVERIFY(microphones()->isEnabled());
            QCOMPARE(microphones()->currentData().toString(), chosen);
        }
        QVERIFY(comboItemTexts(selector(view, "speakerSelector")).contains(QStringLiteral("Speakers")));
        if (!panel)
            QTRY_COMPARE_WITH_TIMEOUT(badge()->text(), QStringLiteral("System Blocked"), 5000);

        // The guard is for a check that fails above. From here the test plugs the devices in
        // itself, because it goes on to check the result; with the guard still armed the modules
        // would be loaded twice.
        plugBackIn.dismiss();
        pulse_->plugIn(QStringLiteral("module-remap-source"), unplugged);
        pulse_->pactl({"set-default-source", "microphone"});
        QTRY_VERIFY_WITH_TIMEOUT(comboItemTexts(microphones()).contains(QStringLiteral("Microphone")), 5000);
        // Nothing has chosen the device again: the same id is current because the choice outlived
        // the unplugging.
        QCOMPARE(microphones()->currentData().toString(), chosen);
        if (!panel)
            QTRY_COMPARE_WITH_TIMEOUT(badge()->text(), QStringLiteral("Granted"), 5000);
    }

    // The larger panel's audio section chooses from the same lists and stores through the same service.
    void panelSectionListsTheSameDevices() {
        SettingsPanel panel(false, [] {});
        panel.resize(1100, 1400);
        panel.show();
        // The panel may not have built its card yet, so the pointer is tested before the count.
        QTRY_VERIFY_WITH_TIMEOUT(
            selector(&panel, "speakerSelector") && selector(&panel, "speakerSelector")->count() > 2, 10000);
        QCOMPARE(selector(&panel, "microphoneSelector")->itemText(0), QStringLiteral("System Default"));
        QVERIFY(comboItemTexts(selector(&panel, "microphoneSelector")).contains(QStringLiteral("Microphone")));
        choose(selector(&panel, "speakerSelector"), QStringLiteral("Speakers"));
        QTRY_COMPARE(SharedPref::preferences().getString(AudioDeviceService::preferredOutputKey).value_or(QString()),
                     QStringLiteral("speakers"));
        choose(selector(&panel, "speakerSelector"), QStringLiteral("System Default"));
        QTRY_COMPARE(
            SharedPref::preferences().getString(AudioDeviceService::preferredOutputKey).value_or(QStringLiteral("?")),
            QString());
    }

    // Compares a loud and a quiet source: mic440 carries the tone and must exceed 0.5, while
    // "microphone" hears the silent room and must stay below 0.05.
    void levelFollowsAToneAndFallsOnSilence() {
        auto view = facilitiesView();
        choose(selector(view.get(), "microphoneSelector"), QStringLiteral("mic440"));
        QTRY_COMPARE(SharedPref::preferences().getString(AudioDeviceService::preferredInputKey).value_or(QString()),
                     QStringLiteral("mic440"));
        click(view.get(), "testMic");
        SettingsLevelRow *row = nullptr;
        // The row is looked up on each try, as it may not exist until the test has started.
        QTRY_VERIFY((row = view->findChild<SettingsLevelRow *>()) && row->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<SettingsLevelRow *>()->level() > 0.5, 5000);
        QCOMPARE(view->findChild<QAbstractButton *>(QStringLiteral("testMic"))->text(), QStringLiteral("Stop Test"));
        click(view.get(), "testMic");
        QTRY_VERIFY(!view->findChild<SettingsLevelRow *>()->isVisible());

        choose(selector(view.get(), "microphoneSelector"), QStringLiteral("Microphone"));
        QTRY_COMPARE(SharedPref::preferences().getString(AudioDeviceService::preferredInputKey).value_or(QString()),
                     QStringLiteral("microphone"));
        click(view.get(), "testMic");
        // Visibility is part of the condition, since a hidden row with a level near zero would
        // otherwise pass without any test running.
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<SettingsLevelRow *>()->isVisible() &&
                                     view->findChild<SettingsLevelRow *>()->level() < 0.05,
                                 5000);

        // Closing the view ends the test and releases the microphone.
        QVERIFY(DesktopPermissionService::instance().isMicTestRunning());
        view.reset();
        QTRY_VERIFY(!DesktopPermissionService::instance().isMicTestRunning());
        // source-outputs are PulseAudio's recording streams. An empty list means that the server
        // itself no longer sees a recording, not just that the service says it has stopped.
        QTRY_COMPARE(pulse_->clientStreams("source-outputs"), QStringList());
    }

    // The chosen microphone unplugged, and the test started before the list has heard of it: the
    // test runs on the system's default microphone.
    void micTestTakesTheDefaultWhenTheChosenOneIsGone() {
        // A null sink's monitor serves as the headset's sound. pactl prints the index of the
        // loaded module, and this trimmed text is what unload-module takes later. The sink must
        // exist before the source that names its monitor as master.
        const QString feed =
            pulse_->pactl({"load-module", "module-null-sink", "sink_name=card_headset_feed"}).trimmed();
        const QString headset =
            pulse_
                ->pactl({"load-module", "module-remap-source", "source_name=card_headset",
                         "master=card_headset_feed.monitor", "source_properties=device.description=Headset"})
                .trimmed();
        // Does not unload the headset, which the test does itself. The default source and the
        // preferred microphone are shared with the other tests, so both are put back.
        const auto restore = qScopeGuard([this, feed] {
            pulse_->pactl({"unload-module", feed});
            pulse_->pactl({"set-default-source", "microphone"});
            await(AudioDeviceService::instance().setPreferredInputDevice(QString()));
        });
        // The card lists the devices it opens with.
        QTRY_VERIFY(MediaEngineProvider::engine().setInputDevice(QStringLiteral("card_headset")));
        auto view = facilitiesView();
        const AudioCardState &audio = view->state().audio;
        // The device list and the permission check must both be finished, or a late answer could
        // rebuild the page under the click.
        QTRY_VERIFY(!audio.loadingDevices && !audio.checkingPermission);
        choose(selector(view.get(), "microphoneSelector"), QStringLiteral("Headset"));
        QTRY_COMPARE(SharedPref::preferences().getString(AudioDeviceService::preferredInputKey).value_or(QString()),
                     QStringLiteral("card_headset"));

        // The level shows which microphone was taken: mic440 carries the tone, while the room is
        // silent and nothing plays into the headset's feed. Only a test that moved to the new
        // default can read above 0.5.
        pulse_->pactl({"set-default-source", "mic440"});
        pulse_->pactl({"unload-module", headset});
        // Clicked with no wait after the unplugging: a wait would let the list hear of it first,
        // and the case under test would be lost.
        click(view.get(), "testMic");
        QTRY_VERIFY_WITH_TIMEOUT(view->levelRow() && view->levelRow()->isVisible() && view->levelRow()->level() > 0.5,
                                 5000);
        QCOMPARE(view->findChild<QAbstractButton *>(QStringLiteral("testMic"))->text(), QStringLiteral("Stop Test"));
        click(view.get(), "testMic");
        QTRY_VERIFY(!view->levelRow()->isVisible());
        QTRY_COMPARE(pulse_->clientStreams("source-outputs"), QStringList());
    }

    // Starting and stopping a hardware test, or its tone ending, moves nothing on the page, scrolled to the card's end
    // in a short window: the button stays under the pointer.
    void testsKeepThePageStill_data() {
        // The button's object name, then the text it shows while its test runs.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("running");
        QTest::newRow("microphone") << "testMic"
                                    << "Stop Test";
        QTest::newRow("speaker") << "testSound"
                                 << "Playing...";
    }
    void testsKeepThePageStill() {
        QFETCH(QString, button);
        QFETCH(QString, running);
        auto view = facilitiesView();
        // Settled: the permission answered (its answer rebuilds the page), the scroll bar shown, the page
        // laid out and scrolled to its end.
        const AudioCardState &audio = view->state().audio;
        QTRY_VERIFY(!audio.loadingDevices && !audio.checkingPermission &&
                    audio.micPermission != DesktopPermissionStatus::unknown);
        // Shrunk from 1600 to 640 only after the page has settled, so that the card no longer fits
        // and the page has to scroll.
        view->resize(700, 640);
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
        // Delivers the layout requests still queued, so that the maximum read next belongs to the
        // finished layout.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(bar->value(), bar->maximum());
        const auto control = [&view, &button] { return view->findChild<QAbstractButton *>(button); };
        // Position in the view's coordinates, so scrolling shows up as well as a layout shift. The
        // size is included because the text changes, for example from "Test Mic" to "Stop Test",
        // and must not resize the button.
        const auto where = [&view, &control] {
            return QRect(control()->mapTo(view.get(), QPoint(0, 0)), control()->size());
        };
        const QRect still = where();
        // The button has to be wholly in sight, as it would be for a user about to click it.
        QVERIFY(view->rect().contains(still));

        click(view.get(), qPrintable(button));
        QTRY_COMPARE(control()->text(), running);
        QTRY_COMPARE(where(), still);
        // The microphone test adds a level row, so the position is compared again once that shows,
        // and the test runs until it is clicked off. The speaker test needs no second click: its
        // tone ends by itself.
        if (button == u"testMic") {
            QTRY_VERIFY(view->levelRow() && view->levelRow()->isVisible());
            QTRY_COMPARE(where(), still);
            click(view.get(), "testMic");
            QTRY_COMPARE(control()->text(), QStringLiteral("Test Mic"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(control()->text(), QStringLiteral("Test Sound"), 5000);
        }
        QTRY_COMPARE(where(), still);
    }

    void speakerTestPlaysAndComesBack() {
        auto view = facilitiesView();
        // Streams already playing, such as the tones from set-up, are counted first. If there are
        // 2, the test expects 3 while its tone plays and 2 again afterwards.
        const qsizetype feeds = pulse_->clientStreams("sink-inputs").size();
        click(view.get(), "testSound");
        QTRY_COMPARE(view->findChild<QAbstractButton *>(QStringLiteral("testSound"))->text(),
                     QStringLiteral("Playing..."));
        QTRY_COMPARE_WITH_TIMEOUT(view->findChild<QAbstractButton *>(QStringLiteral("testSound"))->text(),
                                  QStringLiteral("Test Sound"), 5000);
        QTRY_COMPARE(pulse_->clientStreams("sink-inputs").size(), feeds);

        // Closing the view silences the tone it started at once, not at the tone's own end.
        click(view.get(), "testSound");
        // Waits until the server has the stream, so that closing the view cuts off a tone that is
        // really playing.
        QTRY_COMPARE(pulse_->clientStreams("sink-inputs").size(), feeds + 1);
        QVERIFY(DesktopPermissionService::instance().isSpeakerTestRunning());
        view.reset();
        // Checked without polling: the view's destruction must have stopped the tone by the time
        // it returns. The server's stream count may lag, so that one is polled.
        QVERIFY(!DesktopPermissionService::instance().isSpeakerTestRunning());
        QTRY_COMPARE(pulse_->clientStreams("sink-inputs").size(), feeds);
        // The silenced tone's own ending runs on the loop's next turn; let it, so the test leaves
        // nothing suspended behind it.
        QCoreApplication::processEvents();
    }
};

// Creates the QApplication that widgets need and runs the slots in the order they are declared,
// which matters for the state they share. The class has Q_OBJECT in a source file, so its moc
// output is included below.
QTEST_MAIN(SettingsAudioCardTest)
#include "test_settings_audio_card.moc"
