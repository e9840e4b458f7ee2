#include "libs/media/audio_device_monitor.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <QHash>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <utility>

namespace kivora::media {

namespace {

// Readings of every connection are ordered by this, so that a late answer of an older reading never
// undoes a newer one, and a caller waits for a reading started after it asked.
std::atomic<quint64> nextSerial{1};
// Attempts to connect, of every monitor: an answer tagged with an attempt no longer current is dropped.
std::atomic<quint64> nextAttempt{1};

bool sameDevice(const AudioDevice &a, const AudioDevice &b) { return a.id == b.id && a.kind == b.kind; }

QString labelOf(const char *description, const char *name) {
    return QString::fromUtf8(description && *description ? description : name);
}

// The device a stream of this process must stay on; "" for any other stream.
QString keptOn(const pa_proplist *properties) {
    const char *wanted = pa_proplist_gets(properties, AudioDeviceMonitor::keepOnProperty);
    const char *process = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID);
    if (!wanted || !process || QByteArray(process) != QByteArray::number(qint64(getpid())))
        return {};
    return QString::fromUtf8(wanted);
}

} // namespace

// One connection to the sound server at a time, served by PulseAudio's own thread; a new attempt
// replaces the context of the one before. What it learns is handed to the monitor's thread as
// queued calls, tagged with the attempt they belong to.
class AudioDeviceMonitor::Connection {
public:
    explicit Connection(AudioDeviceMonitor *owner) : owner_(owner), loop_(pa_threaded_mainloop_new()) {
        pa_threaded_mainloop_set_name(loop_, "kivora-devices");
        pa_threaded_mainloop_start(loop_);
    }

    ~Connection() {
        // Stopping joins the thread: no callback runs, and nothing is posted, afterwards.
        pa_threaded_mainloop_stop(loop_);
        dropContext();
        pa_threaded_mainloop_free(loop_);
    }

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    quint64 attempt() const { return attempt_; }
    // The latest reading whose answer is on its way to the monitor (as a queued call), 0 for none.
    quint64 answered() const { return answered_; }

    // Connects anew on PulseAudio's thread (an autospawned server is waited for there); the outcome
    // reaches the monitor as onConnected or onConnectionEnded.
    void connect(pa_context_flags_t flags) {
        pa_threaded_mainloop_lock(loop_);
        attempt_ = nextAttempt++;
        flags_ = flags;
        pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop_), &Connection::connectOnLoop, this);
        pa_threaded_mainloop_unlock(loop_);
    }

    // Starts a reading of the devices, the defaults and this process's kept streams; its answer
    // reaches the monitor as onReading. Returns its serial; 0 when the server is not ready.
    quint64 read() {
        pa_threaded_mainloop_lock(loop_);
        const quint64 serial = ready_ ? startReading(nullptr) : 0;
        pa_threaded_mainloop_unlock(loop_);
        return serial;
    }

