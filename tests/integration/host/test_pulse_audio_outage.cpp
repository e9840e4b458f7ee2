#include "ringtone_sound.h"
#include "sound_server_process.h"
#include "support/engine_metatypes.h"

#include "integration/media/pipewire_server.h"

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "host/common/audio_channel.h"
#include "host/linux/windows_audio_plugin.h"

#include <QTimer>
#include <QtTest>

#include <csignal>
#include <ctime>

namespace kivora::pulse_outage_test {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResponse;
using media_test::SoundServerKind;

bool sameAnswer(const MethodResponse &a, const MethodResponse &b) {
    return a.kind == b.kind && a.value == b.value && a.errorCode == b.errorCode && a.errorMessage == b.errorMessage;
}

QString describe(const MethodResponse &answer) {
    if (answer.isSuccess())
        return QStringLiteral("success");
    return QString::fromStdString(answer.errorCode + ": " + answer.errorMessage);
}

// The worst delay of a periodic timer on this thread, the one that delivers the channel's calls:
// how long the window would have stood still.
class LoopStallMeter {
public:
    LoopStallMeter() {
        timer_.setInterval(kTick);
        QObject::connect(&timer_, &QTimer::timeout, [this] { worst_ = std::max(worst_, since_.restart() - kTick); });
        since_.start();
        timer_.start();
    }
    qint64 worstMs() const { return std::max(worst_, since_.elapsed() - kTick); }

private:
    static constexpr int kTick = 20;
    QTimer timer_;
    QElapsedTimer since_;
    qint64 worst_ = 0;
};

// CPU time of this process, all its threads: what looking for a server that is away costs.
qint64 processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const QLatin1String kLost("[WindowsAudioPlugin] Ringtone lost");
const QLatin1String kBack("[WindowsAudioPlugin] Ringtone playing again");

// The ringtone and the channel's calls while the server that speaks PulseAudio's protocol is
// stopped, or ends and comes back, on PulseAudio and on PipeWire (pipewire-pulse).
class PulseAudioOutageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<media_test::SoundServer> server_;
    std::unique_ptr<host_test::SoundServerProcess> process_;
    std::unique_ptr<engine::EventLoopMessenger> messenger_;
    std::unique_ptr<engine::PluginRegistrar> registrar_;
    std::unique_ptr<engine::MethodChannel> channel_;
    QTemporaryDir files_;

    bool start(SoundServerKind kind) {
        server_ = media_test::startSoundServer(kind);
        if (!server_->isReady())
            return false;
        process_ = std::make_unique<host_test::SoundServerProcess>(
            kind == SoundServerKind::PipeWire ? QStringLiteral("pipewire-pulse") : QStringLiteral("pulseaudio"));
        messenger_ = std::make_unique<engine::EventLoopMessenger>();
        registrar_ = std::make_unique<engine::PluginRegistrar>("WindowsAudioPlugin", messenger_.get());
        host::WindowsAudioPlugin::registerWithRegistrar(registrar_.get());
        channel_ = std::make_unique<engine::MethodChannel>(messenger_.get(), host::audio_channel::kChannelName);
        return process_->isFound();
    }

