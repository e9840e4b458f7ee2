#include "host/common/audio_breadcrumbs.h"

namespace kivora::host {
namespace {

std::atomic<int32_t> lastAudioOp{0};
std::atomic<int32_t> audioOpCount{0};
std::atomic<uint32_t> lastSetEndpointResult{0};
// Never set: the field stays in the report so both hosts write the same lines.
std::atomic<int32_t> lastMciError{0};

} // namespace

void recordAudioOp(AudioOp op) {
    lastAudioOp.exchange(static_cast<int32_t>(op));
    audioOpCount.fetch_add(1);
}

void recordSetEndpointResult(uint32_t result) { lastSetEndpointResult.exchange(result); }

AudioBreadcrumbSnapshot readAudioBreadcrumbs() {
    return {lastAudioOp.load(), lastSetEndpointResult.load(), lastMciError.load(), audioOpCount.load()};
}

} // namespace kivora::host
