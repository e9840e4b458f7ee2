#include "call_devices_fixture.h"

namespace media = kivora::media;
using media_test::ToneProbe;
using server_test::await;

// The agent's chosen microphone and speaker during calls from the dial panel, through the program's wiring on
// a private sound server (see call_devices::Fixture): the desktop's defaults changing wherever the agent is in
// the program's window, a chosen microphone still starting, a headset unplugged and plugged back, and a
// microphone that failed being tried again. A chosen microphone that sends nothing, and one unplugged, are
// the call-audio-marks tests', which also check what the call's view keeps saying of them.
class CallDevicesTest : public QObject, public call_devices::Fixture {
    Q_OBJECT

    using Listener = call_devices::Listener;
    using Place = call_devices::Place;
    using ToneLog = call_devices::ToneLog;

    // A default change as the desktop makes it: a microphone and a speaker, by PulseAudio's protocol or,
    // with wpctl, through PipeWire's session manager as GNOME's sound settings do.
    void setDefaults(const QString &source, const QString &sink, bool wpctl) {
        auto *pipeWire = dynamic_cast<media_test::PipeWireServer *>(sound_.get());
        const bool set = wpctl && pipeWire ? pipeWire->setDefaultWithWpctl("source", source) &&
                                                 pipeWire->setDefaultWithWpctl("sink", sink)
                                           : sound_->setDefault("source", source) && sound_->setDefault("sink", sink);
        QVERIFY2(set, qPrintable(QStringLiteral("the defaults did not become %1 and %2").arg(source, sink)));
    }

    // The room's microphone, silent elsewhere, speaks in the tests that tell devices apart by what they give.
    static constexpr double roomHz = 1000;

    // What the customer hears, of span ms from the mark `from` (offset ms after the moment judged from),
    // that another device gave: 100 ms in which another source's tone (another microphone's, the room's, or
    // the customer's own from a speaker's listener) is as loud as half of hz or more, or silentMs with nothing,
    // as a stream taken elsewhere leaves ("880 at 0.31 (440 at 0.02) after 1300 ms"; 0: silence is not
    // judged). A loaded machine may distort or drop some 100 ms of the right device's audio, which puts
    // overtones beside it (and zero crossings where a pitch count reads another tone); that is no move.
    // Empty when there is none.
    static QString customerFault(const ToneLog &log, qsizetype from, int offsetMs, int spanMs, double hz,
                                 int silentMs = 200) {
        const qsizetype start = from + qsizetype(offsetMs) * ToneLog::rate / 1000;
        const auto windows = log.windows(start, spanMs);
        const auto own = log.toneLevels(hz, start, spanMs);
        int silentFor = 0;
        for (size_t i = 0; i < windows.size(); ++i) {
            silentFor = windows[i].rms <= 0.05 ? silentFor + 100 : 0;
            if (silentMs > 0 && silentFor >= silentMs)
                return QStringLiteral("the customer hears nothing for %1 ms after %2 ms")
                    .arg(silentFor)
                    .arg(offsetMs + int(i) * 100 + 100 - silentFor);
            for (const double other : {440.0, 880.0, roomHz, 660.0}) {
                if (other == hz)
                    continue;
                const double level = log.toneLevels(other, start + qsizetype(i) * ToneLog::window, 100).at(0);
                if (level > 0.05 && level >= own[i] / 2)
                    return QStringLiteral("the customer hears %1 at %2 (%3 at %4, all at %5) after %6 ms")
                        .arg(other)
                        .arg(level, 0, 'f', 3)
                        .arg(hz)
                        .arg(own[i], 0, 'f', 3)
                        .arg(windows[i].rms, 0, 'f', 3)
                        .arg(offsetMs + int(i) * 100);
            }
        }
        return windows.size() * 100 < size_t(spanMs)
                   ? QStringLiteral("the customer got %1 ms of audio in %2 ms").arg(windows.size() * 100).arg(spanMs)
                   : QString();
    }

