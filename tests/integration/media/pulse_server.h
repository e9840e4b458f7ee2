#pragma once

#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <gst/gst.h>

#include <chrono>
#include <string>
#include <thread>

namespace media_test {

// Plays a tone into a PulseAudio sink, which the microphone remapped from its monitor hears.
class SinkTone {
public:
    SinkTone(const char *sink, int hz)
        : pipeline_(gst_parse_launch(
              ("audiotestsrc is-live=true volume=0.5 freq=" + std::to_string(hz) + " ! pulsesink device=" + sink)
                  .c_str(),
              nullptr)) {
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~SinkTone() {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    SinkTone(const SinkTone &) = delete;
    SinkTone &operator=(const SinkTone &) = delete;

private:
    GstElement *pipeline_;
};

// A private PulseAudio for one test process: its own runtime folder and socket, null sinks as
// speakers, and microphones remapped from the monitors of null sinks, so whatever the test
// plays into "<mic>_feed" is what the microphone "<mic>" hears ("microphone" hears silence),
// and "<sink>_listen" hears what the speakers and headphones play.
// Everything the process opens through libpulse goes to it.
class PulseServer {
public:
    PulseServer() {
        const QString socket = dir_.filePath("native");
        QFile config(dir_.filePath("default.pa"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(
            QStringLiteral(
                "load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                "load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers\n"
                "load-module module-null-sink sink_name=headphones sink_properties=device.description=Headphones\n"
                "load-module module-remap-source source_name=speakers_listen master=speakers.monitor\n"
                "load-module module-remap-source source_name=headphones_listen master=headphones.monitor\n"
                "load-module module-null-sink sink_name=quiet_room sink_properties=device.description=Quiet\n"
                "load-module module-remap-source source_name=microphone master=quiet_room.monitor "
                "source_properties=device.description=Microphone\n"
                "load-module module-null-sink sink_name=mic440_feed\n"
                "load-module module-remap-source source_name=mic440 master=mic440_feed.monitor\n"
                "load-module module-null-sink sink_name=mic880_feed\n"
                "load-module module-remap-source source_name=mic880 master=mic880_feed.monitor\n"
                "set-default-sink speakers\n"
                "set-default-source microphone\n")
                .arg(socket)
                .toUtf8());
        config.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.insert("HOME", dir_.path());
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The server goes with the test even when the test is killed by a time-out.
        test_support::endWithParent(server_);
        // -n: no default script; as root PulseAudio only warns when it is not the system daemon.
        server_.start("pulseaudio",
                      {"-n", "-F", config.fileName(), "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                       "--disallow-exit", "--log-target=stderr", "--log-level=error"});
        server_.waitForStarted();

        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
        for (int i = 0; i < 200 && !ready_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ready_ = QFile::exists(socket) && pactl({"info"}).contains("Server Name");
        }
    }

    ~PulseServer() {
        server_.terminate();
        if (!server_.waitForFinished(2000))
            server_.kill();
    }

    bool isReady() const { return ready_; }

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

    // Streams that clients (not PulseAudio's own modules) hold open: "sink-inputs" or "source-outputs".
    QStringList clientStreams(const char *kind) const {
        QStringList result;
        for (const QString &line : pactl({"list", "short", kind}).split('\n', Qt::SkipEmptyParts)) {
            if (line.contains("protocol-native"))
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

private:
    QTemporaryDir dir_;
    QProcess server_;
    bool ready_ = false;
};

// What the sound server announces while it lives ("pactl subscribe"): each line an event such as
// "Event 'new' on source-output #7".
class PulseEventLog {
public:
    PulseEventLog() {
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
    // (a module loaded and unloaded now), so that none on its way is missed.
    int count(const PulseServer &server, const QString &event) {
        const QString module = server.pactl({"load-module", "module-null-sink", "sink_name=event_marker"}).trimmed();
        server.pactl({"unload-module", module});
        const QString marker = QStringLiteral("'remove' on module #") + module;
        while (!lines_.contains(marker) && process_.waitForReadyRead(5000))
            lines_ += QString::fromUtf8(process_.readAll());
        return lines_.left(lines_.indexOf(marker)).count(event);
    }

private:
    QProcess process_;
    QString lines_;
};

} // namespace media_test