private:
    struct KeptStream {
        bool recording = false;
        uint32_t index = PA_INVALID_INDEX;
        uint32_t device = PA_INVALID_INDEX;
        QString wanted;
    };

    struct Reading {
        Connection *connection = nullptr;
        pa_context *context = nullptr;
        quint64 attempt = 0;
        Snapshot snapshot;
        QHash<QString, uint32_t> sinks;
        QHash<QString, uint32_t> sources;
        std::vector<KeptStream> kept;
        int pending = 0;
        bool failed = false;
        std::function<void()> then;
    };

    // On PulseAudio's thread.
    static void connectOnLoop(pa_mainloop_api *, void *self) {
        auto *connection = static_cast<Connection *>(self);
        connection->dropContext();
        connection->contextAttempt_ = connection->attempt_;
        pa_context *context = pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), "Kivora");
        connection->context_ = context;
        pa_context_set_state_callback(context, &Connection::onStateChanged, connection);
        pa_context_set_subscribe_callback(context, &Connection::onServerEvent, connection);
        if (pa_context_connect(context, nullptr, connection->flags_, nullptr) < 0)
            connection->postEnded(false);
    }

    // On PulseAudio's thread, or with its loop locked.
    void dropContext() {
        if (!context_)
            return;
        // Disconnecting cancels the readings under way, whose ends must not start new ones.
        ready_ = false;
        readAgain_ = false;
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
        reading_ = false;
    }

    void postEnded(bool wasReady) {
        AudioDeviceMonitor *owner = owner_;
        QMetaObject::invokeMethod(
            owner,
            [owner, attempt = contextAttempt_, wasReady] {
                if (owner->connection_ && owner->connection_->attempt() == attempt)
                    owner->onConnectionEnded(wasReady);
            },
            Qt::QueuedConnection);
    }

    static void onStateChanged(pa_context *context, void *self) {
        auto *connection = static_cast<Connection *>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        AudioDeviceMonitor *owner = connection->owner_;
        if (state == PA_CONTEXT_READY) {
            const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                     PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                                     PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
            if (pa_operation *subscribing = pa_context_subscribe(context, mask, nullptr, nullptr))
                pa_operation_unref(subscribing);
            connection->ready_ = true;
            QMetaObject::invokeMethod(
                owner,
                [owner, attempt = connection->contextAttempt_] {
                    if (owner->connection_ && owner->connection_->attempt() == attempt)
                        owner->onConnected();
                },
                Qt::QueuedConnection);
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            const bool wasReady = connection->ready_;
            connection->ready_ = false;
            pa_context_set_state_callback(context, nullptr, nullptr);
            connection->postEnded(wasReady);
        }
    }

    // Every change to a device, a default or a stream is answered with one fresh reading; changes
    // that come while one is under way are taken by one more after it.
    static void onServerEvent(pa_context *, pa_subscription_event_type_t, uint32_t, void *self) {
        auto *connection = static_cast<Connection *>(self);
        if (connection->reading_) {
            connection->readAgain_ = true;
            return;
        }
        connection->readForEvents();
    }

    void readForEvents() {
        reading_ = true;
        startReading([this] {
            reading_ = false;
            if (readAgain_ && ready_) {
                readAgain_ = false;
                readForEvents();
            }
        });
    }

    // then: run on PulseAudio's thread once the reading is over, answered or not.
    quint64 startReading(std::function<void()> then) {
        auto *reading = new Reading;
        reading->connection = this;
        reading->context = context_;
        reading->attempt = contextAttempt_;
        reading->snapshot.serial = nextSerial++;
        reading->then = std::move(then);
        reading->pending = 1; // held until every operation has started
        const quint64 serial = reading->snapshot.serial;
        track(reading, pa_context_get_server_info(context_, &Connection::onServerInfo, reading));
        track(reading, pa_context_get_sink_info_list(context_, &Connection::onSink, reading));
        track(reading, pa_context_get_source_info_list(context_, &Connection::onSource, reading));
        track(reading, pa_context_get_sink_input_info_list(context_, &Connection::onSinkInput, reading));
        track(reading, pa_context_get_source_output_info_list(context_, &Connection::onSourceOutput, reading));
        finishOne(reading);
        return serial;
    }

    // An operation counts as finished once it is done or cancelled (the server went away meanwhile).
    static void track(Reading *reading, pa_operation *operation) {
        if (!operation) {
            reading->failed = true;
            return;
        }
        ++reading->pending;
        pa_operation_set_state_callback(
            operation,
            [](pa_operation *op, void *self) {
                auto *r = static_cast<Reading *>(self);
                const pa_operation_state_t state = pa_operation_get_state(op);
                if (state == PA_OPERATION_RUNNING)
                    return;
                if (state == PA_OPERATION_CANCELLED)
                    r->failed = true;
                finishOne(r);
            },
            reading);
        pa_operation_unref(operation);
    }

    static void finishOne(Reading *reading) {
        if (--reading->pending > 0)
            return;
        Snapshot &snapshot = reading->snapshot;
        for (AudioDevice &device : snapshot.devices)
            device.isDefault =
                device.id == (device.kind == AudioDeviceKind::Input ? snapshot.defaultSource : snapshot.defaultSink);
        Connection *connection = reading->connection;
        if (!reading->failed && reading->context == connection->context_) {
            connection->keepStreams(*reading);
            connection->answered_ = std::max(connection->answered_.load(), snapshot.serial);
            AudioDeviceMonitor *owner = connection->owner_;
            QMetaObject::invokeMethod(
                owner,
                [owner, attempt = reading->attempt, snapshot = std::move(snapshot)] {
                    if (owner->connection_ && owner->connection_->attempt() == attempt)
                        owner->onReading(snapshot);
                },
                Qt::QueuedConnection);
        }
        if (reading->then)
            reading->then();
        delete reading;
    }

    // Streams the server moved off the device they keep to are moved back, while it is there. A stream
    // moved back a moment ago is left to settle: a server that insisted would otherwise be answered with
    // a move at each of its events.
    void keepStreams(const Reading &reading) {
        const auto now = std::chrono::steady_clock::now();
        movedBack_.removeIf([now](const auto &entry) { return now - entry.value() >= settleTime; });
        for (const KeptStream &stream : reading.kept) {
            const uint32_t target =
                (stream.recording ? reading.sources : reading.sinks).value(stream.wanted, PA_INVALID_INDEX);
            // A stream not on any device yet is still being connected (PipeWire links it a moment after).
            if (target == PA_INVALID_INDEX || stream.device == PA_INVALID_INDEX || target == stream.device)
                continue;
            const quint64 key = (quint64(stream.recording) << 32) | stream.index;
            if (const auto last = movedBack_.find(key); last != movedBack_.end() && now - *last < settleTime)
                continue;
            movedBack_.insert(key, now);
            qInfo("[AudioDeviceMonitor] The server moved a %s stream off %s; moving it back",
                  stream.recording ? "recording" : "playback", qPrintable(stream.wanted));
            pa_operation *moving =
                stream.recording
                    ? pa_context_move_source_output_by_index(context_, stream.index, target, nullptr, nullptr)
                    : pa_context_move_sink_input_by_index(context_, stream.index, target, nullptr, nullptr);
            if (moving)
                pa_operation_unref(moving);
        }
    }

    static void onServerInfo(pa_context *, const pa_server_info *info, void *self) {
        auto *r = static_cast<Reading *>(self);
        if (!info) {
            r->failed = true;
            return;
        }
        r->snapshot.defaultSink = QString::fromUtf8(info->default_sink_name);
        r->snapshot.defaultSource = QString::fromUtf8(info->default_source_name);
    }

    static void onSink(pa_context *, const pa_sink_info *info, int eol, void *self) {
        auto *r = static_cast<Reading *>(self);
        if (eol < 0)
            r->failed = true;
        if (!info)
            return;
        const QString name = QString::fromUtf8(info->name);
        r->sinks.insert(name, info->index);
        r->snapshot.devices.push_back({name, labelOf(info->description, info->name), AudioDeviceKind::Output});
    }

    static void onSource(pa_context *, const pa_source_info *info, int eol, void *self) {
        auto *r = static_cast<Reading *>(self);
        if (eol < 0)
            r->failed = true;
        if (!info)
            return;
        const QString name = QString::fromUtf8(info->name);
        r->sources.insert(name, info->index);
        // A monitor is the echo of an output, not a microphone.
        if (info->monitor_of_sink != PA_INVALID_INDEX)
            return;
        r->snapshot.devices.push_back({name, labelOf(info->description, info->name), AudioDeviceKind::Input});
        if (info->state == PA_SOURCE_SUSPENDED)
            r->snapshot.suspendedInputs << name;
    }

    static void onSinkInput(pa_context *, const pa_sink_input_info *info, int eol, void *self) {
        auto *r = static_cast<Reading *>(self);
        if (eol < 0)
            r->failed = true;
        if (!info)
            return;
        if (QString wanted = keptOn(info->proplist); !wanted.isEmpty())
            r->kept.push_back({false, info->index, info->sink, std::move(wanted)});
    }

    static void onSourceOutput(pa_context *, const pa_source_output_info *info, int eol, void *self) {
        auto *r = static_cast<Reading *>(self);
        if (eol < 0)
            r->failed = true;
        if (!info)
            return;
        if (QString wanted = keptOn(info->proplist); !wanted.isEmpty())
            r->kept.push_back({true, info->index, info->source, std::move(wanted)});
    }

    AudioDeviceMonitor *owner_;
    pa_threaded_mainloop *loop_;
    // Written with the loop locked, read by the monitor's thread to filter late answers.
    std::atomic<quint64> attempt_{0};
    // Written on PulseAudio's thread, read by the monitor's.
    std::atomic<quint64> answered_{0};
    // On PulseAudio's thread, or with its loop locked.
    pa_context_flags_t flags_ = PA_CONTEXT_NOFLAGS;
    quint64 contextAttempt_ = 0;
    pa_context *context_ = nullptr;
    bool ready_ = false;
    bool reading_ = false;
    bool readAgain_ = false;
    // When each kept stream was last moved back, by direction and index.
    static constexpr std::chrono::milliseconds settleTime{500};
    QHash<quint64, std::chrono::steady_clock::time_point> movedBack_;
};