    MethodResponse call(const std::string &method, EncodableValue arguments = {}) {
        std::optional<MethodResponse> answer;
        channel_->invokeMethod(method, std::move(arguments), [&answer](MethodResponse r) { answer = std::move(r); });
        if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 5000))
            return MethodResponse::error("NO_ANSWER", method);
        return *answer;
    }

    EncodableValue ring(const QString &name) const {
        return EncodableMap{{"filePath", files_.filePath(name).toStdString()}};
    }

    // The server's devices and its default output are there again.
    bool serverIsBack() const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if (server_->pactl({"get-default-sink"}).trimmed() == QLatin1String("speakers") &&
                server_->names("sinks").contains(QLatin1String("speakers")))
                return true;
            QTest::qWait(10);
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        host_test::writeWav(files_.filePath(QStringLiteral("tone.wav")), 0.2, 8000);
        host_test::writeWav(files_.filePath(QStringLiteral("other.wav")), 0.3, 8000);
    }

    void cleanup() {
        channel_.reset();
        registrar_.reset();
        messenger_.reset();
        process_.reset();
        server_.reset();
    }

    // A ring playing when the server goes is heard again on the default output within 2 s of the
    // server's return, however long it was away; the loss and the return are each said once, and
    // looking for the server meanwhile costs next to nothing.
    void aLostRingIsHeardAgainOnceTheServerIsBack_data() {
        QTest::addColumn<SoundServerKind>("kind");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("awayMs");
        for (const int away : {0, 3000}) {
            const QByteArray when = away ? "back after 3 s" : "back at once";
            QTest::addRow("PulseAudio killed, %s", when.constData())
                << SoundServerKind::PulseAudio << int(SIGKILL) << away;
            QTest::addRow("PipeWire: pipewire-pulse ended, %s", when.constData())
                << SoundServerKind::PipeWire << int(SIGTERM) << away;
        }
    }

    void aLostRingIsHeardAgainOnceTheServerIsBack() {
        QFETCH(SoundServerKind, kind);
        QFETCH(int, signal);
        QFETCH(int, awayMs);
        QVERIFY(start(kind));
        host_test::StandardErrorLines log;
        const MethodResponse played = call("playRingtone", ring(QStringLiteral("tone.wav")));
        QVERIFY2(sameAnswer(played, MethodResponse::success(true)), qPrintable(describe(played)));
        QTRY_COMPARE(server_->sinksInUse(), QStringList{QStringLiteral("speakers")});

        QVERIFY(process_->end(signal));
        QTRY_COMPARE_WITH_TIMEOUT(int(log.linesWith(kLost).size()), 1, 5000);
        const qint64 cpuBefore = processCpuMs();
        QTest::qWait(awayMs); // the outage itself
        const qint64 cpuAway = processCpuMs() - cpuBefore;
        QVERIFY(process_->startAgain());
        QVERIFY(serverIsBack());
        QElapsedTimer back;
        back.start();

        // What the server plays, at once; the null sink's monitor hands on its sound in blocks of
        // up to 2 s, so the recording only says that it is the ring that is heard there.
        host_test::MonitorRecorder speakers(QStringLiteral("speakers"));
        while (server_->sinksInUse() != QStringList{QStringLiteral("speakers")} && back.elapsed() < 6000)
            QTest::qWait(10);
        const qint64 playingAfter = back.elapsed();
        QVERIFY2(playingAfter <= 2000, qPrintable(QStringLiteral("the ring played again on the default output %1 ms "
                                                                 "after the server's return (%2)")
                                                      .arg(playingAfter)
                                                      .arg(server_->sinksInUse().join(QLatin1String(", ")))));
        QTRY_VERIFY_WITH_TIMEOUT(speakers.blocks().contains(true), 5000);
        QCOMPARE(server_->sinksInUse(), QStringList{QStringLiteral("speakers")});
        QTRY_COMPARE(int(log.linesWith(kBack).size()), 1);
        QCOMPARE(int(log.linesWith(kLost).size()), 1);
        QVERIFY2(cpuAway < 300,
                 qPrintable(QStringLiteral("%1 ms of CPU while the server was away %2 ms").arg(cpuAway).arg(awayMs)));

        QVERIFY(sameAnswer(call("stopRingtone"), MethodResponse::success(true)));
        QTRY_COMPARE(server_->sinksInUse(), QStringList());
    }

    // A ring stopped, or replaced by one that cannot play, while the server is away is not played
    // when the server comes back: nothing plays for longer than a wanted ring takes to return.
    void aRingStoppedOrReplacedWhileTheServerIsAwayStaysSilent_data() {
        QTest::addColumn<SoundServerKind>("kind");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("file");
        QTest::addColumn<MethodResponse>("answer");
        const MethodResponse noServer = MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback");
        const QList<std::pair<const char *, SoundServerKind>> kinds{
            {"PulseAudio killed", SoundServerKind::PulseAudio},
            {"PipeWire: pipewire-pulse ended", SoundServerKind::PipeWire}};
        for (const auto &[name, kind] : kinds) {
            const int signal = kind == SoundServerKind::PipeWire ? SIGTERM : SIGKILL;
            QTest::addRow("%s, stopped", name)
                << kind << signal << "stopRingtone" << QString() << MethodResponse::success(true);
            QTest::addRow("%s, replaced", name) << kind << signal << "playRingtone"
                                                << "other.wav" << noServer;
        }
    }

    void aRingStoppedOrReplacedWhileTheServerIsAwayStaysSilent() {
        QFETCH(SoundServerKind, kind);
        QFETCH(int, signal);
        QFETCH(QString, method);
        QFETCH(QString, file);
        QFETCH(MethodResponse, answer);
        QVERIFY(start(kind));
        host_test::StandardErrorLines log;
        QVERIFY(sameAnswer(call("playRingtone", ring(QStringLiteral("tone.wav"))), MethodResponse::success(true)));
        QTRY_COMPARE(server_->sinksInUse(), QStringList{QStringLiteral("speakers")});

        QVERIFY(process_->end(signal));
        QTRY_COMPARE_WITH_TIMEOUT(int(log.linesWith(kLost).size()), 1, 5000);
        const MethodResponse given = call(method.toStdString(), file.isEmpty() ? EncodableValue() : ring(file));
        QVERIFY2(sameAnswer(given, answer), qPrintable(describe(given)));
        QVERIFY(process_->startAgain());
        QVERIFY(serverIsBack());

        // Watched for 3 s from the server's return, where a wanted ring is back within 2.
        QElapsedTimer back;
        back.start();
        host_test::MonitorRecorder speakers(QStringLiteral("speakers"));
        QStringList playing;
        while (back.elapsed() < 3000 && (playing = server_->sinksInUse()).isEmpty())
            QTest::qWait(20);
        QVERIFY2(playing.isEmpty(), qPrintable(QStringLiteral("played on %1 %2 ms after the server's return")
                                                   .arg(playing.join(QLatin1String(", ")))
                                                   .arg(back.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(speakers.count() >= 20, 10000);
        QVERIFY(!speakers.blocks().contains(true));
        QCOMPARE(log.linesWith(kBack), QStringList());
    }

    // A ring stopped while the server is stopped (SIGSTOP), before the server could make its stream: the
    // stop is answered at once, and so is the play, with a refusal, once the connection is up. When the
    // server continues it makes the stream it was asked for; that stream is ended before a sound of it is
    // written, and none of it stays on the server.
    void aRingStoppedWhileTheServerIsStoppedNeverPlays_data() {
        QTest::addColumn<SoundServerKind>("kind");
        QTest::addColumn<bool>("connectedBefore");
        const QList<std::pair<const char *, SoundServerKind>> kinds{{"PulseAudio", SoundServerKind::PulseAudio},
                                                                    {"PipeWire", SoundServerKind::PipeWire}};
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s, connected before", name) << kind << true;
            QTest::addRow("%s, first ring while stopped", name) << kind << false;
        }
    }

    void aRingStoppedWhileTheServerIsStoppedNeverPlays() {
        QFETCH(SoundServerKind, kind);
        QFETCH(bool, connectedBefore);
        QVERIFY(start(kind));
        if (connectedBefore)
            QVERIFY(call("getSystemAudioDevices").isSuccess());
        host_test::MonitorRecorder speakers(QStringLiteral("speakers"));
        QVERIFY(process_->stop());
        std::optional<MethodResponse> played;
        channel_->invokeMethod("playRingtone", ring(QStringLiteral("tone.wav")),
                               [&played](MethodResponse r) { played = std::move(r); });
        QVERIFY(sameAnswer(call("stopRingtone"), MethodResponse::success(true)));
        const MethodResponse refused = MethodResponse::error("PLAY_FAILED", "Failed to start native MCI playback");
        if (connectedBefore) {
            QTRY_VERIFY_WITH_TIMEOUT(played.has_value(), 2000);
            QVERIFY2(sameAnswer(*played, refused), qPrintable(describe(*played)));
        }
        QVERIFY(process_->resume());
        QTRY_VERIFY_WITH_TIMEOUT(played.has_value(), 10000);
        QVERIFY2(sameAnswer(*played, refused), qPrintable(describe(*played)));

        QTRY_COMPARE_WITH_TIMEOUT(server_->sinksInUse(), QStringList(), 5000);
        // Three seconds more of what the speakers play (their own clock, which hands on its sound up to 2 s
        // late), so that what the stream the server made played before it went has arrived.
        const int afterReturn = speakers.count();
        QTRY_VERIFY_WITH_TIMEOUT(speakers.count() >= afterReturn + 60, 10000);
        QVERIFY(!speakers.blocks().contains(true));
        QCOMPARE(server_->sinksInUse(), QStringList());

        // The connection serves the next ring.
        QVERIFY(sameAnswer(call("playRingtone", ring(QStringLiteral("tone.wav"))), MethodResponse::success(true)));
        QTRY_COMPARE(server_->sinksInUse(), QStringList{QStringLiteral("speakers")});
        QVERIFY(sameAnswer(call("stopRingtone"), MethodResponse::success(true)));
        QTRY_COMPARE(server_->sinksInUse(), QStringList());
    }

    // While the server is stopped (SIGSTOP, as a wedged one) the calls made on the thread that
    // delivers them return at once and nothing holds that thread; each is answered once the
    // server continues, stopRingtone at once as always.
    void callsWhileTheServerIsStoppedNeverHoldTheThread_data() {
        QTest::addColumn<SoundServerKind>("kind");
        QTest::addColumn<QString>("method");
        const QList<std::pair<const char *, SoundServerKind>> kinds{{"PulseAudio", SoundServerKind::PulseAudio},
                                                                    {"PipeWire", SoundServerKind::PipeWire}};
        for (const auto &[name, kind] : kinds)
            for (const char *method : {"playRingtone", "stopRingtone", "getSystemAudioDevices"})
                QTest::addRow("%s: %s", name, method) << kind << QString::fromLatin1(method);
    }

    void callsWhileTheServerIsStoppedNeverHoldTheThread() {
        QFETCH(SoundServerKind, kind);
        QFETCH(QString, method);
        QVERIFY(start(kind));
        // Connected before the stop, as a program that has run a while is.
        QVERIFY(call("getSystemAudioDevices").isSuccess());
        const bool stopping = method == QLatin1String("stopRingtone");
        if (stopping) {
            QVERIFY(sameAnswer(call("playRingtone", ring(QStringLiteral("tone.wav"))), MethodResponse::success(true)));
            QTRY_COMPARE(server_->sinksInUse(), QStringList{QStringLiteral("speakers")});
        }

        LoopStallMeter stalls;
        QVERIFY(process_->stop());
        std::optional<MethodResponse> answer;
        channel_->invokeMethod(method.toStdString(),
                               method == QLatin1String("playRingtone") ? ring(QStringLiteral("tone.wav"))
                                                                       : EncodableValue(),
                               [&answer](MethodResponse r) { answer = std::move(r); });
        QTest::qWait(3000); // stopped for a while
        if (stopping)
            QVERIFY(answer && sameAnswer(*answer, MethodResponse::success(true)));
        else
            QVERIFY2(!answer, "answered without the server");
        QVERIFY(process_->resume());
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QVERIFY2(stalls.worstMs() < 1000,
                 qPrintable(QStringLiteral("the thread stood still %1 ms").arg(stalls.worstMs())));

        if (method == QLatin1String("playRingtone")) {
            QVERIFY2(sameAnswer(*answer, MethodResponse::success(true)), qPrintable(describe(*answer)));
            QTRY_COMPARE(server_->sinksInUse(), QStringList{QStringLiteral("speakers")});
            QVERIFY(sameAnswer(call("stopRingtone"), MethodResponse::success(true)));
        } else if (method == QLatin1String("getSystemAudioDevices")) {
            QVERIFY2(answer->isSuccess(), qPrintable(describe(*answer)));
            QStringList ids;
            for (const EncodableValue &device : answer->value.as<EncodableList>())
                ids << QString::fromStdString(device.find("deviceId")->as<std::string>());
            ids.sort();
            QCOMPARE(ids, server_->names("sinks"));
        }
        QTRY_COMPARE(server_->sinksInUse(), QStringList());
    }
};

} // namespace kivora::pulse_outage_test

QTEST_GUILESS_MAIN(kivora::pulse_outage_test::PulseAudioOutageTest)
#include "test_pulse_audio_outage.moc"
