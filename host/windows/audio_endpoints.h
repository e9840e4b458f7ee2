#pragma once

#include "host/common/audio_channel.h"

#include <string>

namespace kivora::host {

// The system's active playback (isCapture false) or recording devices, with friendly names and
// the console default marked; answers the list or a "COM_ERROR".
void GetSystemAudioDevices(bool isCapture, const ChannelAnswer &answer);

// Makes the device the default for the console, multimedia and communications roles; answers
// true, "INVALID_DEVICE", "COM_ERROR" or "SET_DEFAULT_FAILED".
void SetSystemDefaultAudioDevice(const std::string &deviceId, bool isCapture, const ChannelAnswer &answer);

// Whether the device exists, is active and has the requested data flow. COM must be
// initialised on the calling thread.
bool ValidateAudioDevice(const std::string &deviceId, bool isCapture);

} // namespace kivora::host
