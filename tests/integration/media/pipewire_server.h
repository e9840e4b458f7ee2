#pragma once

#include "pulse_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace media_test {

// A private PipeWire session for one test process, as a GNOME desktop runs it: its own runtime folder
// and home, its own D-Bus session, then pipewire, wireplumber and pipewire-pulse, each a child of the
// test. It offers the same devices as PulseServer, through the same modules, and its speakers and
// microphones carry the "object.path" of a sound card's ALSA devices: GStreamer's PipeWire device
// provider then hides PulseAudio's in this process, as on a desktop. Everything the process opens
// through libpulse, and GStreamer's PipeWire elements, go to it.
class PipeWireServer : public SoundServer {
public:
    PipeWireServer() {
        if (!dir_.isValid() || !writeConfig())
            return;
        const QString socket = dir_.filePath("pulse/native");
        const QString bus = dir_.filePath("bus");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE", "WIREPLUMBER_CONFIG_DIR",
                                 "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.insert("PIPEWIRE_RUNTIME_DIR", dir_.path());
        env.insert("HOME", dir_.filePath("home"));
        env.insert("XDG_CONFIG_HOME", dir_.filePath("home/.config"));
        env.insert("XDG_STATE_HOME", dir_.filePath("home/.local/state"));
        env.insert("XDG_DATA_HOME", dir_.filePath("home/.local/share"));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus);
        // Errors only: as root and without a real-time service PipeWire warns about priorities.
        env.insert("PIPEWIRE_DEBUG", "1");
        env.insert("WIREPLUMBER_DEBUG", "1");
        QProcessEnvironment withConfig = env;
        withConfig.insert("PIPEWIRE_CONFIG_DIR", dir_.filePath("pipewire"));

        if (!start(env, "dbus-daemon", {"--session", "--address=unix:path=" + bus, "--nofork", "--nopidfile"}) ||
            !waitForSocket(bus))
            return;
        if (!start(withConfig, "pipewire", {}) || !waitForSocket(dir_.filePath("pipewire-0")))
            return;
        pulseEnvironment_ = withConfig;
        if (!start(env, "wireplumber", {}) || !start(withConfig, "pipewire-pulse", {}))
            return;
        pulse_ = processes_.back().get();

        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
        qputenv("PIPEWIRE_RUNTIME_DIR", dir_.path().toUtf8());
        qunsetenv("PIPEWIRE_REMOTE");

        // The devices exist once pipewire-pulse has run its script; the defaults hold once wireplumber,
        // which keeps them, is up.
        const QStringList sources{"headphones_listen", "mic440", "mic880", "microphone", "speakers_listen"};
        QElapsedTimer waited;
        waited.start();
        while (!ready_ && waited.elapsed() < 10000) {
            ready_ =
                names("sources") == sources && setDefault("sink", "speakers") && setDefault("source", "microphone");
            if (!ready_)
                pause();
        }
        if (!ready_)
            qWarning("PipeWire not ready: %s; sources %s; default sink %s, source %s", qPrintable(describe()),
                     qPrintable(names("sources").join(' ')), qPrintable(pactl({"get-default-sink"}).trimmed()),
                     qPrintable(pactl({"get-default-source"}).trimmed()));
    }

    ~PipeWireServer() override {
        thaw(); // a stopped process would not end on the request
        // The clients of pipewire first, the bus last.
        for (auto process = processes_.rbegin(); process != processes_.rend(); ++process)
            test_support::stopChildProcess(*process);
    }

    qint64 protocolServerId() const override { return pulse_ ? pulse_->processId() : 0; }

    // pipewire-pulse ended and started again: its script loads the devices anew. PipeWire and its
    // session manager go on, and with them the defaults the desktop asked for.
    bool restart() override {
        const auto found =
            std::find_if(processes_.begin(), processes_.end(),
                         [this](const std::unique_ptr<QProcess> &process) { return process.get() == pulse_; });
        if (found == processes_.end())
            return false;
        test_support::stopChildProcess(*found);
        processes_.erase(found);
        pulse_ = nullptr;
        if (!start(pulseEnvironment_, "pipewire-pulse", {}))
            return false;
        pulse_ = processes_.back().get();
        ready_ = waitForDevices(offeredSinks(), offeredSources());
        return ready_;
    }

    QString describe() const override {
        QStringList running;
        for (const auto &process : processes_)
            running << process->program() + (process->state() == QProcess::Running ? " running" : " ended");
        QProcess metadata;
        metadata.start("pw-metadata", {"-n", "default", "0"});
        metadata.waitForFinished(5000);
        return running.join(", ") + "; " + QString::fromUtf8(metadata.readAllStandardOutput()).simplified();
    }

    // PipeWire's id of the node of that name ("speakers", "mic440"); none when there is no such node.
    std::optional<int> nodeId(const QString &name) const {
        QProcess dump;
        dump.start("pw-dump", {});
        dump.waitForFinished(5000);
        for (const QJsonValue &object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
            if (object["type"].toString() == QLatin1String("PipeWire:Interface:Node") &&
                object["info"]["props"]["node.name"].toString() == name)
                return object["id"].toInt();
        }
        return std::nullopt;
    }

    // As setDefault, through the session manager as the desktop's sound settings do: "wpctl set-default"
    // with the device's node id.
    bool setDefaultWithWpctl(const QString &kind, const QString &device) const {
        const auto ask = [this](const QString &name) {
            if (const std::optional<int> id = nodeId(name))
                QProcess::execute("wpctl", {"set-default", QString::number(*id)});
        };
        QElapsedTimer waited;
        waited.start();
        ask(device);
        while (pactl({"get-default-" + kind}).trimmed() != device) {
            if (waited.elapsed() > 5000)
                return false;
            // As for setDefault: a name asked again is weighed again only after another one.
            QStringList others = names((kind + 's').toLatin1().constData());
            others.removeAll(device);
            if (!others.isEmpty())
                ask(others.constFirst());
            ask(device);
            pause();
        }
        return true;
    }

