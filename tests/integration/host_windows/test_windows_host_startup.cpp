// The Windows host under Wine: start-up, main window, registrations and the audio channel,
// as the application sees them through the stand-in engine.

#include "unit/host/audio_channel_cases.h"
#include "wine_session.h"

#include <QFile>
#include <QtTest>

#include <optional>

using namespace kivora;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResponse;
using testing::HostRun;
using testing::WineSession;
using testing::decodedAnswer;
using testing::encodedCall;

namespace {

QStringList answerLines(const HostRun &run) { return run.log.filter(QRegularExpression("^answer ")); }

QByteArray describe(const MethodResponse &r) {
    return QByteArray::number(int(r.kind)) + " " + QByteArray::fromStdString(r.errorCode) + " " +
           QByteArray::fromStdString(r.errorMessage);
}

// A short mono 16-bit PCM WAV file.
void writeWav(const QString &path) {
    const quint32 samples = 800;
    QByteArray data(int(samples * 2), '\0');
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(data.size());
    out.writeRawData(data.constData(), data.size());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(wav);
}

struct Device {
    std::string id;
    std::string label;
    bool isDefault;
};

std::vector<Device> devicesOf(const MethodResponse &answer) {
    std::vector<Device> devices;
    if (!answer.isSuccess() || !answer.value.is<EncodableList>())
        return devices;
    for (const EncodableValue &entry : answer.value.as<EncodableList>()) {
        const auto *id = entry.find("deviceId");
        const auto *label = entry.find("label");
        const auto *isDefault = entry.find("isDefault");
        if (id && label && isDefault && id->is<std::string>() && label->is<std::string>() && isDefault->is<bool>())
            devices.push_back({id->as<std::string>(), label->as<std::string>(), isDefault->as<bool>()});
    }
    return devices;
}

} // namespace

class WindowsHostStartupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WineSession> session;
    HostRun first;   // window, registrations, registry, the argument table, device lists
    HostRun second;  // calls that need the device ids of the first run, ringtone
    std::vector<MethodResponse> tableAnswers;
    std::optional<MethodResponse> crashFolderAnswer;
    std::vector<Device> outputs, inputs, outputsForStringFlag;