    // The same for a sink, heard on its listener: the far end's 660 Hz missing from the sink the call plays on
    // for 200 ms, or any of it on a sink the call must not play on.
    static QString sinkFault(const ToneLog &log, const QString &sink, bool carries, qsizetype from, int offsetMs,
                             int spanMs) {
        const qsizetype start = from + qsizetype(offsetMs) * ToneLog::rate / 1000;
        const auto levels = log.toneLevels(660, start, spanMs);
        const auto windows = log.windows(start, spanMs);
        for (size_t i = 0; i < levels.size(); ++i) {
            const bool missing = levels[i] <= 0.05 && i > 0 && levels[i - 1] <= 0.05;
            if (carries ? missing : windows[i].rms >= 0.02)
                return QStringLiteral("%1 plays the customer at %2 (all at %3) after %4 ms")
                    .arg(sink)
                    .arg(levels[i], 0, 'f', 3)
                    .arg(windows[i].rms, 0, 'f', 3)
                    .arg(offsetMs + int(i) * 100);
        }
        return levels.size() * 100 < size_t(spanMs)
                   ? QStringLiteral("%1 played %2 ms in %3 ms").arg(sink).arg(levels.size() * 100).arg(spanMs)
                   : QString();
    }

    // Which of the program's streams the server removed since they were listed: a stream opened anew
    // instead of moved or left alone.
    static QStringList removedStreams(media_test::PulseEventLog &events, const media_test::SoundServer &server,
                                      const QStringList &streams) {
        QStringList removed;
        for (const QString &stream : streams) {
            if (events.count(server, QStringLiteral("'remove' on ") + stream + QLatin1Char('\n')) > 0)
                removed << stream;
        }
        return removed;
    }

    // The agent signs out from Settings' profile at the end of a shift, and the next one signs in: the
    // session stored again and the extension registered again.
    void signOutAndBackIn() {
        CompactSettingsView *settings = root_->findChild<CompactSettingsView *>();
        QVERIFY(settings);
        QTest::mouseClick(settings->findChild<QAbstractButton *>(QStringLiteral("settingsTab:0")), Qt::LeftButton);
        QAbstractButton *signOut = nullptr;
        QTRY_VERIFY((signOut = settings->findChild<QAbstractButton *>(QStringLiteral("signOutButton"))));
        QTest::mouseClick(signOut, Qt::LeftButton);
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = root_->window()->findChild<QWidget *>(QStringLiteral("signOutDialog"))));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("confirmSignOut")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isRegistered, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!SessionManager::instance().isRunning(), 20000);
        settings_test::storeSignedInAgent(serverPort_);
        registerTheAgent();
    }