AudioDeviceMonitor::AudioDeviceMonitor(QObject *parent) : QObject(parent) {
    reconnect_.setInterval(1000);
    reconnect_.setSingleShot(true);
    connect(&reconnect_, &QTimer::timeout, this, &AudioDeviceMonitor::connectNow);
}

AudioDeviceMonitor::~AudioDeviceMonitor() { stop(); }

void AudioDeviceMonitor::start() {
    if (connection_)
        return;
    connection_ = std::make_unique<Connection>(this);
    connectNow();
}

void AudioDeviceMonitor::stop() {
    reconnect_.stop();
    connection_.reset();
    connected_ = false;
    devices_.clear();
    defaultSink_.clear();
    defaultSource_.clear();
    suspendedInputs_.clear();
    resolveWaiters(false, std::numeric_limits<quint64>::max());
}

void AudioDeviceMonitor::connectNow() {
    if (!connection_)
        return;
    connected_ = false;
    // Only the first attempt may start a server; later ones look for one that came by itself.
    connection_->connect(everTried_ ? PA_CONTEXT_NOAUTOSPAWN : PA_CONTEXT_NOFLAGS);
    everTried_ = true;
}

void AudioDeviceMonitor::onConnected() {
    connected_ = true;
    reconnect_.stop();
    setState(SoundServerState::Answering);
    const quint64 serial = connection_->read();
    for (const std::shared_ptr<Waiter> &waiter : waiters_) {
        if (waiter->serial == 0)
            waiter->serial = serial;
    }
}

