#include "host/linux/pulse_ringtone.h"

#include "host/linux/pulse_audio_client.h"

#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <cstdio>
#include <utility>

namespace kivora::host {

namespace {

// How long a ring lost with its server waits before looking for it again: the ring is heard
// again within about a second of the server's return, and an outage costs one connection
// attempt a second.
constexpr pa_usec_t kLookAgainAfter = PA_USEC_PER_SEC;

} // namespace

struct PulseRingtone::Playback : std::enable_shared_from_this<Playback> {
    explicit Playback(PulseAudioClient &client) : client(client) {}

    PulseAudioClient &client;
    pa_stream *stream = nullptr;
    PcmSound sound;
    size_t position = 0;
    Started started;     // until told
    bool wanted = false; // has played, and was neither stopped nor replaced since
    bool lost = false;   // went with the server; opened again once one is there
    uint64_t ring = 0;   // which ring a look for the server was for
    pa_time_event *lookAgain = nullptr;

    void tell(bool playing) {
        if (Started pending = std::exchange(started, nullptr))
            pending(playing);
    }

    void heard() {
        if (started) {
            wanted = true;
            tell(true);
        } else if (std::exchange(lost, false)) {
            std::fputs("[WindowsAudioPlugin] Ringtone playing again: the sound server is back\n", stderr);
        }
    }

    static void onWritable(pa_stream *stream, size_t bytes, void *self) {
        auto *playback = static_cast<Playback *>(self);
        const std::vector<uint8_t> &frames = playback->sound.frames;
        while (bytes > 0) {
            const size_t chunk = std::min(bytes, frames.size() - playback->position);
            if (pa_stream_write(stream, frames.data() + playback->position, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                playback->tell(false);
                return;
            }
            playback->position = (playback->position + chunk) % frames.size();
            bytes -= chunk;
        }
        playback->heard();
    }

    static void onStateChanged(pa_stream *stream, void *self) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
            return;
        auto *playback = static_cast<Playback *>(self);
        pa_context *context = pa_stream_get_context(stream);
        if (playback->started) {
            std::fprintf(stderr, "[WindowsAudioPlugin] Ringtone stream failed: %s\n",
                         pa_strerror(pa_context_errno(context)));
            playback->tell(false);
            return;
        }
        // A stream the server ended on purpose stays ended; one that went with the server, or
        // could not be opened again yet, is looked after.
        const bool serverGone = !PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
        if (!playback->wanted || (!serverGone && !playback->lost))
            return;
        if (!std::exchange(playback->lost, true))
            std::fprintf(stderr,
                         "[WindowsAudioPlugin] Ringtone lost with the sound server (%s): playing it again once "
                         "the server is back\n",
                         pa_strerror(pa_context_errno(context)));
        playback->lookAgainLater();
    }

    void lookAgainLater() {
        if (lookAgain)
            return;
        timeval at{};
        pa_timeval_add(pa_gettimeofday(&at), kLookAgainAfter);
        lookAgain = client.api()->time_new(client.api(), &at, &Playback::onLookAgain, this);
    }

    static void onLookAgain(pa_mainloop_api *api, pa_time_event *event, const timeval *, void *self) {
        auto *playback = static_cast<Playback *>(self);
        api->time_free(event);
        playback->lookAgain = nullptr;
        // Through the client, which connects again when its connection went with the server.
        playback->client.post([playback = playback->shared_from_this(), ring = playback->ring](pa_context *context) {
            if (playback->ring == ring && playback->wanted)
                playback->reopen(context);
        });
    }

    void reopen(pa_context *context) {
        dropStream();
        if (!context || !connect(context))
            lookAgainLater();
    }

    bool connect(pa_context *context) {
        position = 0;
        stream = pa_stream_new(context, "Ringtone", &sound.spec, nullptr);
        if (!stream)
            return false;
        pa_stream_set_state_callback(stream, &Playback::onStateChanged, this);
        pa_stream_set_write_callback(stream, &Playback::onWritable, this);
        if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
            dropStream();
            return false;
        }
        return true;
    }

    void dropStream() {
        if (!stream)
            return;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) == PA_STREAM_CREATING) {
            // libpulse cannot end a stream the server has not made yet (a stopped server makes it only
            // once it continues); left alone, it would stay on the server for as long as the connection.
            // It is ended as soon as it is made, before a sound of it is written.
            pa_stream_set_state_callback(stream, &Playback::endOnceMade, nullptr);
        } else {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
        }
        pa_stream_unref(stream); // the context keeps it until it ends or fails
        stream = nullptr;
    }

    static void endOnceMade(pa_stream *stream, void *) {
        if (pa_stream_get_state(stream) != PA_STREAM_READY)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
    }

    // The ring is no longer wanted: nothing of it plays, and nothing looks for its server.
    void close() {
        wanted = false;
        lost = false;
        ++ring;
        if (lookAgain) {
            client.api()->time_free(lookAgain);
            lookAgain = nullptr;
        }
        dropStream();
        tell(false);
    }

    void open(pa_context *context, PcmSound next, Started onStarted) {
        close();
        sound = std::move(next);
        started = std::move(onStarted);
        if (!connect(context)) {
            std::fprintf(stderr, "[WindowsAudioPlugin] Ringtone stream failed: %s\n",
                         pa_strerror(pa_context_errno(context)));
            tell(false);
        }
    }
};

PulseRingtone::PulseRingtone(PulseAudioClient &client)
    : client_(client), playback_(std::make_shared<Playback>(client)) {}

PulseRingtone::~PulseRingtone() { stop(); }

void PulseRingtone::start(PcmSound sound, Started started) {
    client_.post(
        [playback = playback_, sound = std::move(sound), started = std::move(started)](pa_context *context) mutable {
            if (context) {
                playback->open(context, std::move(sound), std::move(started));
                return;
            }
            playback->close();
            std::fputs("[WindowsAudioPlugin] No sound server for the ringtone\n", stderr);
            started(false);
        });
}

void PulseRingtone::stop() {
    client_.post([playback = playback_](pa_context *) { playback->close(); });
}

} // namespace kivora::host
