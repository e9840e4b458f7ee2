#include "host/linux/pulse_ringtone.h"

#include "host/linux/pulse_audio_client.h"

#include <pulse/error.h>
#include <pulse/stream.h>

#include <cstdio>
#include <utility>

namespace kivora::host {

struct PulseRingtone::Playback {
    pa_stream *stream = nullptr;
    PcmSound sound;
    size_t position = 0;
    Started started; // until told

    void tell(bool playing) {
        if (Started pending = std::exchange(started, nullptr))
            pending(playing);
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
        playback->tell(true);
    }

    static void onStateChanged(pa_stream *stream, void *self) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
            return;
        auto *playback = static_cast<Playback *>(self);
        if (playback->started)
            std::fprintf(stderr, "[WindowsAudioPlugin] Ringtone stream failed: %s\n",
                         pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
        playback->tell(false);
    }

    void close() {
        tell(false);
        if (!stream)
            return;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    void open(pa_context *context, PcmSound next, Started onStarted) {
        close();
        sound = std::move(next);
        position = 0;
        started = std::move(onStarted);
        stream = pa_stream_new(context, "Ringtone", &sound.spec, nullptr);
        if (!stream) {
            tell(false);
            return;
        }
        pa_stream_set_state_callback(stream, &Playback::onStateChanged, this);
        pa_stream_set_write_callback(stream, &Playback::onWritable, this);
        if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
            std::fprintf(stderr, "[WindowsAudioPlugin] Ringtone stream failed: %s\n",
                         pa_strerror(pa_context_errno(context)));
            close();
        }
    }
};

PulseRingtone::PulseRingtone(PulseAudioClient &client) : client_(client), playback_(std::make_shared<Playback>()) {}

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