void AudioDeviceMonitor::onConnectionEnded(bool wasReady) {
    connected_ = false;
    if (!wasReady && state_ == SoundServerState::Connecting)
        qWarning("[AudioDeviceMonitor] No sound server could be reached; looking for one every second");
    // The state before the devices' removal is told: a listener asking why its device went must read
    // that the server went, not blame the device.
    const bool stateMoved = state_ != SoundServerState::Absent;
    state_ = SoundServerState::Absent;
    if (wasReady) {
        qWarning("[AudioDeviceMonitor] The sound server went away; its devices are gone until it is back");
        returning_ = true;
        apply(Snapshot{nextSerial++, {}, {}, {}, {}});
    }
    if (stateMoved)
        Q_EMIT stateChanged(SoundServerState::Absent);
    resolveWaiters(false, std::numeric_limits<quint64>::max());
    reconnect_.start();
}

void AudioDeviceMonitor::refresh() { (void)startReading(); }

QCoro::Task<bool> AudioDeviceMonitor::readNow() {
    const std::shared_ptr<Waiter> waiter = startReading();
    if (!waiter)
        co_return false;
    Pending<bool> answered = waiter->answered;
    const bool applied = co_await answered;
    co_return applied;
}

std::shared_ptr<AudioDeviceMonitor::Waiter> AudioDeviceMonitor::startReading() {
    if (!connection_)
        return nullptr;
    auto waiter = std::make_shared<Waiter>();
    if (!connected_ && state_ == SoundServerState::Absent) {
        waiter->answered.resolve(false); // nobody to ask; the next attempt to connect comes by itself
        return waiter;
    }
    waiter->serial = connected_ ? connection_->read() : 0;
    waiters_.push_back(waiter);
    QTimer::singleShot(answerBound, this, [this, weak = std::weak_ptr<Waiter>(waiter)] {
        if (const std::shared_ptr<Waiter> overdue = weak.lock())
            onReadingOverdue(overdue);
    });
    return waiter;
}

void AudioDeviceMonitor::onReadingOverdue(const std::shared_ptr<Waiter> &waiter) {
    const auto found = std::find(waiters_.begin(), waiters_.end(), waiter);
    if (found == waiters_.end())
        return;
    // Its answer is in, held up behind whatever kept this thread busy past the bound (a page being built
    // on a loaded machine): the server does answer, and that answer resolves the reading on its turn.
    if (waiter->serial != 0 && connection_ && connection_->answered() >= waiter->serial)
        return;
    waiters_.erase(found);
    if (state_ != SoundServerState::NotAnswering && state_ != SoundServerState::Absent)
        qWarning("[AudioDeviceMonitor] The sound server has not answered for %lld ms",
                 static_cast<long long>(answerBound.count()));
    if (state_ != SoundServerState::Absent)
        setState(SoundServerState::NotAnswering);
    waiter->answered.resolve(false);
}

