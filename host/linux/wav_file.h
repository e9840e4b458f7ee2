#pragma once

#include <pulse/sample.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivora::host {

// The samples of a WAV file as PulseAudio takes them.
struct PcmSound {
    pa_sample_spec spec{};
    std::vector<uint8_t> frames; // whole frames only, never empty
};

// Reads an uncompressed WAV file (integer PCM of 8, 16, 24 or 32 bits, or 32-bit float,
// also in the extensible header). None when the path is no regular file, or the file is
// not such a WAV or holds no sound.
std::optional<PcmSound> readWavFile(const std::string &path);

} // namespace kivora::host
