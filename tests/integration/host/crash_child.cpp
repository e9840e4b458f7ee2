// A process that installs the host's crash hooks and then fails the way its argument asks.

#include "host/common/audio_breadcrumbs.h"
#include "host/linux/crash_handler.h"

#include <sys/prctl.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

[[gnu::noinline]] void writeThroughNull() {
    volatile int *volatile nowhere = nullptr; // volatile both ways, so the store is kept
    *nowhere = 1;
}

} // namespace

int main(int argc, char **argv) {
    prctl(PR_SET_DUMPABLE, 0); // no core files from the tests
    kivora::host::installCrashHooks();
    const char *mode = argc > 1 ? argv[1] : "";

    if (std::strcmp(mode, "segv") == 0)
        writeThroughNull();
    if (std::strcmp(mode, "audio-abort") == 0) {
        kivora::host::recordAudioOp(kivora::host::AudioOp::StartRingtone);
        kivora::host::recordAudioOp(kivora::host::AudioOp::SetDefaultDevice);
        kivora::host::recordSetEndpointResult(0x16);
        std::abort();
    }
    if (std::strncmp(mode, "caught", 6) == 0) {
        try {
            throw std::runtime_error("handled");
        } catch (const std::runtime_error &) {
            std::fputs("caught\n", stdout);
            std::fflush(stdout);
        }
        if (std::strcmp(mode, "caught") == 0)
            return 0;
        writeThroughNull();
    }
    if (std::strcmp(mode, "two-threads") == 0) {
        std::barrier start(2);
        const auto fault = [&start] {
            start.arrive_and_wait();
            writeThroughNull();
        };
        std::thread first(fault), second(fault);
        first.join();
        second.join();
    }
    return 2; // unknown mode, or the fault did not end the process
}
