#include "critical_log.h"
#include "libs/media/audio_device_monitor.h"
#include "libs/media/audio_playback.h"
#include "media_test_support.h"
#include "pipewire_server.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <functional>
#include <optional>
#include <thread>
#include <utility>

using namespace media_test;

namespace {

// A pipeline of the test's own, outside the engine under test.
class TestPipeline {
public:
    explicit TestPipeline(const QByteArray &description)
        : pipeline_(gst_parse_launch(description.constData(), nullptr)) {
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~TestPipeline() {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    GstElement *get() const { return pipeline_; }

private:
    GstElement *pipeline_;
};

// Plays a tone into a PulseAudio sink, which the microphone remapped from its monitor hears.
class ToneFeed : public TestPipeline {
public:
    ToneFeed(const char *sink, int hz)
        : TestPipeline(QByteArray("audiotestsrc is-live=true volume=0.5 freq=") + QByteArray::number(hz) +
                       " ! pulsesink device=" + sink) {}
};

// Listens to what a PulseAudio sink plays, through the "<sink>_listen" microphone.
class SinkRecorder {
public:
    SinkRecorder(MediaEngine &engine, const QString &sink) {
        const QString previous = engine.inputDeviceId();
        engine.setInputDevice(sink + "_listen");
        stream_ = awaitValue(engine.getUserMedia());
        engine.setInputDevice(previous);
        stream_->getAudioTracks().constFirst()->addSink(&probe_);
    }
    ~SinkRecorder() {
        stream_->getAudioTracks().constFirst()->removeSink(&probe_);
        stream_->dispose();
    }
    const ToneProbe &probe() const { return probe_; }

private:
    ToneProbe probe_;
    MediaStreamPtr stream_;
};

QStringList ids(const QList<AudioDevice> &devices) {
    QStringList result;
    for (const AudioDevice &device : devices)
        result << device.id;
    result.sort();
    return result;
}

} // namespace

class MediaDevicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        CriticalLog::install();
        // One run a sound server: KIVORA_TEST_SOUND_SERVER=pipewire for a PipeWire desktop's.
        pipeWire_ = qgetenv("KIVORA_TEST_SOUND_SERVER") == "pipewire";
        pulse_ = startSoundServer(pipeWire_ ? SoundServerKind::PipeWire : SoundServerKind::PulseAudio);
        QVERIFY2(pulse_->isReady(), pipeWire_ ? "PipeWire did not start" : "PulseAudio did not start");
        engine_ = std::make_unique<MediaEngine>(isolatedOptions(true));
        // The engine reads the server's lists without waiting for them.
        QTRY_VERIFY(!engine_->inputDevices().isEmpty() && !engine_->outputDevices().isEmpty());
        feed440_ = std::make_unique<ToneFeed>("mic440_feed", 440);
        feed880_ = std::make_unique<ToneFeed>("mic880_feed", 880);
        engine_->certificateReady().waitForFinished();
    }

    void cleanupTestCase() {
        engine_.reset();
        feed440_.reset();
        feed880_.reset();
        pulse_.reset();
    }

    void init() {
        QVERIFY(engine_->setInputDevice({}));
        QVERIFY(engine_->setOutputDevice({}));
    }

    // A critical of GLib or GStreamer is a bug, whatever the test checked.
    void cleanup() {
        const QStringList criticals = CriticalLog::take();
        QVERIFY2(criticals.isEmpty(), qPrintable(criticals.join(QLatin1Char('\n'))));
    }

    void listsWhatPulseAudioHasWithoutMonitors() {
        QTRY_COMPARE(ids(engine_->inputDevices()), pulse_->names("sources"));
        QCOMPARE(ids(engine_->outputDevices()), pulse_->names("sinks"));
        const auto inputs = engine_->inputDevices();
        const auto microphone =
            std::find_if(inputs.begin(), inputs.end(), [](const AudioDevice &d) { return d.id == "microphone"; });
        QVERIFY(microphone != inputs.end());
        QCOMPARE(microphone->label, QStringLiteral("Microphone"));
        QVERIFY(microphone->isDefault);
        QVERIFY(!engine_->setInputDevice("speakers.monitor"));
        QVERIFY(!engine_->setInputDevice("no-such-device"));
    }

