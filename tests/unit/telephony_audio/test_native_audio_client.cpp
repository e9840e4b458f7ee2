/*
 * Checks the ringtone and system device services against a scripted host at the other end of the
 * native audio channel. A call goes from the service through a real event loop messenger to
 * FakeAudioHost, which logs it and then answers from a table or holds the answer back until the
 * test releases it. Calls and answers travel on later turns of the event loop, so the tests await
 * a task or turn the loop by hand, while a fake clock moves the time limit and the beep interval.
 * init() builds a new messenger, host and ringtone services for each test, and cleanup() takes
 * them down.
 */
#include "core/app/app_environment.h"
#include "core/services/audio_device_service.h"
#include "core/services/native_audio_channel.h"
#include "core/services/system_audio_service.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "services/error_log_service.h"
#include "services/ringtone_service.h"
#include "services/windows_audio_service.h"
#include "support/engine_metatypes.h"
#include "support/fake_clock.h"
#include "unit/server/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <set>

namespace kivora::engine {
using server_test::await;

namespace {

// Stands in for the host on the native audio channel: records every call in order and answers
// each method as the test sets.
class FakeAudioHost {
public:
    explicit FakeAudioHost(BinaryMessenger &messenger) : channel_(&messenger, NativeAudioChannel::name) {
        // The handler captures this, so the host has to stay at one address for as long as its
        // channel lives.
        channel_.setMethodCallHandler([this](const MethodCall &call, std::unique_ptr<MethodResult> result) {
            calls << QString::fromStdString(call.method);
            arguments << call.arguments;
            if (call.method == "playRingtone") {
                const EncodableValue *path = call.arguments.find("filePath");
                // Looked up at the moment of the call: a check made later could not tell a file
                // that was there in time from one written afterwards.
                fileExistedAtPlay = path && QFile::exists(QString::fromStdString(path->as<std::string>()));
            }
            // The call is logged before it is held, so calls also shows requests the host has
            // received but not answered.
            if (holding.contains(call.method)) {
                held.emplace_back(std::move(result));
                return;
            }
            // A method without an entry in answers succeeds with true, so a test sets up only what
            // should differ.
            const auto answer = answers.find(call.method);
            const MethodResponse response = answer == answers.end() ? MethodResponse::success(true) : answer->second;
            switch (response.kind) {
            case MethodResponse::Kind::Success:
                return result->success(response.value);
            case MethodResponse::Kind::Error:
                return result->error(response.errorCode, response.errorMessage);
            case MethodResponse::Kind::NotImplemented:
                return result->notImplemented();
            }
        });
    }

    // Answers the oldest call held back.
    void answerHeld(const MethodResponse &response) {
        // A call must be held when this runs, since front() of an empty deque is undefined.
        // Whatever is not a success goes out as an error.
        std::unique_ptr<MethodResult> result = std::move(held.front());
        held.pop_front();
        if (response.isSuccess())
            result->success(response.value);
        else
            result->error(response.errorCode, response.errorMessage);
    }

    QStringList calls;
    QList<EncodableValue> arguments;
    std::map<std::string, MethodResponse> answers;
    // Calls of these methods are not answered until the test says so, as a host waiting on a sound
    // server that does not answer.
    std::set<std::string> holding;
    // Results are owned here until answerHeld() moves them out; those never answered go with the
    // host.
    std::deque<std::unique_ptr<MethodResult>> held;
    bool fileExistedAtPlay = false;

private:
    MethodChannel channel_;
};

// Counts the beeps instead of sounding them, so a test can compare their exact number with the
// time that has passed.
class CountingAlertSound : public AlertSound {
public:
    void play() override { ++count; }
    int count = 0;
};

// The messenger hands every call and answer on at a later turn of the event loop: these turns.
void deliverRingtoneCalls() {
    // A call, its answer and the work these set off may each need a turn of their own, so a single
    // pass may not be enough. No real time is waited for.
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
}

// A task run to its end on the event loop, which the test looks at while it turns.
class RingtoneTaskRun {
public:
    explicit RingtoneTaskRun(QCoro::Task<void> task) : done_(std::make_shared<bool>(false)) {
        // The closure is gone at the end of this statement while its coroutine may still be
        // suspended. So the task and the flag go in as parameters, which live in the coroutine
        // frame, and nothing is captured. If the task throws, the flag stays false.
        [](QCoro::Task<void> work, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await std::move(work);
            *done = true;
        }(std::move(task), done_);
    }
    // After the turns of the event loop that are due now.
    bool settled() const {
        // The loop is turned first, so false means that the task waits for something the loop
        // alone does not bring, such as a held answer or the clock.
        deliverRingtoneCalls();
        return *done_;
    }

private:
    // Shared with the coroutine, which may outlive this object when its task is still waiting at
    // the end of a test.
    std::shared_ptr<bool> done_;
};

// The log belongs to the whole process and may still hold entries of earlier tests, so callers
// take a count beforehand and compare the difference.
int ringtoneFailuresLogged(const QString &error) {
    int count = 0;
    for (const LogEntry &entry : ErrorLogService::instance().recentEntries())
        count += entry.message == QLatin1String("[CRASH] [WindowsAudioService] Native MCI failed") &&
                 entry.error.value_or(QString()).contains(error);
    return count;
}

// All three fields are EncodableValue, so that a row can pass a null or a number where a text
// belongs.
EncodableValue device(EncodableValue id, EncodableValue label, EncodableValue isDefault) {
    return EncodableMap{{"deviceId", std::move(id)}, {"label", std::move(label)}, {"isDefault", std::move(isDefault)}};
}

} // namespace

// The ringtone and the system devices over the native audio channel, with a fake host on a real
// messenger (the real host's answers are covered by the host's own tests and the device tests).
class NativeAudioClientTest : public QObject {
    Q_OBJECT

