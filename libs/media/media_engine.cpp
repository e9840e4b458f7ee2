#include "libs/media/media_engine.h"

#include "libs/media/audio_capture.h"
#include "libs/media/audio_device_monitor.h"
#include "libs/media/audio_playback.h"
#include "libs/media/peer_connection.h"

#include <gst/gst.h>

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

namespace kivora::media {

namespace {

void initGStreamerOnce() {
    static const bool initialised = [] {
        GError *error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            qWarning("[MediaEngine] GStreamer could not start: %s", error ? error->message : "unknown");
            g_clear_error(&error);
            return false;
        }
        return true;
    }();
    Q_UNUSED(initialised);
}

// The first DTLS element of the process generates the certificate that every later one shares
// (80-400 ms); doing it now keeps that cost out of the first call.
QFuture<void> prepareCertificate() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
        if (GstElement *dtls = gst_element_factory_make("dtlsdec", nullptr)) {
            gchar *pem = nullptr;
            g_object_get(dtls, "pem", &pem, nullptr);
            g_free(pem);
            gst_object_unref(gst_object_ref_sink(dtls));
        }
        promise->finish();
    });
    return future;
}

GstElement *makeElement(const char *factory, std::initializer_list<std::pair<const char *, const char *>> properties) {
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element)
        return nullptr;
    for (const auto &[name, value] : properties)
        gst_util_set_object_arg(G_OBJECT(element), name, value);
    return element;
}

// A PulseAudio source or sink on the device of that name; the server's default without one.
GstElement *pulseElement(const char *factory, const QString &deviceName) {
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (element && !deviceName.isEmpty())
        g_object_set(element, "device", deviceName.toUtf8().constData(), nullptr);
    return element;
}

} // namespace

MediaEngine::MediaEngine(MediaEngineOptions options, QObject *parent) : QObject(parent), options_(std::move(options)) {
    initGStreamerOnce();
    certificate_ = prepareCertificate();
    if (!options_.systemAudio)
        return;
    monitor_ = new AudioDeviceMonitor(this);
    connect(monitor_, &AudioDeviceMonitor::deviceAdded, this, &MediaEngine::deviceAdded);
    connect(monitor_, &AudioDeviceMonitor::deviceRemoved, this, &MediaEngine::deviceRemoved);
    connect(monitor_, &AudioDeviceMonitor::devicesChanged, this, &MediaEngine::devicesChanged);
    if (const Result<> started = monitor_->start(); !started)
        qWarning("[MediaEngine] Device monitor unavailable: %s", qPrintable(started.error()));
}

MediaEngine::~MediaEngine() = default;

QList<AudioDevice> MediaEngine::inputDevices() const {
    return monitor_ ? monitor_->devices(AudioDeviceKind::Input) : QList<AudioDevice>{};
}

QList<AudioDevice> MediaEngine::outputDevices() const {
    return monitor_ ? monitor_->devices(AudioDeviceKind::Output) : QList<AudioDevice>{};
}

bool MediaEngine::setInputDevice(const QString &id) {
    if (!id.isEmpty() && !(monitor_ && monitor_->contains(id, AudioDeviceKind::Input)))
        return false;
    inputDeviceId_ = id;
    return true;
}

bool MediaEngine::setOutputDevice(const QString &id) {
    if (!id.isEmpty() && !(monitor_ && monitor_->contains(id, AudioDeviceKind::Output)))
        return false;
    if (id == outputDeviceId_)
        return true;
    outputDeviceId_ = id;
    playbacks_.removeAll(nullptr);
    for (const QPointer<AudioPlayback> &playback : std::as_const(playbacks_)) {
        if (const Result<> moved = playback->switchOutput(); !moved)
            qWarning("[MediaEngine] Could not move call audio to %s: %s", qPrintable(id), qPrintable(moved.error()));
    }
    return true;
}

QCoro::Task<Result<MediaStreamPtr>> MediaEngine::getUserMedia() {
    const QString chosen = inputDeviceId_;
    const QString chosenName = monitor_ ? monitor_->soundServerName(chosen, AudioDeviceKind::Input) : QString();
    if (!chosenName.isEmpty()) {
        QPointer<MediaEngine> self(this);
        GstElement *source = createSourceElement(chosenName);
        if (!source)
            co_return Failure(QStringLiteral("no audio input available"));
        Result<MediaStreamPtr> opened = co_await openStream(source, inputLabel(chosen));
        // A chosen microphone that was unplugged (the list may not have heard yet) or will not
        // start leaves the call to the system's default one, when there is another to take.
        if (opened || !self || !hasInputBesides(chosen))
            co_return opened;
        qWarning("[MediaEngine] Microphone %s did not start (%s); using the default one", qPrintable(chosen),
                 qPrintable(opened.error()));
    }
    GstElement *source = createSourceElement(QString());
    if (!source)
        co_return Failure(QStringLiteral("no audio input available"));
    co_return co_await openStream(source, inputLabel(QString()));
}

