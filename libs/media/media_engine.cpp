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

// A PulseAudio source or sink on the device of that name. A kept one stays there when the desktop's
// default moves: PipeWire's session manager leaves a stream that must not reconnect where it is, and
// on PulseAudio the device monitor moves it back (keepOnProperty).
GstElement *pulseElement(const char *factory, const QString &deviceName, bool keep) {
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element)
        return nullptr;
    const QByteArray name = deviceName.toUtf8();
    g_object_set(element, "device", name.constData(), nullptr);
    if (keep) {
        GstStructure *properties =
            gst_structure_new("properties", AudioDeviceMonitor::keepOnProperty, G_TYPE_STRING, name.constData(),
                              "node.dont-reconnect", G_TYPE_STRING, "true", nullptr);
        g_object_set(element, "stream-properties", properties, nullptr);
        gst_structure_free(properties);
    }
    return element;
}

} // namespace

MediaEngine::MediaEngine(MediaEngineOptions options, QObject *parent) : QObject(parent), options_(std::move(options)) {
    initGStreamerOnce();
    certificate_ = prepareCertificate();
    if (!options_.systemAudio)
        return;
    monitor_ = new AudioDeviceMonitor(this);
    connect(monitor_, &AudioDeviceMonitor::deviceAdded, this, &MediaEngine::onDeviceAdded);
    connect(monitor_, &AudioDeviceMonitor::deviceRemoved, this, &MediaEngine::onDeviceRemoved);
    connect(monitor_, &AudioDeviceMonitor::devicesChanged, this, &MediaEngine::devicesChanged);
    connect(monitor_, &AudioDeviceMonitor::inputResumed, this,
            [this](const AudioDevice &device) { forgetFailedInput(device.id); });
    connect(monitor_, &AudioDeviceMonitor::serverReturned, this, &MediaEngine::onServerReturned);
    connect(monitor_, &AudioDeviceMonitor::stateChanged, this, &MediaEngine::soundServerStateChanged);
    monitor_->start();
    watch_.setInterval(AudioDeviceMonitor::answerBound);
    connect(&watch_, &QTimer::timeout, this, [this] {
        if (hasLiveStreams())
            monitor_->refresh();
    });
    watch_.start();
}

MediaEngine::~MediaEngine() = default;

QList<AudioDevice> MediaEngine::inputDevices() const {
    return monitor_ ? monitor_->devices(AudioDeviceKind::Input) : QList<AudioDevice>{};
}

QList<AudioDevice> MediaEngine::outputDevices() const {
    return monitor_ ? monitor_->devices(AudioDeviceKind::Output) : QList<AudioDevice>{};
}

bool MediaEngine::setInputDevice(const QString &id) {
    if (!isListed(id, AudioDeviceKind::Input))
        return false;
    // Another choice: what failed before may work now. The same one again (before every call) is no news.
    if (id != inputDeviceId_)
        forgetFailedInputs();
    inputDeviceId_ = id;
    return true;
}

void MediaEngine::forgetFailedInputs() {
    failedInputs_.clear();
    ++forgettings_;
}

void MediaEngine::forgetFailedInput(const QString &id) {
    failedInputs_.remove(id);
    ++forgettings_;
}

QStringList MediaEngine::failedInputs() const {
    const auto now = std::chrono::steady_clock::now();
    QStringList failed;
    for (auto it = failedInputs_.cbegin(); it != failedInputs_.cend(); ++it) {
        if (now - it.value() < options_.failedInputRetryAfter)
            failed << it.key();
    }
    return failed;
}

void MediaEngine::rememberFailedInput(const QString &id, quint64 forgettingsAtOpen) {
    // An open that began before the memory was cleared (a new choice, the device resumed) tells of a
    // device as it was then: the agent's choice since must still get its try.
    if (!id.isEmpty() && forgettingsAtOpen == forgettings_)
        failedInputs_.insert(id, std::chrono::steady_clock::now());
}

QString MediaEngine::defaultDevice(AudioDeviceKind kind) const {
    return monitor_ ? monitor_->defaultDevice(kind) : QString();
}

SoundServerState MediaEngine::soundServerState() const {
    return monitor_ ? monitor_->state() : SoundServerState::Absent;
}

QString MediaEngine::serverUnavailable() const {
    return soundServerState() == SoundServerState::Absent ? QStringLiteral("no sound server is running")
                                                          : QStringLiteral("the sound server is not answering");
}

bool MediaEngine::isListed(const QString &id, AudioDeviceKind kind) {
    if (id.isEmpty())
        return true;
    if (!monitor_)
        return false;
    // A device plugged in a moment ago may not be in the list yet; the next choice will find it.
    if (!monitor_->contains(id, kind)) {
        monitor_->refresh();
        return false;
    }
    return true;
}

