#pragma once

#include "support/child_process.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace media_test {

// Plays a tone into a PulseAudio sink, which the microphone remapped from its monitor hears; at 0 Hz
// silence, so that the microphone sends at once instead of with the idle sink's next block. A client name
// of its own: pulsesink shares one connection per name in a process, and one the server dropped stays
// broken while any element holds it, the program's own too.
class SinkTone {
public:
    SinkTone(const char *sink, int hz)
        : sink_(QString::fromLatin1(sink)),
          pipeline_(gst_parse_launch(("audiotestsrc is-live=true volume=0.5 freq=" + std::to_string(hz) +
                                      " ! pulsesink device=" + sink + " client-name=test-tone-" + sink)
                                         .c_str(),
                                     nullptr)) {
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
        playing() << sink_;
    }
    ~SinkTone() {
        playing().removeOne(sink_);
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    SinkTone(const SinkTone &) = delete;
    SinkTone &operator=(const SinkTone &) = delete;

    // The sinks tones play into now, once for each: the test's streams, not the program's.
    static QStringList &playing() {
        static QStringList sinks;
        return sinks;
    }

private:
    QString sink_;
    GstElement *pipeline_;
};

// The server that speaks PulseAudio's protocol stopped (SIGSTOP), as a wedged server or a stalled
// Bluetooth stack leaves it: its clients stay connected and nothing answers them. It continues (SIGCONT)
// once the period has passed, from a thread of its own, so that a test whose thread waits on the server
// cannot keep it stopped; or earlier, when told to or when this goes.
class StoppedServer {
public:
    using Clock = std::chrono::steady_clock;

    StoppedServer(qint64 pid, std::chrono::milliseconds period) : pid_(pid), stoppedAt_(Clock::now()) {
        ::kill(pid_t(pid_), SIGSTOP);
        continuer_ = std::thread([this, until = stoppedAt_ + period] {
            std::unique_lock lock(mutex_);
            wake_.wait_until(lock, until, [this] { return continueNow_; });
            ::kill(pid_t(pid_), SIGCONT);
            continuedAt_ = Clock::now();
        });
    }
    ~StoppedServer() { continueNow(); }
    StoppedServer(const StoppedServer &) = delete;
    StoppedServer &operator=(const StoppedServer &) = delete;

    void continueNow() {
        {
            std::lock_guard lock(mutex_);
            continueNow_ = true;
        }
        wake_.notify_all();
        if (continuer_.joinable())
            continuer_.join();
    }

    Clock::time_point stoppedAt() const { return stoppedAt_; }
    // When the server went on; none while it is stopped.
    std::optional<Clock::time_point> continuedAt() const {
        std::lock_guard lock(mutex_);
        return continuedAt_;
    }

private:
    const qint64 pid_;
    const Clock::time_point stoppedAt_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool continueNow_ = false;
    std::optional<Clock::time_point> continuedAt_;
    std::thread continuer_;
};

// What a test asks of a private sound server, whichever it is: everything goes through PulseAudio's
// protocol ("pactl"), which PipeWire desktops serve through pipewire-pulse. Each server offers the
// same devices: the sinks "speakers" and "headphones", the microphones "microphone" (which hears
// silence), "mic440" and "mic880", whatever the test plays into "<mic>_feed" being what "<mic>" hears,
// and "<sink>_listen" hearing what the sink "<sink>" plays. The microphones are the modules
// "module-remap-source" (with the listeners), every sink a "module-null-sink".
class SoundServer {
public:
    virtual ~SoundServer() = default;
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    bool isReady() const { return ready_; }

    // The server stops answering (stopped, as a hung one), or answers again. While it is stopped,
    // nothing of it may be asked (pactl would wait on it).
    void freeze() const { signalServer(SIGSTOP); }
    void thaw() const { signalServer(SIGCONT); }

