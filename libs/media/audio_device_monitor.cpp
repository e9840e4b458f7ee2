#include "libs/media/audio_device_monitor.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

namespace kivora::media {

namespace {

// Readings of every connection are ordered by this, so that a late answer of an older reading never
// undoes a newer one.
std::atomic<quint64> nextSerial{1};

bool sameDevice(const AudioDevice &a, const AudioDevice &b) { return a.id == b.id && a.kind == b.kind; }

QString labelOf(const char *description, const char *name) {
    return QString::fromUtf8(description && *description ? description : name);
}

} // namespace

// One connection to the sound server, served by PulseAudio's own thread. Readings started by the
// server's change events are handed to the monitor's thread as queued calls.
class AudioDeviceMonitor::Connection {
public:
    explicit Connection(AudioDeviceMonitor *owner) : owner_(owner), loop_(pa_threaded_mainloop_new()) {
        pa_threaded_mainloop_set_name(loop_, "kivora-devices");
        pa_threaded_mainloop_start(loop_);
    }

    ~Connection() {
        // Stopping joins the thread: no callback runs, and nothing is posted, afterwards.
        pa_threaded_mainloop_stop(loop_);
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_free(loop_);
    }

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Blocks until the server answers or refuses; watches its devices and defaults from then on.
    Result<> connect(pa_context_flags_t flags) {
        pa_threaded_mainloop_lock(loop_);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Kivora");
        pa_context_set_state_callback(context_, &Connection::onStateChanged, this);
        pa_context_set_subscribe_callback(context_, &Connection::onServerEvent, this);
        Result<> result;
        if (pa_context_connect(context_, nullptr, flags, nullptr) < 0) {
            result = Failure(QStringLiteral("no sound server could be reached"));
        } else {
            while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) &&
                   pa_context_get_state(context_) != PA_CONTEXT_READY)
                pa_threaded_mainloop_wait(loop_);
            if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
                result = Failure(QStringLiteral("the sound server refused the connection"));
            } else {
                const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                         PA_SUBSCRIPTION_MASK_SERVER);
                if (pa_operation *subscribing = pa_context_subscribe(context_, mask, nullptr, nullptr))
                    pa_operation_unref(subscribing);
                ready_ = true;
            }
        }
        pa_threaded_mainloop_unlock(loop_);
        return result;
    }

    // Blocks until the server has told its devices and defaults; nothing when it is gone.
    std::optional<Snapshot> readNow() {
        pa_threaded_mainloop_lock(loop_);
        bool finished = false;
        std::optional<Snapshot> result;
        if (ready_) {
            startReading([this, &finished, &result](Reading &reading) {
                if (!reading.failed)
                    result = std::move(reading.snapshot);
                finished = true;
                pa_threaded_mainloop_signal(loop_, 0);
            });
            while (!finished)
                pa_threaded_mainloop_wait(loop_);
        }
        pa_threaded_mainloop_unlock(loop_);
        return result;
    }

private:
    struct Reading {
        Snapshot snapshot;
        int pending = 0;
        bool failed = false;
        std::function<void(Reading &)> done;
    };

    // On PulseAudio's thread, or with its loop locked.
    void startReading(std::function<void(Reading &)> done) {
        auto *reading = new Reading;
        reading->snapshot.serial = nextSerial++;
        reading->done = std::move(done);
        reading->pending = 1; // held until every operation has started
        track(reading, pa_context_get_server_info(context_, &Connection::onServerInfo, reading));
        track(reading, pa_context_get_sink_info_list(context_, &Connection::onSink, reading));
        track(reading, pa_context_get_source_info_list(context_, &Connection::onSource, reading));
        finishOne(reading);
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
        reading->done(*reading);
        delete reading;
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
        if (info)
            r->snapshot.devices.push_back(
                {QString::fromUtf8(info->name), labelOf(info->description, info->name), AudioDeviceKind::Output});
    }

    static void onSource(pa_context *, const pa_source_info *info, int eol, void *self) {
        auto *r = static_cast<Reading *>(self);
        if (eol < 0)
            r->failed = true;
        // A monitor is the echo of an output, not a microphone.
        if (info && info->monitor_of_sink == PA_INVALID_INDEX)
            r->snapshot.devices.push_back(
                {QString::fromUtf8(info->name), labelOf(info->description, info->name), AudioDeviceKind::Input});
    }

    static void onStateChanged(pa_context *context, void *self) {
        auto *connection = static_cast<Connection *>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state) && connection->ready_) {
            connection->ready_ = false;
            AudioDeviceMonitor *owner = connection->owner_;
            QMetaObject::invokeMethod(
                owner,
                [owner, connection] {
                    if (owner->connection_.get() == connection)
                        owner->onConnectionLost();
                },
                Qt::QueuedConnection);
        }
        pa_threaded_mainloop_signal(connection->loop_, 0);
    }

    // Every change to a device or to the defaults is answered with one fresh reading; changes that
    // come while one is under way are taken by one more after it.
    static void onServerEvent(pa_context *, pa_subscription_event_type_t, uint32_t, void *self) {
        auto *connection = static_cast<Connection *>(self);
        if (connection->reading_) {
            connection->readAgain_ = true;
            return;
        }
        connection->readForOwner();
    }

    void readForOwner() {
        reading_ = true;
        startReading([this](Reading &reading) {
            if (!reading.failed) {
                AudioDeviceMonitor *owner = owner_;
                QMetaObject::invokeMethod(
                    owner, [owner, snapshot = std::move(reading.snapshot)] { owner->apply(snapshot); },
                    Qt::QueuedConnection);
            }
            reading_ = false;
            if (readAgain_ && ready_) {
                readAgain_ = false;
                readForOwner();
            }
        });
    }

    AudioDeviceMonitor *owner_;
    pa_threaded_mainloop *loop_;
    pa_context *context_ = nullptr;
    bool ready_ = false;
    bool reading_ = false;
    bool readAgain_ = false;
};

