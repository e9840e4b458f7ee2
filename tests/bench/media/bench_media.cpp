// Call set-up time on loopback: from asking for the offer to the first decoded audio buffer at
// the far end, after start-up warm-up. Also the CPU one leg of a running call costs.
#include "integration/media/media_test_support.h"
#include "libs/media/audio_capture.h"
#include "libs/media/audio_codec.h"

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

ProcessUsage processUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            usage.ru_nvcsw};
}

// CPU seconds per thread name, from /proc/self/task: shows which streaming threads cost what.
std::map<QString, double> cpuByThread() {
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
MediaStreamPtr noiseStream() {
    auto track = std::make_shared<MediaStreamTrack>(QStringLiteral("Noise"));
    GstElement *source = gst_element_factory_make("audiotestsrc", nullptr);
    g_object_set(source, "is-live", TRUE, "samplesperbuffer", 960, "volume", 0.2, nullptr);
    gst_util_set_object_arg(G_OBJECT(source), "wave", "pink-noise");
    auto capture = std::make_unique<AudioCapture>(source, track.get());
    QSignalSpy opened(track.get(), &MediaStreamTrack::openFinished);
    capture->start();
    track->setSource(std::move(capture));
    if (opened.isEmpty() && !opened.wait(3000))
        qFatal("bench_media: the noise source gives no audio");
    if (!opened.constFirst().constFirst().toBool())
        qFatal("bench_media: the noise source does not start: %s",
               qPrintable(opened.constFirst().constLast().toString()));
    return std::make_shared<MediaStream>(QList<MediaStreamTrackPtr>{track});
}

struct Call {
    std::unique_ptr<PeerConnection> caller;
    std::unique_ptr<PeerConnection> callee;
    MediaStreamPtr callerAudio;
    MediaStreamPtr calleeAudio;

    Call(MediaEngine &engine, MediaStreamPtr callerStream, MediaStreamPtr calleeStream)
        : caller(engine.createPeerConnection()), callee(engine.createPeerConnection()),
          callerAudio(std::move(callerStream)), calleeAudio(std::move(calleeStream)) {
        caller->setLocalStream(callerAudio);
        callee->setLocalStream(calleeAudio);
    }
    explicit Call(MediaEngine &engine)
        : Call(engine, awaitValue(engine.createToneStream(440)), awaitValue(engine.createToneStream(880))) {}
    ~Call() { close(); }
    void close() {
        caller->close();
        callee->close();
        callerAudio->dispose();
        calleeAudio->dispose();
    }

    // Milliseconds from createOffer to the callee's first decoded buffer; -1 when audio never came.
    // phases, when given, gets when each step of the set-up ended.
    double setUp(std::map<QString, double> *phases = nullptr) {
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
            QObject::connect(callee.get(), &PeerConnection::connectionStateChanged, &scope,
                             [&](PeerConnectionState state) {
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct LegCost {
    double cpuPercent;
    double wakeupsPerSecond;
};

// What one leg costs over window, with `legs` running in this process: its share of one core
// and its thread wake-ups.
LegCost costOfOneLeg(std::chrono::milliseconds window, int legs, bool perThread) {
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
    return {(after.cpuSeconds - before.cpuSeconds) / seconds * 100.0 / legs,
            (after.contextSwitches - before.contextSwitches) / seconds / legs};
}

struct CostFigures {
    double median;
    double lowest;
    double highest;
    double wakeupsPerSecond;
};

// The median of several windows: on a shared virtual machine, the host's bursts land in a few
// windows and would otherwise swing a single figure by a third.
CostFigures measureLeg(int windows, std::chrono::milliseconds window, int legs, bool perThread) {
    std::vector<double> cpu, wakeups;
    for (int i = 0; i < windows; ++i) {
        const LegCost cost = costOfOneLeg(window, legs, perThread);
        cpu.push_back(cost.cpuPercent);
        wakeups.push_back(cost.wakeupsPerSecond);
    }
    const auto [lowest, highest] = std::minmax_element(cpu.begin(), cpu.end());
    return {median(cpu), *lowest, *highest, median(wakeups)};
}

// The same audio through the least GStreamer needs for it: capture, Opus, plain RTP over loopback
// UDP, jitter buffer, decoder, sink; no ICE, DTLS, SRTP or webrtcbin. What one leg costs beside
// this tells what the engine adds, whatever the machine's own cost of a live audio path.
GstElement *startPlainRtpLoop(int jitterBufferMs) {
    const QString description =
        QStringLiteral("audiotestsrc is-live=true wave=pink-noise volume=0.2 samplesperbuffer=960"
                       " ! audioconvert ! audioresample ! %1 ! level ! %2"
                       " ! udpsink name=out host=127.0.0.1 sync=false async=false"
                       " udpsrc name=in address=127.0.0.1 port=0 caps=application/x-rtp,media=audio,clock-rate=48000,"
                       "encoding-name=OPUS,payload=111 ! rtpjitterbuffer latency=%3 ! %4 ! audioconvert ! %1"
                       " ! level ! fakesink name=heard sync=false async=false")
            .arg(QStringLiteral("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1"),
                 encoderChain({AudioCodec::Opus, 111}))
            .arg(jitterBufferMs)
            .arg(*decoderChain(QStringLiteral("OPUS")));
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline)
        qFatal("bench_media: the plain RTP loop cannot be built: %s", error ? error->message : "unknown");
    GstElement *in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
    GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(in, GST_STATE_READY); // binds, so the port it got can be read
    int port = 0;
    g_object_get(in, "port", &port, nullptr);
    g_object_set(out, "port", port, nullptr);
    gst_object_unref(in);
    gst_object_unref(out);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        qFatal("bench_media: the plain RTP loop does not start");
    return pipeline;
}

int envInt(const char *name, int fallback) {
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = envInt("KIVORA_BENCH_RUNS", 20);
    const std::chrono::milliseconds cpuWindow(envInt("KIVORA_BENCH_CPU_MS", 1500));
    const int cpuWindows = envInt("KIVORA_BENCH_CPU_WINDOWS", 5);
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
    if (cpuCall.setUp() < 0)
        qFatal("bench_media: no audio in the CPU run");
    // Both legs of the call run in this process.
    const CostFigures call = measureLeg(cpuWindows, cpuWindow, 2, perThread);
    cpuCall.close();

    GstElement *plainRtp = startPlainRtpLoop(engine.options().jitterBufferMs);
    QTest::qWait(300);
    GstElement *heard = gst_bin_get_by_name(GST_BIN(plainRtp), "heard");
    GstSample *decoded = nullptr;
    g_object_get(heard, "last-sample", &decoded, nullptr);
    gst_object_unref(heard);
    if (!decoded)
        qFatal("bench_media: no audio through the plain RTP loop");
    gst_sample_unref(decoded);
    const CostFigures reference = measureLeg(cpuWindows, cpuWindow, 1, false);
    gst_element_set_state(plainRtp, GST_STATE_NULL);
    gst_object_unref(plainRtp);

    printf("call_cpu_percent one_leg=%.1f min=%.1f max=%.1f wakeups_per_s=%.0f plain_rtp_leg=%.1f "
           "signal=%s windows=%d window_ms=%lld\n",
           call.median, call.lowest, call.highest, call.wakeupsPerSecond, reference.median, tone ? "tone" : "noise",
           cpuWindows, static_cast<long long>(cpuWindow.count()));

    const auto [fastest, slowest] = std::minmax_element(times.begin(), times.end());
    printf("call_setup_ms median=%.1f min=%.1f max=%.1f runs=%zu\n", median(times), *fastest, *slowest, times.size());
    return 0;
}
