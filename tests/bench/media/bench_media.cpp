// Call set-up time on loopback: from asking for the offer to the first decoded audio buffer at
// the far end, after start-up warm-up. Also the CPU one running call costs.
#include "integration/media/media_test_support.h"

#include <sys/resource.h>

#include <algorithm>

using namespace media_test;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Call {
    std::unique_ptr<PeerConnection> caller;
    std::unique_ptr<PeerConnection> callee;
    MediaStreamPtr callerTone;
    MediaStreamPtr calleeTone;

    explicit Call(MediaEngine &engine)
        : caller(engine.createPeerConnection()), callee(engine.createPeerConnection()),
          callerTone(await(engine.createToneStream(440))), calleeTone(await(engine.createToneStream(880)))
    {
        caller->setLocalStream(callerTone);
        callee->setLocalStream(calleeTone);
    }
    ~Call()
    {
        caller->close();
        callee->close();
        callerTone->dispose();
        calleeTone->dispose();
    }

    // Milliseconds from createOffer to the callee's first decoded buffer; -1 when audio never came.
    double setUp()
    {
        QSignalSpy calleeAudio(callee.get(), &PeerConnection::remoteAudioStarted);
        QElapsedTimer timer;
        timer.start();
        await(negotiate(*caller, *callee));
        if (!QTest::qWaitFor([&] { return !calleeAudio.isEmpty(); }, 5000))
            return -1;
        return timer.nsecsElapsed() / 1e6;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIntValue("KIVORA_BENCH_RUNS") > 0
                         ? qEnvironmentVariableIntValue("KIVORA_BENCH_RUNS")
                         : 20;
    MediaEngine engine(isolatedOptions(false));
    engine.certificateReady().waitForFinished();
    for (int i = 0; i < 3; ++i)
        Call(engine).setUp();

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = Call(engine).setUp();
        if (ms < 0) {
            fprintf(stderr, "bench_media: no audio in run %d\n", i);
            return 1;
        }
        times.push_back(ms);
    }

    {
        Call call(engine);
        call.setUp();
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // A plain event loop: QTest::qWait polls, which would be counted as the call's cost.
        QEventLoop idle;
        QTimer::singleShot(2000, &idle, &QEventLoop::quit);
        idle.exec();
        // Both legs of the call run in this process, so one leg costs half of what is measured.
        const double percent = (cpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9) * 100.0 / 2.0;
        printf("call_cpu_percent one_leg=%.1f\n", percent);
    }

    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2]
                                           : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2.0;
    printf("call_setup_ms median=%.1f min=%.1f max=%.1f runs=%zu\n", median, times.front(), times.back(), times.size());
    return 0;
}