AudioDeviceMonitor::AudioDeviceMonitor(QObject *parent) : QObject(parent) {
    reconnect_.setInterval(2000);
    connect(&reconnect_, &QTimer::timeout, this, &AudioDeviceMonitor::refresh);
}

AudioDeviceMonitor::~AudioDeviceMonitor() { stop(); }

Result<> AudioDeviceMonitor::start() {
    if (connection_)
        return {};
    auto connection = std::make_unique<Connection>(this);
    // Only the first attempt may start a server; later ones look for one that came by itself.
    const bool first = !reconnect_.isActive();
    if (const Result<> connected = connection->connect(first ? PA_CONTEXT_NOFLAGS : PA_CONTEXT_NOAUTOSPAWN);
        !connected) {
        reconnect_.start();
        setState(SoundServerState::Absent);
        return connected;
    }
    reconnect_.stop();
    connection_ = std::move(connection);
    setState(SoundServerState::Answering);
    refresh();
    return {};
}

void AudioDeviceMonitor::stop() {
    reconnect_.stop();
    connection_.reset();
    devices_.clear();
    defaultSink_.clear();
    defaultSource_.clear();
}

void AudioDeviceMonitor::refresh() {
    if (!connection_) {
        if (reconnect_.isActive())
            (void)start(); // start reads on success
        return;
    }
    if (std::optional<Snapshot> snapshot = connection_->readNow())
        apply(*snapshot);
}

void AudioDeviceMonitor::onConnectionLost() {
    connection_.reset();
    qWarning("[AudioDeviceMonitor] The sound server went away; its devices are gone until it is back");
    apply(Snapshot{nextSerial++, {}, {}, {}});
    reconnect_.start();
    setState(SoundServerState::Absent);
}

void AudioDeviceMonitor::setState(SoundServerState state) {
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged(state);
}

void AudioDeviceMonitor::apply(const Snapshot &snapshot) {
    if (snapshot.serial < appliedSerial_)
        return; // an older reading answered late
    appliedSerial_ = snapshot.serial;
    // The whole new state first, the reports after: a listener reads the defaults that hold now (a
    // stand-in for a microphone gone is the new default), and may itself read the server anew.
    const std::vector<AudioDevice> previous = std::exchange(devices_, snapshot.devices);
    const bool sourceMoved = snapshot.defaultSource != defaultSource_;
    const bool sinkMoved = snapshot.defaultSink != defaultSink_;
    defaultSource_ = snapshot.defaultSource;
    defaultSink_ = snapshot.defaultSink;
    // A newer reading applied by a listener has reported everything from here on itself.
    const auto superseded = [this, serial = snapshot.serial] { return appliedSerial_ != serial; };
    for (const AudioDevice &device : previous) {
        if (std::any_of(snapshot.devices.begin(), snapshot.devices.end(),
                        [&device](const AudioDevice &d) { return sameDevice(d, device); }))
            continue;
        Q_EMIT deviceRemoved(device);
        Q_EMIT devicesChanged();
        if (superseded())
            return;
    }
    for (const AudioDevice &device : snapshot.devices) {
        const auto before = std::find_if(previous.begin(), previous.end(),
                                         [&device](const AudioDevice &d) { return sameDevice(d, device); });
        if (before != previous.end() && *before == device)
            continue;
        if (before == previous.end())
            Q_EMIT deviceAdded(device);
        Q_EMIT devicesChanged();
        if (superseded())
            return;
    }
    if (sourceMoved)
        Q_EMIT defaultChanged(AudioDeviceKind::Input);
    if (sinkMoved && !superseded())
        Q_EMIT defaultChanged(AudioDeviceKind::Output);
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
