// The Windows host's audio channel under Wine, called as the application calls it through the
// stand-in engine, with PulseAudio behind Wine's Core Audio.

#include "unit/host/audio_channel_cases.h"
#include "wine_session.h"

#include <QFile>
#include <QtTest>

#include <optional>

namespace kivora {
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResponse;
using testing::answerLines;
using testing::decodedAnswer;
using testing::describe;
using testing::encodedCall;
using testing::HostRun;
using testing::WineSession;

namespace {

// A short mono 16-bit PCM WAV file.
void writeWindowsWav(const QString &path) {
    // 800 samples at 8000 Hz last 0.1 s. At two bytes each, all zero, they make 1600 bytes of
    // silence.
    const quint32 samples = 800;
    QByteArray data(int(samples * 2), '\0');
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, while RIFF sizes and fields are little-endian.
    // Without this line every number in the header would be byte-swapped.
    out.setByteOrder(QDataStream::LittleEndian);
    // The tags go out raw because operator<< would put a length in front of them.
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the fmt chunk and
    // 8 for the data header give 36, so 1636 here in a file of 1644 bytes.
    out << quint32(36 + data.size());
    out.writeRawData("WAVEfmt ", 8);
    // Rate, block size and byte rate must agree: one channel of 16 bits is 2 bytes a frame, and
    // 8000 frames a second make 16000 bytes.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(data.size());
    out.writeRawData(data.constData(), data.size());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The QFile closes and flushes when this function returns, so the whole file is on disk before
    // the caller has the host play it.
    file.write(wav);
}

struct Device {
    std::string id;
    std::string label;
    bool isDefault;
};

// A failed answer, a value that is not a list and an empty list all give an empty vector, so a
// caller that needs devices has to check for them itself.
std::vector<Device> devicesOf(const MethodResponse &answer) {
    std::vector<Device> devices;
    if (!answer.isSuccess() || !answer.value.is<EncodableList>())
        return devices;
    for (const EncodableValue &entry : answer.value.as<EncodableList>()) {
        const auto *id = entry.find("deviceId");
        const auto *label = entry.find("label");
        const auto *isDefault = entry.find("isDefault");
        // The pointers are tested before the types. An entry with a missing key or a wrongly typed
        // value is left out, which shortens the result instead of failing the test.
        if (id && label && isDefault && id->is<std::string>() && label->is<std::string>() && isDefault->is<bool>())
            devices.push_back({id->as<std::string>(), label->as<std::string>(), isDefault->as<bool>()});
    }
    return devices;
}

} // namespace

// One run of the host in initTestCase answers the table and the device lists, and the tests then
// only read those results. The last test runs the host again in the same session, with a device id
// from the first run.
class WindowsHostAudioTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WineSession> session;
    HostRun calls; // the argument table and the device lists
    std::vector<MethodResponse> tableAnswers;
    std::vector<Device> outputs, inputs, outputsForStringFlag;

private Q_SLOTS:
    // A skip here skips every test of the class, so none of them meets an empty session.
    void initTestCase() {
        if (const QString missing = WineSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        session = std::make_unique<WineSession>(WineSession::Options{.withPulseAudio = true});
        QVERIFY2(session->problem().isEmpty(), qPrintable(session->problem()));

        // Answers are matched to calls by position alone: what is added to this script must be
        // taken from the answers at the same place below.
        QStringList script;
        for (const auto &row : host::testing::audioChannelCases())
            script << encodedCall(row.method, row.arguments);
        script << encodedCall("getSystemAudioDevices")
               << encodedCall("getSystemAudioDevices", EncodableMap{{"isCapture", true}})
               << encodedCall("getSystemAudioDevices", EncodableMap{{"isCapture", "yes"}}) << "close";
        calls = session->run({}, script);
        QVERIFY2(calls.finished, "the host did not end");
        QCOMPARE(calls.exitCode, 0);

        QStringList answers = answerLines(calls);
        // The three extra answers are the device lists; "close" gives none. The check also keeps
        // takeFirst from running on an empty list.
        QCOMPARE(size_t(answers.size()), host::testing::audioChannelCases().size() + 3);
        for (size_t i = 0; i < host::testing::audioChannelCases().size(); ++i)
            tableAnswers.push_back(decodedAnswer(answers.takeFirst()));
        // The loop has used up the table's answers, so the next three are outputs, inputs and the
        // list for the string flag.
        outputs = devicesOf(decodedAnswer(answers.takeFirst()));
        inputs = devicesOf(decodedAnswer(answers.takeFirst()));
        outputsForStringFlag = devicesOf(decodedAnswer(answers.takeFirst()));
    }

    // A row carries only its index, which finds both the expected answer in the table and the
    // recorded one in tableAnswers.
    void channelAnswersLikeEveryHost_data() {
        QTest::addColumn<int>("row");
        const auto rows = host::testing::audioChannelCases();
        for (size_t i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name.c_str()) << int(i);
    }

    void channelAnswersLikeEveryHost() {
        QFETCH(int, row);
        const MethodResponse expected = host::testing::audioChannelCases()[size_t(row)].expected;
        const MethodResponse &actual = tableAnswers[size_t(row)];
        // Comparing the descriptions first prints both sides on a mismatch, which the QVERIFY on
        // the values cannot do.
        QCOMPARE(describe(actual), describe(expected));
        QVERIFY(actual.value == expected.value);
    }

    void coreAudioListsPulseAudioDevices() {
        QStringList labels;
        for (const Device &device : outputs)
            labels << QString::fromStdString(device.label);
        // Looks for the two sinks by label instead of comparing whole lists, as Wine's own
        // endpoint is listed too.
        QVERIFY2(labels.contains(WineSession::kSpeakers) && labels.contains(WineSession::kHeadset),
                 qPrintable(labels.join(", ")));
        // Wine adds an endpoint "PulseAudio" that follows PulseAudio's default and is the system default.
        QCOMPARE(std::count_if(outputs.begin(), outputs.end(), [](const Device &d) { return d.isDefault; }), 1);
        for (const Device &device : outputs)
            QVERIFY(!device.id.empty());

        QStringList inputLabels;
        for (const Device &device : inputs)
            inputLabels << QString::fromStdString(device.label);
        QVERIFY2(inputLabels.contains(WineSession::kMicrophone), qPrintable(inputLabels.join(", ")));
        // An output among the inputs would mean that isCapture had not selected the direction.
        QVERIFY(!inputLabels.contains(WineSession::kSpeakers));
    }

    void captureFlagThatIsNotABoolListsOutputs() {
        // Equal sizes keep the index in range for both lists; the ids must then match in order as
        // well.
        QCOMPARE(outputsForStringFlag.size(), outputs.size());
        for (size_t i = 0; i < outputs.size(); ++i)
            QCOMPARE(outputsForStringFlag[i].id, outputs[i].id);
    }

    // Wine has no policy-config interface, so a valid device ends at "COM_ERROR"; real switching
    // can only be checked on Windows.
    void callsWithRealDevicesAndFiles() {
        // front() below needs at least one output.
        QVERIFY(!outputs.empty() && !inputs.empty());
        const QString wavPath = session->filePath("ring.wav");
        writeWindowsWav(wavPath);
        // The test writes the file under its Unix path, but the host is a Windows program and
        // needs the Windows form of it.
        const std::string wine = testing::windowsPath(wavPath).toStdString();
        const HostRun second = session->run(
            {}, {encodedCall("setSystemDefaultAudioDevice",
                             EncodableMap{{"deviceId", outputs.front().id}, {"isCapture", false}}),
                 encodedCall("setSystemDefaultAudioDevice",
                             EncodableMap{{"deviceId", outputs.front().id}, {"isCapture", true}}),
                 encodedCall("setSystemDefaultAudioDevice",
                             EncodableMap{{"deviceId", "{0.0.0.00000000}.{no-such-device}"}, {"isCapture", false}}),
                 encodedCall("playRingtone", EncodableMap{{"filePath", wine}}), encodedCall("stopRingtone"),
                 encodedCall("playRingtone", EncodableMap{{"filePath", wine + ".missing"}}), "close"});
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 0);
        const QStringList answers = answerLines(second);
        // Six calls, six answers, so the indexes 0 to 5 below exist.
        QCOMPARE(answers.size(), 6);
        QCOMPARE(describe(decodedAnswer(answers[0])),
                 describe(MethodResponse::error("COM_ERROR", "Failed to create IPolicyConfig - unsupported OS?")));
        // Expected twice: for an existing output asked for as a capture device, and for an id that
        // no device has.
        const auto invalidDevice =
            MethodResponse::error("INVALID_DEVICE", "Device does not exist, is not active, or has wrong type");
        QCOMPARE(describe(decodedAnswer(answers[1])), describe(invalidDevice));
        QCOMPARE(describe(decodedAnswer(answers[2])), describe(invalidDevice));
        QVERIFY(decodedAnswer(answers[3]).value == EncodableValue(true));
        QVERIFY(decodedAnswer(answers[4]).value == EncodableValue(true));
        QCOMPARE(describe(decodedAnswer(answers[5])),
                 describe(MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback")));
    }
};

} // namespace kivora

// Runs without a GUI application. The moc file is included after it because the Q_OBJECT class is
// defined in this source file, not in a header.
QTEST_GUILESS_MAIN(kivora::WindowsHostAudioTest)
#include "test_windows_host_audio.moc"
