/*
 * Sends channel calls through the codec to handleAudioChannelCall with a fake backend behind it,
 * then checks both the answers that come back and the backend calls made on the way.
 * callThroughCodec is the common path: it encodes and decodes the call, runs the handler, and does
 * the same for each answer. Every test creates its own RecordingBackend and sets its result fields
 * before the call, because they are read while the call runs. The breadcrumb counters are the
 * exception, as they live outside the backend and carry over from one test to the next.
 */
#include "audio_channel_cases.h"
#include "engine/standard_method_codec.h"
#include "host/common/audio_breadcrumbs.h"
#include "host/common/audio_channel.h"
#include "support/engine_metatypes.h"

#include <QtTest>

#include <stdexcept>

namespace kivora {
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResponse;
using engine::StandardMethodCodec;

namespace {

// Records what reaches the system side; the answers are set per test.
class RecordingBackend : public host::AudioBackend {
public:
    bool playResult = true;
    // An empty optional stands for a host that cannot determine the folder.
    std::optional<std::string> folder = "/crash/folder";
    bool openResult = true;
    bool throwOnStop = false;
    // One entry per recorded call, in order. Tests compare the text exactly, so a changed format
    // below must be changed in the expected strings as well.
    QStringList calls;

    void startRingtone(const std::string &path, host::RingtoneStarted started) override {
        calls << QStringLiteral("start %1").arg(QString::fromStdString(path));
        // Reports before returning, which callThroughCodec relies on: its list of answers is gone
        // once it returns.
        started(playResult);
    }
    void stopRingtone() override {
        calls << QStringLiteral("stop");
        // Thrown after the call is recorded and before an answer is given, so the handler has to
        // supply the answer itself.
        if (throwOnStop)
            throw std::runtime_error("device vanished");
    }
    void listDevices(bool isCapture, host::ChannelAnswer answer) override {
        // The bool is formatted as a number, giving "list 0" for outputs and "list 1" for capture
        // devices.
        calls << QStringLiteral("list %1").arg(isCapture);
        answer(MethodResponse::success(host::encodeAudioDevices({{"id", "Speakers", true}})));
    }
    void setDefaultDevice(const std::string &id, bool isCapture, host::ChannelAnswer answer) override {
        calls << QStringLiteral("set %1 %2").arg(QString::fromStdString(id)).arg(isCapture);
        // Answers twice on purpose. The handler must pass on the first and drop the second, which
        // the tests see as a list of exactly one answer.
        answer(MethodResponse::success(true));
        answer(MethodResponse::error("LATE", "a second answer must be dropped"));
    }
    // Not recorded, so tests that only look up the folder expect an empty list of calls.
    std::optional<std::string> crashDumpDirectory() override { return folder; }
    bool openFolder(const std::string &path) override {
        calls << QStringLiteral("open %1").arg(QString::fromStdString(path));
        return openResult;
    }
    void debugLine(std::string_view) override {}
};

// Sends a call the way the application does: encoded, decoded, answered, encoded, decoded.
QList<MethodResponse> callThroughCodec(host::AudioBackend &backend, const std::string &method,
                                       const EncodableValue &arguments) {
    const auto bytes = StandardMethodCodec::encodeMethodCall({method, arguments});
    // A list rather than a single value, so that a missing answer and a repeated one both show up
    // in its size.
    QList<MethodResponse> answers;
    host::handleAudioChannelCall(StandardMethodCodec::decodeMethodCall(bytes.data(), bytes.size()), backend,
                                 [&answers](MethodResponse response) {
                                     // Runs once per answer that gets through, so each must
                                     // survive encoding as well as being correct.
                                     const auto encoded = StandardMethodCodec::encodeResponse(response);
                                     answers << StandardMethodCodec::decodeResponse(encoded.data(), encoded.size());
                                 });
    return answers;
}

bool sameResponse(const MethodResponse &a, const MethodResponse &b) {
    return a.kind == b.kind && a.value == b.value && a.errorCode == b.errorCode && a.errorMessage == b.errorMessage;
}

// Text for a failed check: the kind as a number, then the code and message. The value is not
// included.
QByteArray describe(const MethodResponse &r) {
    return QByteArray::number(int(r.kind)) + ' ' + QByteArray::fromStdString(r.errorCode) + ' ' +
           QByteArray::fromStdString(r.errorMessage);
}

} // namespace

class AudioChannelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersWithoutDevices_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<EncodableValue>("arguments");
        QTest::addColumn<MethodResponse>("expected");
        for (const auto &c : host::testing::audioChannelCases())
            QTest::newRow(c.name.c_str()) << QString::fromStdString(c.method) << c.arguments << c.expected;
    }

    void answersWithoutDevices() {
        QFETCH(QString, method);
        QFETCH(EncodableValue, arguments);
        QFETCH(MethodResponse, expected);
        RecordingBackend backend;
        const auto answers = callThroughCodec(backend, method.toStdString(), arguments);
        // Checked before first(), which must not be called on an empty list.
        QCOMPARE(answers.size(), 1);
        QVERIFY2(sameResponse(answers.first(), expected), describe(answers.first()));
        // A failed check stops the call before the system is touched.
        if (expected.isError() || expected.isNotImplemented())
            QVERIFY2(backend.calls.isEmpty(), qPrintable(backend.calls.join(',')));
    }

    // Only a map with isCapture set to the bool true selects capture devices. Everything else
    // quietly means outputs, even a bare true or the string "true", whereas
    // setSystemDefaultAudioDevice answers a wrong type with an error.
    void deviceListDefaultsToOutputs_data() {
        QTest::addColumn<EncodableValue>("arguments");
        QTest::addColumn<QString>("expectedCall");
        QTest::newRow("no arguments") << EncodableValue() << "list 0";
        QTest::newRow("not a map") << EncodableValue(true) << "list 0";
        QTest::newRow("key missing") << EncodableValue(EncodableMap{}) << "list 0";
        QTest::newRow("a string") << EncodableValue(EncodableMap{{"isCapture", "true"}}) << "list 0";
        QTest::newRow("false") << EncodableValue(EncodableMap{{"isCapture", false}}) << "list 0";
        QTest::newRow("true") << EncodableValue(EncodableMap{{"isCapture", true}}) << "list 1";
    }

    void deviceListDefaultsToOutputs() {
        QFETCH(EncodableValue, arguments);
        QFETCH(QString, expectedCall);
        RecordingBackend backend;
        const auto answers = callThroughCodec(backend, "getSystemAudioDevices", arguments);
        QCOMPARE(backend.calls, QStringList{expectedCall});
        QCOMPARE(answers.size(), 1);
        // The fake's device {"id", "Speakers", true} must arrive under these three keys.
        const EncodableValue expected =
            engine::EncodableList{EncodableMap{{"deviceId", "id"}, {"label", "Speakers"}, {"isDefault", true}}};
        QVERIFY(answers.first().isSuccess() && answers.first().value == expected);
    }

    void systemAnswersAreMapped_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<EncodableValue>("arguments");
        QTest::addColumn<bool>("systemSucceeds");
        QTest::addColumn<MethodResponse>("expected");
        QTest::addColumn<QStringList>("calls");
        // Declared as EncodableValue and not as a map because a value streamed into a row must
        // have exactly the type of its column.
        const EncodableValue play = EncodableMap{{"filePath", "/r.wav"}};
        const EncodableValue set = EncodableMap{{"deviceId", "sink"}, {"isCapture", true}};
        QTest::newRow("play") << "playRingtone" << play << true << MethodResponse::success(true)
                              << QStringList{"start /r.wav"};
        QTest::newRow("play fails") << "playRingtone" << play << false
                                    << MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback")
                                    << QStringList{"start /r.wav"};
        QTest::newRow("set default, one answer") << "setSystemDefaultAudioDevice" << set << true
                                                 << MethodResponse::success(true) << QStringList{"set sink 1"};
        QTest::newRow("folder") << "getCrashDumpDirectory" << EncodableValue() << true
                                << MethodResponse::success("/crash/folder") << QStringList{};
        // The bare true shows that arguments to this method are ignored: the error concerns the
        // folder, not the argument.
        QTest::newRow("no folder") << "getCrashDumpDirectory" << EncodableValue(true) << false
                                   << MethodResponse::error("PATH_ERROR", "Failed to determine crash dump directory")
                                   << QStringList{};
        QTest::newRow("open") << "openCrashDumpDirectory" << EncodableValue() << true << MethodResponse::success(true)
                              << QStringList{"open /crash/folder"};
        // The folder is known here and only opening it fails, so the open call is still recorded.
        QTest::newRow("open fails") << "openCrashDumpDirectory" << EncodableValue() << false
                                    << MethodResponse::error("SHELL_ERROR", "Failed to open crash dump directory")
                                    << QStringList{"open /crash/folder"};
    }

    void systemAnswersAreMapped() {
        QFETCH(QString, method);
        QFETCH(EncodableValue, arguments);
        QFETCH(bool, systemSucceeds);
        QFETCH(MethodResponse, expected);
        QFETCH(QStringList, calls);
        RecordingBackend backend;
        backend.playResult = backend.openResult = systemSucceeds;
        // Only this method loses its folder. Doing the same for openCrashDumpDirectory would end
        // in PATH_ERROR before openFolder is reached, and the SHELL_ERROR row could not pass.
        if (!systemSucceeds && method == QLatin1String("getCrashDumpDirectory"))
            backend.folder.reset();
        const auto answers = callThroughCodec(backend, method.toStdString(), arguments);
        QCOMPARE(answers.size(), 1);
        QVERIFY2(sameResponse(answers.first(), expected), describe(answers.first()));
        QCOMPARE(backend.calls, calls);
    }

    void openWithoutFolderIsAPathError() {
        RecordingBackend backend;
        backend.folder.reset();
        const auto answers = callThroughCodec(backend, "openCrashDumpDirectory", {});
        // value(0) gives a default response if no answer came, so the comparison can run without a
        // size check first.
        QVERIFY(sameResponse(answers.value(0),
                             MethodResponse::error("PATH_ERROR", "Failed to determine crash dump directory")));
        QVERIFY(backend.calls.isEmpty());
    }

    // The exception from stopRingtone must not leave the handler. It becomes one NATIVE_EXCEPTION
    // answer that carries the text of what().
    void anEscapingExceptionIsAnsweredOnce() {
        RecordingBackend backend;
        backend.throwOnStop = true;
        const auto answers = callThroughCodec(backend, "stopRingtone", {});
        QCOMPARE(answers.size(), 1);
        QVERIFY(sameResponse(answers.first(), MethodResponse::error("NATIVE_EXCEPTION", "device vanished")));
    }

    // A call refused for its arguments leaves no trace, and neither does a successful folder
    // lookup, so a good answer alone does not imply a breadcrumb.
    void breadcrumbsFollowTheCallsThatPassTheirChecks_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<EncodableValue>("arguments");
        QTest::addColumn<int>("op"); // -1: nothing recorded
        QTest::newRow("play") << "playRingtone" << EncodableValue(EncodableMap{{"filePath", "x"}}) << 1;
        QTest::newRow("stop") << "stopRingtone" << EncodableValue() << 2;
        QTest::newRow("volume") << "setVolume" << EncodableValue(EncodableMap{{"volume", 1.0}}) << 4;
        QTest::newRow("list") << "getSystemAudioDevices" << EncodableValue() << 5;
        QTest::newRow("set") << "setSystemDefaultAudioDevice"
                             << EncodableValue(EncodableMap{{"deviceId", "x"}, {"isCapture", false}}) << 6;
        QTest::newRow("set without isCapture")
            << "setSystemDefaultAudioDevice" << EncodableValue(EncodableMap{{"deviceId", "x"}}) << -1;
        QTest::newRow("volume not a number") << "setVolume" << EncodableValue(EncodableMap{{"volume", "x"}}) << -1;
        QTest::newRow("folder") << "getCrashDumpDirectory" << EncodableValue() << -1;
    }

    void breadcrumbsFollowTheCallsThatPassTheirChecks() {
        QFETCH(QString, method);
        QFETCH(EncodableValue, arguments);
        QFETCH(int, op);
        RecordingBackend backend;
        // Earlier tests in this process have already moved the counters, so only the difference is
        // meaningful.
        const auto before = host::readAudioBreadcrumbs();
        callThroughCodec(backend, method.toStdString(), arguments);
        const auto after = host::readAudioBreadcrumbs();
        // With op 4 and a count of 7 before, the count must be 8 and the last operation 4. With op
        // -1 both stay as they were.
        QCOMPARE(after.audioOpCount, before.audioOpCount + (op < 0 ? 0 : 1));
        QCOMPARE(after.lastAudioOp, op < 0 ? before.lastAudioOp : op);
    }
};

} // namespace kivora

QTEST_GUILESS_MAIN(kivora::AudioChannelTest)
#include "test_audio_channel.moc"