bool MediaEngine::setOutputDevice(const QString &id) {
    if (!isListed(id, AudioDeviceKind::Output))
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
    if (!options_.systemAudio)
        co_return co_await openStream(createSourceElement(QString()), QStringLiteral("Default"));
    QPointer<MediaEngine> self(this);
    // The default, and whether the chosen one is there, as the server has them now.
    const bool answered = co_await monitor_->readNow();
    if (!self)
        co_return Failure(QStringLiteral("the media engine has ended"));
    if (!answered)
        co_return Failure(serverUnavailable());
    const QString chosen = inputDeviceId_;
    const quint64 forgettings = forgettings_;
    const QString first = deviceToOpen(chosen, AudioDeviceKind::Input, failedInputs());
    if (first.isEmpty())
        co_return Failure(failedInputs().isEmpty() ? QStringLiteral("no microphone is connected")
                                                   : QStringLiteral("no connected microphone could be started"));
    Result<MediaStreamPtr> opened = co_await openInput(first, chosen);
    if (opened || !self)
        co_return opened;
    // A server that stopped answering meanwhile kept the microphone silent, not the microphone itself.
    const bool stillAnswering = co_await monitor_->readNow();
    if (!self)
        co_return opened;
    if (!stillAnswering)
        co_return Failure(serverUnavailable());
    rememberFailedInput(first, forgettings);
    const QString fallback = deviceToOpen(QString(), AudioDeviceKind::Input, failedInputs());
    if (fallback.isEmpty()) {
        qWarning("[MediaEngine] Microphone %s did not start (%s); there is no other to use", qPrintable(first),
                 qPrintable(opened.error()));
        co_return opened;
    }
    qWarning("[MediaEngine] Microphone %s did not start (%s); using %s", qPrintable(first), qPrintable(opened.error()),
             qPrintable(fallback));
    Result<MediaStreamPtr> standIn = co_await openInput(fallback, chosen);
    // Every wait is told: a stand-in that also stays silent cost the agent a second one.
    if (!standIn && self) {
        qWarning("[MediaEngine] Microphone %s did not start either (%s)", qPrintable(fallback),
                 qPrintable(standIn.error()));
        rememberFailedInput(fallback, forgettings);
    }
    co_return standIn;
}

QCoro::Task<Result<MediaStreamPtr>> MediaEngine::openInput(QString name, QString chosen) {
    GstElement *source = createSourceElement(name, name == chosen);
    if (!source)
        co_return Failure(QStringLiteral("no audio input available"));
    co_return co_await openStream(source, inputLabel(name), name, chosen);
}

QString MediaEngine::deviceToOpen(const QString &id, AudioDeviceKind kind, const QStringList &failed) const {
    if (!monitor_)
        return {};
    if (!id.isEmpty() && monitor_->contains(id, kind) && !failed.contains(id))
        return id;
    const QString fallback = monitor_->defaultDevice(kind);
    if (!fallback.isEmpty() && !failed.contains(fallback))
        return fallback;
    for (const AudioDevice &device : monitor_->devices(kind)) {
        if (!failed.contains(device.id))
            return device.id;
    }
    return {};
}

QString MediaEngine::standInFor(const QString &chosen) const {
    return deviceToOpen(chosen, AudioDeviceKind::Input, failedInputs());
}

std::vector<MediaEngine::LiveTrack> MediaEngine::liveInputs() {
    std::vector<LiveTrack> live;
    std::vector<LiveInput> kept;
    for (const LiveInput &input : liveInputs_) {
        MediaStreamTrackPtr track = input.track.lock();
        if (!track || track->readyState() == MediaStreamTrack::ReadyState::Ended)
            continue;
        kept.push_back(input);
        live.push_back({std::move(track), input});
    }
    liveInputs_ = std::move(kept);
    return live;
}

bool MediaEngine::hasLiveStreams() {
    playbacks_.removeAll(nullptr);
    return !liveInputs().empty() || std::any_of(playbacks_.cbegin(), playbacks_.cend(),
                                                [](const QPointer<AudioPlayback> &p) { return p->isPlaying(); });
}

std::unique_ptr<AudioCapture> MediaEngine::makeCapture(GstElement *source, const MediaStreamTrackPtr &track,
                                                       const PipelineStrand &strand) {
    QPointer<MediaEngine> self(this);
    std::weak_ptr<MediaStreamTrack> weak = track;
    return std::make_unique<AudioCapture>(
        source, track.get(),
        [self, weak](const QString &error) {
            const MediaStreamTrackPtr failed = weak.lock();
            if (!failed)
                return;
            if (!self || !failed->isOpenReported()) {
                failed->reportFailure(error);
                failed->stop();
                return;
            }
            self->onLiveInputFailed(failed, error);
        },
        strand);
}

