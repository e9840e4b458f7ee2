#include "libs/media/audio_device_monitor.h"

#include <algorithm>

namespace kivora::media {

namespace {

QString stringProperty(const GstStructure *properties, const char *name) {
    return properties ? QString::fromUtf8(gst_structure_get_string(properties, name)) : QString();
}

} // namespace

std::optional<AudioDeviceMonitor::Entry> AudioDeviceMonitor::describe(GstDevice *handle) {
    if (!handle)
        return std::nullopt;
    AudioDevice device;
    if (gst_device_has_classes(handle, "Audio/Source"))
        device.kind = AudioDeviceKind::Input;
    else if (gst_device_has_classes(handle, "Audio/Sink"))
        device.kind = AudioDeviceKind::Output;
    else
        return std::nullopt;

    GstStructure *properties = gst_device_get_properties(handle);
    const bool isMonitor = stringProperty(properties, "device.class") == u"monitor";
    gboolean isDefault = FALSE;
    if (properties)
        gst_structure_get_boolean(properties, "is-default", &isDefault);
    if (properties)
        gst_structure_free(properties);
    if (isMonitor)
        return std::nullopt;
    device.isDefault = isDefault;

    gchar *label = gst_device_get_display_name(handle);
    device.label = QString::fromUtf8(label);
    g_free(label);

    // PulseAudio's devices carry the server's own name, which survives restarts; other
    // providers fall back to the label.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(handle), "internal-name")) {
        gchar *name = nullptr;
        g_object_get(handle, "internal-name", &name, nullptr);
        device.id = QString::fromUtf8(name);
        g_free(name);
    }
    const bool named = !device.id.isEmpty();
    if (!named)
        device.id = device.label;
    return Entry{device, named};
}

AudioDeviceMonitor::AudioDeviceMonitor(QObject *parent) : QObject(parent) {}

AudioDeviceMonitor::~AudioDeviceMonitor() { stop(); }

Result<> AudioDeviceMonitor::start() {
    if (running_)
        return {};
    monitor_ = GstRef<GstDeviceMonitor>::adopt(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor_.get(), "Audio/Source", nullptr);
    gst_device_monitor_add_filter(monitor_.get(), "Audio/Sink", nullptr);
    GstBus *bus = gst_device_monitor_get_bus(monitor_.get());
    gst_bus_set_sync_handler(bus, &AudioDeviceMonitor::onBusMessage, this, nullptr);
    gst_object_unref(bus);
    if (!gst_device_monitor_start(monitor_.get())) {
        stop();
        return Failure(QStringLiteral("no audio device provider could be started"));
    }
    running_ = true;
    for (const Entry &entry : readDevices())
        addDevice(entry);
    return {};
}

std::vector<AudioDeviceMonitor::Entry> AudioDeviceMonitor::readDevices() const {
    std::vector<Entry> entries;
    GList *devices = gst_device_monitor_get_devices(monitor_.get());
    for (GList *item = devices; item; item = item->next) {
        if (const auto entry = describe(GST_DEVICE(item->data)))
            entries.push_back(*entry);
    }
    g_list_free_full(devices, gst_object_unref);
    return entries;
}

void AudioDeviceMonitor::refresh() {
    if (!running_)
        return;
    const std::vector<Entry> current = readDevices();
    std::vector<AudioDevice> gone;
    for (const Entry &entry : entries_) {
        const bool listed = std::any_of(current.begin(), current.end(), [&entry](const Entry &e) {
            return e.device.id == entry.device.id && e.device.kind == entry.device.kind;
        });
        if (!listed)
            gone.push_back(entry.device);
    }
    for (const AudioDevice &device : gone)
        removeDevice(device);
    for (const Entry &entry : current)
        addDevice(entry);
}

