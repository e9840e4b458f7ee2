#pragma once

#include "libs/media/audio_device.h"
#include "libs/media/pending.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace kivora::media {

// The sound server's microphones and speakers and its default of each, kept up to date as devices
// come and go and as the desktop changes its defaults. Read over PulseAudio's protocol, which the
// pulsesrc and pulsesink elements speak too (PipeWire desktops serve it through pipewire-pulse), so
// an id here is the name those elements open. GStreamer's device providers are not used: on a
// PipeWire desktop its PipeWire provider hides PulseAudio's, and its devices carry no such name.
// Monitor sources (what a speaker plays) are not microphones and are never listed.
//
// Nothing here waits for the server: it is spoken to from PulseAudio's own thread, and its answers
// arrive as queued calls. A connected server that leaves a reading unanswered for answerBound counts
// as not answering until it answers again (stopped, or wedged); its last lists stay.
//
// It also keeps this process's streams that were opened on a chosen device on it. When the desktop's
// default moves away from a device, PulseAudio moves the streams on it that have no device of their
// own to the new default, and GStreamer's elements cannot ask it not to. A stream that carries
// keepOnProperty is moved back by index, which gives it that device as its own: later changes of the
// default leave it alone, and the server itself takes it back when the device returns.
class AudioDeviceMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds answerBound{2000};
    // The stream property naming the device a stream of this process stays on.
    static constexpr char keepOnProperty[] = "kivora.keep-on";

    explicit AudioDeviceMonitor(QObject *parent = nullptr);
    ~AudioDeviceMonitor() override;

    // Starts connecting; the lists fill once the server answers. A server that is not there, or goes
    // away, is looked for again every second.
    void start();
    void stop();

    // Asks the server for its devices and defaults now; what changed is reported once it answers.
    void refresh();
    // The same, resolving once that answer is applied: false when there is no server, or it did not
    // answer within answerBound.
    QCoro::Task<bool> readNow();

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
        // Microphones the server holds suspended: they send nothing while it does.
        QStringList suspendedInputs;
    };

Q_SIGNALS:
    void deviceAdded(const kivora::media::AudioDevice &device);
    void deviceRemoved(const kivora::media::AudioDevice &device);
    // After every addition, removal or change.
    void devicesChanged();
    // The server's default of that kind is another device now.
    void defaultChanged(kivora::media::AudioDeviceKind kind);
    // A listed microphone the server held suspended is running again.
    void inputResumed(const kivora::media::AudioDevice &device);
    void stateChanged(kivora::media::SoundServerState state);
    // The server is there again after it was gone, and its devices are listed.
    void serverReturned();

private:
    class Connection;
    // One caller waiting for a reading: of that serial or a later one; 0 for the first one once connected.
    struct Waiter {
        quint64 serial = 0;
        Pending<bool> answered;
    };

    void connectNow();
    void onConnected();
    void onConnectionEnded(bool wasReady);
    void onReading(const Snapshot &snapshot);
    // Applies one reading and reports each difference to the state before it, in full: a listener
    // may read the server meanwhile, and its reading is applied after this one.
    void apply(const Snapshot &snapshot);
    void report(const Snapshot &snapshot);
    void setState(SoundServerState state);
    std::shared_ptr<Waiter> startReading();
    void onReadingOverdue(const std::shared_ptr<Waiter> &waiter);
    void resolveWaiters(bool answered, quint64 upTo);

    std::unique_ptr<Connection> connection_;
    bool connected_ = false;
    bool everTried_ = false;
    // The server went away since the last reading was applied: its return is told once listed.
    bool returning_ = false;
    std::vector<AudioDevice> devices_;
    QString defaultSink_;
    QString defaultSource_;
    QStringList suspendedInputs_;
    quint64 appliedSerial_ = 0;
    SoundServerState state_ = SoundServerState::Connecting;
    bool applying_ = false;
    std::deque<Snapshot> queued_;
    std::vector<std::shared_ptr<Waiter>> waiters_;
    // While the server is gone: try it again now and then, so that its devices come back unasked.
    QTimer reconnect_;
};

} // namespace kivora::media
