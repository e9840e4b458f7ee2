#pragma once

#include "libs/base/result.h"
#include "libs/media/media_engine.h"
#include "libs/media/peer_connection.h"
#include "support/await_task.h"

#include <gst/gst.h>

#include <QCoroTask>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

namespace media_test {

using namespace kivora::media;

// How loud a tone of hz is in samples at rate (Goertzel), as its amplitude's share of full scale.
inline double toneAmplitudeAt(const qint16 *begin, const qint16 *end, double hz, double rate) {
    if (begin == end)
        return 0.0;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double previous = 0;
    double beforeThat = 0;
    for (const qint16 *sample = begin; sample != end; ++sample) {
        const double next = *sample / 32768.0 + coefficient * previous - beforeThat;
        beforeThat = previous;
        previous = next;
    }
    const double power = previous * previous + beforeThat * beforeThat - coefficient * previous * beforeThat;
    return 2.0 * std::sqrt(std::max(0.0, power)) / double(end - begin);
}

// The loudest tone within 3% of hz: a sound server matching rates after a stall plays a source some percent
// sharp or flat for seconds, and a tone 10 Hz off lies on a null of a 100 ms window's measure at hz itself.
inline double toneAmplitude(const qint16 *begin, const qint16 *end, double hz, double rate) {
    if (begin == end)
        return 0.0;
    // A quarter of the window's resolution apart, so no tone in the band falls between two measures.
    const double step = rate / double(end - begin) / 4.0;
    double loudest = 0.0;
    for (double at = hz * 0.97; at <= hz * 1.03; at += step)
        loudest = std::max(loudest, toneAmplitudeAt(begin, end, at, rate));
    return loudest;
}

// Collects the last second of a track's audio and tells its pitch and loudness.
class ToneProbe : public AudioFrameSink {
public:
    void pushAudio(GstBuffer *buffer) override {
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        const auto *samples = reinterpret_cast<const qint16 *>(map.data);
        const auto *end = samples + map.size / sizeof(qint16);
        std::lock_guard lock(mutex_);
        if (std::any_of(samples, end, [](qint16 s) { return s != 0; }))
            lastSound_ = std::chrono::steady_clock::now();
        samples_.insert(samples_.end(), samples, end);
        if (samples_.size() > kRate)
            samples_.erase(samples_.begin(), samples_.end() - kRate);
        gst_buffer_unmap(buffer, &map);
    }

    void clear() {
        std::lock_guard lock(mutex_);
        samples_.clear();
    }

    // Pitch by zero crossings over the last 200 ms; 0 when there is not enough audio. A window that
    // is part silence (a tone just starting or stopping) counts no pitch: its crossings would read as
    // a lower tone, 660 Hz two thirds in as 440 Hz.
    double frequency() const {
        const auto window = lastSamples(kRate / 5);
        if (window.size() < kRate / 5 || hasSilentStretch(window))
            return 0.0;
        int crossings = 0;
        for (size_t i = 1; i < window.size(); ++i)
            crossings += (window[i - 1] < 0) != (window[i] < 0);
        return crossings / 2.0 / (double(window.size()) / kRate);
    }

    // RMS of the last 200 ms relative to full scale.
    double rms() const {
        const auto window = lastSamples(kRate / 5);
        if (window.empty())
            return 0.0;
        double sum = 0.0;
        for (qint16 s : window)
            sum += double(s) * s;
        return std::sqrt(sum / window.size()) / 32768.0;
    }

    // Whether the last 200 ms carry a tone within 3% of hz, loud, as more than half their power. A codec's
    // concealment or a starved moment on a loaded machine adds crossings that would move a pitch
    // counted from them, not the tone's own power.
    bool hears(double hz) const {
        const auto window = lastSamples(kRate / 5);
        if (window.size() < kRate / 5 || hasSilentStretch(window))
            return false;
        const double toneRms = toneAmplitude(window.data(), window.data() + window.size(), hz, kRate) * M_SQRT1_2;
        return toneRms > 0.05 && toneRms > rms() * M_SQRT1_2;
    }

    // Whether nothing but silence has arrived for span. Audio already on its way when a side
    // stops sending drains at the pipeline's pace, which a loaded machine slows down.
    bool quietFor(std::chrono::milliseconds span) const {
        std::lock_guard lock(mutex_);
        return std::chrono::steady_clock::now() - lastSound_ >= span;
    }

    // Samples held: the last second's at most.
    size_t sampleCount() const {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }

private:
    static constexpr size_t kRate = 48000;
    // 20 ms of digital silence: what a source sends before its sound starts or after it ends.
    static bool hasSilentStretch(const std::vector<qint16> &window) {
        constexpr size_t stretch = kRate / 50;
        size_t silent = 0;
        for (const qint16 sample : window) {
            silent = sample == 0 ? silent + 1 : 0;
            if (silent >= stretch)
                return true;
        }
        return false;
    }
    std::vector<qint16> lastSamples(size_t count) const {
        std::lock_guard lock(mutex_);
        const size_t n = std::min(count, samples_.size());
        return {samples_.end() - n, samples_.end()};
    }
    mutable std::mutex mutex_;
    std::vector<qint16> samples_;
    std::chrono::steady_clock::time_point lastSound_;
};

// Records a source of the sound server from the test's side, with GStreamer's PulseAudio element as the
// program uses, into a sink of the test's.
class SourceRecording {
public:
    SourceRecording(const QString &source, AudioFrameSink *sink)
        : pipeline_(
              gst_parse_launch(("pulsesrc device=" + source +
                                " ! audioconvert dithering=none noise-shaping=none ! audioresample"
                                " ! audio/x-raw,format=S16LE,channels=1,rate=48000 ! fakesink name=out sync=false")
                                   .toUtf8()
                                   .constData(),
                               nullptr)) {
        GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
        GstPad *pad = gst_element_get_static_pad(out, "sink");
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad *, GstPadProbeInfo *info, gpointer sink) {
                static_cast<AudioFrameSink *>(sink)->pushAudio(GST_PAD_PROBE_INFO_BUFFER(info));
                return GST_PAD_PROBE_OK;
            },
            sink, nullptr);
        gst_object_unref(pad);
        gst_object_unref(out);
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~SourceRecording() {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    SourceRecording(const SourceRecording &) = delete;
    SourceRecording &operator=(const SourceRecording &) = delete;

private:
    GstElement *pipeline_;
};

inline MediaEngineOptions isolatedOptions(bool systemAudio) {
    MediaEngineOptions options;
    options.loopbackCandidatesOnly = true;
    options.systemAudio = systemAudio;
    options.iceGatheringTimeout = std::chrono::milliseconds(2000);
    return options;
}

// Offer/answer between two connections the way SIP carries it: complete SDP each way.
inline QCoro::Task<void> negotiate(PeerConnection &offerer, PeerConnection &answerer,
                                   MediaDirection direction = MediaDirection::SendRecv) {
    const QString offer = co_await offerer.createOffer(direction);
    co_await answerer.setRemoteDescription(SdpType::Offer, offer);
    const QString answer = co_await answerer.createAnswer();
    co_await offerer.setRemoteDescription(SdpType::Answer, answer);
}

using task_test::await;

// The value of a step the test cannot go on without (opening a tone or a microphone); a failure
// ends the run with its reason.
template <typename T>
T awaitValue(QCoro::Task<kivora::Result<T>> task) {
    kivora::Result<T> result = media_test::await(std::move(task));
    if (!result)
        qFatal("a required media step failed: %s", qPrintable(result.error()));
    return std::move(result).value();
}

} // namespace media_test
