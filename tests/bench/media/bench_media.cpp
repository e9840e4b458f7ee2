// Call set-up time on loopback: from asking for the offer to the first decoded audio buffer at
// the far end, after start-up warm-up. Also the CPU one leg of a running call costs.
#include "integration/media/media_test_support.h"
#include "libs/media/audio_capture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <map>

using namespace media_test;

namespace {

struct ProcessUsage {
    double cpuSeconds;
    long contextSwitches; // voluntary ones: each is a thread going to sleep to be woken again
};

ProcessUsage processUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            usage.ru_nvcsw};
}

// CPU seconds per thread name, from /proc/self/task: shows which streaming threads cost what.
std::map<QString, double> cpuByThread()
{
    std::map<QString, double> result;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/stat"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Fields after the name: state is the 3rd field, utime and stime the 14th and 15th.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        QString name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
        name.remove(QRegularExpression(QStringLiteral("[0-9:]+$")));
        result[name] += (fields[11].toDouble() + fields[12].toDouble()) / ticks;
    }
    return result;
}

// A live stream of pink noise at speaking level: a microphone-like load for the encoder, which
// spends far less on a pure tone than on speech or room noise.
MediaStreamPtr noiseStream()
{
    auto track = std::make_shared<MediaStreamTrack>(QStringLiteral("Noise"));
    GstElement *source = gst_element_factory_make("audiotestsrc", nullptr);
    g_object_set(source, "is-live", TRUE, "samplesperbuffer", 960, "volume", 0.2, nullptr);
    gst_util_set_object_arg(G_OBJECT(source), "wave", "pink-noise");
    auto capture = std::make_unique<AudioCapture>(source, track.get());
    QSignalSpy opened(track.get(), &MediaStreamTrack::openFinished);
    QString error;
    if (!capture->start(&error))
        qFatal("bench_media: the noise source does not start: %s", qPrintable(error));
    track->setSource(std::move(capture));
    if (opened.isEmpty() && !opened.wait(3000))
        qFatal("bench_media: the noise source gives no audio");
    return std::make_shared<MediaStream>(QList<MediaStreamTrackPtr>{track});
}

struct Call {
    std::unique_ptr<PeerConnection> caller;
    std::unique_ptr<PeerConnection> callee;
    MediaStreamPtr callerAudio;
    MediaStreamPtr calleeAudio;

    Call(MediaEngine &engine, MediaStreamPtr callerStream, MediaStreamPtr calleeStream)
        : caller(engine.createPeerConnection()), callee(engine.createPeerConnection()),
          callerAudio(std::move(callerStream)), calleeAudio(std::move(calleeStream))
    {
        caller->setLocalStream(callerAudio);
        callee->setLocalStream(calleeAudio);
    }
    explicit Call(MediaEngine &engine)
        : Call(engine, await(engine.createToneStream(440)), await(engine.createToneStream(880)))
    {
    }
    ~Call()
    {
        caller->close();
        callee->close();
        callerAudio->dispose();
        calleeAudio->dispose();
    }