protected:
    // Every process of the session but its bus: the server and whatever speaks for it.
    void signalServer(int signal) const override {
        for (const auto &process : processes_) {
            if (process->program() != QLatin1String("dbus-daemon") && process->processId() > 0)
                ::kill(pid_t(process->processId()), signal);
        }
    }

private:
    bool start(const QProcessEnvironment &env, const QString &program, const QStringList &arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setStandardOutputFile(QProcess::nullDevice());
        // As root without the right to raise its file limit the bus says so at every start: not a fault.
        if (program == QLatin1String("dbus-daemon"))
            process->setStandardErrorFile(QProcess::nullDevice());
        else
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The session goes with the test even when the test is killed by a time-out.
        test_support::endWithParent(*process);
        process->start(program, arguments);
        const bool started = process->waitForStarted();
        if (!started)
            qWarning("%s did not start: %s", qPrintable(program), qPrintable(process->errorString()));
        processes_.push_back(std::move(process));
        return started;
    }

    // Until the server accepts connections at that path.
    static bool waitForSocket(const QString &path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (size_t(name.size()) >= sizeof(address.sun_path))
            return false;
        std::copy(name.begin(), name.end(), address.sun_path);
        for (int i = 0; i < 500; ++i) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool listening = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
            close(fd);
            if (listening)
                return true;
            pause();
        }
        qWarning("nothing listens at %s", qPrintable(path));
        return false;
    }

    // The server, its PulseAudio protocol and its session manager, configured in the private folder
    // only: no real-time service, portal or X11 bell, and wireplumber with neither sound cards,
    // cameras nor Bluetooth.
    bool writeConfig() const {
        QString script;
        for (const QStringList &module : deviceModules(true))
            script += QStringLiteral("    { cmd = \"load-module\" args = \"%1\" }\n").arg(module.join(' '));
        return QDir(dir_.path()).mkpath("pipewire") &&
               QDir(dir_.path()).mkpath("home/.config/wireplumber/main.lua.d") &&
               writeFile("pipewire/pipewire.conf", R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    link.max-buffers = 16
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-device-factory }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            node.group = pipewire.dummy
            priority.driver = 20000
        }
    }
]
)") && writeFile("pipewire/pipewire-pulse.conf", R"(context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-protocol-pulse args = { server.address = [ "unix:native" ] } }
]
pulse.cmd = [
)" + script + "]\n") &&
               writeFile("home/.config/wireplumber/wireplumber.conf", R"(context.properties = {
    log.level = 1
    wireplumber.script-engine = lua-scripting
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-session-manager }
]
wireplumber.components = [
    { name = libwireplumber-module-lua-scripting, type = module }
    { name = main.lua, type = config/lua }
    { name = policy.lua, type = config/lua }
]
)") &&
               // Read after the packaged settings and before they are acted upon.
               writeFile("home/.config/wireplumber/main.lua.d/60-no-hardware.lua", R"(alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
)");
    }

    bool writeFile(const QString &name, const QString &text) const {
        QFile file(dir_.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
    }

    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    // pipewire-pulse, among the processes, and what it starts with.
    QProcess *pulse_ = nullptr;
    QProcessEnvironment pulseEnvironment_;
};

// The sound servers a device test runs on, one row each.
enum class SoundServerKind { PulseAudio, PipeWire };

inline std::unique_ptr<SoundServer> startSoundServer(SoundServerKind kind) {
    if (kind == SoundServerKind::PipeWire)
        return std::make_unique<PipeWireServer>();
    return std::make_unique<PulseServer>();
}

} // namespace media_test

Q_DECLARE_METATYPE(media_test::SoundServerKind)