QString MediaEngine::inputLabel(const QString &id) const {
    for (const AudioDevice &device : inputDevices()) {
        if (id.isEmpty() ? device.isDefault : device.id == id)
            return device.label.isEmpty() ? device.id : device.label;
    }
    return QStringLiteral("Default");
}

bool MediaEngine::hasInputBesides(const QString &id) const {
    const QList<AudioDevice> inputs = inputDevices();
    return std::any_of(inputs.cbegin(), inputs.cend(), [&id](const AudioDevice &device) { return device.id != id; });
}

QCoro::Task<Result<MediaStreamPtr>> MediaEngine::createToneStream(double frequencyHz, double volume) {
    GstElement *source =
        makeElement("audiotestsrc", {{"is-live", "true"}, {"wave", "sine"}, {"samplesperbuffer", "960"}});
    g_object_set(source, "freq", frequencyHz, "volume", volume, nullptr);
    co_return co_await openStream(source, QStringLiteral("Tone %1 Hz").arg(frequencyHz));
}

QCoro::Task<Result<MediaStreamPtr>> MediaEngine::openStream(GstElement *source, QString label) {
    const auto timeout = options_.captureOpenTimeout;
    auto track = std::make_shared<MediaStreamTrack>(label);
    auto capture = std::make_unique<AudioCapture>(source, track.get());
    const Result<> started = capture->start();
    track->setSource(std::move(capture));
    if (!started)
        co_return Failure(started.error());
    // The limit fails only a source that has sent nothing by then. It and the notice of the first audio
    // both wait for the UI loop: a loop kept busy past the limit (a slow machine, a sanitizer build) must
    // not fail a source whose audio came in time.
    MediaStreamTrack *waiting = track.get();
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, waiting, [waiting, timeout] {
        if (!waiting->hasReceivedAudio())
            waiting->reportFailure(QStringLiteral("the audio input did not start within %1 ms").arg(timeout.count()));
    });
    limit.start(timeout);
    const std::tuple<bool, QString> opened = co_await qCoro(waiting, &MediaStreamTrack::openFinished);
    if (!std::get<0>(opened)) {
        track->stop();
        co_return Failure(std::get<1>(opened));
    }
    co_return std::make_shared<MediaStream>(QList<MediaStreamTrackPtr>{track});
}

QCoro::Task<Result<>> MediaEngine::playTestTone(std::chrono::milliseconds duration, double frequencyHz) {
    std::unique_ptr<AudioPlayback> playback = createPlayback();
    const Result<MediaStreamPtr> tone = co_await createToneStream(frequencyHz);
    if (!tone)
        co_return Failure(tone.error());
    if (const Result<> playing = playback->play((*tone)->getAudioTracks().constFirst()); !playing) {
        (*tone)->dispose();
        co_return Failure(playing.error());
    }
    co_await QCoro::sleepFor(duration);
    playback->stop();
    (*tone)->dispose();
    co_return Result<>();
}

PeerConnectionConfig MediaEngine::peerConnectionConfig(QList<AudioCodec> codecs) const {
    PeerConnectionConfig config;
    config.iceServers = options_.iceServers;
    config.iceTransportPolicy = options_.iceTransportPolicy;
    config.jitterBufferMs = options_.jitterBufferMs;
    config.iceGatheringTimeout = options_.iceGatheringTimeout;
    config.loopbackCandidatesOnly = options_.loopbackCandidatesOnly;
    config.codecs = std::move(codecs);
    return config;
}

std::unique_ptr<PeerConnection> MediaEngine::createPeerConnection(QList<AudioCodec> codecs) {
    return std::make_unique<PeerConnection>(peerConnectionConfig(std::move(codecs)), createPlayback());
}

std::unique_ptr<AudioPlayback> MediaEngine::createPlayback() {
    // A playback may outlive the engine; it then has no output to open rather than a dangling one.
    QPointer<MediaEngine> engine(this);
    auto playback = std::make_unique<AudioPlayback>(
        [engine]() -> GstElement * { return engine ? engine->createSinkElement() : nullptr; });
    playbacks_.removeAll(nullptr);
    playbacks_ << playback.get();
    return playback;
}

GstElement *MediaEngine::createSourceElement(const QString &deviceName) const {
    if (!options_.systemAudio)
        return makeElement("audiotestsrc", {{"is-live", "true"}, {"wave", "silence"}, {"samplesperbuffer", "960"}});
    GstElement *element = pulseElement("pulsesrc", deviceName);
    // 20 ms capture buffers match the packet size and halve the thread wake-ups of 10 ms ones.
    if (element)
        g_object_set(element, "latency-time", gint64(20000), nullptr);
    return element;
}

GstElement *MediaEngine::createSinkElement() const {
    if (!options_.systemAudio)
        return makeElement("fakesink", {{"sync", "false"}, {"async", "false"}});
    return pulseElement("pulsesink",
                        monitor_ ? monitor_->soundServerName(outputDeviceId_, AudioDeviceKind::Output) : QString());
}

} // namespace kivora::media