    void reportsDevicesPluggedAndUnplugged() {
        QSignalSpy added(engine_.get(), &MediaEngine::deviceAdded);
        QSignalSpy removed(engine_.get(), &MediaEngine::deviceRemoved);
        const QString module = pulse_->pactl({"load-module", "module-null-sink", "sink_name=usb_headset"}).trimmed();
        QTRY_VERIFY(!added.isEmpty());
        const auto device = added.constFirst().constFirst().value<AudioDevice>();
        QCOMPARE(device.id, QStringLiteral("usb_headset"));
        QCOMPARE(device.kind, AudioDeviceKind::Output);
        QVERIFY(ids(engine_->outputDevices()).contains("usb_headset"));
        QVERIFY(!ids(engine_->inputDevices()).contains("usb_headset.monitor"));

        pulse_->pactl({"unload-module", module});
        QTRY_VERIFY(!removed.isEmpty());
        QCOMPARE(removed.constFirst().constFirst().value<AudioDevice>().id, QStringLiteral("usb_headset"));
        QVERIFY(!ids(engine_->outputDevices()).contains("usb_headset"));
    }

    void microphoneLevelFollowsTheSignal() {
        QVERIFY(engine_->setInputDevice("mic440"));
        MediaStreamPtr tone = awaitValue(engine_->getUserMedia());
        const MediaStreamTrackPtr toneTrack = tone->getAudioTracks().constFirst();
        QTRY_VERIFY(toneTrack->level() > 0.5);

        QVERIFY(engine_->setInputDevice("microphone"));
        MediaStreamPtr quiet = awaitValue(engine_->getUserMedia());
        QSignalSpy levels(quiet->getAudioTracks().constFirst().get(), &MediaStreamTrack::levelChanged);
        QTRY_VERIFY(levels.size() >= 5);
        for (const QList<QVariant> &level : std::as_const(levels))
            QCOMPARE(level.constFirst().toDouble(), 0.0);

        tone->dispose();
        quiet->dispose();
        QCOMPARE(toneTrack->readyState(), MediaStreamTrack::ReadyState::Ended);
        // Disposing released the devices: PulseAudio has no recording stream left.
        QTRY_COMPARE(pulse_->clientStreams("source-outputs"), QStringList());
    }

    void switchingMicrophoneMidCallNeedsNoNewOffer() {
        QVERIFY(engine_->setInputDevice("mic440"));
        MediaStreamPtr microphone = awaitValue(engine_->getUserMedia());
        auto caller = engine_->createPeerConnection();
        auto callee = engine_->createPeerConnection();
        caller->setLocalStream(microphone);
        ToneProbe calleeHears;
        callee->remoteTrack()->addSink(&calleeHears);
        await(negotiate(*caller, *callee));
        QTRY_VERIFY_WITH_TIMEOUT(calleeHears.hears(440), 5000);
        const QString offerBefore = caller->localDescription();

        QVERIFY(engine_->setInputDevice("mic880"));
        MediaStreamPtr next = awaitValue(engine_->getUserMedia());
        caller->replaceTrack(next->getAudioTracks().constFirst());
        microphone->dispose();

        QTRY_VERIFY_WITH_TIMEOUT(calleeHears.hears(880), 5000);
        QCOMPARE(caller->localDescription(), offerBefore);
        callee->remoteTrack()->removeSink(&calleeHears);
    }

