#pragma once

#include "libs/media/media_engine.h"

class WebRtcSipMediaEngine;

// The process's one WebRTC media engine (devices, DTLS certificate, ICE servers) and the SIP user
// agents' view of it. Both are made on first use and live until the process ends.
namespace MediaEngineProvider {

// Options for the engine; only before its first use (tests: loopback ICE, no sound server).
void configure(kivora::media::MediaEngineOptions options);
kivora::media::MediaEngine &engine();
WebRtcSipMediaEngine &sipMediaEngine();

} // namespace MediaEngineProvider
