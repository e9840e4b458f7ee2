/*
 * Builds a table of audio channel calls, each paired with the exact answer it must get. A test
 * walks the table, sends the method and arguments of a row to the channel handler and compares the
 * result with the expected answer. Rows cover bad arguments, calls that succeed whatever the
 * device state, and names the channel does not know. Nothing here runs a call, so a row must not
 * rely on a certain device, file or folder.
 */
#pragma once

// Calls whose answers depend on no device or file: the same on every host. Plain C++ so the
// Windows host's tests can use the table too.

#include "engine/encodable_value.h"
#include "engine/standard_method_codec.h"
#include "host/common/audio_channel.h"

#include <string>
#include <vector>

namespace kivora::host::testing {

struct AudioChannelCase {
    // Serves as the Qt Test row tag, so a distinct name lets a single row be picked out and run.
    std::string name;
    std::string method;
    // May hold a value of another kind than a map, since rejecting those is part of what the table
    // checks. An empty {} in a row gives null.
    engine::EncodableValue arguments;
    engine::MethodResponse expected;
};

// Rows with a bad argument hold one mistake each, so the table does not settle which message wins
// when two arguments are wrong. Rows that expect an error or "not implemented" must also leave the
// backend untouched, which the test over this table checks.
inline std::vector<AudioChannelCase> audioChannelCases() {
    using engine::EncodableList;
    using engine::EncodableMap;
    using engine::MethodResponse;
    namespace m = audio_channel::method;
    const auto invalid = [](std::string message) {
        return MethodResponse::error(audio_channel::error::kInvalidArgument, std::move(message));
    };
    // Stop and volume share this answer. A volume of int64_t(1) << 40 gets it too, so the table
    // expects no range error for large numbers, while a bool or a string is refused as not a
    // number.
    const auto ok = MethodResponse::success(true);
    return {
        {"play: arguments not a map", m::kPlayRingtone, "a.wav", invalid("Expected a map of arguments")},
        {"play: no arguments", m::kPlayRingtone, {}, invalid("Expected a map of arguments")},
        {"play: path missing", m::kPlayRingtone, EncodableMap{}, invalid("Missing argument: filePath")},
        {"play: path not a string", m::kPlayRingtone, EncodableMap{{"filePath", int32_t(5)}},
         invalid("filePath must be a string")},
        {"play: path empty", m::kPlayRingtone, EncodableMap{{"filePath", ""}}, invalid("filePath must not be empty")},
        {"stop: nothing playing", m::kStopRingtone, {}, ok},
        {"stop: arguments ignored", m::kStopRingtone, EncodableList{int32_t(1)}, ok},
        {"volume: arguments not a map", m::kSetVolume, 0.5, invalid("Expected a map of arguments")},
        {"volume: missing", m::kSetVolume, EncodableMap{}, invalid("Missing argument: volume")},
        {"volume: a string", m::kSetVolume, EncodableMap{{"volume", "loud"}}, invalid("volume must be a number")},
        {"volume: a bool", m::kSetVolume, EncodableMap{{"volume", true}}, invalid("volume must be a number")},
        {"volume: float", m::kSetVolume, EncodableMap{{"volume", 0.25}}, ok},
        {"volume: int32", m::kSetVolume, EncodableMap{{"volume", int32_t(1)}}, ok},
        {"volume: int64", m::kSetVolume, EncodableMap{{"volume", int64_t(1) << 40}}, ok},
        {"set default: arguments not a map", m::kSetSystemDefaultAudioDevice, EncodableList{},
         invalid("Expected a map of arguments")},
        {"set default: id missing", m::kSetSystemDefaultAudioDevice, EncodableMap{{"isCapture", true}},
         invalid("Missing argument: deviceId")},
        {"set default: id not a string", m::kSetSystemDefaultAudioDevice,
         EncodableMap{{"deviceId", int64_t(3)}, {"isCapture", true}}, invalid("deviceId must be a string")},
        {"set default: id empty", m::kSetSystemDefaultAudioDevice, EncodableMap{{"deviceId", ""}, {"isCapture", true}},
         invalid("deviceId must not be empty")},
        {"set default: isCapture missing", m::kSetSystemDefaultAudioDevice, EncodableMap{{"deviceId", "x"}},
         invalid("Missing argument: isCapture")},
        {"set default: isCapture not a bool", m::kSetSystemDefaultAudioDevice,
         EncodableMap{{"deviceId", "x"}, {"isCapture", "true"}}, invalid("isCapture must be a bool")},
        {"wrong case", "getCrashdumpDirectory", {}, MethodResponse::notImplemented()},
        {"wrong case play", "PlayRingtone", EncodableMap{{"filePath", "a.wav"}}, MethodResponse::notImplemented()},
        {"unknown", "setMute", {}, MethodResponse::notImplemented()},
        {"empty name", "", {}, MethodResponse::notImplemented()},
    };
}

} // namespace kivora::host::testing