    // The chosen microphone is opened by its sound-server name through changes of the default and of
    // other devices. Unplugged, it gives way to the default microphone, also when opened before the
    // list has heard of it.
    void chosenMicrophoneOutlivesDeviceChangesAndGivesWayWhenGone() {
        const QString feed = pulse_->pactl({"load-module", "module-null-sink", "sink_name=headset_feed"}).trimmed();
        QString headset = pulse_
                              ->pactl({"load-module", "module-remap-source", "source_name=headset",
                                       "master=headset_feed.monitor", "source_properties=device.description=Headset"})
                              .trimmed();
        const auto unplugAll = qScopeGuard([&] {
            if (!headset.isEmpty())
                pulse_->pactl({"unload-module", headset});
            pulse_->pactl({"unload-module", feed});
            pulse_->setDefault("source", "microphone");
        });
        ToneFeed headsetTone("headset_feed", 660);
        QTRY_VERIFY(engine_->setInputDevice("headset"));
        QCOMPARE(microphoneHearsHz(), 660.0);

        // Choosing a microphone makes it the system's default too; other devices come and go meanwhile.
        pulse_->setDefault("source", "headset");
        const QString sink = pulse_->pactl({"load-module", "module-null-sink", "sink_name=new_sink"}).trimmed();
        QTRY_VERIFY(isDefaultInput("headset") && !isDefaultInput("microphone"));
        QCOMPARE(microphoneHearsHz(), 660.0);
        pulse_->setDefault("source", "mic880");
        pulse_->pactl({"unload-module", sink});
        QTRY_VERIFY(isDefaultInput("mic880") && !isDefaultInput("headset"));
        QCOMPARE(microphoneHearsHz(), 660.0);

        // Unplugged: nothing has run the event loop since, so the list still shows it.
        pulse_->pactl({"unload-module", std::exchange(headset, QString())});
        QVERIFY(ids(engine_->inputDevices()).contains("headset"));
        QCOMPARE(microphoneHearsHz(), 880.0);
        QTRY_VERIFY(!ids(engine_->inputDevices()).contains("headset"));
        QCOMPARE(microphoneHearsHz(), 880.0);
        QCOMPARE(engine_->inputDeviceId(), QStringLiteral("headset"));
    }

    void switchingOutputMovesCallAudio() {
        auto caller = engine_->createPeerConnection();
        auto callee = engine_->createPeerConnection();
        MediaStreamPtr tone = awaitValue(engine_->createToneStream(440));
        caller->setLocalStream(tone);
        await(negotiate(*caller, *callee));
        SinkRecorder speakers(*engine_, "speakers");
        SinkRecorder headphones(*engine_, "headphones");
        QTRY_VERIFY_WITH_TIMEOUT(speakers.probe().hears(440), 5000);

        QVERIFY(engine_->setOutputDevice("headphones"));
        QTRY_VERIFY_WITH_TIMEOUT(headphones.probe().hears(440), 5000);
        QTRY_VERIFY(pulse_->sinksInUse().contains("headphones") && !pulse_->sinksInUse().contains("speakers"));
    }

    void speakerTestToneIsPlayedOnTheChosenOutput() {
        QVERIFY(engine_->setOutputDevice("headphones"));
        SinkRecorder headphones(*engine_, "headphones");
        bool done = false;
        QCoro::connect(engine_->playTestTone(std::chrono::milliseconds(800), 660.0), this,
                       [&](const kivora::Result<> &played) { done = played.ok(); });
        QTRY_VERIFY_WITH_TIMEOUT(headphones.probe().hears(660), 3000);
        QTRY_VERIFY(done);
        QTRY_COMPARE(pulse_->clientStreams("sink-inputs").size(), 2); // only the two microphone feeds
    }

    // Every microphone unplugged: the inputs left are the speakers' monitors, one of them the sound
    // server's default. Nothing opens, least of all what the speakers play, whatever was chosen.
    void withoutAMicrophoneNothingIsRecorded_data() {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("system default") << QString();
        QTest::newRow("a microphone that is gone too") << QStringLiteral("mic440");
    }
    void withoutAMicrophoneNothingIsRecorded() {
        QFETCH(QString, chosen);
        QVERIFY(engine_->setInputDevice(chosen));
        PulseEventLog events;
        const QStringList microphones = pulse_->unplugAll(QStringLiteral("module-remap-source"));
        const auto plugBackIn = qScopeGuard([this, &microphones] {
            pulse_->plugIn(QStringLiteral("module-remap-source"), microphones);
            pulse_->setDefault("source", "microphone");
            QTRY_VERIFY(ids(engine_->inputDevices()).contains("mic880"));
        });
        QVERIFY(pulse_->pactl({"get-default-source"}).trimmed().endsWith(QLatin1String(".monitor")));

        const kivora::Result<MediaStreamPtr> opened = await(engine_->getUserMedia());
        QVERIFY2(!opened, "a stream opened without a microphone");
        QCOMPARE(opened.error(), QStringLiteral("no microphone is connected"));
        QCOMPARE(events.count(*pulse_, QStringLiteral("'new' on source-output")), 0);
        QVERIFY(engine_->inputDevices().isEmpty());
    }

