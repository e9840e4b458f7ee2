/*
 * Drives the audio plugin through its method channel, as the application would, against a sound
 * server started for the test, and checks each answer against what the server itself says or
 * plays. One server, messenger, plugin and channel are made in initTestCase and shared by the
 * tests, while init puts the server's default devices back before each test row. Requests go out
 * through call(), which runs the event loop until the answer arrives. Device tests compare with
 * pactl, ringtone tests listen to the monitor of the speakers, and the last two change environment
 * variables for the length of a request.
 */
#include "pulse_audio_server.h"
#include "ringtone_sound.h"
#include "support/engine_metatypes.h"

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "host/common/audio_breadcrumbs.h"
#include "host/common/audio_channel.h"
#include "host/linux/windows_audio_plugin.h"

#include <QtTest>

namespace kivora {
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResponse;

namespace {

// Kind, value and both error texts must agree, so a refusal with the right code but another
// message counts as different.
bool same(const MethodResponse &a, const MethodResponse &b) {
    return a.kind == b.kind && a.value == b.value && a.errorCode == b.errorCode && a.errorMessage == b.errorMessage;
}

// The id is the server's own name for the device, the one pactl takes and prints; the label is a
// separate text.
EncodableValue device(const char *id, const char *label, bool isDefault) {
    return EncodableMap{{"deviceId", id}, {"label", label}, {"isDefault", isDefault}};
}

} // namespace

class PulseAudioTest : public QObject {
    Q_OBJECT

    PulseAudioServer server_;
    // Declared ahead of the registrar and the channel, which hold its address: members are
    // destroyed in reverse order, so it outlives both.
    engine::EventLoopMessenger messenger_;
    std::unique_ptr<engine::PluginRegistrar> registrar_;
    std::unique_ptr<engine::MethodChannel> channel_;
    QTemporaryDir files_;

    // Turns the asynchronous channel into a plain call. When five seconds pass without an answer
    // it returns a NO_ANSWER error naming the method, which matches no expected answer, so the
    // test fails instead of hanging.
    MethodResponse call(const std::string &method, EncodableValue arguments = {}) {
        std::optional<MethodResponse> answer;
        channel_->invokeMethod(method, std::move(arguments), [&answer](MethodResponse r) { answer = std::move(r); });
        // Waiting this way keeps processing events, which the messenger needs to deliver the
        // answer on this thread.
        if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 5000))
            return MethodResponse::error("NO_ANSWER", method);
        return *answer;
    }

