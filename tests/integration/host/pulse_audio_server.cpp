/*
 * Runs a pulseaudio daemon from a script written to a temporary folder and points this process at
 * its socket through environment variables. start() writes the files, launches the daemon and
 * polls with pactl() until the script's last setting is visible. The variables must be set before
 * that first poll, because pactl inherits them.
 */
#include "pulse_audio_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Order matters: both inputs are remapped from the headset's monitor, so that sink is loaded
// first, and sound played to the headset is heard on both. The default source comes last, which
// lets start() take it as the sign that the script has run.
constexpr char kConfig[] = R"(load-module module-native-protocol-unix
load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers
load-module module-null-sink sink_name=headset sink_properties=device.description=Headset
load-module module-remap-source source_name=microphone master=headset.monitor source_properties=device.description=Microphone
load-module module-remap-source source_name=usbmic master=headset.monitor source_properties=device.description=Webcam
set-default-sink speakers
set-default-source microphone
)";

} // namespace

PulseAudioServer::PulseAudioServer() = default;

PulseAudioServer::~PulseAudioServer() {
    process_.terminate();
    // Asks politely first and kills the daemon if it is still there after three seconds.
    if (!process_.waitForFinished(3000))
        process_.kill(), process_.waitForFinished(3000);
}

bool PulseAudioServer::start() {
    const QString runtime = folder_.filePath(QStringLiteral("run"));
    const QString script = folder_.filePath(QStringLiteral("test.pa"));
    QFile file(script);
    // The comma expressions in these returns store the message and then yield false.
    if (!file.open(QIODevice::WriteOnly) || file.write(kConfig) < 0)
        return error_ = QStringLiteral("cannot write %1").arg(script), false;
    file.close();
    QFile clientConfig(folder_.filePath(QStringLiteral("client.conf")));
    // Keeps the client library from starting a server of its own when it cannot connect.
    if (!clientConfig.open(QIODevice::WriteOnly) || clientConfig.write("autospawn = no\n") < 0)
        return error_ = QStringLiteral("cannot write client.conf"), false;
    clientConfig.close();

    // A copy for the daemon alone: its socket and home go into the temporary folder, and an
    // inherited PULSE_SERVER is dropped.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("HOME"), folder_.path());
    environment.remove(QStringLiteral("PULSE_SERVER"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -n: this script only; no idle exit; in the foreground so the test owns its life.
    process_.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("-F"), script, QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--daemonize=no"), QStringLiteral("--log-level=0")});
    if (!process_.waitForStarted(5000))
        return error_ = QStringLiteral("pulseaudio did not start: %1").arg(process_.errorString()), false;

    const QString socket = runtime + QStringLiteral("/pulse/native");
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    qputenv("PULSE_CLIENTCONFIG", clientConfig.fileName().toUtf8());
    // Ready once the socket answers and the script has run.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (process_.state() != QProcess::Running)
            return error_ = QStringLiteral("pulseaudio exited"), false;
        // The socket can exist before the script is through, so the default source is asked for as
        // well. One pactl call may take five seconds, so a poll begun just before the deadline can
        // overrun it.
        if (QFileInfo::exists(socket) && pactl({QStringLiteral("get-default-source")}) == QLatin1String("microphone"))
            return true;
        QThread::msleep(20);
    }
    return error_ = QStringLiteral("pulseaudio was not ready in time"), false;
}

// The exit code is not looked at: a failed or missing pactl shows as empty or partial output.
QString PulseAudioServer::pactl(const QStringList &arguments) const {
    QProcess tool;
    tool.start(QStringLiteral("pactl"), arguments);
    tool.waitForFinished(5000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}