private Q_SLOTS:
    void initTestCase() {
        session = std::make_unique<WineSession>(WineSession::Options{.withPulseAudio = true});
        if (!session->problem().isEmpty())
            QSKIP(qPrintable(session->problem()));

        QStringList script{"window", "registrars", "registry", encodedCall("getCrashDumpDirectory")};
        for (const auto &row : host::testing::audioChannelCases())
            script << encodedCall(row.method, row.arguments);
        script << encodedCall("getSystemAudioDevices") << encodedCall("getSystemAudioDevices", EncodableMap{{"isCapture", true}})
               << encodedCall("getSystemAudioDevices", EncodableMap{{"isCapture", "yes"}}) << "close";
        first = session->run({"a", "b"}, script);
        QVERIFY2(first.finished, "the host did not end");

        QStringList answers = answerLines(first);
        const size_t expected = 1 + host::testing::audioChannelCases().size() + 3;
        QCOMPARE(size_t(answers.size()), expected);
        crashFolderAnswer = decodedAnswer(answers.takeFirst());
        for (size_t i = 0; i < host::testing::audioChannelCases().size(); ++i)
            tableAnswers.push_back(decodedAnswer(answers.takeFirst()));
        outputs = devicesOf(decodedAnswer(answers.takeFirst()));
        inputs = devicesOf(decodedAnswer(answers.takeFirst()));
        outputsForStringFlag = devicesOf(decodedAnswer(answers.takeFirst()));
    }

    void entryArgumentsReachTheApplication() {
        QCOMPARE(first.log.filter(QRegularExpression("^arg=")), QStringList({"arg=a", "arg=b"}));
    }

    void windowIsHiddenUntilTheFirstFrame() {
        QCOMPARE(first.value("visibleAtStart="), QString("0"));
        // 96 DPI under Wine: the logical size is the physical one.
        QCOMPARE(first.value("window "), QString("visible=1 x=10 y=10 width=720 height=600"));
    }

    void pluginsRegisterInOrderThenTheAudioPlugin() {
        QCOMPARE(first.value("registrars=").split(','),
                 QStringList({"NetworkConnectivityPlugin", "FileSelectorPlugin", "WebRtcPlugin",
                              "PermissionHandlerPlugin", "ScreenRetrieverPlugin", "SharePlugin", "SystemTrayPlugin",
                              "UrlLauncherPlugin", "WindowManagerPlugin", "WindowsAudioPlugin"}));
    }

    void errorReportingValuesNameTheCrashFolder() {
        QVERIFY(crashFolderAnswer && crashFolderAnswer->isSuccess());
        const QString folder = QString::fromStdString(crashFolderAnswer->value.as<std::string>());
        QVERIFY2(folder.endsWith(R"(\com.mordavin\kivora\ZambrelKivora\crashes)"), qPrintable(folder));
        QVERIFY2(QFileInfo(session->unixPath(folder)).isDir(), "the folder is created");
        // REG_EXPAND_SZ with its terminator; REG_DWORD full dump; REG_DWORD ten dumps.
        QCOMPARE(first.value("DumpFolder "),
                 QStringLiteral("type=2 bytes=%1 value=%2").arg(2 * folder.size() + 2).arg(folder));
        QCOMPARE(first.value("DumpType "), QString("type=4 value=2"));
        QCOMPARE(first.value("DumpCount "), QString("type=4 value=10"));
    }

    void exitsWithZeroAfterTheWindowIsDestroyed() { QCOMPARE(first.exitCode, 0); }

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
        QCOMPARE(describe(actual), describe(expected));
        QVERIFY(actual.value == expected.value);
    }

    void coreAudioListsPulseAudioDevices() {
        QStringList labels;
        for (const Device &device : outputs)
            labels << QString::fromStdString(device.label);
        QVERIFY2(labels.contains(WineSession::kSpeakers) && labels.contains(WineSession::kHeadset), qPrintable(labels.join(", ")));
        // Wine adds an endpoint "PulseAudio" that follows PulseAudio's default and is the system default.
        QCOMPARE(std::count_if(outputs.begin(), outputs.end(), [](const Device &d) { return d.isDefault; }), 1);
        for (const Device &device : outputs)
            QVERIFY(!device.id.empty());

        QStringList inputLabels;
        for (const Device &device : inputs)
            inputLabels << QString::fromStdString(device.label);
        QVERIFY2(inputLabels.contains(WineSession::kMicrophone), qPrintable(inputLabels.join(", ")));
        QVERIFY(!inputLabels.contains(WineSession::kSpeakers));
    }

    void captureFlagThatIsNotABoolListsOutputs() {
        QCOMPARE(outputsForStringFlag.size(), outputs.size());
        for (size_t i = 0; i < outputs.size(); ++i)
            QCOMPARE(outputsForStringFlag[i].id, outputs[i].id);
    }

    // Wine has no policy-config interface: only the answer for that case can be checked here.
    void settingTheDefaultDeviceAnswersWhatWineAllows() {
        QVERIFY(!outputs.empty() && !inputs.empty());
        const QString wavPath = session->filePath("ring.wav");
        writeWav(wavPath);
        const std::string wine = testing::windowsPath(wavPath).toStdString();
        second = session->run({}, {encodedCall("setSystemDefaultAudioDevice", EncodableMap{{"deviceId", outputs.front().id}, {"isCapture", false}}),
                                   encodedCall("setSystemDefaultAudioDevice", EncodableMap{{"deviceId", outputs.front().id}, {"isCapture", true}}),
                                   encodedCall("setSystemDefaultAudioDevice", EncodableMap{{"deviceId", "{0.0.0.00000000}.{no-such-device}"}, {"isCapture", false}}),
                                   encodedCall("playRingtone", EncodableMap{{"filePath", wine}}),
                                   encodedCall("stopRingtone"),
                                   encodedCall("playRingtone", EncodableMap{{"filePath", wine + ".missing"}}),
                                   "close"});
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 0);
        const QStringList answers = answerLines(second);
        QCOMPARE(answers.size(), 6);
        QCOMPARE(describe(decodedAnswer(answers[0])),
                 describe(MethodResponse::error("COM_ERROR", "Failed to create IPolicyConfig - unsupported OS?")));
        const auto invalidDevice = MethodResponse::error("INVALID_DEVICE", "Device does not exist, is not active, or has wrong type");
        QCOMPARE(describe(decodedAnswer(answers[1])), describe(invalidDevice));
        QCOMPARE(describe(decodedAnswer(answers[2])), describe(invalidDevice));
        QVERIFY(decodedAnswer(answers[3]).value == EncodableValue(true));
        QVERIFY(decodedAnswer(answers[4]).value == EncodableValue(true));
        QCOMPARE(describe(decodedAnswer(answers[5])),
                 describe(MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback")));
    }

    void exitsWithOneWhenTheEngineCannotStart() {
        WineSession withoutApplication(WineSession::Options{.withApplication = false});
        QVERIFY2(withoutApplication.problem().isEmpty(), qPrintable(withoutApplication.problem()));
        const HostRun run = withoutApplication.run({}, {});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(WindowsHostStartupTest)
#include "test_windows_host_startup.moc"
