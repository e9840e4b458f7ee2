/*
 * Turns a WAV file into a sample format and whole frames of sound for PulseAudio. The file is
 * loaded in one go, its RIFF chunks are walked until both a format and a data chunk are found, and
 * the result is then checked and trimmed. Fields are decoded byte by byte as little-endian, so
 * neither host byte order nor alignment matters.
 */
#include "host/linux/wav_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kivora::host {
namespace {

constexpr uintmax_t kMaxFileSize = 64 * 1024 * 1024; // a ringtone, not an album
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t readU16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift, because a top byte of 0x80 or more would overflow a
// signed int. Bytes 44 AC 00 00 give 0xAC44, or 44100.
uint32_t readU32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::optional<pa_sample_format_t> sampleFormat(uint16_t tag, uint16_t bits) {
    if (tag == kFormatPcm) {
        switch (bits) {
        case 8:
            return PA_SAMPLE_U8;
        case 16:
            return PA_SAMPLE_S16LE;
        case 24:
            return PA_SAMPLE_S24LE;
        case 32:
            return PA_SAMPLE_S32LE;
        default:
            return std::nullopt;
        }
    }
    if (tag == kFormatFloat && bits == 32)
        return PA_SAMPLE_FLOAT32LE;
    return std::nullopt;
}

} // namespace

std::optional<PcmSound> readWavFile(const std::string &path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > kMaxFileSize ||
        error)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;

    std::optional<pa_sample_spec> spec;
    const uint8_t *data = nullptr;
    size_t dataSize = 0;
    for (size_t offset = 12; offset + 8 <= bytes.size() && !(spec && data);) {
        const uint8_t *chunk = bytes.data() + offset;
        const size_t available = bytes.size() - offset - 8;
        const size_t size = readU32(chunk + 4);
        // Offsets below include the chunk's 8-byte header: the bit depth at 22 is byte 14 of the
        // body, so 16 body bytes cover it.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size <= available) {
            uint16_t tag = readU16(chunk + 8);
            const uint16_t bits = readU16(chunk + 22);
            if (tag == kFormatExtensible && size >= 40)
                tag = readU16(chunk + 32); // the sub-format's first two bytes are the plain tag
            if (const auto format = sampleFormat(tag, bits))
                spec = pa_sample_spec{*format, readU32(chunk + 12), uint8_t(readU16(chunk + 10))};
            else
                return std::nullopt;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = std::min(size, available); // a file cut short still plays what it has
        }
        // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
        offset += 8 + size + (size & 1);
    }
    // The validity check also rejects zero channels, which would make the remainder below a
    // division by zero.
    if (!spec || !data || !pa_sample_spec_valid(&*spec))
        return std::nullopt;
    const size_t frameSize = pa_frame_size(&*spec);
    // 16-bit stereo has 4-byte frames, so 1003 bytes become 1000.
    dataSize -= dataSize % frameSize;
    if (dataSize == 0)
        return std::nullopt;
    return PcmSound{*spec, std::vector<uint8_t>(data, data + dataSize)};
}

} // namespace kivora::host