private Q_SLOTS:
    void initTestCase() {
        // A failure here keeps QtTest from running the tests at all, so they need not check for a
        // server themselves.
        QVERIFY2(server_.start(), qPrintable(server_.error()));
        registrar_ = std::make_unique<engine::PluginRegistrar>("WindowsAudioPlugin", &messenger_);
        host::WindowsAudioPlugin::registerWithRegistrar(registrar_.get());
        // Same messenger and same channel name as the plugin's: that pair is what makes the
        // requests reach it.
        channel_ = std::make_unique<engine::MethodChannel>(&messenger_, host::audio_channel::kChannelName);
    }

    void cleanupTestCase() { registrar_.reset(); }

    // Runs before every data row too. The rows that move a default would otherwise spoil the
    // lists, and the refusal test relies on these two names as its starting point.
    void init() {
        server_.pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
        server_.pactl({QStringLiteral("set-default-source"), QStringLiteral("microphone")});
    }

    void listsTheServersDevices_data() {
        QTest::addColumn<EncodableValue>("arguments");
        QTest::addColumn<EncodableValue>("expected");
        const EncodableValue outputs =
            EncodableList{device("speakers", "Speakers", true), device("headset", "Headset", false)};
        QTest::newRow("outputs") << EncodableValue(EncodableMap{{"isCapture", false}}) << outputs;
        // A request without arguments has to be read as isCapture false.
        QTest::newRow("no arguments: outputs") << EncodableValue() << outputs;
        // PulseAudio offers a monitor source for every sink, such as headset.monitor; the expected
        // list holds only the two real inputs.
        QTest::newRow("inputs, without monitors")
            << EncodableValue(EncodableMap{{"isCapture", true}})
            << EncodableValue(
                   EncodableList{device("microphone", "Microphone", true), device("usbmic", "Webcam", false)});
    }

    void listsTheServersDevices() {
        QFETCH(EncodableValue, arguments);
        QFETCH(EncodableValue, expected);
        const MethodResponse answer = call("getSystemAudioDevices", arguments);
        QVERIFY2(answer.isSuccess(), answer.errorMessage.c_str());
        QVERIFY(answer.value == expected);
    }

    void setsTheServersDefault_data() {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<bool>("isCapture");
        QTest::newRow("output") << "headset" << false;
        QTest::newRow("input") << "usbmic" << true;
    }

    void setsTheServersDefault() {
        QFETCH(QString, deviceId);
        QFETCH(bool, isCapture);
        const MethodResponse answer =
            call("setSystemDefaultAudioDevice",
                 EncodableMap{{"deviceId", deviceId.toStdString()}, {"isCapture", isCapture}});
        QVERIFY2(same(answer, MethodResponse::success(true)), answer.errorMessage.c_str());
        // Asks the server directly, so that an answer of success alone does not pass.
        QCOMPARE(server_.pactl({isCapture ? QStringLiteral("get-default-source") : QStringLiteral("get-default-sink")}),
                 deviceId);
        // The plugin runs in this process, so its breadcrumbs can be read here; setting a default
        // records operation 6 with result 0.
        const auto crumbs = host::readAudioBreadcrumbs();
        QCOMPARE(crumbs.lastAudioOp, 6);
        QCOMPARE(crumbs.lastSetEndpointResult, 0u);

        const MethodResponse list = call("getSystemAudioDevices", EncodableMap{{"isCapture", isCapture}});
        QStringList defaults;
        // Gathers every entry marked as default, so that a list with two defaults, or with none,
        // fails as well as one with the wrong device.
        for (const EncodableValue &entry : list.value.as<EncodableList>())
            if (entry.find("isDefault")->as<bool>())
                defaults << QString::fromStdString(entry.find("deviceId")->as<std::string>());
        QCOMPARE(defaults, QStringList{deviceId});
    }

    void refusesWhatIsNotADeviceOfThatKind_data() {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<bool>("isCapture");
        QTest::newRow("an input as output") << "microphone" << false;
        QTest::newRow("an output as input") << "headset" << true;
        // A monitor does exist as a source on the server, yet it must be refused like an unknown
        // name.
        QTest::newRow("a monitor as input") << "headset.monitor" << true;
        QTest::newRow("unknown") << "nothing" << false;
    }

    void refusesWhatIsNotADeviceOfThatKind() {
        QFETCH(QString, deviceId);
        QFETCH(bool, isCapture);
        const MethodResponse answer =
            call("setSystemDefaultAudioDevice",
                 EncodableMap{{"deviceId", deviceId.toStdString()}, {"isCapture", isCapture}});
        QVERIFY(same(answer, MethodResponse::error("INVALID_DEVICE",
                                                   "Device does not exist, is not active, or has wrong type")));
        // A refusal must leave both defaults as init set them, not only the one asked for.
        QCOMPARE(server_.pactl({QStringLiteral("get-default-sink")}), QStringLiteral("speakers"));
        QCOMPARE(server_.pactl({QStringLiteral("get-default-source")}), QStringLiteral("microphone"));
    }

    void theRingtoneLoopsUntilStopped() {
        const QString tone = files_.filePath(QStringLiteral("tone.wav"));
        host_test::writeWav(tone, 0.2, 8000);
        host_test::MonitorRecorder monitor(QStringLiteral("speakers"));
        // Blocks must be arriving before the ring starts; otherwise the check for silence below
        // would pass on an empty recording.
        QTRY_VERIFY(monitor.count() >= 2);
        QVERIFY(!monitor.blocks().contains(true));

        QVERIFY(
            same(call("playRingtone", EncodableMap{{"filePath", tone.toStdString()}}), MethodResponse::success(true)));
        // Five times the file's length without a break: it loops.
        QTRY_VERIFY_WITH_TIMEOUT(monitor.soundingRun() >= 20 || monitor.soundingRun() < 0, 10000);
        // Twenty blocks are one second, thus 50 ms each. A negative run also ends the wait above,
        // and this line turns it into a failure without using up the ten seconds.
        QVERIFY(monitor.soundingRun() >= 20);

        // Taken before the request, so the time the stop itself needs counts against the five
        // blocks (5 x 50 ms) allowed below.
        const int stoppedAt = monitor.count();
        QVERIFY(same(call("stopRingtone"), MethodResponse::success(true)));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.count() >= stoppedAt + 20, 10000);
        const QList<bool> after = monitor.blocks().mid(stoppedAt);
        // Silent within a quarter of a second of the answer, and silent from then on.
        QVERIFY2(!after.mid(5).contains(true), qPrintable(QString::number(after.lastIndexOf(true))));
    }

    void aNewRingtoneReplacesThePlayingOne() {
        const QString tone = files_.filePath(QStringLiteral("tone.wav")),
                      quiet = files_.filePath(QStringLiteral("quiet.wav"));
        host_test::writeWav(tone, 0.2, 8000);
        // A ring without sound makes the replacement audible as silence: were the old tone still
        // playing, alone or mixed in, the monitor would show it.
        host_test::writeWav(quiet, 0.1, 0);
        host_test::MonitorRecorder monitor(QStringLiteral("speakers"));
        QVERIFY(
            same(call("playRingtone", EncodableMap{{"filePath", tone.toStdString()}}), MethodResponse::success(true)));
        // The tone must have been heard first, or the silence later would prove nothing about the
        // replacement.
        QTRY_VERIFY_WITH_TIMEOUT(monitor.soundingRun() >= 4, 10000);
        QVERIFY(
            same(call("playRingtone", EncodableMap{{"filePath", quiet.toStdString()}}), MethodResponse::success(true)));
        const int switchedAt = monitor.count();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.count() >= switchedAt + 20, 10000);
        QVERIFY(!monitor.blocks().mid(switchedAt + 5).contains(true));
        // The quiet ring loops as well, so it is ended here rather than left running into the next
        // tests.
        QVERIFY(same(call("stopRingtone"), MethodResponse::success(true)));
    }

    void unplayableFilesFail_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.wav";
        QTest::newRow("a folder") << "folder.wav";
        QTest::newRow("not a WAV") << "text.wav";
        QTest::newRow("no samples") << "empty.wav";
    }

    void unplayableFilesFail() {
        QFETCH(QString, name);
        // Every row makes the same files. From the second row on mkdir returns false because the
        // folder is there, which does no harm; missing.wav is never made.
        QDir(files_.path()).mkdir(QStringLiteral("folder.wav"));
        QFile text(files_.filePath(QStringLiteral("text.wav")));
        // Starts with the four letters of a WAV header, so looking at those alone would not reject
        // it.
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("RIFF, but not really") > 0);
        // Closing writes out the buffered text before the plugin opens the file.
        text.close();
        host_test::writeWav(files_.filePath(QStringLiteral("empty.wav")), 0, 0);
        const MethodResponse answer =
            call("playRingtone", EncodableMap{{"filePath", files_.filePath(name).toStdString()}});
        QVERIFY(same(answer, MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback")));
    }

    // Success means the sound plays: without a sound server the answer is the failure, so that
    // the application falls back to its beep.
    void theRingtoneFailsWithoutASoundServer() {
        const QString tone = files_.filePath(QStringLiteral("tone.wav"));
        host_test::writeWav(tone, 0.2, 8000);
        const QByteArray server = qgetenv("PULSE_SERVER");
        // Nothing ever creates this socket path, so a connection to it fails.
        qputenv("PULSE_SERVER", "unix:" + files_.filePath(QStringLiteral("no-server")).toUtf8());
        engine::EventLoopMessenger messenger;
        engine::PluginRegistrar registrar("WindowsAudioPlugin", &messenger);
        // A plugin of its own, registered after the variable has changed; the shared one stays as
        // it is for the other tests.
        host::WindowsAudioPlugin::registerWithRegistrar(&registrar);
        engine::MethodChannel channel(&messenger, host::audio_channel::kChannelName);
        std::optional<MethodResponse> answer;
        channel.invokeMethod("playRingtone", EncodableMap{{"filePath", tone.toStdString()}},
                             [&answer](MethodResponse response) { answer = std::move(response); });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
        // Put back only after the answer, as the plugin may look for the server until then, and
        // before the comparison, which leaves the function when it fails.
        qputenv("PULSE_SERVER", server);
        QVERIFY(same(*answer, MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback")));
    }

    // The same folders the crash writer uses (see host_crash_hooks).
    void answersTheCrashFolderTheWriterUses_data() {
        QTest::addColumn<bool>("withDataHome");
        QTest::newRow("support folder") << true;
        QTest::newRow("no data home: temporary folder") << false;
    }

    void answersTheCrashFolderTheWriterUses() {
        QFETCH(bool, withDataHome);
        QTemporaryDir data, temporary;
        QVERIFY(QFile(data.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly));
        // As file is a regular file, file/data cannot become a folder, and the plugin has to
        // choose the temporary one.
        qputenv("XDG_DATA_HOME",
                data.filePath(withDataHome ? QStringLiteral("data") : QStringLiteral("file/data")).toUtf8());
        const QByteArray savedTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporary.path().toUtf8());
        // Both rows ask the same plugin but under different folders, so the answer has to follow
        // the environment at the time of the request.
        const MethodResponse answer = call("getCrashDumpDirectory");
        // The environment is restored ahead of the checks, because a failing check returns at once
        // and would pass these values on to later tests.
        qunsetenv("XDG_DATA_HOME");
        savedTemporary.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", savedTemporary);
        const QString expected = withDataHome
                                     ? data.filePath(QStringLiteral("data/com.mordavin/kivora/ZambrelKivora/crashes"))
                                     : temporary.filePath(QStringLiteral("ZambrelKivora_crashes"));
        QVERIFY(same(answer, MethodResponse::success(expected.toStdString())));
        // The plugin must have created the folder as well, not merely named it.
        QVERIFY(QFileInfo(expected).isDir());
    }
};

} // namespace kivora

QTEST_GUILESS_MAIN(kivora::PulseAudioTest)
#include "test_pulse_audio.moc"