void MediaEngine::moveInput(const LiveTrack &live, const QString &device) {
    const MediaStreamTrackPtr &track = live.track;
    // The old capture lets go of its device before the new one opens: both stop and start on the
    // track's strand, in that order.
    track->setSource(nullptr);
    GstElement *source = device.isEmpty() ? nullptr : createSourceElement(device, device == live.input.chosen);
    const bool silent = !source;
    if (silent)
        source = makeElement("audiotestsrc", {{"is-live", "true"}, {"wave", "silence"}, {"samplesperbuffer", "960"}});
    std::unique_ptr<AudioCapture> capture = makeCapture(source, track, live.input.strand);
    capture->start();
    track->setSource(std::move(capture));
    track->setDevice(silent ? QString() : device);
}

void MediaEngine::onLiveInputFailed(const MediaStreamTrackPtr &track, const QString &error) {
    const QString failed = track->device();
    // A server that went away or stopped answering fails every stream: that says nothing of the device.
    if (soundServerState() == SoundServerState::Answering && monitor_->contains(failed, AudioDeviceKind::Input))
        rememberFailedInput(failed, forgettings_);
    for (const LiveTrack &live : liveInputs()) {
        if (live.track != track)
            continue;
        const QString standIn = standInFor(live.input.chosen);
        qWarning("[MediaEngine] Microphone %s failed (%s); capturing from %s", qPrintable(failed), qPrintable(error),
                 standIn.isEmpty() ? "nothing" : qPrintable(standIn));
        moveInput(live, standIn);
    }
}

void MediaEngine::onDeviceRemoved(const AudioDevice &device) {
    if (device.kind == AudioDeviceKind::Input) {
        failedInputs_.remove(device.id);
        // The server would move the capture to whatever source is left, a speaker's monitor too.
        for (const LiveTrack &live : liveInputs()) {
            if (live.track->device() != device.id)
                continue;
            QStringList gone = failedInputs();
            gone << device.id;
            moveInput(live, deviceToOpen(live.input.chosen, AudioDeviceKind::Input, gone));
        }
    } else if (monitor_->devices(AudioDeviceKind::Output).isEmpty()) {
        // No output left: a call's audio plays nowhere, though on PipeWire its stream waits without an
        // error. It opens again on the first output that comes (review).
        playbacks_.removeAll(nullptr);
        // A playback's listeners may make or end playbacks meanwhile.
        const QList<QPointer<AudioPlayback>> playbacks = playbacks_;
        bool told = false;
        for (const QPointer<AudioPlayback> &playback : playbacks) {
            if (!playback || !playback->isHeard())
                continue;
            if (!std::exchange(told, true))
                qWarning("[MediaEngine] No audio output is left; call audio is heard nowhere until one comes");
            playback->dropOutput();
        }
    }
    Q_EMIT deviceRemoved(device);
}

void MediaEngine::onDeviceAdded(const AudioDevice &device) {
    if (device.kind == AudioDeviceKind::Input)
        forgetFailedInput(device.id);
    scheduleReview();
    Q_EMIT deviceAdded(device);
}

void MediaEngine::scheduleReview() {
    if (reviewScheduled_)
        return;
    reviewScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            reviewScheduled_ = false;
            review();
        },
        Qt::QueuedConnection);
}

void MediaEngine::review() {
    // A chosen microphone that is back takes its calls back; a silent call takes a new one.
    for (const LiveTrack &live : liveInputs()) {
        const QString &chosen = live.input.chosen;
        const QString now = live.track->device();
        const bool chosenIsBack = !chosen.isEmpty() && chosen != now && standInFor(chosen) == chosen;
        if (!chosenIsBack && !now.isEmpty())
            continue;
        const QString next = standInFor(chosen);
        if (!next.isEmpty() && next != now)
            moveInput(live, next);
    }
    // A chosen speaker that is back takes its calls back; a call heard nowhere takes any.
    playbacks_.removeAll(nullptr);
    for (const QPointer<AudioPlayback> &playback : std::as_const(playbacks_)) {
        if (!playback->isPlaying())
            continue;
        const bool chosenIsBack = !outputDeviceId_.isEmpty() && playback->outputName() != outputDeviceId_ &&
                                  monitor_->contains(outputDeviceId_, AudioDeviceKind::Output);
        if (!chosenIsBack && playback->isHeard())
            continue;
        if (const Result<> reopened = playback->switchOutput(); !reopened)
            qWarning("[MediaEngine] Call audio has no output yet: %s", qPrintable(reopened.error()));
    }
}

