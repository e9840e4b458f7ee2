#include "critical_log.h"
#include "media_test_support.h"
#include "pipewire_server.h"

#include <QElapsedTimer>
#include <QScopeGuard>

using namespace media_test;

namespace pipewire_server_test {

// Records from a source of the server with GStreamer's PulseAudio element, as the program does, and
// tells what it hears.
class Recording {
public:
    explicit Recording(const QString &source) : recording_(source, &probe_) {}

    const ToneProbe &probe() const { return probe_; }

private:
    ToneProbe probe_;
    SourceRecording recording_;
};

// What a device monitor lists in a process started now (GStreamer's PipeWire device provider cannot be
// started again in a process once stopped): each device's class, label, the element it makes and
// PulseAudio's name for it (empty where the device has none).
struct ListedDevice {
    QString deviceClass;
    QString label;
    QString element;
    QString internalName;
};

QList<ListedDevice> monitoredDevices() {
    QProcess lister;
    lister.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lister.start(QCoreApplication::applicationDirPath() + "/media_device_lister", QStringList());
    if (!lister.waitForFinished(10000) || lister.exitCode() != 0)
        return {};
    QList<ListedDevice> result;
    for (const QString &line : QString::fromUtf8(lister.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        if (fields.size() == 4)
            result << ListedDevice{fields[0], fields[1], fields[2], fields[3]};
    }
    return result;
}

// "class: label (element, PulseAudio's name)", the name left out where the device has none.
QStringList describe(const QList<ListedDevice> &devices) {
    QStringList result;
    for (const ListedDevice &device : devices) {
        result << QStringLiteral("%1: %2 (%3%4)")
                      .arg(device.deviceClass, device.label, device.element,
                           device.internalName.isEmpty() ? QString() : ", " + device.internalName);
    }
    return result;
}

QString sourceIndex(const SoundServer &server, const QString &name) {
    for (const QString &line : server.pactl({"list", "short", "sources"}).split('\n', Qt::SkipEmptyParts)) {
        if (line.section('\t', 1, 1) == name)
            return line.section('\t', 0, 0);
    }
    return {};
}

// The sources the clients' recordings are on.
QStringList recordedSources(const SoundServer &server) {
    QStringList result;
    for (const QString &line : server.clientStreams("source-outputs"))
        result << line.section('\t', 1, 1);
    return result;
}

} // namespace pipewire_server_test

using namespace pipewire_server_test;

class PipeWireServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        CriticalLog::install();
        gst_init(nullptr, nullptr);
    }

    void cleanup() {
        server_.reset();
        const QStringList criticals = CriticalLog::take();
        QVERIFY2(criticals.isEmpty(), qPrintable(criticals.join(QLatin1Char('\n'))));
    }

    void offersTheSameDevicesOnEitherServer_data() { servers(); }
    void offersTheSameDevicesOnEitherServer() {
        QFETCH(SoundServerKind, kind);
        QElapsedTimer startup;
        startup.start();
        QVERIFY(start(kind));
        qInfo("ready in %lld ms", startup.elapsed());
        QCOMPARE(server_->pactl({"info"}).contains(QLatin1String("on PipeWire")), kind == SoundServerKind::PipeWire);

        QCOMPARE(server_->names("sinks"),
                 QStringList({"headphones", "mic440_feed", "mic880_feed", "quiet_room", "speakers"}));
        QCOMPARE(server_->names("sources"),
                 QStringList({"headphones_listen", "mic440", "mic880", "microphone", "speakers_listen"}));
        const QString sinks = server_->pactl({"list", "sinks"});
        QVERIFY(sinks.contains(QLatin1String("Description: Speakers\n")));
        QVERIFY(sinks.contains(QLatin1String("Description: Headphones\n")));
        QVERIFY(server_->pactl({"list", "sources"}).contains(QLatin1String("Description: Microphone\n")));
        QCOMPARE(server_->pactl({"get-default-sink"}).trimmed(), QStringLiteral("speakers"));
        QCOMPARE(server_->pactl({"get-default-source"}).trimmed(), QStringLiteral("microphone"));

        QVERIFY(server_->setDefault("source", "mic880"));
        QVERIFY(server_->setDefault("sink", "headphones"));
    }

    // What is played into "<mic>_feed" is what "<mic>" hears, what a sink plays "<sink>_listen" hears,
    // and "microphone" hears silence while the other microphones hear their tones.
    void eachSourceHearsItsOwnFeed_data() {
        QTest::addColumn<SoundServerKind>("kind");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("hz");
        struct Feed {
            const char *name;
            QString feed;
            QString source;
            int hz;
        };
        const Feed feeds[] = {{"mic440", "mic440_feed", "mic440", 440},
                              {"mic880", "mic880_feed", "mic880", 880},
                              {"speakers", "speakers", "speakers_listen", 660},
                              {"headphones", "headphones", "headphones_listen", 330},
                              {"microphone", {}, "microphone", 0}};
        for (const auto &[server, kind] : serverRows()) {
            for (const Feed &feed : feeds)
                QTest::addRow("%s: %s", qPrintable(server), feed.name) << kind << feed.feed << feed.source << feed.hz;
        }
    }
    void eachSourceHearsItsOwnFeed() {
        QFETCH(SoundServerKind, kind);
        QFETCH(QString, feed);
        QFETCH(QString, source);
        QFETCH(int, hz);
        QVERIFY(start(kind));
        SinkTone tone440("mic440_feed", 440);
        SinkTone tone880("mic880_feed", 880);
        std::unique_ptr<SinkTone> tone;
        if (!feed.isEmpty() && !feed.startsWith(QLatin1String("mic")))
            tone = std::make_unique<SinkTone>(feed.toUtf8().constData(), hz);
        Recording recording(source);
        if (hz != 0) {
            QTRY_VERIFY2_WITH_TIMEOUT(recording.probe().hears(hz),
                                      qPrintable(QStringLiteral("%1 Hz").arg(recording.probe().frequency())), 5000);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(recording.probe().sampleCount() >= 48000, 5000);
        QVERIFY2(recording.probe().quietFor(std::chrono::seconds(1)),
                 qPrintable(QStringLiteral("%1 Hz").arg(recording.probe().frequency())));
    }

    // Devices come and go with their modules; every microphone unplugged leaves a monitor the default.
    void devicesArePluggedInAndOut_data() { servers(); }
    void devicesArePluggedInAndOut() {
        QFETCH(SoundServerKind, kind);
        QVERIFY(start(kind));
        const QStringList microphones = server_->unplugAll(QStringLiteral("module-remap-source"));
        QCOMPARE(microphones.size(), 5);
        QTRY_COMPARE(server_->names("sources"), QStringList());
        QVERIFY(server_->pactl({"get-default-source"}).trimmed().endsWith(QLatin1String(".monitor")));

        server_->plugIn(QStringLiteral("module-remap-source"), microphones);
        QTRY_COMPARE(server_->names("sources"),
                     QStringList({"headphones_listen", "mic440", "mic880", "microphone", "speakers_listen"}));
        QVERIFY(server_->setDefault("source", "microphone"));
        if (kind == SoundServerKind::PipeWire)
            QVERIFY(server_->pactl({"list", "sources"})
                        .contains(QLatin1String("object.path = \"alsa:pcm:0:front:0:capture\"")));
        Recording recording("mic440");
        SinkTone tone("mic440_feed", 440);
        QTRY_VERIFY_WITH_TIMEOUT(recording.probe().hears(440), 5000);

        const QString headset = server_->pactl({"load-module", "module-null-sink", "sink_name=usb_headset"}).trimmed();
        QTRY_VERIFY(server_->names("sinks").contains(QLatin1String("usb_headset")));
        server_->pactl({"unload-module", headset});
        QTRY_VERIFY(!server_->names("sinks").contains(QLatin1String("usb_headset")));
    }

    // The clients' streams and the events about them, also after modules came and went (PipeWire
    // gives a gone module's index to the next one).
    void clientStreamsAndTheirEventsAreSeen_data() { servers(); }
    void clientStreamsAndTheirEventsAreSeen() {
        QFETCH(SoundServerKind, kind);
        QVERIFY(start(kind));
        PulseEventLog events;
        for (int i = 0; i < 3; ++i) {
            const QString module = server_->pactl({"load-module", "module-null-sink", "sink_name=passing"}).trimmed();
            server_->pactl({"unload-module", module});
        }
        {
            Recording recording("mic440");
            QTRY_COMPARE(recordedSources(*server_), QStringList{sourceIndex(*server_, "mic440")});
            SinkTone tone("headphones", 440);
            QTRY_COMPARE(server_->sinksInUse(), QStringList{"headphones"});
            QCOMPARE(server_->clientStreams("sink-inputs").size(), 1);
        }
        QTRY_COMPARE(server_->clientStreams("source-outputs"), QStringList());
        QTRY_COMPARE(server_->clientStreams("sink-inputs"), QStringList());
        QCOMPARE(events.count(*server_, QStringLiteral("'new' on source-output")), 1);
        {
            Recording again("mic880");
            QTRY_COMPARE(recordedSources(*server_), QStringList{sourceIndex(*server_, "mic880")});
        }
        QCOMPARE(events.count(*server_, QStringLiteral("'new' on source-output")), 2);
    }

    // A recording opened on a source by name sits on it while another source becomes the default, and
    // follows the default away from it when it was the default: on both servers alike.
    void aRecordingByNameFollowsTheDefaultOnlyFromIt_data() { servers(); }
    void aRecordingByNameFollowsTheDefaultOnlyFromIt() {
        QFETCH(SoundServerKind, kind);
        QVERIFY(start(kind));
        Recording recording("mic440");
        QTRY_COMPARE(recordedSources(*server_), QStringList{sourceIndex(*server_, "mic440")});
        server_->pactl({"set-default-source", "mic880"});
        QTRY_COMPARE(server_->pactl({"get-default-source"}).trimmed(), QStringLiteral("mic880"));
        QTest::qWait(300);
        QCOMPARE(recordedSources(*server_), QStringList{sourceIndex(*server_, "mic440")});

        server_->pactl({"set-default-source", "mic440"});
        server_->pactl({"set-default-source", "mic880"});
        QTRY_COMPARE(recordedSources(*server_), QStringList{sourceIndex(*server_, "mic880")});
    }

    // PipeWire's device provider hides PulseAudio's once a device of a sound card is there, as on a
    // desktop: a device monitor lists only PipeWire's devices, none with PulseAudio's name for it.
    // Without a PipeWire socket in the runtime folder it is PulseAudio's provider that lists them.
    void aDeviceMonitorListsOneServersDevices_data() { servers(); }
    void aDeviceMonitorListsOneServersDevices() {
        QFETCH(SoundServerKind, kind);
        QVERIFY(start(kind));
        const QString provider =
            kind == SoundServerKind::PipeWire ? QStringLiteral("pipewire") : QStringLiteral("pulse");
        const QString microphone = kind == SoundServerKind::PipeWire
                                       ? QStringLiteral("Audio/Source: Microphone (pipewiresrc)")
                                       : QStringLiteral("Audio/Source: Microphone (pulsesrc, microphone)");
        QStringList devices;
        QTRY_VERIFY_WITH_TIMEOUT((devices = describe(monitoredDevices())).contains(microphone), 5000);
        qInfo("%s", qPrintable(devices.join(QLatin1String("; "))));
        for (const QString &device : std::as_const(devices))
            QVERIFY2(device.contains(" (" + provider) && device.contains(QLatin1String(", ")) == (provider == "pulse"),
                     qPrintable(device));
        QVERIFY(devices.contains(kind == SoundServerKind::PipeWire
                                     ? QStringLiteral("Audio/Sink: Speakers (pipewiresink)")
                                     : QStringLiteral("Audio/Sink: Speakers (pulsesink, speakers)")));
    }

private:
    static QList<std::pair<QString, SoundServerKind>> serverRows() {
        return {{QStringLiteral("PulseAudio"), SoundServerKind::PulseAudio},
                {QStringLiteral("PipeWire"), SoundServerKind::PipeWire}};
    }
    static void servers() {
        QTest::addColumn<SoundServerKind>("kind");
        for (const auto &[name, kind] : serverRows())
            QTest::addRow("%s", qPrintable(name)) << kind;
    }

    bool start(SoundServerKind kind) {
        server_.reset();
        server_ = startSoundServer(kind);
        return server_->isReady();
    }

    std::unique_ptr<SoundServer> server_;
};

QTEST_GUILESS_MAIN(PipeWireServerTest)
#include "test_pipewire_server.moc"
