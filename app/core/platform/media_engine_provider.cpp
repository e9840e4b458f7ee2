#include "core/platform/media_engine_provider.h"

#include "core/platform/webrtc_sip_media_engine.h"

namespace {

kivora::media::MediaEngineOptions &pendingOptions() {
    static kivora::media::MediaEngineOptions options;
    return options;
}

} // namespace

namespace MediaEngineProvider {

void configure(kivora::media::MediaEngineOptions options) { pendingOptions() = std::move(options); }

kivora::media::MediaEngine &engine() {
    // Never destroyed: calls and playbacks may still refer to it while the process ends.
    static auto *engine = new kivora::media::MediaEngine(pendingOptions());
    return *engine;
}

WebRtcSipMediaEngine &sipMediaEngine() {
    static auto *adapter = new WebRtcSipMediaEngine(engine());
    return *adapter;
}

} // namespace MediaEngineProvider
