#pragma once

#include "libs/base/result.h"
#include "libs/media/audio_device.h"
#include "libs/media/gst_ref.h"

#include <QList>
#include <QObject>

#include <optional>

namespace kivora::media {

// The system's microphones and speakers, kept up to date as devices come and go. Monitor
// sources (the "what the speaker plays" inputs of PulseAudio) are not microphones and are hidden.
//
// Only the lists are kept, never the providers' device objects: a provider replaces those
// whenever a device changes (its default mark flips when another device becomes the default),
// and one kept past that is a dangling handle. Elements are built from the sound server's name.
class AudioDeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit AudioDeviceMonitor(QObject *parent = nullptr);
    ~AudioDeviceMonitor() override;

    // Lists the devices and starts watching; fails when no device provider runs.
    Result<> start();
    void stop();
    bool isRunning() const { return running_; }

    // Reads the provider's devices anew and brings the list in line, reporting each difference
    // as the provider's own messages would. The messages can be late, or lost to another monitor
    // on the same provider; this cannot.
    void refresh();

    QList<AudioDevice> devices(AudioDeviceKind kind) const;
    bool contains(const QString &id, AudioDeviceKind kind) const;
    // The PulseAudio name to open the listed device by; empty when it is not listed, or its
    // provider is another one, whose ids are only labels.
    QString soundServerName(const QString &id, AudioDeviceKind kind) const;

Q_SIGNALS:
    void deviceAdded(const kivora::media::AudioDevice &device);
    void deviceRemoved(const kivora::media::AudioDevice &device);
    // After every addition, removal or change.
    void devicesChanged();

private:
    // A listed device; named when its id is the sound server's own name for it.
    struct Entry {
        AudioDevice device;
        bool named = false;
    };

    static std::optional<Entry> describe(GstDevice *handle);
    // An entry of the same id and kind is updated in place; one that did not change reports nothing.
    void addDevice(const Entry &entry);
    void removeDevice(const AudioDevice &device);
    void replaceDevice(const std::optional<Entry> &previous, const std::optional<Entry> &current);
    const Entry *find(const QString &id, AudioDeviceKind kind) const;
    // The devices the provider lists now.
    std::vector<Entry> readDevices() const;
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer self);

    GstRef<GstDeviceMonitor> monitor_;
    std::vector<Entry> entries_;
    bool running_ = false;
};

} // namespace kivora::media