    QTemporaryDir dataHome_;
    std::unique_ptr<EventLoopMessenger> messenger_;
    std::unique_ptr<FakeAudioHost> host_;
    std::unique_ptr<WindowsAudioService> engine_;
    std::unique_ptr<RingtoneService> ringtone_;
    // init() hands its address to the engine, and cleanup() destroys that engine before the
    // members of this class go.
    CountingAlertSound beeps_;

private Q_SLOTS:
    void initTestCase() {
        // Set before any service looks for its data directory, so the extracted ringtone lands in
        // the temporary folder and not among the user's own files.
        qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
    }

    void init() {
        messenger_ = std::make_unique<EventLoopMessenger>();
        host_ = std::make_unique<FakeAudioHost>(*messenger_);
        // Done again for each test, which also undoes the environment without a messenger that
        // withoutAHostTheRingtoneBeeps() leaves behind.
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, messenger_.get()});
        engine_ = std::make_unique<WindowsAudioService>();
        // The counter is shared by all the tests, unlike the services around it.
        beeps_.count = 0;
        engine_->setAlertSound(&beeps_);
        ringtone_ = std::make_unique<RingtoneService>(*engine_);
    }

    void cleanup() {
        // The reverse of the order in init(): the ringtone service was built on the engine, and
        // the host's channel points at the messenger.
        ringtone_.reset();
        engine_.reset();
        host_.reset();
        messenger_.reset();
    }

    void playThenStopReachTheHostInOrder() {
        await(ringtone_->init());
        const QString path = *engine_->ringtoneFilePath();
        QCOMPARE(path, QDir(dataHome_.path()).filePath(QStringLiteral("com.mordavin/kivora/kivora_ringtone.wav")));
        QFile asset(
            QDir(qEnvironmentVariable("KIVORA_SOURCE_DIR")).filePath(QStringLiteral("assets/sounds/ringtone.wav")));
        QFile extracted(path);
        QVERIFY(asset.open(QIODevice::ReadOnly) && extracted.open(QIODevice::ReadOnly));
        // Two empty files would compare equal too, so the asset has to have some size first.
        QVERIFY(asset.size() > 1000);
        QCOMPARE(extracted.readAll(), asset.readAll());

        // The stop is asked for while the play still waits for the host: it must not overtake it.
        QCoro::Task<void> play = ringtone_->playRingtone();
        // A second ring while the first is under way adds no call of its own: the host sees one
        // play and one stop for these three tasks.
        QCoro::Task<void> secondPlay = ringtone_->playRingtone();
        QCoro::Task<void> stop = ringtone_->stopRingtone();
        await(std::move(play));
        await(std::move(secondPlay));
        await(std::move(stop));
        QCOMPARE(host_->calls, QStringList({"playRingtone", "stopRingtone"}));
        QCOMPARE(host_->arguments.constFirst(), EncodableValue(EncodableMap{{"filePath", path.toStdString()}}));
        QVERIFY(!ringtone_->isPlaying());
        QCOMPARE(engine_->activeEngine(), ActiveRingtoneEngine::none);
        QCOMPARE(beeps_.count, 0);
    }

    void deletedRingtoneFileIsExtractedAgain() {
        await(ringtone_->init());
        const QString path = *engine_->ringtoneFilePath();
        // Removed behind the service's back, after init() has put the file there. The host still
        // has to find one at this path when the play arrives.
        QVERIFY(QFile::remove(path));
        await(ringtone_->playRingtone());
        QVERIFY(host_->fileExistedAtPlay);
        QCOMPARE(engine_->activeEngine(), ActiveRingtoneEngine::mci);
        await(ringtone_->stopRingtone());
    }

    void failingHostBeepsEveryOneAndAHalfSecondsUntilStop_data() {
        QTest::addColumn<MethodResponse>("answer");
        // To the service a refusal and a missing handler come to the same: either one starts the
        // beep.
        QTest::newRow("file refused") << MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback");
        QTest::newRow("no handler in the host") << MethodResponse::notImplemented();
    }

    void failingHostBeepsEveryOneAndAHalfSecondsUntilStop() {
        QFETCH(MethodResponse, answer);
        FakeClock clock;
        host_->answers["playRingtone"] = answer;
        // The stop fails at the host as well, so the beep has to end without the host's help.
        host_->answers["stopRingtone"] = MethodResponse::error("NATIVE_EXCEPTION", "Unknown native exception occurred");
        await(ringtone_->playRingtone());
        QCOMPARE(engine_->activeEngine(), ActiveRingtoneEngine::beep);
        QCOMPARE(beeps_.count, 1); // at once
        // 1499 ms is one short of the interval. The next millisecond brings the second beep, and
        // 3000 ms more bring the third and the fourth.
        clock.advance(std::chrono::milliseconds(1499));
        QCOMPARE(beeps_.count, 1);
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(beeps_.count, 2);
        clock.advance(std::chrono::milliseconds(3000));
        QCOMPARE(beeps_.count, 4);

        await(ringtone_->stopRingtone()); // the host's error is only printed
        // Room for four more beeps, had the timer kept running.
        clock.advance(std::chrono::seconds(6));
        QCOMPARE(beeps_.count, 4);
        QCOMPARE(host_->calls, QStringList({"playRingtone", "stopRingtone"}));
        QVERIFY(!ringtone_->isPlaying());
    }

    void withoutAHostTheRingtoneBeeps() {
        FakeClock clock;
        // The engine was built while a messenger was still set, so the beep below shows that the
        // messenger is looked up when the ring starts.
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        await(ringtone_->playRingtone());
        QCOMPARE(engine_->activeEngine(), ActiveRingtoneEngine::beep);
        clock.advance(std::chrono::milliseconds(1500));
        QCOMPARE(beeps_.count, 2);
        await(ringtone_->stopRingtone());
    }

    // A host that does not answer playRingtone (its sound server is stopped) holds the ring for 2 s at
    // most: then the beep rings, and the failure is logged once, in words. An answer that comes later
    // either takes over from the beep (the host's ring began after all) or changes nothing.
    void aHostThatDoesNotAnswerRingsTheBeepAfterTwoSeconds_data() {
        QTest::addColumn<bool>("answersLate");
        QTest::addColumn<MethodResponse>("lateAnswer");
        QTest::addColumn<bool>("hostRingTakesOver");
        // The empty response only fills the column: with answersLate false it is not sent.
        QTest::newRow("no answer at all") << false << MethodResponse() << false;
        QTest::newRow("the host's ring begins late") << true << MethodResponse::success(true) << true;
        QTest::newRow("a late refusal") << true
                                        << MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback")
                                        << false;
    }

    void aHostThatDoesNotAnswerRingsTheBeepAfterTwoSeconds() {
        QFETCH(bool, answersLate);
        QFETCH(MethodResponse, lateAnswer);
        QFETCH(bool, hostRingTakesOver);
        FakeClock clock;
        host_->holding = {"playRingtone"};
        const QString inWords = QStringLiteral("did not answer within 2 s");
        const int loggedBefore = ringtoneFailuresLogged(inWords);
        RingtoneTaskRun play(ringtone_->playRingtone());
        QVERIFY(!play.settled());
        QCOMPARE(host_->calls, QStringList{"playRingtone"});
        // One millisecond short of the 2 s limit: the play is still open and nothing has beeped.
        clock.advance(std::chrono::milliseconds(1999));
        QVERIFY(!play.settled());
        QCOMPARE(beeps_.count, 0);
        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(play.settled());
        QCOMPARE(engine_->activeEngine(), ActiveRingtoneEngine::beep);
        QCOMPARE(beeps_.count, 1);
        QVERIFY(ringtone_->isPlaying());
        QCOMPARE(ringtoneFailuresLogged(inWords) - loggedBefore, 1);

        if (answersLate) {
            // The play task has already ended by now, so whatever this answer changes happens
            // outside of it.
            host_->answerHeld(lateAnswer);
            deliverRingtoneCalls();
        }
        clock.advance(std::chrono::milliseconds(3000));
        QCOMPARE(engine_->activeEngine(), hostRingTakesOver ? ActiveRingtoneEngine::mci : ActiveRingtoneEngine::beep);
        // The first beep came when the limit ran out. If the host takes over, it stays the only
        // one; otherwise 3000 ms at one beep every 1500 ms add two, which makes 3.
        const int beeps = hostRingTakesOver ? 1 : 3;
        QCOMPARE(beeps_.count, beeps);
        QCOMPARE(ringtoneFailuresLogged(inWords) - loggedBefore, 1);
        QCOMPARE(host_->calls, QStringList{"playRingtone"});

        await(ringtone_->stopRingtone());
        QCOMPARE(engine_->activeEngine(), ActiveRingtoneEngine::none);
        clock.advance(std::chrono::seconds(3));
        QCOMPARE(beeps_.count, beeps);
        QCOMPARE(host_->calls, (QStringList{"playRingtone", "stopRingtone"}));
    }

    // The call is answered, declined or gone while the host has not answered playRingtone yet: the stop
    // reaches the host at once, after the play, and nothing rings after it (no beep, however long the host
    // stays silent, and the host's late answer starts nothing). A call that rings again meanwhile keeps its
    // ring.
    void aStopWhileThePlayWaitsForTheHostWins_data() {
        QTest::addColumn<bool>("ringsAgain");
        QTest::addColumn<MethodResponse>("lateAnswer");
        QTest::addColumn<QStringList>("hostCalls");
        const MethodResponse refused = MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback");
        QTest::newRow("the host's ring begins late")
            << false << MethodResponse::success(true) << QStringList{"playRingtone", "stopRingtone"};
        QTest::newRow("the host refuses late") << false << refused << QStringList{"playRingtone", "stopRingtone"};
        // The third call is the new ring's own play. The first ring's late success must neither
        // add a call nor end the new ring.
        QTest::newRow("another call rings, the host's first ring begins late")
            << true << MethodResponse::success(true) << QStringList{"playRingtone", "stopRingtone", "playRingtone"};
    }

    void aStopWhileThePlayWaitsForTheHostWins() {
        QFETCH(bool, ringsAgain);
        QFETCH(MethodResponse, lateAnswer);
        QFETCH(QStringList, hostCalls);
        FakeClock clock;
        host_->holding = {"playRingtone"};
        RingtoneTaskRun play(ringtone_->playRingtone());
        QVERIFY(!play.settled());
        // Well inside the 2 s limit, so it is the stop that ends the play below, not the wait
        // running out.
        clock.advance(std::chrono::milliseconds(500));
        RingtoneTaskRun stop(ringtone_->stopRingtone());
        QVERIFY(play.settled());
        QVERIFY(stop.settled()); // the clock did not move: the stop waited for nothing
        QCOMPARE(host_->calls, (QStringList{"playRingtone", "stopRingtone"}));
        if (ringsAgain) {
            // The new play is answered at once with the default true, while the first call's
            // result stays in held.
            host_->holding.clear();
            await(ringtone_->playRingtone());
        }
        // Longer than what is left of the first play's 2 s plus several beep intervals, so a timer
        // left running would show in the count.
        clock.advance(std::chrono::seconds(5));
        QCOMPARE(beeps_.count, 0);
        QCOMPARE(engine_->activeEngine(), ringsAgain ? ActiveRingtoneEngine::mci : ActiveRingtoneEngine::none);

        host_->answerHeld(lateAnswer);
        deliverRingtoneCalls();
        QCOMPARE(host_->calls, hostCalls);
        clock.advance(std::chrono::seconds(5));
        QCOMPARE(beeps_.count, 0);
        QCOMPARE(engine_->activeEngine(), ringsAgain ? ActiveRingtoneEngine::mci : ActiveRingtoneEngine::none);
        QCOMPARE(ringtone_->isPlaying(), ringsAgain);
    }

    // A call that comes and goes while the first one's ring still waits for the host never reaches the
    // host: its stop came before its turn.
    void aRingStoppedBeforeItsTurnNeverReachesTheHost() {
        FakeClock clock;
        host_->holding = {"playRingtone"};
        RingtoneTaskRun first(ringtone_->playRingtone());
        QVERIFY(!first.settled());
        // From here to the settled() checks the loop does not turn, so the second ring is already
        // stopped before its play could go out.
        RingtoneTaskRun firstStop(ringtone_->stopRingtone());
        RingtoneTaskRun second(ringtone_->playRingtone());
        RingtoneTaskRun secondStop(ringtone_->stopRingtone());
        QVERIFY(first.settled() && firstStop.settled() && second.settled() && secondStop.settled());
        // Two stops but one play: the second ring's play was dropped, while its stop was still
        // sent.
        QCOMPARE(host_->calls, (QStringList{"playRingtone", "stopRingtone", "stopRingtone"}));
        clock.advance(std::chrono::seconds(5));
        QCOMPARE(beeps_.count, 0);
        QCOMPARE(engine_->activeEngine(), ActiveRingtoneEngine::none);
        host_->answerHeld(MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback"));
        deliverRingtoneCalls();
    }

    void stopWithNothingPlayingStillReachesTheHost() {
        // Nothing is playing, yet the stop is passed on: the service does not use its own state to
        // leave it out.
        await(ringtone_->stopRingtone());
        QCOMPARE(host_->calls, QStringList({"stopRingtone"}));
    }

    void systemDeviceListsFromTheHost_data() {
        QTest::addColumn<MethodResponse>("answer");
        QTest::addColumn<QStringList>("ids");
        // A null label is accepted, while one of the wrong type costs the whole list: with usb
        // labelled 7, speakers is dropped as well.
        const EncodableValue good =
            EncodableList{device("speakers", "Speakers", true), device("headphones", EncodableValue(), false)};
        QTest::newRow("two devices") << MethodResponse::success(good) << QStringList{"speakers", "headphones"};
        QTest::newRow("no answer") << MethodResponse::success() << QStringList{};
        QTest::newRow("a label that is not text spoils the list")
            << MethodResponse::success(
                   EncodableList{device("speakers", "Speakers", true), device("usb", int32_t(7), false)})
            << QStringList{};
        QTest::newRow("host error") << MethodResponse::error("COM_ERROR", "Failed to enumerate endpoints")
                                    << QStringList{};
        QTest::newRow("not implemented") << MethodResponse::notImplemented() << QStringList{};
    }

    void systemDeviceListsFromTheHost() {
        QFETCH(MethodResponse, answer);
        QFETCH(QStringList, ids);
        host_->answers["getSystemAudioDevices"] = answer;
        SystemAudioService service;
        // Errors, missing answers and malformed lists come out as an empty list and not as an
        // exception.
        const QList<SystemAudioDevice> devices = await(service.getInputDevices());
        QStringList got;
        for (const SystemAudioDevice &d : devices)
            got << d.deviceId;
        QCOMPARE(got, ids);
        // isCapture tells the directions apart: true for input devices here, false for the default
        // output device in settingTheSystemDefault().
        QCOMPARE(host_->arguments.constFirst(), EncodableValue(EncodableMap{{"isCapture", true}}));
    }

    void engineDevicesAsTheSettingsListThem() {
        using kivora::media::AudioDevice;
        const AudioDeviceOption unnamed =
            AudioDeviceOption::fromDevice(AudioDevice{QStringLiteral("usb"), QString(), {}, {}});
        QCOMPARE(unnamed.label, QStringLiteral("Unknown device"));
        // Equality and hash go by the device id: the labels differ here, and the two options still
        // count as one.
        QVERIFY(unnamed == (AudioDeviceOption{QStringLiteral("usb"), QStringLiteral("USB Headset")}));
        QCOMPARE(qHash(unnamed), qHash(QStringLiteral("usb")));
    }

    void settingTheSystemDefault_data() {
        QTest::addColumn<MethodResponse>("answer");
        QTest::addColumn<bool>("result");
        QTest::newRow("done") << MethodResponse::success(true) << true;
        // A success that carries no value is read as false, so the host has to say true outright.
        QTest::newRow("no answer") << MethodResponse::success() << false;
        QTest::newRow("unknown device") << MethodResponse::error(
                                               "INVALID_DEVICE",
                                               "Device does not exist, is not active, or has wrong type")
                                        << false;
    }

    void settingTheSystemDefault() {
        QFETCH(MethodResponse, answer);
        QFETCH(bool, result);
        host_->answers["setSystemDefaultAudioDevice"] = answer;
        SystemAudioService service;
        QCOMPARE(await(service.setDefaultOutputDevice(QStringLiteral("headphones"))), result);
        QCOMPARE(host_->arguments.constFirst(),
                 EncodableValue(EncodableMap{{"deviceId", "headphones"}, {"isCapture", false}}));
    }
};

} // namespace kivora::engine

QTEST_MAIN(kivora::engine::NativeAudioClientTest)
#include "test_native_audio_client.moc"
