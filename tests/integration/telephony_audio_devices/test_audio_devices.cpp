/*
 * Checks device choice, microphone permission and the audio tests by their effects: the tone the
 * far end of a peer connection hears, the streams the sound server lists and the defaults it
 * reports. initTestCase() builds one engine with the services on top, and the test functions share
 * them. init() puts the default devices back before a test, and cleanup() fails a test that logged
 * a critical. Tests that record also wait until their streams are gone, because later tests count
 * the server's recording streams.
 */
#include "core/app/app_environment.h"
#include "core/services/audio_device_service.h"
#include "core/services/desktop_permission_service.h"
#include "core/services/microphone_level_test.h"
#include "core/services/system_audio_service.h"
#include "core/widgets/message_bar_area.h"
#include "core/widgets/permission_prompt_bar.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registrar.h"
#include "host/linux/windows_audio_plugin.h"
#include "integration/media/critical_log.h"
#include "integration/media/media_test_support.h"
#include "integration/media/pulse_server.h"
#include "services/ringtone_service.h"
#include "services/windows_audio_service.h"
#include "unit/server/test_support.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace media_test;

namespace {

// Sorted, so that comparisons do not depend on the order in which the devices are reported.
QStringList deviceIds(const QList<AudioDeviceOption> &options) {
    QStringList result;
    for (const AudioDeviceOption &option : options)
        result << option.deviceId;
    result.sort();
    return result;
}

} // namespace

// The audio devices, the microphone permission and the device tests against a PulseAudio of the
// test's own: null sinks as speakers, microphones remapped from sinks the test plays tones into.
class AudioDevicesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The members stand in order of dependency: C++ destroys them in reverse, so the services go
    // before the engine they refer to, and the engine before the sound server.
    std::unique_ptr<PulseServer> pulse_;
    // The two tones run through the whole test run, one behind mic440 and one behind mic880, so
    // the frequency a listener hears tells which microphone is in use.
    std::unique_ptr<SinkTone> feed440_;
    std::unique_ptr<SinkTone> feed880_;
    std::unique_ptr<MediaEngine> engine_;
    // The registrar and AppEnvironment hold its raw pointer, so it has to outlive the registrar;
    // cleanupTestCase() leaves it to the destructor.
    std::unique_ptr<kivora::engine::EventLoopMessenger> messenger_;
    std::unique_ptr<kivora::engine::PluginRegistrar> registrar_;
    std::unique_ptr<DesktopPermissionService> permission_;
    std::unique_ptr<AudioDeviceService> devices_;

    // `kind` is a pactl command such as get-default-sink; its output ends in a newline, which
    // would spoil a comparison with a device name.
    QString defaultDevice(const char *kind) const { return pulse_->pactl({QString::fromLatin1(kind)}).trimmed(); }