void AudioDeviceMonitor::resolveWaiters(bool answered, quint64 upTo) {
    std::vector<std::shared_ptr<Waiter>> done;
    std::vector<std::shared_ptr<Waiter>> left;
    for (std::shared_ptr<Waiter> &waiter : waiters_)
        (waiter->serial != 0 && waiter->serial <= upTo ? done : left).push_back(std::move(waiter));
    if (upTo == std::numeric_limits<quint64>::max()) {
        for (std::shared_ptr<Waiter> &waiter : left)
            done.push_back(std::move(waiter));
        left.clear();
    }
    waiters_ = std::move(left);
    // A waiter resumes its caller here, who may ask again: the list is whole by now.
    for (const std::shared_ptr<Waiter> &waiter : done)
        waiter->answered.resolve(answered);
}

void AudioDeviceMonitor::onReading(const Snapshot &snapshot) {
    if (state_ == SoundServerState::NotAnswering)
        qWarning("[AudioDeviceMonitor] The sound server answers again");
    setState(SoundServerState::Answering);
    apply(snapshot);
    resolveWaiters(true, appliedSerial_);
    if (returning_ && !applying_) {
        returning_ = false;
        Q_EMIT serverReturned();
    }
}

void AudioDeviceMonitor::apply(const Snapshot &snapshot) {
    if (applying_) {
        queued_.push_back(snapshot);
        return;
    }
    applying_ = true;
    report(snapshot);
    while (!queued_.empty()) {
        const Snapshot next = std::move(queued_.front());
        queued_.pop_front();
        report(next);
    }
    applying_ = false;
}

void AudioDeviceMonitor::report(const Snapshot &snapshot) {
    if (snapshot.serial < appliedSerial_)
        return; // an older reading answered late
    appliedSerial_ = snapshot.serial;
    // The whole new state first, the reports after: a listener reads the defaults that hold now (a
    // stand-in for a microphone gone is the new default).
    const std::vector<AudioDevice> previous = std::exchange(devices_, snapshot.devices);
    const QStringList wasSuspended = std::exchange(suspendedInputs_, snapshot.suspendedInputs);
    const bool sourceMoved = snapshot.defaultSource != defaultSource_;
    const bool sinkMoved = snapshot.defaultSink != defaultSink_;
    defaultSource_ = snapshot.defaultSource;
    defaultSink_ = snapshot.defaultSink;
    for (const AudioDevice &device : previous) {
        if (std::none_of(snapshot.devices.begin(), snapshot.devices.end(),
                         [&device](const AudioDevice &d) { return sameDevice(d, device); })) {
            Q_EMIT deviceRemoved(device);
            Q_EMIT devicesChanged();
        }
    }
    for (const AudioDevice &device : snapshot.devices) {
        const auto before = std::find_if(previous.begin(), previous.end(),
                                         [&device](const AudioDevice &d) { return sameDevice(d, device); });
        if (before != previous.end() && *before == device)
            continue;
        if (before == previous.end())
            Q_EMIT deviceAdded(device);
        Q_EMIT devicesChanged();
    }
    for (const AudioDevice &device : snapshot.devices) {
        if (device.kind == AudioDeviceKind::Input && wasSuspended.contains(device.id) &&
            !snapshot.suspendedInputs.contains(device.id))
            Q_EMIT inputResumed(device);
    }
    if (sourceMoved)
        Q_EMIT defaultChanged(AudioDeviceKind::Input);
    if (sinkMoved)
        Q_EMIT defaultChanged(AudioDeviceKind::Output);
}

void AudioDeviceMonitor::setState(SoundServerState state) {
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged(state);
}

QList<AudioDevice> AudioDeviceMonitor::devices(AudioDeviceKind kind) const {
    QList<AudioDevice> result;
    for (const AudioDevice &device : devices_) {
        if (device.kind == kind)
            result << device;
    }
    return result;
}

bool AudioDeviceMonitor::contains(const QString &id, AudioDeviceKind kind) const {
    return std::any_of(devices_.begin(), devices_.end(),
                       [&](const AudioDevice &d) { return d.id == id && d.kind == kind; });
}

QString AudioDeviceMonitor::defaultDevice(AudioDeviceKind kind) const {
    const auto found = std::find_if(devices_.begin(), devices_.end(),
                                    [kind](const AudioDevice &d) { return d.kind == kind && d.isDefault; });
    return found == devices_.end() ? QString() : found->id;
}

} // namespace kivora::media
