#pragma once

#include "libs/base/result.h"
#include "libs/media/audio_device.h"
#include "libs/media/gst_ref.h"

#include <QList>
#include <QObject>

namespace kivora::media {

// The system's microphones and speakers, kept up to date as devices come and go. Monitor
// sources (the "what the speaker plays" inputs of PulseAudio) are not microphones and are hidden.
class AudioDeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit AudioDeviceMonitor(QObject *parent = nullptr);
    ~AudioDeviceMonitor() override;

    // Lists the devices and starts watching; fails when no device provider runs.
    Result<> start();
    void stop();
    bool isRunning() const { return running_; }

    QList<AudioDevice> devices(AudioDeviceKind kind) const;
    bool contains(const QString &id, AudioDeviceKind kind) const;
    // A new, unparented source or sink element for the device; nullptr when it is not known.
    GstElement *createElement(const QString &id, AudioDeviceKind kind) const;

Q_SIGNALS:
    void deviceAdded(const kivora::media::AudioDevice &device);
    void deviceRemoved(const kivora::media::AudioDevice &device);
    // After every addition, removal or change.
    void devicesChanged();

private:
    struct Entry {
        AudioDevice device;
        GstRef<GstDevice> handle;
    };

    void addDevice(GstRef<GstDevice> handle);
    void removeDevice(GstDevice *handle);
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer self);

    GstRef<GstDeviceMonitor> monitor_;
    std::vector<Entry> entries_;
    bool running_ = false;
};

} // namespace kivora::media
