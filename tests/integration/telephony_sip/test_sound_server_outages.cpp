#include "call_devices_fixture.h"

#include <QSignalSpy>

namespace media = kivora::media;
using server_test::await;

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
        callTheCustomer();
        QVERIFY(customerHears(440));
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
        constexpr int bound = 3500;
        const auto left = [&back] { return int(std::max<qint64>(0, bound - back.elapsed())); };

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