    // The chosen microphone is there but sends nothing (suspended). It costs one wait: a stand-in
    // opens, and the next opening (a call after its permission check) skips it without waiting.
    // Choosing a microphone makes it the system's default too, so the default is no stand-in then.
    void aSilentMicrophoneCostsOneWait_data() {
        QTest::addColumn<QString>("systemDefault");
        QTest::addColumn<QString>("standIn");
        QTest::newRow("another one is the default") << QStringLiteral("mic880") << QStringLiteral("mic880");
        QTest::newRow("it is the default itself") << QStringLiteral("mic440") << QString();
    }
    void aSilentMicrophoneCostsOneWait() {
        QFETCH(QString, systemDefault);
        QFETCH(QString, standIn);
        QVERIFY(engine_->setInputDevice("mic440"));
        pulse_->setDefault("source", systemDefault);
        pulse_->pactl({"suspend-source", "mic440", "1"});
        const auto restore = qScopeGuard([this] {
            pulse_->pactl({"suspend-source", "mic440", "0"});
            pulse_->setDefault("source", "microphone");
            QTRY_VERIFY(isDefaultInput("microphone"));
        });
        QElapsedTimer elapsed;
        elapsed.start();
        const MediaStreamPtr first = awaitValue(engine_->getUserMedia());
        const qint64 took = elapsed.elapsed();
        // One open time and the stand-in's start, not two open times (a coarse timer may end up to a
        // twentieth early; a null sink's monitor sends its first audio up to two seconds late).
        const qint64 openTime = engine_->options().captureOpenTimeout.count();
        QVERIFY2(took > openTime * 9 / 10 && took < openTime * 2, qPrintable(QStringLiteral("%1 ms").arg(took)));
        const QString usedFirst = first->getAudioTracks().constFirst()->device();
        QVERIFY2(!usedFirst.isEmpty() && usedFirst != "mic440" && !usedFirst.endsWith(".monitor"),
                 qPrintable(usedFirst));
        if (!standIn.isEmpty())
            QCOMPARE(usedFirst, standIn);
        first->dispose();

        elapsed.restart();
        const MediaStreamPtr second = awaitValue(engine_->getUserMedia());
        QVERIFY2(elapsed.elapsed() < openTime * 9 / 10, qPrintable(QStringLiteral("%1 ms").arg(elapsed.elapsed())));
        QCOMPARE(second->getAudioTracks().constFirst()->device(), usedFirst);
        second->dispose();
        QTRY_COMPARE(pulse_->clientStreams("source-outputs"), QStringList());
    }

    // "System Default" is the server's default when the stream opens: a default changed in the
    // desktop's settings, with no device plugged or unplugged, is followed by the next opening.
    void theSystemDefaultIsTheServersDefaultWhenOpened() {
        const auto restore = qScopeGuard([this] { pulse_->setDefault("source", "microphone"); });
        pulse_->setDefault("source", "mic880");
        QCOMPARE(microphoneHearsHz(), 880.0);
        pulse_->setDefault("source", "mic440");
        QCOMPARE(microphoneHearsHz(), 440.0);
    }

    // The window stands still past the bound just after asking for the devices (a page built on a loaded
    // machine) while the server answers at once: the answer waits in the queue behind that work, and the
    // window's own timers, due at every turn, come round before it. It still counts: the reading answers,
    // and the server is never told as not answering (a call placed then would fail for it).
    void anAnswerHeldUpByABusyWindowStillCounts() {
        QSignalSpy states(engine_.get(), &MediaEngine::soundServerStateChanged);
        QTimer due;
        due.start(0);
        std::optional<QCoro::Task<bool>> reading;
        QMetaObject::invokeMethod(
            this,
            [&] {
                reading.emplace(engine_->readDevices());
                // The busy window: what is asked for here is answered, at the earliest, on a later turn.
                std::this_thread::sleep_for(AudioDeviceMonitor::answerBound + std::chrono::milliseconds(500));
            },
            Qt::QueuedConnection);
        QTRY_VERIFY(reading && reading->isReady());
        QVERIFY(await(std::move(*reading)));
        QCOMPARE(engine_->soundServerState(), SoundServerState::Answering);
        QCOMPARE(states.size(), 0);
    }

