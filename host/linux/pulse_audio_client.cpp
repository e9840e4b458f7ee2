#include "host/linux/pulse_audio_client.h"

#include <pulse/mainloop-api.h>

namespace kivora::host {

PulseAudioClient::PulseAudioClient() : loop_(pa_threaded_mainloop_new()) {
    pa_threaded_mainloop_set_name(loop_, "kivora-pulse");
    pa_threaded_mainloop_start(loop_);
}

PulseAudioClient::~PulseAudioClient() {
    pa_threaded_mainloop_lock(loop_);
    const bool ready = context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
    runPending(ready ? context_ : nullptr);
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    dropContext();
    pa_threaded_mainloop_free(loop_);
}

void PulseAudioClient::post(Job job) {
    // PulseAudio's own thread already holds the lock, which is not to be taken there.
    const bool onLoop = pa_threaded_mainloop_in_thread(loop_);
    if (!onLoop)
        pa_threaded_mainloop_lock(loop_);
    pending_.push_back(std::move(job));
    pa_mainloop_api_once(api(), &PulseAudioClient::onPosted, this);
    if (!onLoop)
        pa_threaded_mainloop_unlock(loop_);
}

pa_mainloop_api *PulseAudioClient::api() const { return pa_threaded_mainloop_get_api(loop_); }

void PulseAudioClient::onPosted(pa_mainloop_api *, void *self) { static_cast<PulseAudioClient *>(self)->serve(); }

void PulseAudioClient::serve() {
    if (context_) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY)
            return runPending(context_);
        if (PA_CONTEXT_IS_GOOD(state))
            return; // still connecting: onStateChanged runs the jobs
        dropContext();
    }
    context_ = pa_context_new(api(), "Kivora");
    pa_context_set_state_callback(context_, &PulseAudioClient::onStateChanged, this);
    // Spawning a server would wait for it with the mainloop locked, so the Qt thread's next post
    // would wait too; and a lost ring looking for its server would start one every second.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropContext();
        runPending(nullptr);
    }
}

void PulseAudioClient::onStateChanged(pa_context *context, void *self) {
    auto *client = static_cast<PulseAudioClient *>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY)
        client->runPending(context);
    else if (!PA_CONTEXT_IS_GOOD(state))
        client->runPending(nullptr); // the context is replaced on the next post
}

void PulseAudioClient::runPending(pa_context *context) {
    while (!pending_.empty()) {
        Job job = std::move(pending_.front());
        pending_.pop_front();
        job(context);
    }
}

void PulseAudioClient::dropContext() {
    if (!context_)
        return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

} // namespace kivora::host