void AudioDeviceMonitor::stop() {
    if (!monitor_)
        return;
    if (running_)
        gst_device_monitor_stop(monitor_.get());
    GstBus *bus = gst_device_monitor_get_bus(monitor_.get());
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    monitor_.reset();
    entries_.clear();
    running_ = false;
}

QList<AudioDevice> AudioDeviceMonitor::devices(AudioDeviceKind kind) const {
    QList<AudioDevice> result;
    for (const Entry &entry : entries_) {
        if (entry.device.kind == kind)
            result << entry.device;
    }
    return result;
}

const AudioDeviceMonitor::Entry *AudioDeviceMonitor::find(const QString &id, AudioDeviceKind kind) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry &e) { return e.device.id == id && e.device.kind == kind; });
    return found == entries_.end() ? nullptr : &*found;
}

bool AudioDeviceMonitor::contains(const QString &id, AudioDeviceKind kind) const { return find(id, kind) != nullptr; }

QString AudioDeviceMonitor::soundServerName(const QString &id, AudioDeviceKind kind) const {
    const Entry *entry = find(id, kind);
    return entry && entry->named ? entry->device.id : QString();
}

void AudioDeviceMonitor::addDevice(const Entry &entry) {
    const auto same = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) {
        return e.device.id == entry.device.id && e.device.kind == entry.device.kind;
    });
    if (same != entries_.end()) {
        if (same->device == entry.device && same->named == entry.named)
            return;
        *same = entry;
        Q_EMIT devicesChanged();
        return;
    }
    entries_.push_back(entry);
    Q_EMIT deviceAdded(entry.device);
    Q_EMIT devicesChanged();
}

void AudioDeviceMonitor::removeDevice(const AudioDevice &device) {
    const auto gone = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) {
        return e.device.id == device.id && e.device.kind == device.kind;
    });
    if (gone == entries_.end())
        return;
    const AudioDevice removed = gone->device;
    entries_.erase(gone);
    Q_EMIT deviceRemoved(removed);
    Q_EMIT devicesChanged();
}

void AudioDeviceMonitor::replaceDevice(const std::optional<Entry> &previous, const std::optional<Entry> &current) {
    const bool sameDevice = previous && current && previous->device.id == current->device.id &&
                            previous->device.kind == current->device.kind;
    if (previous && !sameDevice)
        removeDevice(previous->device);
    if (current)
        addDevice(*current);
}

// Runs on the provider's thread: the devices are read into plain values there and let go at once,
// so no device object of the provider outlives its message.
GstBusSyncReply AudioDeviceMonitor::onBusMessage(GstBus *, GstMessage *message, gpointer self) {
    auto *monitor = static_cast<AudioDeviceMonitor *>(self);
    GstDevice *device = nullptr;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_DEVICE_ADDED: {
        gst_message_parse_device_added(message, &device);
        const std::optional<Entry> added = describe(device);
        gst_clear_object(&device);
        if (added)
            QMetaObject::invokeMethod(
                monitor, [monitor, added] { monitor->addDevice(*added); }, Qt::QueuedConnection);
        break;
    }
    case GST_MESSAGE_DEVICE_REMOVED: {
        gst_message_parse_device_removed(message, &device);
        const std::optional<Entry> removed = describe(device);
        gst_clear_object(&device);
        if (removed)
            QMetaObject::invokeMethod(
                monitor, [monitor, removed] { monitor->removeDevice(removed->device); }, Qt::QueuedConnection);
        break;
    }
    case GST_MESSAGE_DEVICE_CHANGED: {
        GstDevice *previousDevice = nullptr;
        gst_message_parse_device_changed(message, &device, &previousDevice);
        const std::optional<Entry> current = describe(device);
        const std::optional<Entry> previous = describe(previousDevice);
        gst_clear_object(&device);
        gst_clear_object(&previousDevice);
        if (current || previous)
            QMetaObject::invokeMethod(
                monitor, [monitor, previous, current] { monitor->replaceDevice(previous, current); },
                Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace kivora::media