    // A live stream of a chosen device stays on it when the desktop's default moves away (it was the
    // default too, as choosing made it). PipeWire does not move it at all. PulseAudio moves it, and it
    // is back within a second, by a move that gives it the device as its own: the next changes leave
    // it alone. Nothing is opened anew for it.
    void aChosenMicrophoneKeepsItsStreamWhenTheDefaultChanges() {
        const auto restore = qScopeGuard([this] { pulse_->setDefault("source", "microphone"); });
        QVERIFY(engine_->setInputDevice("mic440"));
        pulse_->setDefault("source", "mic440");
        QTRY_VERIFY(isDefaultInput("mic440"));
        const MediaStreamPtr stream = awaitValue(engine_->getUserMedia());
        const MediaStreamTrackPtr track = stream->getAudioTracks().constFirst();
        ToneProbe probe;
        track->addSink(&probe);
        const auto detach = qScopeGuard([&] {
            track->removeSink(&probe);
            stream->dispose();
        });
        QTRY_VERIFY_WITH_TIMEOUT(probe.hears(440), 3000);

        PulseEventLog events;
        int allowedMs = pipeWire_ ? 0 : 1000;
        for (const char *next : {"mic880", "microphone", "mic880"}) {
            pulse_->setDefault("source", next);
            // Where the server records it, as it says itself, and never another microphone's tone; a
            // loaded machine may drop a moment of audio without the stream going anywhere.
            const QString wrong = heldThroughout(
                [&] { return pulse_->sourcesInUse() == QStringList{"mic440"} && !probe.hears(880); }, allowedMs);
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(QStringLiteral("%1 Hz, recording from %2, %3 after the default became %4")
                                    .arg(probe.frequency())
                                    .arg(pulse_->sourcesInUse().join(','), wrong, QString::fromLatin1(next))));
            QTRY_VERIFY2_WITH_TIMEOUT(probe.hears(440), qPrintable(QStringLiteral("%1 Hz").arg(probe.frequency())),
                                      1000);
            allowedMs = 0;
        }
        QCOMPARE(track->device(), QStringLiteral("mic440"));
        QCOMPARE(events.count(*pulse_, QStringLiteral("'new' on source-output")), 0);
    }

    void aChosenSpeakerKeepsItsStreamWhenTheDefaultChanges() {
        const auto restore = qScopeGuard([this] { pulse_->setDefault("sink", "speakers"); });
        QVERIFY(engine_->setOutputDevice("headphones"));
        pulse_->setDefault("sink", "headphones");
        QTRY_COMPARE(engine_->defaultDevice(AudioDeviceKind::Output), QStringLiteral("headphones"));
        SinkRecorder headphones(*engine_, "headphones");
        const MediaStreamPtr tone = awaitValue(engine_->createToneStream(440));
        std::unique_ptr<AudioPlayback> playback = engine_->createPlayback();
        QVERIFY(playback->play(tone->getAudioTracks().constFirst()));
        const auto stop = qScopeGuard([&] {
            playback->stop();
            tone->dispose();
        });
        QTRY_VERIFY_WITH_TIMEOUT(headphones.probe().hears(440), 5000);

        PulseEventLog events;
        int allowedMs = pipeWire_ ? 0 : 1000;
        for (const char *next : {"speakers", "headphones", "speakers"}) {
            pulse_->setDefault("sink", next);
            // Where the server plays it, as it says itself: the speakers' monitor hears late, as a null
            // sink renders in blocks of up to two seconds.
            const QString wrong = heldThroughout([&] { return !pulse_->sinksInUse().contains("speakers"); }, allowedMs);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("the speakers played %1 after the default became %2")
                                                     .arg(wrong, QString::fromLatin1(next))));
            QTRY_VERIFY_WITH_TIMEOUT(headphones.probe().hears(440), 1000);
            allowedMs = 0;
        }
        QCOMPARE(playback->outputName(), QStringLiteral("headphones"));
        QCOMPARE(events.count(*pulse_, QStringLiteral("'new' on sink-input")), 0);
    }

    // "System Default" follows the desktop's default while the stream lives, as the server moves it;
    // nothing is opened anew for it.
    void aSystemDefaultStreamFollowsTheDefault() {
        const auto restore = qScopeGuard([this] { pulse_->setDefault("source", "microphone"); });
        pulse_->setDefault("source", "mic440");
        QTRY_VERIFY(isDefaultInput("mic440"));
        const MediaStreamPtr stream = awaitValue(engine_->getUserMedia());
        const MediaStreamTrackPtr track = stream->getAudioTracks().constFirst();
        ToneProbe probe;
        track->addSink(&probe);
        const auto detach = qScopeGuard([&] {
            track->removeSink(&probe);
            stream->dispose();
        });
        QTRY_VERIFY_WITH_TIMEOUT(probe.hears(440), 3000);
        PulseEventLog events;
        pulse_->setDefault("source", "mic880");
        QTRY_VERIFY_WITH_TIMEOUT(probe.hears(880), 2000);
        QCOMPARE(events.count(*pulse_, QStringLiteral("'new' on source-output")), 0);
    }

    // A microphone unplugged during a call: a stand-in takes over; with none left the call goes on
    // silent and nothing of it records a speaker's monitor; plugged back in, the chosen one is back.
    void aMicrophoneGoneMidCallGivesWayAndComesBack() {
        QVERIFY(engine_->setInputDevice("mic440"));
        const MediaStreamPtr stream = awaitValue(engine_->getUserMedia());
        const MediaStreamTrackPtr track = stream->getAudioTracks().constFirst();
        ToneProbe probe;
        track->addSink(&probe);
        const auto detach = qScopeGuard([&] {
            track->removeSink(&probe);
            stream->dispose();
        });
        QTRY_VERIFY_WITH_TIMEOUT(probe.hears(440), 3000);

        const QStringList microphones = pulse_->unplugAll(QStringLiteral("module-remap-source"));
        auto plugBackIn = qScopeGuard([this, &microphones] {
            pulse_->plugIn(QStringLiteral("module-remap-source"), microphones);
            pulse_->setDefault("source", "microphone");
        });
        QTest::qWait(500);
        QCOMPARE(track->device(), QString());
        QCOMPARE(track->readyState(), MediaStreamTrack::ReadyState::Live);
        QVERIFY2(probe.quietFor(std::chrono::milliseconds(300)), qPrintable(QString::number(probe.frequency())));
        QCOMPARE(pulse_->clientStreams("source-outputs"), QStringList());

        plugBackIn.dismiss();
        pulse_->plugIn(QStringLiteral("module-remap-source"), microphones);
        pulse_->setDefault("source", "microphone");
        QTRY_COMPARE(track->device(), QStringLiteral("mic440"));
        QTRY_VERIFY_WITH_TIMEOUT(probe.hears(440), 3000);
    }

    // The chosen speaker is unplugged just before a call's audio opens on it, before the list has heard:
    // the audio goes to the default speaker instead of nowhere.
    void aSpeakerGoneBeforeItOpensGivesWayToTheDefaultOne() {
        const QString module = pulse_->pactl({"load-module", "module-null-sink", "sink_name=desk_speaker"}).trimmed();
        auto unplugged = qScopeGuard([this, &module] { pulse_->pactl({"unload-module", module}); });
        QTRY_VERIFY(engine_->setOutputDevice("desk_speaker"));
        MediaStreamPtr tone = awaitValue(engine_->createToneStream(440));
        SinkRecorder speakers(*engine_, "speakers");
        std::unique_ptr<AudioPlayback> playback = engine_->createPlayback();

        pulse_->pactl({"unload-module", module});
        unplugged.dismiss();
        QVERIFY(playback->play(tone->getAudioTracks().constFirst()));
        QTRY_VERIFY_WITH_TIMEOUT(speakers.probe().hears(440), 5000);
        QVERIFY(pulse_->sinksInUse().contains("speakers"));
        playback->stop();
        tone->dispose();
    }

    // A microphone that did not start is passed over, and tried again once it may work: when the server
    // says it resumed, once the retry time has passed, or when the memory is dropped (another choice, a
    // new agent). Each try costs one wait at most.
    void aMicrophoneThatDidNotStartIsTriedAgainWhenItMayWork_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("the server says it resumed") << QStringLiteral("resumed");
        QTest::newRow("the retry time has passed") << QStringLiteral("time");
        QTest::newRow("a choice or a sign-out drops the memory") << QStringLiteral("forgotten");
        QTest::newRow("chosen again while it was being waited for") << QStringLiteral("chosenDuringWait");
    }
    void aMicrophoneThatDidNotStartIsTriedAgainWhenItMayWork() {
        QFETCH(QString, why);
        MediaEngineOptions options = isolatedOptions(true);
        options.failedInputRetryAfter = std::chrono::milliseconds(3000);
        MediaEngine engine(options);
        QTRY_VERIFY(!engine.inputDevices().isEmpty());
        QVERIFY(engine.setInputDevice("mic440"));
        pulse_->setDefault("source", "mic880");
        pulse_->pactl({"suspend-source", "mic440", "1"});
        const auto restore = qScopeGuard([this] {
            pulse_->pactl({"suspend-source", "mic440", "0"});
            pulse_->setDefault("source", "microphone");
        });
        const qint64 openTime = options.captureOpenTimeout.count();
        // What one opening used, and whether it waited for the broken one.
        const auto open = [&engine, openTime](bool &waited) {
            QElapsedTimer elapsed;
            elapsed.start();
            const MediaStreamPtr stream = awaitValue(engine.getUserMedia());
            waited = elapsed.elapsed() > openTime * 9 / 10;
            const QString used = stream->getAudioTracks().constFirst()->device();
            stream->dispose();
            return used;
        };
        bool waited = false;
        if (why == QLatin1String("chosenDuringWait")) {
            // The agent picks the System Default and the microphone again while a call waits for it: that
            // wait ends after the choice, and must not stand for the choice's own try.
            QElapsedTimer elapsed;
            elapsed.start();
            QCoro::Task<kivora::Result<MediaStreamPtr>> waiting = engine.getUserMedia();
            QTest::qWait(int(openTime / 3));
            QVERIFY(engine.setInputDevice(QString()));
            QVERIFY(engine.setInputDevice("mic440"));
            const MediaStreamPtr stream = awaitValue(std::move(waiting));
            QCOMPARE(stream->getAudioTracks().constFirst()->device(), QStringLiteral("mic880"));
            stream->dispose();
            QVERIFY(elapsed.elapsed() > openTime * 9 / 10);
            QCOMPARE(open(waited), QStringLiteral("mic880"));
            QVERIFY2(waited, "the microphone chosen again was passed over without a try");
            return;
        }
        QCOMPARE(open(waited), QStringLiteral("mic880"));
        QVERIFY(waited);
        QCOMPARE(open(waited), QStringLiteral("mic880"));
        QVERIFY2(!waited, "the broken microphone was waited for twice in a row");

        if (why == QLatin1String("resumed")) {
            pulse_->pactl({"suspend-source", "mic440", "0"});
            QCOMPARE(open(waited), QStringLiteral("mic440"));
            QVERIFY(!waited);
            return;
        }
        if (why == QLatin1String("time"))
            QTest::qWait(int(options.failedInputRetryAfter.count()));
        else
            engine.forgetFailedInputs();
        // Still broken: tried again, one wait, and the stand-in again.
        QCOMPARE(open(waited), QStringLiteral("mic880"));
        QVERIFY(waited);
    }

