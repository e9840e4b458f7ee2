#include "host/linux/pulse_ringtone.h"

#include "host/linux/pulse_audio_client.h"

#include <pulse/error.h>
#include <pulse/stream.h>

#include <cstdio>

namespace kivora::host {

struct PulseRingtone::Playback {
    pa_stream *stream = nullptr;
    PcmSound sound;
    size_t position = 0;

    static void onWritable(pa_stream *stream, size_t bytes, void *self) {
        auto *playback = static_cast<Playback *>(self);
        const std::vector<uint8_t> &frames = playback->sound.frames;
        while (bytes > 0) {
            const size_t chunk = std::min(bytes, frames.size() - playback->position);
            if (pa_stream_write(stream, frames.data() + playback->position, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            playback->position = (playback->position + chunk) % frames.size();
            bytes -= chunk;
        }
    }

    void close() {
        if (!stream)
            return;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    void open(pa_context *context, PcmSound next) {
        close();
        sound = std::move(next);
        position = 0;
        stream = pa_stream_new(context, "Ringtone", &sound.spec, nullptr);
        if (!stream)
            return;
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

void PulseRingtone::start(PcmSound sound) {
    client_.post([playback = playback_, sound = std::move(sound)](pa_context *context) mutable {
        if (context)
            playback->open(context, std::move(sound));
        else {
            playback->close();
            std::fputs("[WindowsAudioPlugin] No sound server for the ringtone\n", stderr);
        }
    });
}

void PulseRingtone::stop() {
    client_.post([playback = playback_](pa_context *) { playback->close(); });
}

} // namespace kivora::host
