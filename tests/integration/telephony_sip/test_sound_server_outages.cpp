#include "call_devices_fixture.h"

#include "Features/dial_features/dial_panel/presentation/tap_control.h"
#include "Features/dial_features/dial_panel/presentation/windows_incoming_call_panel.h"
#include "core/shell/application_alert_sound.h"
#include "integration/host/ringtone_sound.h"
#include "services/error_log_service.h"
#include "services/ringtone_service.h"
#include "services/windows_audio_service.h"

#include <QSignalSpy>

namespace media = kivora::media;
using server_test::await;

namespace {

// The system alert sound, counted: the offscreen platform plays none.
class OutageAlertSound : public AlertSound {
public:
    void play() override { ++count; }
    int count = 0;
};

// Entries of the application's log with that message since the moment, and that text in their error when given.
int outageLogEntriesSince(const QDateTime &since, const QString &message, const QString &error = {}) {
    int count = 0;
    for (const LogEntry &entry : ErrorLogService::instance().recentEntries())
        count += entry.timestamp >= since && entry.message == message &&
                 (error.isEmpty() || entry.error.value_or(QString()).contains(error));
    return count;
}

} // namespace

// The sound server stops answering or restarts under a call, on the same desk as the device tests (see
// call_devices::Fixture): the program's window never waits on it, the call's controls and SIP keep working,
// and what the call records and plays comes back when the server does.
class SoundServerOutagesTest : public QObject, public call_devices::Fixture {
    Q_OBJECT

    using Listener = call_devices::Listener;
    using Place = call_devices::Place;
    using ToneLog = call_devices::ToneLog;