private Q_SLOTS:
    void initTestCase() { setUp(); }
    void init() { resetDevices(); }
    void cleanup() { tidyUp(); }
    void cleanupTestCase() { tearDown(); }

    // The desktop's default microphone and speaker change during a call on a chosen headset (another
    // program, the sound settings): from a second after, the customer hears only the chosen
    // microphone, the call plays on the chosen speaker, and Settings still reads what the call uses.
    void aChosenHeadsetKeepsTheCallWhenTheDefaultsChange() {
        await(devices().setPreferredInputDevice(QStringLiteral("mic440")));
        await(devices().setPreferredOutputDevice(QStringLiteral("headphones")));
        // Choosing made them the desktop's defaults as well.
        QTRY_COMPARE(sound_->pactl({"get-default-source"}).trimmed(), QStringLiteral("mic440"));
        QTRY_COMPARE(sound_->pactl({"get-default-sink"}).trimmed(), QStringLiteral("headphones"));
        callTheCustomer();
        QVERIFY(customerHears(440));
        QTRY_COMPARE(sinksPlayedOn(), QStringList{QStringLiteral("headphones")});

        media::PeerConnection *leg = customerLeg();
        QVERIFY(leg);
        ToneProbe probe;
        leg->remoteTrack()->addSink(&probe);
        const auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&probe); });
        sound_->setDefault("source", "mic880");
        sound_->setDefault("sink", "speakers");
        // The customer does not hear the new default, and from a second on hears the headset again. A
        // loaded machine may glitch a moment of audio without the stream going anywhere: that is no fault
        // of the device's, so the windows judge the device heard, not a perfect tone.
        QElapsedTimer changed;
        changed.start();
        while (changed.elapsed() < 2000) {
            // PipeWire never moves it; PulseAudio's move is undone within the second.
            if (onPipeWire() || changed.elapsed() >= 1000)
                QVERIFY2(!probe.hears(880), qPrintable(QStringLiteral("880 Hz after %1 ms").arg(changed.elapsed())));
            if (changed.elapsed() >= 1000)
                QCOMPARE(sinksPlayedOn(), QStringList{QStringLiteral("headphones")});
            QTest::qWait(100);
        }
        QTRY_VERIFY_WITH_TIMEOUT(probe.hears(440), 1000);
        QCOMPARE(sound_->sourcesInUse(), QStringList{QStringLiteral("mic440")});
        QCOMPARE(devices().preferredInputDeviceId(), QStringLiteral("mic440"));
        QCOMPARE(devices().preferredOutputDeviceId(), QStringLiteral("headphones"));
        QVERIFY(bars_.isEmpty());
    }

    // The desktop's defaults change during a call (another program, the sound settings), wherever the agent
    // is in the program's window: Settings alive reads the devices meanwhile. A call on a chosen headset
    // stays on it: on PipeWire no 100 ms of it goes elsewhere; on PulseAudio, whose server moves the streams
    // of its old default, it is back within a second, moved and not opened anew, and a later change leaves
    // it alone. A call on the System Default follows the default within a second. No stream of the program
    // is removed: nothing is opened anew.
    void aChosenDeviceKeepsTheCallWhateverTheDefaultDoes_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("headset");       // mic440 and headphones chosen, else the System Default
        QTest::addColumn<bool>("defaultBefore"); // the chosen ones are the defaults when the call starts
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("wpctl"); // the default changed through PipeWire's session manager
        const QList<bool> tools = onPipeWire() ? QList<bool>{false, true} : QList<bool>{false};
        for (const bool wpctl : tools) {
            const char *by = wpctl ? ", wpctl" : "";
            QTest::addRow("Settings in the workspace, chosen already the default%s", by)
                << Place::workspaceSettings << true << true << 1 << wpctl;
            QTest::addRow("Settings in the workspace, chosen made the default during the call%s", by)
                << Place::workspaceSettings << true << false << 1 << wpctl;
            QTest::addRow("another section of the workspace, chosen already the default%s", by)
                << Place::workspaceSection << true << true << 1 << wpctl;
            QTest::addRow("phone-only window, chosen made the default during the call%s", by)
                << Place::phoneOnly << true << false << 1 << wpctl;
            QTest::addRow("Settings in the phone-only window, chosen already the default%s", by)
                << Place::phoneOnlySettings << true << true << 1 << wpctl;
            QTest::addRow("ten changes in a row, Settings in the workspace%s", by)
                << Place::workspaceSettings << true << true << 10 << wpctl;
            QTest::addRow("System Default, Settings in the workspace%s", by)
                << Place::workspaceSettings << false << true << 1 << wpctl;
            QTest::addRow("System Default, phone-only window%s", by) << Place::phoneOnly << false << true << 1 << wpctl;
        }
    }
    void aChosenDeviceKeepsTheCallWhateverTheDefaultDoes() {
        QFETCH(Place, place);
        QFETCH(bool, headset);
        QFETCH(bool, defaultBefore);
        QFETCH(int, changes);
        QFETCH(bool, wpctl);
        // Every source gives a tone of its own here: one that gives nothing is a loaded machine's gap, or a
        // stream left on no device, which lasts.
        quietRoom_ = std::make_unique<media_test::SinkTone>("quiet_room", int(roomHz));
        const auto quietAgain =
            qScopeGuard([this] { quietRoom_ = std::make_unique<media_test::SinkTone>("quiet_room", 0); });
        showThePlace(place);
        QVERIFY(!QTest::currentTestFailed());
        if (headset) {
            await(devices().setPreferredInputDevice(QStringLiteral("mic440")));
            await(devices().setPreferredOutputDevice(QStringLiteral("headphones")));
            // Choosing made them the desktop's defaults as well; the desktop may take its own back.
            QTRY_COMPARE(sound_->pactl({"get-default-source"}).trimmed(), QStringLiteral("mic440"));
            QTRY_COMPARE(sound_->pactl({"get-default-sink"}).trimmed(), QStringLiteral("headphones"));
            if (!defaultBefore)
                setDefaults(QStringLiteral("microphone"), QStringLiteral("speakers"), wpctl);
        }
        callTheCustomer();
        // Setting up, not a change judged: a loaded machine may take several seconds to start the call's streams.
        QVERIFY(headset ? customerHears(440, buildPacedMs(10000))
                        : QTest::qWaitFor([this] { return !microphonesInUse().isEmpty(); }, buildPacedMs(10000)));
        QTRY_COMPARE_WITH_TIMEOUT(sinksPlayedOn(),
                                  QStringList{headset ? QStringLiteral("headphones") : QStringLiteral("speakers")},
                                  buildPacedMs(10000));
        QCOMPARE(microphonesInUse(), QStringList{headset ? QStringLiteral("mic440") : QStringLiteral("microphone")});

        // Each change moves both defaults: a headset's are changed one after the other, ten times through
        // three microphones and two speakers, ending away from the chosen ones; the System Default's end on mic880 and
        // headphones.
        QList<std::pair<QString, QString>> steps;
        if (!headset) {
            steps << std::pair{QStringLiteral("mic880"), QStringLiteral("headphones")};
        } else if (changes == 1) {
            if (!defaultBefore)
                steps << std::pair{QStringLiteral("mic440"), QStringLiteral("headphones")};
            steps << std::pair{QStringLiteral("mic880"), QStringLiteral("speakers")};
        } else {
            // Only sinks no test tone plays into: a server moves the streams of the default it leaves.
            const QStringList sources{"mic880", "microphone", "mic440"};
            const QStringList sinks{"headphones", "speakers"};
            for (int i = 0; i < changes; ++i)
                steps << std::pair{sources[i % 3], sinks[i % 2]};
        }
        const QString chosenSink = headset ? QStringLiteral("headphones") : steps.constLast().second;
        const QString otherSink =
            chosenSink == QLatin1String("headphones") ? QStringLiteral("speakers") : QStringLiteral("headphones");
        const double heard = headset ? 440 : 880;

        media::PeerConnection *leg = customerLeg();
        QVERIFY(leg);
        ToneLog customer;
        leg->remoteTrack()->addSink(&customer);
        const auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&customer); });
        Listener onChosen(chosenSink + QStringLiteral("_listen"));
        Listener onOther(otherSink + QStringLiteral("_listen"));
        QTRY_VERIFY(onChosen.log().mark() > 0 && onOther.log().mark() > 0);
        media_test::PulseEventLog events;
        const QStringList streams = programStreams();
        // Counted once first: the log listens from then on.
        const int recordings = events.count(*sound_, QStringLiteral("'new' on source-output"));
        // The agent's recording and playback, and the customer's playback (on the same chosen output).
        QCOMPARE(streams.size(), 3);

        const qsizetype first = customer.mark();
        const qsizetype firstOnChosen = onChosen.log().mark();
        const qsizetype firstOnOther = onOther.log().mark();
        QElapsedTimer changing;
        changing.start();
        for (const auto &[source, sink] : std::as_const(steps)) {
            setDefaults(source, sink, wpctl);
            QVERIFY(!QTest::currentTestFailed());
        }
        const int changesMs = int(changing.elapsed());
        const qsizetype last = customer.mark();
        const qsizetype lastOnChosen = onChosen.log().mark();
        const qsizetype lastOnOther = onOther.log().mark();

        // From when each window is judged, after the mark it counts from: on PipeWire a chosen device is never
        // left, elsewhere the call has a second after the last change, and the way to the customer (packets,
        // jitter buffer) a quarter of one more on a loaded machine.
        const bool never = headset && onPipeWire();
        const int settle = never ? 0 : buildPacedMs(1250);
        // Whole windows of 100 ms.
        const int span = never ? (changesMs + 2000) / 100 * 100 : 1000;
        const qsizetype from = never ? first : last;
        QTRY_VERIFY_WITH_TIMEOUT(customer.hasSince(from, settle + span) &&
                                     onChosen.log().hasSince(never ? firstOnChosen : lastOnChosen, settle + span) &&
                                     onOther.log().hasSince(never ? firstOnOther : lastOnOther, settle + span),
                                 settle + span + 10000);
        QString fault = customerFault(customer, from, settle, span, heard, 1000);
        if (fault.isEmpty())
            fault = sinkFault(onChosen.log(), chosenSink, true, never ? firstOnChosen : lastOnChosen, settle, span);
        if (fault.isEmpty())
            fault = sinkFault(onOther.log(), otherSink, false, never ? firstOnOther : lastOnOther, settle, span);
        QVERIFY2(fault.isEmpty(),
                 qPrintable(fault + QStringLiteral(" (counted from the %1 change)")
                                        .arg(never ? QStringLiteral("first") : QStringLiteral("last"))));

        if (headset) {
            // A later change, with the call back on its own devices: on both servers no 100 ms goes elsewhere.
            const qsizetype later = customer.mark();
            const qsizetype laterOnChosen = onChosen.log().mark();
            const qsizetype laterOnOther = onOther.log().mark();
            setDefaults(QStringLiteral("mic440"), QStringLiteral("headphones"), wpctl);
            setDefaults(QStringLiteral("mic880"), QStringLiteral("speakers"), wpctl);
            QTRY_VERIFY_WITH_TIMEOUT(customer.hasSince(later, 1500) && onChosen.log().hasSince(laterOnChosen, 1500) &&
                                         onOther.log().hasSince(laterOnOther, 1500),
                                     15000);
            fault = customerFault(customer, later, 0, 1500, heard, 1000);
            if (fault.isEmpty())
                fault = sinkFault(onChosen.log(), chosenSink, true, laterOnChosen, 0, 1500);
            if (fault.isEmpty())
                fault = sinkFault(onOther.log(), otherSink, false, laterOnOther, 0, 1500);
            QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral(" (counted from a later change)")));
        }

        QCOMPARE(removedStreams(events, *sound_, streams), QStringList());
        // Nothing opened a microphone meanwhile either (Settings checking the permission, say).
        QCOMPARE(events.count(*sound_, QStringLiteral("'new' on source-output")), recordings);
        QCOMPARE(microphonesInUse(), QStringList{headset ? QStringLiteral("mic440") : steps.constLast().first});
        // Joined, so that a failure names the sinks.
        QCOMPARE(sinksPlayedOn().join(QLatin1Char(',')), chosenSink);
        QCOMPARE(devices().preferredInputDeviceId(), headset ? QStringLiteral("mic440") : QString());
        QCOMPARE(devices().preferredOutputDeviceId(), headset ? QStringLiteral("headphones") : QString());
        QVERIFY(bars_.isEmpty());
    }

    // The default moves away from the chosen microphone while it is still starting (a headset still waking
    // sends nothing yet): the call's microphone is the chosen one all the same, on PipeWire from its first
    // sound, on PulseAudio (whose server moves it to the new default) from a second after, moved back and not
    // opened anew. A suspended source still sends on PipeWire, so there the change lands as soon as the call
    // records. The call is answered: no microphone check comes before its microphone.
    void aMicrophoneStillStartingStaysTheChosenOneWhenTheDefaultChanges() {
        await(devices().setPreferredInputDevice(QStringLiteral("mic440")));
        QTRY_COMPARE(sound_->pactl({"get-default-source"}).trimmed(), QStringLiteral("mic440"));
        sound_->pactl({"suspend-source", "mic440", "1"});
        QVERIFY(customer_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 10000);
        media::PeerConnection *leg = customerLeg();
        QVERIFY(leg);
        ToneLog customer;
        leg->remoteTrack()->addSink(&customer);
        const auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&customer); });
        controller_->answerIncomingCall();
        QTRY_COMPARE_WITH_TIMEOUT(microphonesInUse(), QStringList{QStringLiteral("mic440")}, 5000);
        media_test::PulseEventLog events;
        const QStringList recording = programStreams().filter(QStringLiteral("source-output"));
        QCOMPARE(recording.size(), 1);

        QElapsedTimer changed;
        QVERIFY(sound_->setDefault("source", "mic880"));
        changed.start();
        sound_->pactl({"suspend-source", "mic440", "0"});
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 10000);
        // The customer never hears the new default on PipeWire; on PulseAudio not from 1.25 s after.
        QTRY_VERIFY_WITH_TIMEOUT(changed.elapsed() > buildPacedMs(1250) && customer.mark() > 0,
                                 buildPacedMs(1250) + 10000);
        const qsizetype settled = customer.mark();
        const qint64 settledAfter = changed.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(customer.hasSince(settled, 1000), 10000);
        QString fault = customerFault(customer, settled, 0, 1000, 440);
        if (onPipeWire() && fault.isEmpty())
            fault = customerFault(customer, 0, 0, int(customer.mark() / ToneLog::window) * 100, 440, 0);
        QVERIFY2(fault.isEmpty(),
                 qPrintable(fault + QStringLiteral(" (judged from %1 ms after the change)").arg(settledAfter)));
        QCOMPARE(removedStreams(events, *sound_, recording), QStringList());
        QCOMPARE(microphonesInUse(), QStringList{QStringLiteral("mic440")});
    }

    // The chosen headset (its speaker and microphone together) is unplugged during the call and plugged back:
    // the call goes on meanwhile, and takes back both within a couple of seconds (two for the engine, two
    // more for a loaded machine): the customer hears its microphone, and its speaker plays the customer.
    // Where the headset is still the desktop's default the server itself may move streams back to it; where
    // the desktop has taken its own defaults back, only the program can.
    void aHeadsetPluggedBackTakesBackItsMicrophoneAndSpeaker_data() {
        QTest::addColumn<bool>("headsetIsTheDefault");
        QTest::newRow("the headset is the desktop's default") << true;
        QTest::newRow("the desktop's defaults are elsewhere") << false;
    }
    void aHeadsetPluggedBackTakesBackItsMicrophoneAndSpeaker() {
        QFETCH(bool, headsetIsTheDefault);
        await(devices().setPreferredInputDevice(QStringLiteral("mic440")));
        await(devices().setPreferredOutputDevice(QStringLiteral("headphones")));
        QTRY_COMPARE(sound_->pactl({"get-default-sink"}).trimmed(), QStringLiteral("headphones"));
        if (!headsetIsTheDefault) {
            QVERIFY(sound_->setDefault("source", "microphone"));
            QVERIFY(sound_->setDefault("sink", "speakers"));
        }
        callTheCustomer();
        QVERIFY(customerHears(440));
        QTRY_COMPARE(sinksPlayedOn(), QStringList{QStringLiteral("headphones")});

        const QList<media_test::SoundServer::PluggedModule> headset =
            sound_->unplug({QStringLiteral("headphones"), QStringLiteral("mic440")});
        QCOMPARE(headset.size(), 3); // the speaker, its listener, the microphone
        const auto listed = [](const QList<media::AudioDevice> &list, const QString &id) {
            return std::any_of(list.begin(), list.end(), [&id](const media::AudioDevice &d) { return d.id == id; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(!listed(engine().inputDevices(), QStringLiteral("mic440")) &&
                                     !listed(engine().outputDevices(), QStringLiteral("headphones")),
                                 5000);
        QVERIFY(state().callConfirmed && !controller_->currentCall()->isEnded());

        QVERIFY(sound_->plugBackIn(headset));
        QElapsedTimer back;
        back.start();
        Listener onHeadphones(QStringLiteral("headphones_listen"));
        const int bound = buildPacedMs(4000);
        const bool heard = customerHears(440, bound);
        QVERIFY2(
            heard,
            qPrintable(
                QStringLiteral("the customer does not hear the headset %1 ms after it came back").arg(back.elapsed())));
        QVERIFY2(QTest::qWaitFor([this] { return sinksPlayedOn() == QStringList{QStringLiteral("headphones")}; },
                                 int(std::max<qint64>(0, bound - back.elapsed()))),
                 qPrintable(QStringLiteral("the call plays on %1 %2 ms after the headset came back")
                                .arg(sinksPlayedOn().join(QLatin1Char(',')))
                                .arg(back.elapsed())));
        QVERIFY2(QTest::qWaitFor(
                     [&onHeadphones] {
                         const qsizetype now = onHeadphones.log().mark();
                         if (now < ToneLog::window)
                             return false;
                         const auto levels = onHeadphones.log().toneLevels(660, now - ToneLog::window, 100);
                         return !levels.empty() && levels.front() > 0.05;
                     },
                     int(std::max<qint64>(0, bound - back.elapsed()))),
                 qPrintable(QStringLiteral("the headphones do not play the customer %1 ms after they came back")
                                .arg(back.elapsed())));
        QCOMPARE(microphonesInUse(), QStringList{QStringLiteral("mic440")});
        QCOMPARE(devices().preferredInputDeviceId(), QStringLiteral("mic440"));
        QCOMPARE(devices().preferredOutputDeviceId(), QStringLiteral("headphones"));
    }

    // A microphone that did not start (suspended: PulseAudio's alone, as a suspended source still sends on
    // PipeWire) is remembered, so that the next call does not wait on it again; the memory goes when the agent
    // chooses it again in Settings, when the server reports the source resumed, and when the agent who chose
    // the System Default signs out. The next call then tries it once more: one wait (or none, when it sounds).
    void aMicrophoneThatFailedIsTriedAgain_data() {
        QTest::addColumn<QString>("forgetting");
        QTest::newRow("chosen again in Settings") << QStringLiteral("choose");
        QTest::newRow("the server reports it resumed") << QStringLiteral("resume");
        QTest::newRow("the agent with the System Default signs out") << QStringLiteral("signOut");
    }
    void aMicrophoneThatFailedIsTriedAgain() {
        QFETCH(QString, forgetting);
        const bool systemDefault = forgetting == QLatin1String("signOut");
        showThePlace(Place::workspaceSettings);
        QVERIFY(!QTest::currentTestFailed());
        if (systemDefault) {
            QVERIFY(sound_->setDefault("source", "mic440"));
            QTRY_COMPARE(engine().defaultDevice(media::AudioDeviceKind::Input), QStringLiteral("mic440"));
        } else {
            chooseInSettings(settingsList(root_, "microphoneSelector"), QStringLiteral("mic440"));
            QTRY_COMPARE(engine().inputDeviceId(), QStringLiteral("mic440"));
            QTRY_COMPARE(sound_->pactl({"get-default-source"}).trimmed(), QStringLiteral("mic440"));
        }
        sound_->pactl({"suspend-source", "mic440", "1"});

        int waits = call_devices::waitsFor(QStringLiteral("mic440"));
        callTheCustomer();
        QCOMPARE(call_devices::waitsFor(QStringLiteral("mic440")) - waits, 1);
        QVERIFY(microphonesInUse() != QStringList{QStringLiteral("mic440")});
        telephony_test::endTheAgentsCall(*controller_);
        QTRY_VERIFY_WITH_TIMEOUT(customer_->agent().calls().isEmpty(), 5000);

        if (forgetting == QLatin1String("choose")) {
            // The agent chooses the System Default, then the microphone again, in the card as they see it.
            CompactSettingsView *settings = openTheAudioDevices();
            QVERIFY(settings);
            chooseInSettings(settingsList(settings, "microphoneSelector"), QString());
            QTRY_COMPARE(engine().inputDeviceId(), QString());
            chooseInSettings(settingsList(settings, "microphoneSelector"), QStringLiteral("mic440"));
            QTRY_COMPARE(engine().inputDeviceId(), QStringLiteral("mic440"));
            QTRY_COMPARE(devices().preferredInputDeviceId(), QStringLiteral("mic440"));
        } else if (forgetting == QLatin1String("resume")) {
            media_test::PulseEventLog events;
            // Counted once first: the log listens from then on.
            const int changes = events.count(*sound_, QStringLiteral("'change' on source #"));
            sound_->pactl({"suspend-source", "mic440", "0"});
            QTRY_VERIFY(events.count(*sound_, QStringLiteral("'change' on source #")) > changes);
        } else {
            signOutAndBackIn();
            QVERIFY(!QTest::currentTestFailed());
        }

        waits = call_devices::waitsFor(QStringLiteral("mic440"));
        callTheCustomer();
        if (forgetting == QLatin1String("resume")) {
            QCOMPARE(microphonesInUse(), QStringList{QStringLiteral("mic440")});
            QVERIFY(customerHears(440));
            QCOMPARE(call_devices::waitsFor(QStringLiteral("mic440")) - waits, 0);
        } else {
            const int tried = call_devices::waitsFor(QStringLiteral("mic440")) - waits;
            QVERIFY2(tried == 1, qPrintable(QStringLiteral("the next call waited on mic440 %1 times").arg(tried)));
        }
    }
};

QTEST_MAIN(CallDevicesTest)
#include "test_call_devices.moc"
