/*
 * Turns a method call from the application into a backend operation and its outcome into a
 * response. handleAudioChannelCall wraps the answer so that only the first response gets through,
 * then dispatch picks the branch by method name. Branches that need arguments read them through
 * ArgumentReader, which sends the error itself, so a branch just returns when a value is missing.
 * The wrapped answer may be copied into the backend and used after dispatch has returned.
 */
#include "host/common/audio_channel.h"

#include "host/common/audio_breadcrumbs.h"

#include <exception>
#include <memory>
#include <utility>

namespace kivora::host {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResponse;
namespace ch = audio_channel;

namespace {

// Each check answers the call itself when it fails and says so by returning nothing.
class ArgumentReader {
public:
    explicit ArgumentReader(const ChannelAnswer &answer) : answer_(answer) {}

    // The returned pointer refers into the given arguments and is valid only as long as they are.
    const EncodableMap *map(const EncodableValue &arguments) const {
        if (!arguments.is<EncodableMap>()) {
            fail("Expected a map of arguments");
            return nullptr;
        }
        return &arguments.as<EncodableMap>();
    }

    // An empty string is refused like a missing one, so a path or device id that reaches the
    // backend has at least one character.
    std::optional<std::string> string(const EncodableMap &map, const std::string &key) const {
        const EncodableValue *value = present(map, key);
        if (!value)
            return std::nullopt;
        if (!value->is<std::string>()) {
            fail(key + " must be a string");
            return std::nullopt;
        }
        if (value->as<std::string>().empty()) {
            fail(key + " must not be empty");
            return std::nullopt;
        }
        return value->as<std::string>();
    }

    // The result has three states: no value means an error was already answered, while a contained
    // false is a valid argument. Callers must test for presence before they look at the value.
    std::optional<bool> boolean(const EncodableMap &map, const std::string &key) const {
        const EncodableValue *value = present(map, key);
        if (!value)
            return std::nullopt;
        if (!value->is<bool>()) {
            fail(key + " must be a bool");
            return std::nullopt;
        }
        return value->as<bool>();
    }

    // Accepts both integer widths besides double, so a volume sent as 1 passes just like 1.0. Text
    // such as "1" is refused.
    std::optional<double> number(const EncodableMap &map, const std::string &key) const {
        const EncodableValue *value = present(map, key);
        if (!value)
            return std::nullopt;
        if (value->is<double>())
            return value->as<double>();
        if (value->is<int32_t>())
            return double(value->as<int32_t>());
        if (value->is<int64_t>())
            return double(value->as<int64_t>());
        fail(key + " must be a number");
        return std::nullopt;
    }

private:
    // Reports only a missing key; the type of a value that is there is left to the calling method.
    // The pointer refers into the map.
    const EncodableValue *present(const EncodableMap &map, const std::string &key) const {
        const auto it = map.find(key);
        if (it == map.end()) {
            fail("Missing argument: " + key);
            return nullptr;
        }
        return &it->second;
    }

    void fail(const std::string &message) const {
        answer_(MethodResponse::error(ch::error::kInvalidArgument, message));
    }

