#pragma once

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <deque>
#include <functional>

namespace kivora::host {

// One connection to the sound server, served by PulseAudio's own thread. Work is posted to
// that thread; whatever a job learns it hands back to the Qt thread itself (queued calls).
// Connects on first use and again after the server went away. The Qt thread only ever waits
// for that thread's current callback, never for the server: nothing here blocks on it.
class PulseAudioClient {
public:
    // Runs on the PulseAudio thread with the mainloop locked; context is null when the server
    // cannot be reached.
    using Job = std::function<void(pa_context *context)>;

    PulseAudioClient();
    // Runs the jobs still waiting (so a last stop is not lost), then disconnects.
    ~PulseAudioClient();
    PulseAudioClient(const PulseAudioClient &) = delete;
    PulseAudioClient &operator=(const PulseAudioClient &) = delete;

    // Jobs run one after another in the order they were posted. Also from PulseAudio's thread
    // (a job or a callback), where the job runs once the current callback has returned.
    void post(Job job);

    // For timers on PulseAudio's thread; used on that thread only.
    pa_mainloop_api *api() const;

private:
    static void onPosted(pa_mainloop_api *api, void *self);
    static void onStateChanged(pa_context *context, void *self);
    void serve();
    void runPending(pa_context *context);
    void dropContext();

    pa_threaded_mainloop *loop_;
    pa_context *context_ = nullptr;
    std::deque<Job> pending_;
};

} // namespace kivora::host
