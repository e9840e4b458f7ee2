#pragma once

#include "libs/base/result.h"
#include "libs/media/audio_device.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace kivora::media {

// The sound server's microphones and speakers and its default of each, kept up to date as devices
// come and go and as the desktop changes its defaults. Read over PulseAudio's protocol, which the
// pulsesrc and pulsesink elements speak too (PipeWire desktops serve it through pipewire-pulse), so
// an id here is the name those elements open. GStreamer's device providers are not used: on a
// PipeWire desktop its PipeWire provider hides PulseAudio's, and its devices carry no such name.
//
// Monitor sources (what a speaker plays) are not microphones and are never listed.
class AudioDeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit AudioDeviceMonitor(QObject *parent = nullptr);
    ~AudioDeviceMonitor() override;

    // Connects to the sound server, lists the devices and starts watching; fails when no server
    // answers. A server that goes away is reached again by the next refresh, or within seconds.
    Result<> start();
    void stop();
    bool isRunning() const { return connection_ != nullptr; }

    // Reads the server's devices and defaults now and brings the lists in line, reporting each
    // difference as its own change would have been reported.
    void refresh();

    QList<AudioDevice> devices(AudioDeviceKind kind) const;
    bool contains(const QString &id, AudioDeviceKind kind) const;
    // The listed device that is the server's default; "" when the default is not one of the listed
    // devices (a speaker's monitor) or there is none.
    QString defaultDevice(AudioDeviceKind kind) const;
    SoundServerState state() const { return state_; }

    // What one reading of the server holds; made on PulseAudio's thread.
    struct Snapshot {
        quint64 serial = 0;
        std::vector<AudioDevice> devices;
        QString defaultSink;
        QString defaultSource;
    };

Q_SIGNALS:
    void deviceAdded(const kivora::media::AudioDevice &device);
    void deviceRemoved(const kivora::media::AudioDevice &device);
    // After every addition, removal or change.
    void devicesChanged();
    // The server's default of that kind is another device now.
    void defaultChanged(kivora::media::AudioDeviceKind kind);
    void stateChanged(kivora::media::SoundServerState state);

private:
    class Connection;

    void apply(const Snapshot &snapshot);
    void onConnectionLost();
    void setState(SoundServerState state);

    std::unique_ptr<Connection> connection_;
    std::vector<AudioDevice> devices_;
    QString defaultSink_;
    QString defaultSource_;
    quint64 appliedSerial_ = 0;
    SoundServerState state_ = SoundServerState::Connecting;
    // While the server is gone: try it again now and then, so that its devices come back unasked.
    QTimer reconnect_;
};

} // namespace kivora::media