    // A reference, not a copy: the reader must not outlive the answer it was built with.
    const ChannelAnswer &answer_;
};

// Lists output devices unless the arguments say otherwise; never an error.
bool captureRequested(const EncodableValue &arguments) {
    // A missing key or a value that is not a bool falls back to false, unlike
    // ArgumentReader::boolean, which would answer with an error.
    const EncodableValue *value = arguments.find(ch::key::kIsCapture);
    return value && value->is<bool>() && value->as<bool>();
}

// In the audio branches the arguments are checked first, then the breadcrumb is recorded, then the
// backend runs. A refused call therefore leaves no breadcrumb, and a crash inside the backend
// finds its operation already recorded.
void dispatch(const engine::MethodCall &call, AudioBackend &backend, const ChannelAnswer &answer) {
    const std::string &name = call.method;
    const ArgumentReader read(answer);

    if (name == ch::method::kPlayRingtone) {
        const EncodableMap *args = read.map(call.arguments);
        if (!args)
            return;
        const auto path = read.string(*args, ch::key::kFilePath);
        if (!path)
            return;
        recordAudioOp(AudioOp::StartRingtone);
        // The lambda takes a copy of answer because the backend may call it after dispatch has
        // returned, when the reference would no longer be valid.
        backend.startRingtone(*path, [answer](bool started) {
            answer(started ? MethodResponse::success(true)
                           : MethodResponse::error(ch::error::kPlayFailed, ch::error::kPlayFailedMessage));
        });
    } else if (name == ch::method::kStopRingtone) {
        recordAudioOp(AudioOp::StopRingtone);
        backend.stopRingtone();
        answer(MethodResponse::success(true));
    } else if (name == ch::method::kSetVolume) {
        const EncodableMap *args = read.map(call.arguments);
        // Only the presence and type of the volume matter here; the number itself is dropped and
        // no range is checked.
        if (!args || !read.number(*args, ch::key::kVolume))
            return;
        // Checked and recorded only: no playback volume follows it.
        recordAudioOp(AudioOp::SetVolume);
        answer(MethodResponse::success(true));
    } else if (name == ch::method::kGetSystemAudioDevices) {
        recordAudioOp(AudioOp::ListDevices);
        backend.listDevices(captureRequested(call.arguments), answer);
    } else if (name == ch::method::kSetSystemDefaultAudioDevice) {
        const EncodableMap *args = read.map(call.arguments);
        if (!args)
            return;
        const auto deviceId = read.string(*args, ch::key::kDeviceId);
        if (!deviceId)
            return;
        // The test below asks whether a value was read, not whether it is true, so isCapture =
        // false goes on to the backend.
        const auto isCapture = read.boolean(*args, ch::key::kIsCapture);
        if (!isCapture)
            return;
        recordAudioOp(AudioOp::SetDefaultDevice);
        backend.setDefaultDevice(*deviceId, *isCapture, answer);
    } else if (name == ch::method::kGetCrashDumpDirectory) {
        // The two crash folder methods record no breadcrumb, so lastAudioOp still names the last
        // audio operation.
        if (const auto folder = backend.crashDumpDirectory())
            answer(MethodResponse::success(*folder));
        else
            answer(MethodResponse::error(ch::error::kPathError, ch::error::kPathErrorMessage));
    } else if (name == ch::method::kOpenCrashDumpDirectory) {
        const auto folder = backend.crashDumpDirectory();
        if (!folder)
            answer(MethodResponse::error(ch::error::kPathError, ch::error::kPathErrorMessage));
        else if (backend.openFolder(*folder))
            answer(MethodResponse::success(true));
        else
            answer(MethodResponse::error(ch::error::kShellError, ch::error::kShellErrorMessage));
    } else {
        answer(MethodResponse::notImplemented());
    }
}

} // namespace

// Keeps the order of the devices and gives one map of three entries for each. No devices give an
// empty list, not an error.
EncodableValue encodeAudioDevices(const std::vector<AudioDevice> &devices) {
    engine::EncodableList list;
    list.reserve(devices.size());
    for (const AudioDevice &device : devices)
        list.emplace_back(EncodableMap{{ch::key::kDeviceId, device.deviceId},
                                       {ch::key::kLabel, device.label},
                                       {ch::key::kIsDefault, device.isDefault}});
    return list;
}

void handleAudioChannelCall(const engine::MethodCall &call, AudioBackend &backend, ChannelAnswer answer) {
    // The backend may keep the answer for later; whoever answers first wins.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared because copying a std::function copies its captures, and all copies must
    // see the same state. The first call reads false, sets true and forwards its response; a
    // second reads true and is dropped. The flag is a plain bool, so answers must come from the
    // one thread that delivers calls.
    ChannelAnswer once = [answered, answer = std::move(answer)](MethodResponse response) {
        if (!std::exchange(*answered, true))
            answer(std::move(response));
    };
    // Catches only what is thrown before dispatch returns, not what a later callback throws. If
    // the backend answered before it threw, the error response is dropped by the wrapper.
    try {
        dispatch(call, backend, once);
    } catch (const std::exception &e) {
        backend.debugLine("[WindowsAudioPlugin] Exception caught in HandleMethodCall");
        once(MethodResponse::error(ch::error::kNativeException, e.what()));
    } catch (...) {
        backend.debugLine("[WindowsAudioPlugin] Unknown exception caught in HandleMethodCall");
        once(MethodResponse::error(ch::error::kNativeException, ch::error::kUnknownExceptionMessage));
    }
}

} // namespace kivora::host