    static QStringList itemTexts(const QComboBox *list) {
        QStringList texts;
        for (int i = 0; list && i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }

    // Whether the far end's 660 Hz is in the last 100 ms the listener recorded.
    static bool playsTheCustomer(const Listener &listener) {
        const qsizetype now = listener.log().mark();
        if (now < ToneLog::window)
            return false;
        const std::vector<double> levels = listener.log().toneLevels(660, now - ToneLog::window, 100);
        return !levels.empty() && levels.front() > 0.05;
    }

private Q_SLOTS:
    void initTestCase() { setUp(); }
    void init() { resetDevices(); }
    void cleanup() { tidyUp(); }
    void cleanupTestCase() { tearDown(); }

    // The server that speaks PulseAudio's protocol is stopped (SIGSTOP) for 15 s during a call, as a wedged
    // server or a stalled Bluetooth stack leaves it. Meanwhile the agent opens Settings, mutes, holds, hangs
    // up and calls again: the window never stands still for a second, Settings keeps the lists it knew, Mute
    // and Hold answer, Hang up ends the call on both ends, and Call fails with a bar that does not blame a
    // microphone, while SIP stays registered. The server's state is reported once as not answering and once
    // as answering again, though Settings read the devices meanwhile.
    void aStoppedSoundServerNeitherStallsTheWindowNorHoldsTheCall() {
        // The sanitizer run unwinds every allocation in full: building Settings alone keeps the window still
        // for two seconds or more there (a quarter of one in the other builds), so neither the window's pace nor
        // each step's within the server's 15 s says anything of the program's. The row holds in every other run.
        if (!qEnvironmentVariableIsEmpty("KIVORA_TEST_SANITIZER"))
            QSKIP("the window's pace in the sanitizer run is not the program's");
        showThePlace(Place::workspaceSettings);
        QVERIFY(!QTest::currentTestFailed());
        const QStringList microphones = itemTexts(settingsList(root_, "microphoneSelector"));
        const QStringList speakers = itemTexts(settingsList(root_, "speakerSelector"));
        auto *workspace = root_->findChild<DashboardLayoutScreen *>();
        QVERIFY(workspace);
        workspace->sections()->openLanding();
        QTRY_VERIFY(!root_->findChild<CompactSettingsView *>());
        await(devices().setPreferredInputDevice(QStringLiteral("mic440")));
        callTheCustomer();
        QVERIFY(customerHears(440));
        const int callsReceived = customer_->incomingCalls();
        QSignalSpy reports(&engine(), &media::MediaEngine::soundServerStateChanged);

        call_devices::StallMeter meter;
        const std::unique_ptr<media_test::StoppedServer> stopped = sound_->stopFor(std::chrono::seconds(15));
        const auto during = [&](const char *step) {
            QVERIFY2(meter.worstMs() < 1000,
                     qPrintable(QStringLiteral("the window stood still %1 ms (%2)").arg(meter.worstMs()).arg(step)));
            QVERIFY2(!stopped->continuedAt(),
                     qPrintable(QStringLiteral("%1 waited for the server to come back").arg(step)));
        };

        workspace->sections()->emit(DashboardSection::settings);
        CompactSettingsView *settings = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((settings = root_->findChild<CompactSettingsView *>()) && settings->isVisible(), 5000);
        QTest::mouseClick(settings->findChild<QAbstractButton *>(QStringLiteral("settingsTab:1")), Qt::LeftButton);
        during("opening Settings");
        QTRY_COMPARE_WITH_TIMEOUT(engine().soundServerState(), media::SoundServerState::NotAnswering, 5000);
        QTRY_COMPARE(itemTexts(settingsList(settings, "microphoneSelector")), microphones);
        QCOMPARE(itemTexts(settingsList(settings, "speakerSelector")), speakers);
        during("Settings reading the devices");

        controller_->toggleMute();
        QTRY_VERIFY(state().isMuted);
        controller_->toggleMute();
        QTRY_VERIFY(!state().isMuted);
        during("Mute");
        controller_->toggleHold();
        QTRY_VERIFY_WITH_TIMEOUT(state().isOnHold, 5000);
        controller_->toggleHold();
        QTRY_VERIFY_WITH_TIMEOUT(!state().isOnHold, 5000);
        during("Hold");
        controller_->hangup();
        QTRY_VERIFY_WITH_TIMEOUT(
            !state().isInCall && (!customer_->currentCall() || customer_->currentCall()->isEnded()), 3000);
        during("Hang up");

        bars_.clear();
        shown_.clear();
        clock_.skip(DialPanelController::dialDebounce + std::chrono::milliseconds(100));
        controller_->setNumber(QStringLiteral("1002"));
        controller_->placeCall();
        QTRY_VERIFY_WITH_TIMEOUT(!shown_.isEmpty() && !state().isPlacingCall, 5000);
        // The bar says the sound server does not answer: not that no microphone is connected, nor that
        // the permission is missing.
        QCOMPARE(bars_.constFirst().kind, DialPanelNoticeKind::soundServerNotAnswering);
        QVERIFY2(shown_.constFirst().first.contains(QLatin1String("sound service is not responding")),
                 qPrintable(shown_.constFirst().first));
        QVERIFY(!state().isInCall);
        QCOMPARE(customer_->incomingCalls(), callsReceived);
        QVERIFY(state().isRegistered);
        during("Call");

        QTRY_VERIFY_WITH_TIMEOUT(stopped->continuedAt(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(engine().soundServerState(), media::SoundServerState::Answering, 5000);
        QList<media::SoundServerState> told;
        for (const QList<QVariant> &report : std::as_const(reports))
            told << report.constFirst().value<media::SoundServerState>();
        QCOMPARE(told, (QList<media::SoundServerState>{media::SoundServerState::NotAnswering,
                                                       media::SoundServerState::Answering}));
        QVERIFY(state().isRegistered);
        // The test's own tones stood still with the server and may come out broken after it (a recording of
        // "mic440" of the test's own was seen silent for the 8 s after): the microphones hear them anew, so
        // that what the customer hears is the program's doing.
        feedTheMicrophones();
        callTheCustomer();
        QVERIFY(customerHears(440));
    }

    // An incoming call while the server is stopped (SIGSTOP): the panel rings at once, and so does the system
    // beep, within 4 s at most, though the host waits on the server for its ringtone. When the caller gives up
    // or the agent declines, before the beep or after it, the ring ends; once the server continues, nothing
    // of it plays and no stream of it stays there. Calls before and after ring through the host.
    void anIncomingCallRingsWhileTheSoundServerDoesNotAnswer_data() {
        QTest::addColumn<bool>("beepFirst");
        QTest::addColumn<bool>("agentDeclines");
        QTest::newRow("the caller gives up at once") << false << false;
        QTest::newRow("the caller gives up while it beeps") << true << false;
        QTest::newRow("the agent declines while it beeps") << true << true;
    }

    void anIncomingCallRingsWhileTheSoundServerDoesNotAnswer() {
        QFETCH(bool, beepFirst);
        QFETCH(bool, agentDeclines);
        WindowsAudioService &ringtone = WindowsAudioService::instance();
        OutageAlertSound beeps;
        ringtone.setAlertSound(&beeps);
        const auto restoreBeep =
            qScopeGuard([&ringtone] { ringtone.setAlertSound(&ApplicationAlertSound::instance()); });
        const auto ringsThroughTheHost = [&] {
            const int beepedBefore = beeps.count;
            host_test::MonitorRecorder speakers(QStringLiteral("speakers"));
            QVERIFY(customer_->call(QStringLiteral("1001")));
            QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(ringtone.activeEngine(), ActiveRingtoneEngine::mci, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(sinksPlayedOn(), QStringList{QStringLiteral("speakers")}, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(speakers.blocks().contains(true), 5000);
            QVERIFY(customer_->hangup());
            QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(sinksPlayedOn(), QStringList(), 5000);
            QCOMPARE(beeps.count, beepedBefore);
        };
        ringsThroughTheHost();
        QVERIFY(!QTest::currentTestFailed());

        // What the speakers play from before the server stops: the last ring's sound has passed once they
        // have been silent for half a second.
        host_test::MonitorRecorder speakers(QStringLiteral("speakers"));
        QTRY_VERIFY_WITH_TIMEOUT(speakers.lastBlocksSilent(10), 5000);
        const int recordedBefore = speakers.count();
        call_devices::StallMeter meter;
        const std::unique_ptr<media_test::StoppedServer> stopped = sound_->stopFor(std::chrono::seconds(20));
        const QDateTime since = Clock::instance().now();
        QVERIFY(customer_->call(QStringLiteral("1001")));
        // The incoming-call card, at once.
        WindowsIncomingCallPanel *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = qobject_cast<WindowsIncomingCallPanel *>(panel_->currentView())), 5000);
        QElapsedTimer ringing;
        ringing.start();
        QVERIFY(state().isRinging && card->isVisible());
        if (beepFirst) {
            QTRY_VERIFY_WITH_TIMEOUT(beeps.count >= 1, 5000);
            QVERIFY2(ringing.elapsed() < buildPacedMs(4000),
                     qPrintable(QStringLiteral("the beep began %1 ms after the call came").arg(ringing.elapsed())));
            QCOMPARE(ringtone.activeEngine(), ActiveRingtoneEngine::beep);
            QCOMPARE(panel_->currentView(), card);
        }
        QElapsedTimer ending;
        ending.start();
        if (agentDeclines) {
            TapControl *decline = card->declineButton();
            QTest::mouseClick(decline, Qt::LeftButton, {}, decline->rect().center());
        } else {
            QVERIFY(customer_->hangup());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);
        // The engine's stop has been through the host: it waited for no play.
        const auto stopsLogged = [&since] {
            return outageLogEntriesSince(since, QStringLiteral("[RingtoneService] Ringtone stopped"));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(stopsLogged() == 1,
                                  qPrintable(QStringLiteral("%1 stops logged %2 ms after the call ended, the engine "
                                                            "%3, the window stood still %4 ms at worst")
                                                 .arg(stopsLogged())
                                                 .arg(ending.elapsed())
                                                 .arg(activeRingtoneEngineName(ringtone.activeEngine()))
                                                 .arg(meter.worstMs())),
                                  buildPacedMs(4000));
        QVERIFY2(ending.elapsed() < buildPacedMs(4000),
                 qPrintable(QStringLiteral("the ring ended %1 ms after the call").arg(ending.elapsed())));
        QVERIFY(!RingtoneService::instance().isPlaying() && !ringtone.isPlaying());
        QCOMPARE(ringtone.activeEngine(), ActiveRingtoneEngine::none);
        const int beeped = beeps.count;
        QVERIFY2(meter.worstMs() < buildPacedMs(1000),
                 qPrintable(QStringLiteral("the window stood still %1 ms").arg(meter.worstMs())));
        QVERIFY2(!stopped->continuedAt(), "the ring waited for the server to come back");

        stopped->continueNow();
        // The test's tones into the microphones may not have lived through the stop; the next test needs them.
        feedTheMicrophones();
        QTRY_COMPARE_WITH_TIMEOUT(sinksPlayedOn(), QStringList(), 5000);
        // Three seconds more of what the speakers play (their own clock, which hands on its sound up to 2 s
        // late), so that what any stream of the ring played before it went has arrived.
        const int afterReturn = speakers.count();
        QTRY_VERIFY_WITH_TIMEOUT(speakers.count() >= afterReturn + 60, 10000);
        const QList<bool> heard = speakers.blocks().mid(recordedBefore);
        QVERIFY2(!heard.contains(true), qPrintable(QStringLiteral("sound in block %1 of %2 recorded since the stop")
                                                       .arg(heard.indexOf(true))
                                                       .arg(heard.size())));
        QCOMPARE(sinksPlayedOn(), QStringList());
        QCOMPARE(beeps.count, beeped);
        QCOMPARE(ringtone.activeEngine(), ActiveRingtoneEngine::none);
        QCOMPARE(outageLogEntriesSince(
                     since, QStringLiteral("[WindowsAudioService] Native MCI ringtone started successfully")),
                 0);
        // Said once, in words, when the beep took over.
        QCOMPARE(outageLogEntriesSince(since, QStringLiteral("[CRASH] [WindowsAudioService] Native MCI failed"),
                                       QStringLiteral("did not answer within 2 s")),
                 beepFirst ? 1 : 0);

        ringsThroughTheHost();
    }

    // The server is restarted during a call (a crash, an update restarting the desktop's sound service):
    // within two seconds of its return (and one and a half more for a loaded machine) the call records from
    // its microphone again, the chosen one or the server's default, and its speaker plays the customer.
    void aRestartedSoundServerGivesTheCallItsDevicesBack_data() {
        QTest::addColumn<bool>("headset");
        QTest::newRow("a headset chosen") << true;
        QTest::newRow("the System Default") << false;
    }
    void aRestartedSoundServerGivesTheCallItsDevicesBack() {
        QFETCH(bool, headset);
        if (headset) {
            await(devices().setPreferredInputDevice(QStringLiteral("mic440")));
            await(devices().setPreferredOutputDevice(QStringLiteral("headphones")));
        }
        callTheCustomer();
        QVERIFY(headset ? customerHears(440) : QTest::qWaitFor([this] { return !microphonesInUse().isEmpty(); }));
        QTRY_COMPARE(sinksPlayedOn(), QStringList{headset ? QStringLiteral("headphones") : QStringLiteral("speakers")});

        QVERIFY2(sound_->restart(), "the sound server did not come back");
        QElapsedTimer back;
        back.start();
        feedTheMicrophones();
        // PulseAudio comes back with its script's defaults; PipeWire's session keeps the desktop's.
        const QString microphone = headset ? QStringLiteral("mic440") : sound_->pactl({"get-default-source"}).trimmed();
        const QString sink = headset ? QStringLiteral("headphones") : sound_->pactl({"get-default-sink"}).trimmed();
        Listener onSink(sink + QStringLiteral("_listen"));
        const int bound = buildPacedMs(3500);
        const auto left = [&back, bound] { return int(std::max<qint64>(0, bound - back.elapsed())); };

        QVERIFY2(QTest::qWaitFor([&] { return microphonesInUse() == QStringList{microphone}; }, left()),
                 qPrintable(QStringLiteral("the call records from [%1] %2 ms after the server came back")
                                .arg(microphonesInUse().join(QLatin1Char(',')))
                                .arg(back.elapsed())));
        if (headset)
            QVERIFY2(customerHears(440, left()),
                     qPrintable(QStringLiteral("the customer does not hear mic440 %1 ms after the server came back")
                                    .arg(back.elapsed())));
        QVERIFY2(QTest::qWaitFor([&] { return sinksPlayedOn() == QStringList{sink}; }, left()),
                 qPrintable(QStringLiteral("the call plays on [%1] %2 ms after the server came back")
                                .arg(sinksPlayedOn().join(QLatin1Char(',')))
                                .arg(back.elapsed())));
        QVERIFY2(QTest::qWaitFor([&] { return playsTheCustomer(onSink); }, left()),
                 qPrintable(QStringLiteral("%1 does not play the customer %2 ms after the server came back")
                                .arg(sink)
                                .arg(back.elapsed())));
        QVERIFY(state().callConfirmed);
    }
};

QTEST_MAIN(SoundServerOutagesTest)
#include "test_sound_server_outages.moc"
