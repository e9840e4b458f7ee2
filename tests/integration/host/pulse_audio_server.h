#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private PulseAudio server for one test: two null outputs ("speakers", the default, and
// "headset") and two inputs ("microphone", the default, and "usbmic"), reached through PULSE_SERVER, which this
// process and its children inherit.
class PulseAudioServer {
public:
    PulseAudioServer();
    ~PulseAudioServer();

    // False when the server did not come up; error() says why.
    bool start();
    QString error() const { return error_; }

    // Runs pactl against this server and answers its trimmed output.
    QString pactl(const QStringList &arguments) const;

private:
    QTemporaryDir folder_;
    QProcess process_;
    QString error_;
};