private Q_SLOTS:
    void initTestCase() {
        CriticalLog::install();
        // The sound server has to be up before the engine and the tones, which use it.
        pulse_ = std::make_unique<PulseServer>();
        QVERIFY2(pulse_->isReady(), "PulseAudio did not start");
        engine_ = std::make_unique<MediaEngine>(isolatedOptions(true)); // initialises GStreamer
        feed440_ = std::make_unique<SinkTone>("mic440_feed", 440);
        feed880_ = std::make_unique<SinkTone>("mic880_feed", 880);
        // Waiting once here keeps the preparation of the certificate out of the timeouts of the
        // tests that negotiate connections.
        engine_->certificateReady().waitForFinished();
        server_test::openFreshPreferences(dir_);

        messenger_ = std::make_unique<kivora::engine::EventLoopMessenger>();
        registrar_ = std::make_unique<kivora::engine::PluginRegistrar>("WindowsAudioPlugin", messenger_.get());
        kivora::host::WindowsAudioPlugin::registerWithRegistrar(registrar_.get());
        // The environment gets the same messenger the plugin was registered on, so that messages
        // sent through it can reach the plugin.
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, messenger_.get()});

        permission_ = std::make_unique<DesktopPermissionService>(*engine_);
        devices_ = std::make_unique<AudioDeviceService>(*engine_, *permission_, SystemAudioService::instance());
    }

    void cleanupTestCase() {
        // The users go before what they use: devices_ refers to permission_ and the engine,
        // permission_ to the engine.
        devices_.reset();
        permission_.reset();
        registrar_.reset();
        engine_.reset();
        feed440_.reset();
        feed880_.reset();
        pulse_.reset();
    }

    // Undoes device choices of the previous test in both places, the sound server and the engine,
    // where an empty id means the system default. Stored preferences are not reset here. If a
    // check fails, Qt Test does not run the test function.
    void init() {
        pulse_->pactl({"set-default-sink", "speakers"});
        pulse_->pactl({"set-default-source", "microphone"});
        QVERIFY(engine_->setInputDevice({}));
        QVERIFY(engine_->setOutputDevice({}));
    }

    // A critical of GLib or GStreamer is a bug, whatever the test checked.
    void cleanup() {
        const QStringList criticals = CriticalLog::take();
        QVERIFY2(criticals.isEmpty(), qPrintable(criticals.join(QLatin1Char('\n'))));
    }

    void listsShowTheNullSinksAndTheRemappedMicrophones() {
        QSignalSpy changes(devices_.get(), &AudioDeviceService::devicesChanged);
        devices_->startMonitoringDeviceChanges();
        // Both sides are evaluated again on each retry, so the device list has time to catch up
        // with the server.
        QTRY_COMPARE(deviceIds(await(devices_->getOutputDevices())), pulse_->names("sinks"));
        const QList<AudioDeviceOption> inputs = await(devices_->getInputDevices());
        QCOMPARE(deviceIds(inputs), pulse_->names("sources"));
        // PulseAudio gives each sink a monitor source that records what the sink plays; such
        // sources must not be offered as microphones.
        QVERIFY(deviceIds(inputs).contains("mic440") && !deviceIds(inputs).contains("speakers.monitor"));
        // The lookup relies on options being equal by id alone: the one searched for has an empty
        // label, the one found is labelled Microphone.
        QCOMPARE(inputs.at(inputs.indexOf(AudioDeviceOption{"microphone", {}})).label, QStringLiteral("Microphone"));
        // Asking for the permission opened and released a stream: nothing records any more.
        QTRY_COMPARE(pulse_->clientStreams("source-outputs"), QStringList());

        // pactl prints the index of the loaded module, which is needed to unload it below.
        const QString module = pulse_->pactl({"load-module", "module-null-sink", "sink_name=usb_headset"}).trimmed();
        QTRY_VERIFY(!changes.isEmpty());
        // Not retried: once the change has been signalled, a fresh query must already contain the
        // new sink.
        QVERIFY(deviceIds(await(devices_->getOutputDevices())).contains("usb_headset"));
        pulse_->pactl({"unload-module", module});
    }

    void speakerChoiceReachesTheEngineAndTheSystemDefault() {
        await(devices_->setPreferredOutputDevice(QStringLiteral("headphones")));
        QCOMPARE(devices_->preferredOutputDeviceId(), QStringLiteral("headphones"));
        QCOMPARE(engine_->outputDeviceId(), QStringLiteral("headphones"));
        QTRY_COMPARE(defaultDevice("get-default-sink"), QStringLiteral("headphones"));

        // "System default" hands the choice back to the system: its default device stays as it is.
        await(devices_->setPreferredOutputDevice(QString()));
        QCOMPARE(engine_->outputDeviceId(), QString());
        // A wrong change of the default could arrive late, and an immediate comparison would miss
        // it.
        QTest::qWait(100);
        QCOMPARE(defaultDevice("get-default-sink"), QStringLiteral("headphones"));

        // An id the system does not know changes nothing there.
        await(devices_->applyOutputDevice(QStringLiteral("no-such-sink")));
        QCOMPARE(defaultDevice("get-default-sink"), QStringLiteral("headphones"));

        // Written straight to the preferences, as if saved in an earlier session;
        // applyPreferredDevices() has to pick both up from there.
        await(SharedPref::preferences().setString(AudioDeviceService::preferredOutputKey, QStringLiteral("speakers")));
        await(SharedPref::preferences().setString(AudioDeviceService::preferredInputKey, QStringLiteral("mic880")));
        await(devices_->applyPreferredDevices());
        QCOMPARE(engine_->outputDeviceId(), QStringLiteral("speakers"));
        QCOMPARE(engine_->inputDeviceId(), QStringLiteral("mic880"));
        QCOMPARE(defaultDevice("get-default-sink"), QStringLiteral("headphones")); // the engine only
        // init() does not clear preferences, so the stored mic880 would otherwise remain for the
        // tests that follow.
        await(SharedPref::preferences().removePreference(AudioDeviceService::preferredInputKey));
    }

    void choosingAMicrophoneMidCallChangesWhatTheFarEndHears() {
        QVERIFY(engine_->setInputDevice("mic440"));
        MediaStreamPtr microphone = awaitValue(engine_->getUserMedia());
        auto caller = engine_->createPeerConnection();
        auto callee = engine_->createPeerConnection();
        caller->setLocalStream(microphone);
        // The service can switch a running call only if it knows the call's stream and connection;
        // both are set to null again when the call ends.
        devices_->setLiveLocalStream(microphone);
        devices_->setLivePeerConnection(caller.get());
        ToneProbe calleeHears;
        callee->remoteTrack()->addSink(&calleeHears);
        await(negotiate(*caller, *callee));
        QTRY_VERIFY_WITH_TIMEOUT(calleeHears.hears(440), 5000);
        // Kept for comparison after the switch: the sender's track is swapped inside the running
        // session, without renegotiation.
        const QString offer = caller->localDescription();

        await(devices_->setPreferredInputDevice(QStringLiteral("mic880")));
        QTRY_VERIFY_WITH_TIMEOUT(calleeHears.hears(880), 5000);
        QCOMPARE(caller->localDescription(), offer); // no new offer
        QCOMPARE(microphone->getAudioTracks().constFirst()->readyState(), MediaStreamTrack::ReadyState::Ended);
        const MediaStreamPtr switched = devices_->liveLocalStream();
        // The service now holds a stream of its own making, which it must also end; the check
        // after the call relies on this pointer.
        QVERIFY(switched && switched != microphone);
        QTRY_COMPARE(defaultDevice("get-default-source"), QStringLiteral("mic880"));
        // One recording stream means that the old microphone was closed and not just disconnected
        // from the call.
        QCOMPARE(pulse_->clientStreams("source-outputs").size(), 1);

        // The call ends: the SIP service releases its own stream; the switched-to one goes too.
        callee->remoteTrack()->removeSink(&calleeHears);
        caller->close();
        devices_->setLiveLocalStream(nullptr);
        devices_->setLivePeerConnection(nullptr);
        QCOMPARE(switched->getAudioTracks().constFirst()->readyState(), MediaStreamTrack::ReadyState::Ended);
        QTRY_COMPARE(pulse_->clientStreams("source-outputs"), QStringList());

        // Without a call, choosing a microphone opens no stream.
        await(devices_->setPreferredInputDevice(QStringLiteral("mic440")));
        QCOMPARE(pulse_->clientStreams("source-outputs"), QStringList());
        QCOMPARE(engine_->inputDeviceId(), QStringLiteral("mic440"));
    }

    // A switch reaches every leg the agent's microphone feeds (a consultation and the call it
    // holds, each with a stream of its own), and each new track keeps the mute of the one it
    // replaces: a muted call stays muted, and its unmute then sends the new microphone.
    void aMicrophoneSwitchReachesEveryLegAndKeepsItsMute_data() {
        // The fourth combination, neither consulting nor muted, is the plain switch covered by
        // choosingAMicrophoneMidCallChangesWhatTheFarEndHears().
        QTest::addColumn<bool>("consulting");
        QTest::addColumn<bool>("muted");
        QTest::newRow("muted call") << false << true;
        QTest::newRow("consultation beside the held call") << true << false;
        QTest::newRow("muted call beside its consultation") << true << true;
    }

    void aMicrophoneSwitchReachesEveryLegAndKeepsItsMute() {
        QFETCH(bool, consulting);
        QFETCH(bool, muted);
        QVERIFY(engine_->setInputDevice("mic440"));
        // The call's stream is the SIP service's; a consultation opens its own.
        const MediaStreamPtr callMicrophone = awaitValue(engine_->getUserMedia());
        auto call = engine_->createPeerConnection();
        auto customer = engine_->createPeerConnection();
        call->setLocalStream(callMicrophone);
        ToneProbe customerHears;
        customer->remoteTrack()->addSink(&customerHears);
        await(negotiate(*call, *customer));
        // The newest leg stands last: legs.last() is the consultation if there is one, otherwise
        // the call itself.
        QList<PeerConnection *> legs{call.get()};
        // Declared outside the block below because the guard and the later checks still need them
        // after it.
        std::unique_ptr<PeerConnection> consultation;
        std::unique_ptr<PeerConnection> colleague;
        MediaStreamPtr consultationMicrophone;
        ToneProbe colleagueHears;
        if (consulting) {
            consultationMicrophone = awaitValue(engine_->getUserMedia());
            consultation = engine_->createPeerConnection();
            colleague = engine_->createPeerConnection();
            consultation->setLocalStream(consultationMicrophone);
            colleague->remoteTrack()->addSink(&colleagueHears);
            await(negotiate(*consultation, *colleague));
            QTRY_VERIFY_WITH_TIMEOUT(colleagueHears.hears(440), 5000);
            legs << consultation.get();
        }
        // Runs when the function is left from here on, also by a failed check. The probes and the
        // list of legs are locals, and the guard, declared after them, detaches them before they
        // are destroyed.
        const auto detach = qScopeGuard([&] {
            customer->remoteTrack()->removeSink(&customerHears);
            if (colleague)
                colleague->remoteTrack()->removeSink(&colleagueHears);
            devices_->setLiveLegsSource({});
        });
        QTRY_VERIFY_WITH_TIMEOUT(customerHears.hears(440), 5000);
        // As the SIP service reports them: its stream, its newest leg, and every open leg.
        devices_->setLiveLocalStream(callMicrophone);
        devices_->setLivePeerConnection(legs.last());
        // The list is captured by reference, so legs removed further down vanish for the service
        // without a new registration.
        devices_->setLiveLegsSource([&legs] { return legs; });
        // Only the held call is muted, never the consultation, which shows whether the mute is
        // carried over for each leg separately.
        if (muted)
            call->senderTrack()->setEnabled(false);

        await(devices_->setPreferredInputDevice(QStringLiteral("mic880")));
        // The sender must have a new track; without this check, an untouched old track would pass
        // the mute comparison below.
        QVERIFY(call->senderTrack() != callMicrophone->getAudioTracks().constFirst());
        // In the row "muted call" the new track must start disabled; in "consultation beside the
        // held call", where muted is false, it must start enabled.
        QCOMPARE(call->senderTrack()->enabled(), !muted);
        // Needed before listening: a disabled track sends silence, so the customer would never
        // hear 880 Hz.
        if (muted)
            call->senderTrack()->setEnabled(true); // the agent unmutes
        QTRY_VERIFY2_WITH_TIMEOUT(customerHears.hears(880),
                                  qPrintable(QStringLiteral("customer hears %1 Hz").arg(customerHears.frequency())),
                                  5000);
        QCOMPARE(callMicrophone->getAudioTracks().constFirst()->readyState(), MediaStreamTrack::ReadyState::Ended);
        if (consulting) {
            QVERIFY(consultation->senderTrack()->enabled());
            QTRY_VERIFY2_WITH_TIMEOUT(
                colleagueHears.hears(880),
                qPrintable(QStringLiteral("colleague hears %1 Hz").arg(colleagueHears.frequency())), 5000);
            QCOMPARE(consultationMicrophone->getAudioTracks().constFirst()->readyState(),
                     MediaStreamTrack::ReadyState::Ended);
            // The consultation ends: the held call goes on with the switched microphone.
            consultation->close();
            legs.removeAll(consultation.get());
            // The closed consultation was the live connection until now, so the service has to be
            // pointed at the call that goes on.
            devices_->setLivePeerConnection(call.get());
            // The probe already heard 880 Hz before; clearing it makes the next check depend on
            // audio that arrives after the consultation has ended.
            customerHears.clear();
            QTRY_VERIFY_WITH_TIMEOUT(customerHears.hears(880), 5000);
        }

        // The call ends: every switched-to stream goes with it.
        call->close();
        // The service still has the callback and would otherwise be handed a closed leg.
        legs.clear();
        devices_->setLiveLocalStream(nullptr);
        devices_->setLivePeerConnection(nullptr);
        QTRY_COMPARE(pulse_->clientStreams("source-outputs"), QStringList());
        await(devices_->setPreferredInputDevice(QStringLiteral("mic440")));
    }

    void levelMeterFollowsAToneAndStaysLowOnSilence() {
        QList<double> levels;
        QVERIFY(engine_->setInputDevice("mic440"));
        QVERIFY(await(permission_->startMicTest([&levels](double level) { levels << level; })));
        QTRY_VERIFY_WITH_TIMEOUT(!levels.isEmpty() && levels.last() > 0.6, 3000);

        // A second start stops the first test's stream before it opens its own.
        QVERIFY(engine_->setInputDevice("microphone"));
        QVERIFY(await(permission_->startMicTest([&levels](double level) { levels << level; })));
        // Drops the loud values of the first test; the five awaited next all come from the silent
        // microphone.
        levels.clear();
        QTRY_VERIFY(levels.size() >= 5);
        QCOMPARE(pulse_->clientStreams("source-outputs").size(), 1);
        // Each value is checked, not just the last, so that a single spike fails the test.
        for (double level : std::as_const(levels))
            QVERIFY2(level < 0.05, qPrintable(QString::number(level)));

        await(permission_->stopMicTest());
        QVERIFY(!permission_->isMicTestRunning());
        QTRY_COMPARE(pulse_->clientStreams("source-outputs"), QStringList());
    }

    void aMutedTrackShowsNoLevel() {
        // The tone is generated by the engine itself, so this test depends on no microphone.
        MediaStreamPtr tone = awaitValue(engine_->createToneStream(440));
        const MediaStreamTrackPtr track = tone->getAudioTracks().constFirst();
        QTRY_VERIFY(track->level() > 0.1);
        QList<double> levels;
        MicrophoneLevelTest test;
        test.start(tone, [&levels](double level) { levels << level; });
        QTRY_VERIFY(levels.size() >= 2);
        QVERIFY(levels.last() > 0.6);
        track->setEnabled(false);
        levels.clear();
        QTRY_VERIFY(levels.size() >= 3);
        // QCOMPARE is fuzzy for doubles in relative terms, which against 0.0 accepts nothing but
        // an exact zero. Waiting for three values leaves room for an early one measured around the
        // moment of muting.
        QCOMPARE(levels.last(), 0.0);
        test.stop();
        // Stopping the level test also ends the track of the stream it was given.
        QCOMPARE(track->readyState(), MediaStreamTrack::ReadyState::Ended);
    }

    void microphonePermissionOpensAndReleasesARealStream() {
        QCOMPARE(await(permission_->requestMicrophonePermission()), DesktopPermissionStatus::granted);
        QCOMPARE(await(permission_->checkMicrophonePermission()), DesktopPermissionStatus::granted);
        QTRY_COMPARE(pulse_->clientStreams("source-outputs"), QStringList());

        // No sound server to open a microphone from: what the system's privacy switch looks like here.
        const QByteArray server = qgetenv("PULSE_SERVER");
        // Declared before the engine below, the guard runs after that engine is destroyed, so the
        // engine sees the changed variable for its whole life.
        const auto restore = qScopeGuard([server] { qputenv("PULSE_SERVER", server); });
        qputenv("PULSE_SERVER", "unix:/nonexistent/kivora-test/native");
        // A separate engine, created after the variable was changed; the shared one stays
        // connected to the running server.
        MediaEngine blocked(isolatedOptions(true));
        DesktopPermissionService permission(blocked);
        QCOMPARE(await(permission.requestMicrophonePermission()), DesktopPermissionStatus::systemBlocked);
        QCOMPARE(await(permission.checkMicrophonePermission()), DesktopPermissionStatus::systemBlocked);
        QList<double> levels;
        QVERIFY(!await(permission.startMicTest([&levels](double level) { levels << level; })));
        // A failed start still reports one level, zero, so a meter does not stay at an old value.
        QCOMPARE(levels, QList<double>{0.0});
    }

    // Every microphone unplugged, the speakers' monitors are all the inputs left: the permission is
    // blocked (the dial panel then shows its red bar and places no call), the test shows no level, and
    // nothing records what the speakers play.
    void withoutAMicrophoneThePermissionIsBlocked() {
        // Has to start before the microphones go, so that it covers everything the test does.
        PulseEventLog events;
        const QStringList microphones = pulse_->unplugAll(QStringLiteral("module-remap-source"));
        // The default source is set again because the server picks another one when the microphone
        // disappears.
        const auto plugBackIn = qScopeGuard([this, &microphones] {
            pulse_->plugIn(QStringLiteral("module-remap-source"), microphones);
            pulse_->pactl({"set-default-source", "microphone"});
        });
        QCOMPARE(await(permission_->requestMicrophonePermission()), DesktopPermissionStatus::systemBlocked);
        QCOMPARE(await(permission_->checkMicrophonePermission()), DesktopPermissionStatus::systemBlocked);
        QList<double> levels;
        QVERIFY(!await(permission_->startMicTest([&levels](double level) { levels << level; })));
        QCOMPARE(levels, QList<double>{0.0});
        QVERIFY(await(devices_->getInputDevices()).isEmpty());
        // A stream that was opened and closed at once would be missing from a list of current
        // streams, but its creation stays in the event log.
        QCOMPARE(events.count(*pulse_, QStringLiteral("'new' on source-output")), 0);
    }

    void speakerTestToneEnds() {
        bool done = false;
        await(permission_->playSpeakerTestTone([&done] { done = true; }));
        // Checked without a retry: the callback must have run by the time the awaited call
        // completes.
        QVERIFY(done);
    }

    void ringtonePlaysThroughTheHostUntilStopped() {
        WindowsAudioService engine;
        RingtoneService ringtone(engine);
        // The tones for the microphones are playback streams too, so the ringtone is counted
        // relative to them: one more while it plays, the same number after it stops.
        const int feeds = pulse_->clientStreams("sink-inputs").size();
        await(ringtone.playRingtone());
        QCOMPARE(engine.activeEngine(), ActiveRingtoneEngine::mci);
        QTRY_COMPARE(pulse_->clientStreams("sink-inputs").size(), feeds + 1);
        await(ringtone.stopRingtone());
        QTRY_COMPARE(pulse_->clientStreams("sink-inputs").size(), feeds);
    }

    void permissionPromptBarOpensTheSoundSettings() {
        // A stand-in sound-settings program on PATH records how it was started.
        const QString bin = dir_.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString marker = dir_.filePath(QStringLiteral("opened"));
        QFile program(bin + QStringLiteral("/pavucontrol"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        // The script works with the reduced PATH below, since the interpreter has an absolute path
        // and echo is built into the shell. It writes its arguments to the marker file.
        program.write(QStringLiteral("#!/bin/sh\necho \"$@\" > %1\n").arg(marker).toUtf8());
        program.close();
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8());

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // The view and the bar are siblings in one window: show() is given the view and has to
        // find the bar through the widgets above it.
        auto *view = new QWidget(&window);
        auto *bar = new MessageBarArea(&window);
        layout->addWidget(view);
        layout->addWidget(bar);
        window.show();
        PermissionPromptBar::show(view, QStringLiteral("Microphone permission is required for making calls"),
                                  *permission_);
        QVERIFY(bar->isShowingBar());
        QCOMPARE(bar->text(), QStringLiteral("Microphone permission is required for making calls"));
        QCOMPARE(bar->actionButton()->text(), QStringLiteral("Settings"));
        QVERIFY(bar->styleSheet().contains(QStringLiteral("#c62828")));
        bar->actionButton()->click();
        // The program runs as a process of its own, so its file appears some time after the click.
        QTRY_VERIFY(QFile::exists(marker));
        QFile opened(marker);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(opened.readAll().trimmed(), QByteArray("--tab=4"));
        // Using the button also closes the bar.
        QVERIFY(!bar->isShowingBar());

        // Nothing installed: said so, and false.
        QVERIFY(QFile::remove(program.fileName()));
        QVERIFY(!permission_->openSystemPrivacySettings());
        qputenv("PATH", path);

        QWidget orphan; // no bar host above: nothing to show, nothing thrown
        PermissionPromptBar::show(&orphan, QStringLiteral("x"), *permission_);
    }
};

// The prompt bar test shows widgets, so this needs the main function that creates a QApplication.
QTEST_MAIN(AudioDevicesTest)
#include "test_audio_devices.moc"