    // Milliseconds from createOffer to the callee's first decoded buffer; -1 when audio never came.
    // phases, when given, gets when each step of the set-up ended.
    double setUp(std::map<QString, double> *phases = nullptr)
    {
        QSignalSpy calleeHeard(callee.get(), &PeerConnection::remoteAudioStarted);
        QElapsedTimer timer;
        timer.start();
        const auto mark = [&](const char *phase) {
            if (phases)
                (*phases)[QString::fromLatin1(phase)] = timer.nsecsElapsed() / 1e6;
        };
        // Scoped to this set-up: closing the call later reports a state too.
        QObject scope;
        if (phases) {
            QObject::connect(callee.get(), &PeerConnection::connectionStateChanged, &scope, [&](PeerConnectionState state) {
                if (state == PeerConnectionState::Connected)
                    mark("4_callee_connected");
            });
        }
        const QString offer = await(caller->createOffer());
        mark("1_offer");
        await(callee->setRemoteDescription(SdpType::Offer, offer));
        const QString answer = await(callee->createAnswer());
        mark("2_answer");
        await(caller->setRemoteDescription(SdpType::Answer, answer));
        mark("3_answer_applied");
        if (!QTest::qWaitFor([&] { return !calleeHeard.isEmpty(); }, 5000))
            return -1;
        mark("5_first_audio");
        return timer.nsecsElapsed() / 1e6;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct LegCost {
    double cpuPercent;
    double wakeupsPerSecond;
};

// What one leg of a running call costs over window: its share of one core and its thread wake-ups.
LegCost costOfOneLeg(Call &call, std::chrono::milliseconds window, bool perThread)
{
    if (call.setUp() < 0)
        qFatal("bench_media: no audio in the CPU run");
    const auto threadsBefore = perThread ? cpuByThread() : std::map<QString, double>{};
    const ProcessUsage before = processUsage();
    QElapsedTimer wall;
    wall.start();
    // A plain event loop: QTest::qWait polls, which would be counted as the call's cost.
    QEventLoop idle;
    QTimer::singleShot(window, &idle, &QEventLoop::quit);
    idle.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const ProcessUsage after = processUsage();
    if (perThread) {
        for (const auto &[name, cpu] : cpuByThread()) {
            const auto earlier = threadsBefore.find(name);
            const double used = cpu - (earlier == threadsBefore.end() ? 0.0 : earlier->second);
            if (used > 0)
                printf("  thread %-20s %5.2f %%\n", qPrintable(name), used / seconds * 100.0);
        }
    }
    // Both legs of the call run in this process, so one leg costs half of what is measured.
    return {(after.cpuSeconds - before.cpuSeconds) / seconds * 100.0 / 2.0,
            (after.contextSwitches - before.contextSwitches) / seconds / 2.0};
}

int envInt(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = envInt("KIVORA_BENCH_RUNS", 20);
    const std::chrono::milliseconds cpuWindow(envInt("KIVORA_BENCH_CPU_MS", 3000));
    const bool perThread = qEnvironmentVariableIsSet("KIVORA_BENCH_THREADS");
    MediaEngine engine(isolatedOptions(false));
    engine.certificateReady().waitForFinished();
    for (int i = 0; i < 3; ++i)
        Call(engine).setUp();

    std::vector<double> times;
    std::map<QString, std::vector<double>> phaseTimes;
    for (int i = 0; i < runs; ++i) {
        std::map<QString, double> phases;
        const double ms = Call(engine).setUp(&phases);
        if (ms < 0) {
            fprintf(stderr, "bench_media: no audio in run %d\n", i);
            return 1;
        }
        times.push_back(ms);
        for (const auto &[phase, at] : phases)
            phaseTimes[phase].push_back(at);
    }
    // Where the set-up time goes: the median time at which each step ended.
    printf("call_setup_phases_ms");
    for (const auto &[phase, at] : phaseTimes)
        printf(" %s=%.1f", qPrintable(phase.mid(2)), median(at));
    printf("\n");

    // KIVORA_BENCH_SIGNAL=tone measures with the set-up runs' sine tones instead.
    const bool tone = qEnvironmentVariable("KIVORA_BENCH_SIGNAL") == u"tone";
    Call cpuCall = tone ? Call(engine) : Call(engine, noiseStream(), noiseStream());
    const LegCost cost = costOfOneLeg(cpuCall, cpuWindow, perThread);
    printf("call_cpu_percent one_leg=%.1f wakeups_per_s=%.0f signal=%s window_ms=%lld\n", cost.cpuPercent,
           cost.wakeupsPerSecond, tone ? "tone" : "noise", static_cast<long long>(cpuWindow.count()));

    const auto [fastest, slowest] = std::minmax_element(times.begin(), times.end());
    printf("call_setup_ms median=%.1f min=%.1f max=%.1f runs=%zu\n", median(times), *fastest, *slowest, times.size());
    return 0;
}
