#pragma once

#include <atomic>
#include <cstdint>

namespace kivora::host {

// What the audio channel did last, kept for the crash report. Lock-free atomics only: the
// crash writer reads them from whichever thread faults.
enum class AudioOp : int32_t {
    None = 0,
    StartRingtone = 1,
    StopRingtone = 2,
    SetVolume = 4,
    ListDevices = 5,
    SetDefaultDevice = 6,
};

struct AudioBreadcrumbSnapshot {
    int32_t lastAudioOp = 0;
    uint32_t lastSetEndpointResult = 0;
    int32_t lastMciError = 0;
    int32_t audioOpCount = 0;
};

// Marks the start of an operation: lastAudioOp and one more in audioOpCount.
void recordAudioOp(AudioOp op);
// The platform's answer to the latest attempt at changing a default device (0 = success).
void recordSetEndpointResult(uint32_t result);
// Async-signal-safe.
AudioBreadcrumbSnapshot readAudioBreadcrumbs();

static_assert(std::atomic<int32_t>::is_always_lock_free, "the crash path reads breadcrumbs without locks");

} // namespace kivora::host
