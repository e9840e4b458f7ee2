#include "libs/media/audio_device_monitor.h"

namespace kivora::media {

namespace {

QString stringProperty(const GstStructure *properties, const char *name) {
    return properties ? QString::fromUtf8(gst_structure_get_string(properties, name)) : QString();
}

std::optional<AudioDevice> describe(GstDevice *handle) {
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
    if (device.id.isEmpty())
        device.id = device.label;
    return device;
}

} // namespace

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
    GList *devices = gst_device_monitor_get_devices(monitor_.get());
    for (GList *item = devices; item; item = item->next)
        addDevice(GstRef<GstDevice>::adopt(GST_DEVICE(item->data)));
    g_list_free(devices);
    return {};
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

bool AudioDeviceMonitor::contains(const QString &id, AudioDeviceKind kind) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry &e) { return e.device.id == id && e.device.kind == kind; });
}

GstElement *AudioDeviceMonitor::createElement(const QString &id, AudioDeviceKind kind) const {
    for (const Entry &entry : entries_) {
        if (entry.device.id == id && entry.device.kind == kind)
            return gst_device_create_element(entry.handle.get(), nullptr);
    }
    return nullptr;
}

void AudioDeviceMonitor::addDevice(GstRef<GstDevice> handle) {
    const auto device = describe(handle.get());
    if (!device)
        return;
    const auto same = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) {
        return e.device.id == device->id && e.device.kind == device->kind;
    });
    if (same != entries_.end()) {
        same->handle = std::move(handle);
        same->device = *device;
        Q_EMIT devicesChanged();
        return;
    }
    entries_.push_back({*device, std::move(handle)});
    Q_EMIT deviceAdded(*device);
    Q_EMIT devicesChanged();
}

void AudioDeviceMonitor::removeDevice(GstDevice *handle) {
    const auto gone =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.handle.get() == handle; });
    if (gone == entries_.end())
        return;
    const AudioDevice device = gone->device;
    entries_.erase(gone);
    Q_EMIT deviceRemoved(device);
    Q_EMIT devicesChanged();
}

GstBusSyncReply AudioDeviceMonitor::onBusMessage(GstBus *, GstMessage *message, gpointer self) {
    auto *monitor = static_cast<AudioDeviceMonitor *>(self);
    GstDevice *device = nullptr;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_DEVICE_ADDED:
        gst_message_parse_device_added(message, &device);
        QMetaObject::invokeMethod(
            monitor, [monitor, device] { monitor->addDevice(GstRef<GstDevice>::adopt(device)); }, Qt::QueuedConnection);
        break;
    case GST_MESSAGE_DEVICE_REMOVED:
        gst_message_parse_device_removed(message, &device);
        QMetaObject::invokeMethod(
            monitor,
            [monitor, device] {
                monitor->removeDevice(device);
                gst_object_unref(device);
            },
            Qt::QueuedConnection);
        break;
    case GST_MESSAGE_DEVICE_CHANGED: {
        GstDevice *previous = nullptr;
        gst_message_parse_device_changed(message, &device, &previous);
        QMetaObject::invokeMethod(
            monitor,
            [monitor, device, previous] {
                monitor->removeDevice(previous);
                gst_object_unref(previous);
                monitor->addDevice(GstRef<GstDevice>::adopt(device));
            },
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