    QString pactl(const QStringList &arguments) const {
        QProcess process;
        process.start("pactl", arguments);
        process.waitForFinished(5000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Names of the sinks or sources, leaving out the monitors of the sinks.
    QStringList names(const char *kind) const {
        QStringList result;
        for (const QString &line : pactl({"list", "short", kind}).split('\n', Qt::SkipEmptyParts)) {
            const QString name = line.section('\t', 1, 1);
            if (!name.endsWith(".monitor"))
                result << name;
        }
        result.sort();
        return result;
    }

    // Makes the device the default of its kind ("sink" or "source") and waits until the server says so.
    // PipeWire's session manager weighs an asked default again only when the asked name changes, and
    // may have weighed it before a device just plugged in was ready: then another one is asked for first.
    bool setDefault(const QString &kind, const QString &device) const {
        QElapsedTimer waited;
        waited.start();
        pactl({"set-default-" + kind, device});
        while (pactl({"get-default-" + kind}).trimmed() != device) {
            if (waited.elapsed() > 5000) {
                qWarning("The server did not take %s as its default %s: it says %s. %s", qPrintable(device),
                         qPrintable(kind), qPrintable(pactl({"get-default-" + kind}).trimmed()),
                         qPrintable(describe()));
                return false;
            }
            QStringList others = names((kind + 's').toLatin1().constData());
            others.removeAll(device);
            if (!others.isEmpty())
                pactl({"set-default-" + kind, others.constFirst()});
            pactl({"set-default-" + kind, device});
            pause();
        }
        return true;
    }

    // Unloads every module of that kind ("module-remap-source": every microphone) and gives the
    // arguments each was loaded with, for plugIn.
    QStringList unplugAll(const QString &module) const {
        QStringList arguments;
        for (const QString &line : pactl({"list", "short", "modules"}).split('\n', Qt::SkipEmptyParts)) {
            if (line.section('\t', 1, 1) != module)
                continue;
            arguments << line.section('\t', 2, 2);
            pactl({"unload-module", line.section('\t', 0, 0)});
        }
        return arguments;
    }

    // Loads the modules again with those arguments.
    void plugIn(const QString &module, const QStringList &arguments) const {
        for (const QString &line : arguments)
            pactl(QStringList{"load-module", module} + line.split(' ', Qt::SkipEmptyParts));
    }

    // Streams that clients (not the server's own modules) hold open: "sink-inputs" or "source-outputs".
    // A module's stream has no client ("-").
    QStringList clientStreams(const char *kind) const {
        QStringList result;
        for (const QString &line : pactl({"list", "short", kind}).split('\n', Qt::SkipEmptyParts)) {
            if (line.section('\t', 2, 2) != QLatin1String("-"))
                result << line;
        }
        return result;
    }

    // The sink name each playing stream is on.
    QStringList sinksInUse() const {
        QMap<QString, QString> sinkNames;
        for (const QString &line : pactl({"list", "short", "sinks"}).split('\n', Qt::SkipEmptyParts))
            sinkNames.insert(line.section('\t', 0, 0), line.section('\t', 1, 1));
        QStringList result;
        for (const QString &line : pactl({"list", "short", "sink-inputs"}).split('\n', Qt::SkipEmptyParts))
            result << sinkNames.value(line.section('\t', 1, 1));
        return result;
    }

    // The source name each client's recording stream is on (the server's own module streams left out).
    QStringList sourcesInUse() const {
        QMap<QString, QString> sourceNames;
        for (const QString &line : pactl({"list", "short", "sources"}).split('\n', Qt::SkipEmptyParts))
            sourceNames.insert(line.section('\t', 0, 0), line.section('\t', 1, 1));
        QStringList result;
        for (const QString &line : clientStreams("source-outputs"))
            result << sourceNames.value(line.section('\t', 1, 1));
        return result;
    }

    // What the sound settings call a source or sink ("Description:" of pactl's long list).
    QString description(const char *kind, const QString &name) const {
        bool inIt = false;
        for (const QString &line : pactl({"list", kind}).split('\n')) {
            const QString field = line.trimmed();
            if (field.startsWith(QLatin1String("Name: ")))
                inIt = field.mid(6) == name;
            else if (inIt && field.startsWith(QLatin1String("Description: ")))
                return field.mid(13);
        }
        return {};
    }

    // The devices every server offers once it has run its script.
    static QStringList offeredSinks() { return {"headphones", "mic440_feed", "mic880_feed", "quiet_room", "speakers"}; }
    static QStringList offeredSources() {
        return {"headphones_listen", "mic440", "mic880", "microphone", "speakers_listen"};
    }

    // The id of the process that speaks PulseAudio's protocol: pulseaudio, or PipeWire's pipewire-pulse.
    virtual qint64 protocolServerId() const = 0;

    // Stops that process for the period (see StoppedServer).
    std::unique_ptr<StoppedServer> stopFor(std::chrono::milliseconds period) const {
        return std::make_unique<StoppedServer>(protocolServerId(), period);
    }

    // Ends that process and starts it again with the same devices, as a crash or an update restarting
    // the desktop's sound service does; true once its devices are all back. What played into or recorded
    // from the old one is gone with it.
    virtual bool restart() = 0;
    // What the server's processes are doing, for a test that finds it not doing what was asked.
    virtual QString describe() const { return {}; }

    // One device gone and back as a headset is unplugged and plugged in: its module's name and arguments.
    struct PluggedModule {
        QString module;
        QString arguments;
    };

    // Unplugs the sinks and microphones of those names together (a headset's speaker and microphone),
    // with the listeners of those sinks ("<sink>_listen" records a sink's monitor and cannot outlive it).
    // Gives what plugBackIn takes to plug them in again as they were, in that order.
    QList<PluggedModule> unplug(const QStringList &devices) const {
        QList<PluggedModule> sinks;
        QList<PluggedModule> sources;
        QStringList sinkIds;
        QStringList sourceIds;
        for (const QString &line : pactl({"list", "short", "modules"}).split('\n', Qt::SkipEmptyParts)) {
            const PluggedModule module{line.section('\t', 1, 1), line.section('\t', 2, 2)};
            const QStringList words = module.arguments.split(' ', Qt::SkipEmptyParts);
            const bool named = std::any_of(devices.begin(), devices.end(), [&words](const QString &device) {
                return words.contains("sink_name=" + device) || words.contains("source_name=" + device);
            });
            const bool listener = std::any_of(devices.begin(), devices.end(), [&words](const QString &device) {
                return words.contains("master=" + device + ".monitor");
            });
            if (!named && !listener)
                continue;
            if (module.module == QLatin1String("module-null-sink")) {
                sinks << module;
                sinkIds << line.section('\t', 0, 0);
            } else {
                sources << module;
                sourceIds << line.section('\t', 0, 0);
            }
        }
        // What records a sink goes before the sink.
        for (const QString &id : sourceIds + sinkIds)
            pactl({"unload-module", id});
        return sinks + sources;
    }

    // Loads them again, in the order given; true once each is listed again.
    bool plugBackIn(const QList<PluggedModule> &modules) const {
        QStringList expectedSinks;
        QStringList expectedSources;
        for (const PluggedModule &module : modules) {
            // pactl joins the words after the module's name, so properties in quotes stay whole.
            pactl({"load-module", module.module, module.arguments});
            for (const QString &word : module.arguments.split(' ', Qt::SkipEmptyParts)) {
                if (word.startsWith(QLatin1String("sink_name=")))
                    expectedSinks << word.mid(10);
                else if (word.startsWith(QLatin1String("source_name=")))
                    expectedSources << word.mid(12);
            }
        }
        return waitForDevices(expectedSinks, expectedSources);
    }

    // Until every one of those sinks and sources is listed; false after 10 s.
    bool waitForDevices(const QStringList &sinks, const QStringList &sources) const {
        QElapsedTimer waited;
        waited.start();
        const auto listed = [this](const char *kind, const QStringList &wanted) {
            const QStringList present = names(kind);
            return std::all_of(wanted.begin(), wanted.end(),
                               [&present](const QString &name) { return present.contains(name); });
        };
        while (!listed("sinks", sinks) || !listed("sources", sources)) {
            if (waited.elapsed() > 10000)
                return false;
            pause();
        }
        return true;
    }

protected:
    SoundServer() = default;

    virtual void signalServer(int signal) const = 0;

    // The devices every server offers, as module arguments. With realCards the speakers and microphones
    // carry an "object.path" as PipeWire gives a sound card's ALSA devices.
    static QList<QStringList> deviceModules(bool realCards) {
        const auto card = [realCards](const char *key, const QString &description, const QString &path) {
            QStringList properties;
            if (!description.isEmpty())
                properties << "device.description=" + description;
            if (realCards)
                properties << "object.path=alsa:pcm:" + path;
            if (properties.isEmpty())
                return QStringList();
            const QString joined = properties.join(' ');
            return QStringList{QString::fromLatin1(key) + '=' +
                               (properties.size() > 1 ? '\'' + joined + '\'' : joined)};
        };
        return {
            QStringList{"module-null-sink", "sink_name=speakers"} +
                card("sink_properties", "Speakers", "0:front:0:playback"),
            QStringList{"module-null-sink", "sink_name=headphones"} +
                card("sink_properties", "Headphones", "1:front:1:playback"),
            {"module-remap-source", "source_name=speakers_listen", "master=speakers.monitor"},
            {"module-remap-source", "source_name=headphones_listen", "master=headphones.monitor"},
            {"module-null-sink", "sink_name=quiet_room", "sink_properties=device.description=Quiet"},
            QStringList{"module-remap-source", "source_name=microphone", "master=quiet_room.monitor"} +
                card("source_properties", "Microphone", "0:front:0:capture"),
            {"module-null-sink", "sink_name=mic440_feed"},
            QStringList{"module-remap-source", "source_name=mic440", "master=mic440_feed.monitor"} +
                card("source_properties", {}, "2:front:2:capture"),
            {"module-null-sink", "sink_name=mic880_feed"},
            QStringList{"module-remap-source", "source_name=mic880", "master=mic880_feed.monitor"} +
                card("source_properties", {}, "3:front:3:capture"),
        };
    }

    static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

    bool ready_ = false;
};

// A private PulseAudio for one test process: its own runtime folder and socket, null sinks as
// speakers, and microphones remapped from the monitors of null sinks. Everything the process opens
// through libpulse goes to it. Its runtime folder holds no PipeWire socket, so GStreamer's PipeWire
// plug-in finds no server in this process and PulseAudio's device provider stays in charge.
class PulseServer : public SoundServer {
public:
    PulseServer() {
        const QString socket = dir_.filePath("native");
        QFile config(dir_.filePath("default.pa"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        QString script =
            QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n").arg(socket);
        for (const QStringList &module : deviceModules(false))
            script += "load-module " + module.join(' ') + '\n';
        script += "set-default-sink speakers\nset-default-source microphone\n";
        config.write(script.toUtf8());
        config.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.insert("HOME", dir_.path());
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The server goes with the test even when the test is killed by a time-out.
        test_support::endWithParent(server_);

        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
        // A PipeWire of the desktop's, or of an earlier test in this process, stays out of reach.
        qunsetenv("PIPEWIRE_RUNTIME_DIR");
        qunsetenv("PIPEWIRE_REMOTE");
        ready_ = startServer();
    }

    ~PulseServer() override {
        thaw(); // a stopped server would not end on the request
        server_.terminate();
        if (!server_.waitForFinished(2000))
            server_.kill();
    }

    qint64 protocolServerId() const override { return server_.processId(); }

    // Killed, as a crash ends it, and started from the same script on the same socket.
    bool restart() override {
        server_.kill();
        server_.waitForFinished(2000);
        ready_ = startServer() && waitForDevices(offeredSinks(), offeredSources());
        return ready_;
    }

protected:
    void signalServer(int signal) const override {
        if (server_.processId() > 0)
            ::kill(pid_t(server_.processId()), signal);
    }

private:
    bool startServer() {
        // -n: no default script; as root PulseAudio only warns when it is not the system daemon.
        server_.start("pulseaudio",
                      {"-n", "-F", dir_.filePath("default.pa"), "--daemonize=no", "--exit-idle-time=-1",
                       "--use-pid-file=no", "--disallow-exit", "--log-target=stderr", "--log-level=error"});
        server_.waitForStarted();
        for (int i = 0; i < 200; ++i) {
            pause();
            if (QFile::exists(dir_.filePath("native")) && pactl({"info"}).contains("Server Name"))
                return true;
        }
        return false;
    }

    QTemporaryDir dir_;
    QProcess server_;
};

// What the sound server announces while it lives ("pactl subscribe"): each line an event such as
// "Event 'new' on source-output #7".
class PulseEventLog {
public:
    PulseEventLog() {
        // The marker's sound: a few samples of silence in a WAV file.
        if (marker_.open()) {
            QDataStream out(&marker_);
            out.setByteOrder(QDataStream::LittleEndian);
            const quint32 samples = 4;
            out.writeRawData("RIFF", 4);
            out << quint32(36 + 2 * samples);
            out.writeRawData("WAVEfmt ", 8);
            out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2)
                << quint16(16);
            out.writeRawData("data", 4);
            out << quint32(2 * samples);
            for (quint32 i = 0; i < samples; ++i)
                out << qint16(0);
            marker_.flush();
        }
        process_.setProcessChannelMode(QProcess::MergedChannels);
        test_support::endWithParent(process_);
        process_.start("pactl", {"subscribe"});
        process_.waitForStarted();
    }
    ~PulseEventLog() {
        process_.kill();
        process_.waitForFinished(2000);
    }

    // How many events of that kind ("'new' on source-output") the server announced before a marker
    // (a sample stored and removed now), so that none on its way is missed. Only markers use the
    // sample cache, so the n-th sample removal is the n-th marker: PipeWire gives a module's or a
    // device's index to the next one, so an index seen before cannot tell the marker.
    int count(const SoundServer &server, const QString &event) {
        server.pactl({"upload-sample", marker_.fileName(), "event_marker"});
        server.pactl({"remove-sample", "event_marker"});
        ++markers_;
        qsizetype at = -1;
        while ((at = markerAt()) < 0 && process_.waitForReadyRead(5000))
            lines_ += QString::fromUtf8(process_.readAll());
        return lines_.left(at).count(event);
    }

private:
    qsizetype markerAt() const {
        static const QString removed = QStringLiteral("'remove' on sample-cache");
        qsizetype at = -1;
        for (int i = 0; i < markers_; ++i) {
            at = lines_.indexOf(removed, at + 1);
            if (at < 0)
                return -1;
        }
        return at;
    }

    QTemporaryFile marker_;
    QProcess process_;
    QString lines_;
    int markers_ = 0;
};

} // namespace media_test
