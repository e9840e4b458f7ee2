/*
 * Lists the sound server's devices and changes its default through chains of asynchronous
 * PulseAudio calls. Each public method packs its arguments and answer into a heap request and
 * posts a job; from there the raw pointer passes from callback to callback on PulseAudio's thread.
 * Listing asks for the server's defaults first, then for the devices; setting a default looks the
 * device up first, then makes the change. Whichever step gives the answer also frees the request,
 * so no step may touch it afterwards.
 */
#include "host/linux/pulse_audio_devices.h"

#include "host/common/audio_breadcrumbs.h"
#include "host/linux/pulse_audio_client.h"

#include <pulse/error.h>
#include <pulse/introspect.h>

#include <cstdio>
#include <memory>

namespace kivora::host {

using engine::MethodResponse;
namespace err = audio_channel::error;

namespace {

// What the device callbacks share; freed once the answer is given.
struct Request {
    bool isCapture = false;
    std::string deviceId;
    // Stays empty when the server names no default, and then no device is marked as default.
    std::string defaultName;
    std::vector<AudioDevice> devices;
    // Used only when setting a default: the lookup saw a device of the right kind.
    bool found = false;
    ChannelAnswer answer;
};

// PulseAudio hands a raw pointer to each callback; the request lives until its last one.
Request *take(std::unique_ptr<Request> request) { return request.release(); }

// Takes ownership back before answering, so the request is freed on return; callers must not use
// the pointer again.
void answerAndFree(Request *request, MethodResponse response) {
    std::unique_ptr<Request> owned(request);
    owned->answer(std::move(response));
}

// Tells whether the request went out. Dropping this reference does not cancel the operation, whose
// callback still comes. On null no callback will follow, so the caller still owns the request and
// must answer it.
bool started(pa_operation *operation) {
    if (!operation)
        return false;
    pa_operation_unref(operation);
    return true;
}

// A missing name becomes an empty id, and a missing or empty description the unknown-device label.
// The check for an empty default keeps a nameless device from matching an unknown default.
void addDevice(Request *r, const char *name, const char *description) {
    const std::string id = name ? name : "";
    r->devices.push_back({id, description && *description ? description : audio_channel::kUnknownDeviceLabel,
                          !r->defaultName.empty() && r->defaultName == id});
}

// PulseAudio calls back once per device with eol 0 and once more to finish: two sinks give 0, 0,
// 1. Only the closing call, positive at the end or negative on failure, answers and frees the
// request.
void finishList(Request *r, int eol) {
    if (eol < 0)
        answerAndFree(r, MethodResponse::error(err::kComError, err::kEnumerateMessage));
    else if (eol > 0)
        answerAndFree(r, MethodResponse::success(encodeAudioDevices(r->devices)));
}

// The closing call carries no info, so it adds nothing and only finishes the list.
void onSink(pa_context *, const pa_sink_info *info, int eol, void *self) {
    auto *r = static_cast<Request *>(self);
    if (info)
        addDevice(r, info->name, info->description);
    finishList(r, eol);
}

void onSource(pa_context *, const pa_source_info *info, int eol, void *self) {
    auto *r = static_cast<Request *>(self);
    // A monitor is the echo of an output, not a microphone.
    if (info && info->monitor_of_sink == PA_INVALID_INDEX)
        addDevice(r, info->name, info->description);
    finishList(r, eol);
}

void onServerInfoForList(pa_context *context, const pa_server_info *info, void *self) {
    auto *r = static_cast<Request *>(self);
    // Without server info the devices are still listed, just with none marked as default.
    if (info)
        if (const char *name = r->isCapture ? info->default_source_name : info->default_sink_name)
            r->defaultName = name;
    // Once started, the request belongs to the list callbacks; only a failed start is answered
    // here.
    const bool ok = r->isCapture ? started(pa_context_get_source_info_list(context, onSource, r))
                                 : started(pa_context_get_sink_info_list(context, onSink, r));
    if (!ok)
        answerAndFree(r, MethodResponse::error(err::kComError, err::kEnumerateMessage));
}

void onDefaultSet(pa_context *context, int success, void *self) {
    auto *r = static_cast<Request *>(self);
    // Records 0 for success, otherwise the context's error number.
    recordSetEndpointResult(success ? 0u : uint32_t(pa_context_errno(context)));
    if (success)
        return answerAndFree(r, MethodResponse::success(true));
    std::fprintf(stderr, "[WindowsAudioPlugin] Setting the default device failed: %s\n",
                 pa_strerror(pa_context_errno(context)));
    answerAndFree(r, MethodResponse::error(err::kSetDefaultFailed, err::kSetDefaultFailedMessage));
}

// Runs for each lookup callback but acts only on the closing one. An unknown name closes with a
// negative eol and found still false, which gives the invalid-device answer.
void setDefaultOnceValidated(pa_context *context, Request *r, int eol) {
    if (eol == 0)
        return; // the device itself; the end of the list follows
    if (!r->found) {
        std::fputs("[WindowsAudioPlugin] ValidateAudioDevice: device not found\n", stderr);
        return answerAndFree(r, MethodResponse::error(err::kInvalidDevice, err::kInvalidDeviceMessage));
    }
    const bool ok = r->isCapture ? started(pa_context_set_default_source(context, r->deviceId.c_str(), onDefaultSet, r))
                                 : started(pa_context_set_default_sink(context, r->deviceId.c_str(), onDefaultSet, r));
    if (!ok)
        answerAndFree(r, MethodResponse::error(err::kSetDefaultFailed, err::kSetDefaultFailedMessage));
}

void onSinkToValidate(pa_context *context, const pa_sink_info *info, int eol, void *self) {
    auto *r = static_cast<Request *>(self);
    // Kept once true, because the closing call has null info and would otherwise erase the match.
    r->found = r->found || info != nullptr;
    setDefaultOnceValidated(context, r, eol);
}

void onSourceToValidate(pa_context *context, const pa_source_info *info, int eol, void *self) {
    auto *r = static_cast<Request *>(self);
    // A monitor source exists on the server but does not count as found, matching what the list
    // leaves out.
    r->found = r->found || (info && info->monitor_of_sink == PA_INVALID_INDEX);
    setDefaultOnceValidated(context, r, eol);
}

} // namespace

void PulseAudioDevices::list(bool isCapture, ChannelAnswer answer) {
    auto request = std::make_unique<Request>();
    request->isCapture = isCapture;
    request->answer = std::move(answer);
    // The job is a std::function, which must be copyable, so it captures the raw pointer rather
    // than the unique_ptr.
    client_.post([r = take(std::move(request))](pa_context *context) {
        if (!context)
            return answerAndFree(r, MethodResponse::error(err::kComError, err::kComInitMessage));
        if (!started(pa_context_get_server_info(context, onServerInfoForList, r)))
            answerAndFree(r, MethodResponse::error(err::kComError, err::kEnumeratorMessage));
    });
}

void PulseAudioDevices::setDefault(const std::string &deviceId, bool isCapture, ChannelAnswer answer) {
    auto request = std::make_unique<Request>();
    request->isCapture = isCapture;
    // Copied, since the job and its callbacks may run after the caller's string is gone.
    request->deviceId = deviceId;
    request->answer = std::move(answer);
    client_.post([r = take(std::move(request))](pa_context *context) {
        if (!context)
            return answerAndFree(r, MethodResponse::error(err::kComError, err::kComInitMessage));
        // Looked up among the kind asked for only: an input's name given as an output is unknown.
        const char *id = r->deviceId.c_str();
        const bool ok = r->isCapture ? started(pa_context_get_source_info_by_name(context, id, onSourceToValidate, r))
                                     : started(pa_context_get_sink_info_by_name(context, id, onSinkToValidate, r));
        if (!ok)
            answerAndFree(r, MethodResponse::error(err::kComError, err::kEnumeratorMessage));
    });
}

} // namespace kivora::host