void MediaEngine::onServerReturned() {
    // Every stream died with the server, and what failed meanwhile failed with it.
    forgetFailedInputs();
    qInfo("[MediaEngine] The sound server is back; opening the call audio again");
    for (const LiveTrack &live : liveInputs())
        moveInput(live, standInFor(live.input.chosen));
    playbacks_.removeAll(nullptr);
    for (const QPointer<AudioPlayback> &playback : std::as_const(playbacks_)) {
        if (!playback->isPlaying())
            continue;
        if (const Result<> reopened = playback->switchOutput(); !reopened)
            qWarning("[MediaEngine] Call audio has no output yet: %s", qPrintable(reopened.error()));
    }
}

QString MediaEngine::inputLabel(const QString &id) const {
    for (const AudioDevice &device : inputDevices()) {
        if (device.id == id)
            return device.label.isEmpty() ? device.id : device.label;
    }
    return id;
}

void MediaEngine::refreshDevices() {
    if (monitor_)
        monitor_->refresh();
}

QCoro::Task<bool> MediaEngine::readDevices() {
    if (!monitor_)
        co_return false;
    co_return co_await monitor_->readNow();
}

QCoro::Task<Result<MediaStreamPtr>> MediaEngine::createToneStream(double frequencyHz, double volume) {
    GstElement *source =
        makeElement("audiotestsrc", {{"is-live", "true"}, {"wave", "sine"}, {"samplesperbuffer", "960"}});
    g_object_set(source, "freq", frequencyHz, "volume", volume, nullptr);
    co_return co_await openStream(source, QStringLiteral("Tone %1 Hz").arg(frequencyHz));
}

QCoro::Task<Result<MediaStreamPtr>> MediaEngine::openStream(GstElement *source, QString label, QString device,
                                                            QString chosen, PipelineStrand strand) {
    const auto timeout = options_.captureOpenTimeout;
    auto track = std::make_shared<MediaStreamTrack>(label);
    track->setDevice(device);
    std::unique_ptr<AudioCapture> capture =
        device.isEmpty() ? std::make_unique<AudioCapture>(source, track.get(), AudioCapture::FailureHandler(), strand)
                         : makeCapture(source, track, strand);
    capture->start();
    track->setSource(std::move(capture));
    // The limit fails only a source that has sent nothing by then. It and the notice of the first audio
    // both wait for the UI loop: a loop kept busy past the limit (a slow machine, a sanitizer build) must
    // not fail a source whose audio came in time.
    MediaStreamTrack *waiting = track.get();
    QPointer<MediaEngine> self(this);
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
    if (!device.isEmpty() && self)
        liveInputs_.push_back({track, chosen, strand});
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
    auto playback = std::make_unique<AudioPlayback>([engine](const QStringList &failedOutputs) -> GstElement * {
        if (!engine)
            return nullptr;
        // An output failed: the list may not have heard yet that it is gone, and the next choice should.
        if (!failedOutputs.isEmpty())
            engine->refreshDevices();
        return engine->createSinkElement(failedOutputs);
    });
    connect(playback.get(), &AudioPlayback::failed, this, [](const QString &error) {
        qWarning("[MediaEngine] Audio cannot be played on any output: %s", qPrintable(error));
    });
    playbacks_.removeAll(nullptr);
    playbacks_ << playback.get();
    return playback;
}

GstElement *MediaEngine::createSourceElement(const QString &deviceName, bool keep) const {
    if (!options_.systemAudio)
        return makeElement("audiotestsrc", {{"is-live", "true"}, {"wave", "silence"}, {"samplesperbuffer", "960"}});
    // Never the sound server's own pick: its default source can be a speaker's monitor.
    if (deviceName.isEmpty())
        return nullptr;
    GstElement *element = pulseElement("pulsesrc", deviceName, keep);
    // 20 ms capture buffers match the packet size and halve the thread wake-ups of 10 ms ones.
    if (element)
        g_object_set(element, "latency-time", gint64(20000), nullptr);
    return element;
}

GstElement *MediaEngine::createSinkElement(const QStringList &failedOutputs) const {
    if (!options_.systemAudio)
        return makeElement("fakesink", {{"sync", "false"}, {"async", "false"}});
    const QString name = deviceToOpen(outputDeviceId_, AudioDeviceKind::Output, failedOutputs);
    return name.isEmpty() ? nullptr : pulseElement("pulsesink", name, name == outputDeviceId_);
}

} // namespace kivora::media