private:
    // Checks held every 100 ms for a second and a half, from allowedMs on; "" when it always held, else
    // when it first did not.
    static QString heldThroughout(const std::function<bool()> &held, int allowedMs) {
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < 1500) {
            if (since.elapsed() >= allowedMs && !held())
                return QStringLiteral("%1 ms").arg(since.elapsed());
            QTest::qWait(100);
        }
        return {};
    }

    bool isDefaultInput(const QString &id) const {
        const auto inputs = engine_->inputDevices();
        return std::any_of(inputs.begin(), inputs.end(),
                           [&id](const AudioDevice &device) { return device.id == id && device.isDefault; });
    }

    // Opens the microphone as a call does and tells which of the test's tones it hears (0 for none).
    double microphoneHearsHz() {
        const auto opened = await(engine_->getUserMedia());
        if (!opened) {
            qWarning("microphone did not open: %s", qPrintable(opened.error()));
            return 0.0;
        }
        const MediaStreamTrackPtr track = (*opened)->getAudioTracks().constFirst();
        ToneProbe probe;
        track->addSink(&probe);
        double heard = 0.0;
        const bool heardOne = QTest::qWaitFor(
            [&] {
                for (double hz : {440.0, 660.0, 880.0}) {
                    if (probe.hears(hz))
                        heard = hz;
                }
                return heard != 0.0;
            },
            8000);
        track->removeSink(&probe);
        (*opened)->dispose();
        return heardOne ? heard : 0.0;
    }

    bool pipeWire_ = false;
    std::unique_ptr<SoundServer> pulse_;
    std::unique_ptr<ToneFeed> feed440_;
    std::unique_ptr<ToneFeed> feed880_;
    std::unique_ptr<MediaEngine> engine_;
};

QTEST_GUILESS_MAIN(MediaDevicesTest)
#include "test_media_devices.moc"
