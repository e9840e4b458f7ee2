#include "Features/dial_features/dial_panel/presentation/call_audio_marks.h"
#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/call_controls_row.h"
#include "Features/dial_features/dial_panel/presentation/in_call_view.h"
#include "call_devices_fixture.h"

namespace media = kivora::media;
using media_test::ToneProbe;
using server_test::await;

// What the call's views keep saying about its audio once the bars have gone, on the desk of the device
// tests (see call_devices::Fixture), in the dial panel and in the program's phone-only window beside it
// over the same calls: a chosen microphone that sends nothing (the stand-in), the only one unplugged,
// every output gone, a refused hold, a sound server that hangs or goes.
class CallAudioMarksTest : public QObject, public call_devices::Fixture {
    Q_OBJECT

    // The lines a dial panel's call view keeps about the call's audio, as shown now.
    static QStringList audioMarksShownIn(const DesktopDialPanel *panel) {
        const auto *view = qobject_cast<const InCallView *>(panel ? panel->currentView() : nullptr);
        if (!view || !view->isVisible() || !view->audioMarks()->isVisible())
            return {};
        return view->audioMarks()->texts();
    }

    DesktopDialPanel *phoneOnlyPanel() const {
        const auto *window = root_ ? root_->findChild<WindowsPhoneOnlyView *>() : nullptr;
        return window ? window->findChild<DesktopDialPanel *>() : nullptr;
    }

    // Both windows keep saying what the call's audio lacks, once its bar has gone.
    void verifyMarksOutliveTheBar(const QStringList &marks) {
        QTRY_VERIFY_WITH_TIMEOUT(!panel_->bar()->isShowingBar(), int(DesktopDialPanel::barDuration.count()) + 3000);
        QCOMPARE(audioMarksShownIn(panel_), marks);
        QCOMPARE(audioMarksShownIn(phoneOnlyPanel()), marks);
    }

    // Unplugs every microphone but `kept`, and gives what plugging them back in takes.
    QStringList unplugMicrophonesBut(const QString &kept) const {
        QStringList arguments;
        for (const QString &line : sound_->pactl({"list", "short", "modules"}).split('\n', Qt::SkipEmptyParts)) {
            const QString module = line.section('\t', 2, 2);
            if (line.section('\t', 1, 1) != QLatin1String("module-remap-source") ||
                module.split(' ').contains(QStringLiteral("source_name=") + kept))
                continue;
            arguments << module;
            sound_->pactl({"unload-module", line.section('\t', 0, 0)});
        }
        return arguments;
    }

    // The sinks' modules as they were loaded, and every microphone's (remapped from sink monitors,
    // they go with their sinks): unloads them all, microphones first, and gives what brings them back.
    QStringList unplugEveryOutput() const {
        const QStringList remaps = sound_->unplugAll(QStringLiteral("module-remap-source"));
        const QStringList sinks = sound_->unplugAll(QStringLiteral("module-null-sink"));
        return QStringList{QString::number(sinks.size())} + sinks + remaps;
    }
    void plugEveryOutputBackIn(const QStringList &unplugged) {
        const int sinks = unplugged.value(0).toInt();
        sound_->plugIn(QStringLiteral("module-null-sink"), unplugged.mid(1, sinks));
        sound_->plugIn(QStringLiteral("module-remap-source"), unplugged.mid(1 + sinks));
        // The tones the microphones hear played into sinks that were gone.
        feedTheMicrophones();
        sound_->setDefault("sink", "speakers");
        sound_->setDefault("source", "microphone");
    }

private Q_SLOTS:
    void initTestCase() { setUp(); }
    void init() {
        resetDevices();
        showThePlace(call_devices::Place::phoneOnly);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(phoneOnlyPanel() && phoneOnlyPanel()->isVisible(), 10000);
    }
    void cleanup() { tidyUp(); }
    void cleanupTestCase() { tearDown(); }

    // The chosen microphone is there but sends nothing. The microphone check before the call and the
    // call's own stream wait for it once between them; the call goes out on a stand-in (the default,
    // or the first other microphone when the broken one is the default itself), and the panel says
    // which, by the name the sound settings give it.
    void aSilentChosenMicrophoneCostsOneWaitAndTheStandInIsNamed_data() {
        QTest::addColumn<QString>("systemDefault");
        QTest::addColumn<QString>("standIn"); // empty: any other microphone
        QTest::newRow("another microphone is the default") << QStringLiteral("mic880") << QStringLiteral("mic880");
        QTest::newRow("the broken microphone is the default") << QStringLiteral("mic440") << QString();
    }
    void aSilentChosenMicrophoneCostsOneWaitAndTheStandInIsNamed() {
        QFETCH(QString, systemDefault);
        QFETCH(QString, standIn);
        await(devices().setPreferredInputDevice(QStringLiteral("mic440")));
        sound_->setDefault("source", systemDefault);
        QTRY_COMPARE(engine().defaultDevice(media::AudioDeviceKind::Input), systemDefault);
        sound_->pactl({"suspend-source", "mic440", "1"});

        const int waitsBefore = call_devices::microphonesThatDidNotStart.loadAcquire();
        QElapsedTimer elapsed;
        std::optional<qint64> inviteSent;
        QObject context;
        connect(controller_, &DialPanelController::stateChanged, &context, [&] {
            if (!inviteSent && controller_->currentCall())
                inviteSent = elapsed.elapsed();
        });
        elapsed.start();
        callTheCustomer();
        // Waits are counted, not timed: the check before the call and the call's stream wait for the
        // broken one once between them, and every stand-in that stays silent would be told as well.
        QCOMPARE(call_devices::microphonesThatDidNotStart.loadAcquire() - waitsBefore, 1);
        // What the agent feels, from Call to the INVITE: that one wait, and the stand-in started twice
        // (by the check and by the call). A stand-in fed by an idle null sink gets its first audio with
        // the sink's next block, up to 2 s away; half a second more each for a loaded two-core machine.
        const qint64 openTime = engine().options().captureOpenTimeout.count();
        const qint64 standInStart = 2500;
        QVERIFY(inviteSent);
        QVERIFY2(*inviteSent > openTime * 9 / 10 && *inviteSent < openTime + 2 * standInStart,
                 qPrintable(QStringLiteral("INVITE after %1 ms").arg(*inviteSent)));

        const QStringList capturing = microphonesInUse();
        QCOMPARE(capturing.size(), 1);
        const QString used = capturing.constFirst();
        QVERIFY2(used != QStringLiteral("mic440") && !used.endsWith(QLatin1String(".monitor")), qPrintable(used));
        if (!standIn.isEmpty())
            QCOMPARE(used, standIn);
        if (used == QStringLiteral("mic880"))
            QVERIFY(customerHears(880));
        const QString label = sound_->description("sources", used);
        QVERIFY(!label.isEmpty());
        const QString text =
            QStringLiteral("The call uses another microphone: ") + QChar(0x2068) + label + QChar(0x2069);
        QTRY_COMPARE(shown_.size(), 1);
        QCOMPARE(shown_.constFirst().first, text);
        QCOMPARE(shown_.constFirst().second, QColor(0xFF, 0x98, 0x00));
        QCOMPARE(bars_, (QList<DialPanelNotice>{{DialPanelNoticeKind::microphoneStandIn, label}}));
        // The bar goes; the call's view keeps naming the stand-in for as long as the call uses it.
        verifyMarksOutliveTheBar({QStringLiteral("Another microphone: ") + QChar(0x2068) + label + QChar(0x2069)});
    }

    // The only microphone is unplugged during the call: from half a second after, the customer hears
    // silence and nothing of the program records a speaker's monitor, the panel shows the red
    // microphone bar, and the call goes on. Plugged back in, the customer hears the agent again.
    void theOnlyMicrophoneUnpluggedMidCallLeavesTheCallSilent() {
        await(devices().setPreferredInputDevice(QStringLiteral("mic440")));
        const QStringList others = unplugMicrophonesBut(QStringLiteral("mic440"));
        QStringList microphones;
        auto plugBackIn = qScopeGuard([this, &microphones, &others] {
            sound_->plugIn(QStringLiteral("module-remap-source"), microphones + others);
            sound_->setDefault("source", "microphone");
        });
        QTRY_COMPARE(engine().inputDevices().size(), 1);
        callTheCustomer();
        QVERIFY(customerHears(440));
        QVERIFY(bars_.isEmpty());

        microphones = sound_->unplugAll(QStringLiteral("module-remap-source"));
        QElapsedTimer unplugged;
        unplugged.start();
        QTRY_VERIFY2(!shown_.isEmpty(), "no bar");
        QCOMPARE(shown_, (QList<std::pair<QString, QColor>>{
                             {QStringLiteral("Failed to access microphone: no microphone is connected"),
                              QColor(0xD3, 0x2F, 0x2F)}}));
        QTest::qWait(qMax<qint64>(0, 500 - unplugged.elapsed()));
        {
            // Every 200 ms the customer receives from half a second after, for a second.
            media::PeerConnection *leg = customerLeg();
            QVERIFY(leg);
            ToneProbe probe;
            leg->remoteTrack()->addSink(&probe);
            const auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&probe); });
            QTest::qWait(200);
            for (int i = 0; i < 9; ++i) {
                QVERIFY2(probe.sampleCount() >= 48000 / 5 && probe.rms() < 0.01,
                         qPrintable(QStringLiteral("%1 Hz at %2 after %3 ms")
                                        .arg(probe.frequency())
                                        .arg(probe.rms())
                                        .arg(unplugged.elapsed())));
                QTest::qWait(100);
            }
        }
        QCOMPARE(microphonesInUse(), QStringList());
        QVERIFY(state().isInCall && state().callConfirmed);
        QVERIFY(!controller_->currentCall()->isEnded());
        // The bar has gone; the call's view says it as long as it lasts, in either window.
        const QStringList silent{QStringLiteral("No microphone: the customer hears nothing")};
        verifyMarksOutliveTheBar(silent);
        QTest::qWait(1000);
        QCOMPARE(audioMarksShownIn(panel_), silent);
        QCOMPARE(audioMarksShownIn(phoneOnlyPanel()), silent);

        // The chosen one back first: the call takes it back, and says nothing more.
        sound_->plugIn(QStringLiteral("module-remap-source"), std::exchange(microphones, {}));
        QVERIFY(customerHears(440));
        QCOMPARE(microphonesInUse(), QStringList{QStringLiteral("mic440")});
        QTRY_COMPARE(audioMarksShownIn(panel_), QStringList());
        QCOMPARE(audioMarksShownIn(phoneOnlyPanel()), QStringList());
    }

    // Every output goes during the call (the speakers unplugged, with every other sink the server
    // had): the customer's audio plays nowhere, and the call's view says the agent cannot hear them
    // for as long as that lasts: PulseAudio fails the stream, PipeWire leaves it waiting for a sink.
    // Outputs back, the call plays on one again unasked and the line goes; chosen in Settings, the
    // speakers play it.
    void everyOutputGoneMidCallSaysTheCustomerIsNotHeard() {
        callTheCustomer();
        QTRY_COMPARE(sinksPlayedOn(), QStringList{QStringLiteral("speakers")});
        QVERIFY(!state().callAudio.farEndUnheard);
        QStringList unplugged = unplugEveryOutput();
        auto plugBackIn = qScopeGuard([this, &unplugged] {
            if (!unplugged.isEmpty())
                plugEveryOutputBackIn(unplugged);
        });
        QTRY_VERIFY_WITH_TIMEOUT(state().callAudio.farEndUnheard, 5000);
        verifyMarksOutliveTheBar({QStringLiteral("No microphone: the customer hears nothing"),
                                  QStringLiteral("No speaker: you cannot hear the customer")});
        QTest::qWait(1000);
        QVERIFY(audioMarksShownIn(panel_).contains(QStringLiteral("No speaker: you cannot hear the customer")));
        QVERIFY(state().isInCall && !controller_->currentCall()->isEnded());

        plugEveryOutputBackIn(std::exchange(unplugged, {}));
        QTRY_VERIFY_WITH_TIMEOUT(!state().callAudio.farEndUnheard, 5000);
        QTRY_VERIFY(!sinksPlayedOn().isEmpty());
        QTRY_VERIFY(!audioMarksShownIn(panel_).contains(QStringLiteral("No speaker: you cannot hear the customer")));
        await(devices().setPreferredOutputDevice(QStringLiteral("speakers")));
        QTRY_COMPARE_WITH_TIMEOUT(sinksPlayedOn(), QStringList{QStringLiteral("speakers")}, 5000);
        QTRY_COMPARE(audioMarksShownIn(panel_), QStringList());
        QCOMPARE(audioMarksShownIn(phoneOnlyPanel()), QStringList());
    }

    // The customer's phone refuses the agent's Hold: the bar says so in words and that the customer
    // still hears the agent (which they do); once it has gone, the call's view keeps saying it until
    // a hold is taken.
    void aRefusedHoldSaysTheCustomerStillHearsTheAgent() {
        await(devices().setPreferredInputDevice(QStringLiteral("mic440")));
        callTheCustomer();
        auto *view = qobject_cast<InCallView *>(panel_->currentView());
        QVERIFY(view);
        customer_->refuseReoffers = true;
        const auto allowReoffers = qScopeGuard([this] { customer_->refuseReoffers = false; });
        CircleControlButton *hold = view->controlsRow()->holdButton();
        QTest::mouseClick(hold, Qt::LeftButton, {}, hold->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(shown_.size(), 1, 8000);
        QCOMPARE(shown_.constFirst().first,
                 QStringLiteral("Hold failed: the other phone does not support it. The customer still hears you."));
        QVERIFY(!state().isOnHold);
        QVERIFY(customerHears(440));
        const QStringList notHeld{QStringLiteral("Not on hold: the customer still hears you")};
        verifyMarksOutliveTheBar(notHeld);

        customer_->refuseReoffers = false;
        view = qobject_cast<InCallView *>(panel_->currentView());
        hold = view->controlsRow()->holdButton();
        QTest::mouseClick(hold, Qt::LeftButton, {}, hold->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(state().isOnHold, 8000);
        QCOMPARE(audioMarksShownIn(panel_), QStringList());
        QCOMPARE(audioMarksShownIn(phoneOnlyPanel()), QStringList());
    }

    // The sound server hangs (stopped) before Call: the microphone check before the call finds no
    // answer within its bound, and Call fails with a bar that says so, neither a missing microphone
    // nor a refused permission, and no INVITE goes out. Pressed again, the same; answering a call, and
    // an attended transfer's consultation, say the same too. Once the server answers again, Call works.
    void aSoundServerThatDoesNotAnswerFailsCallWithItsBar() {
        sound_->freeze();
        auto thaw = qScopeGuard([this] { sound_->thaw(); });
        const QString notAnswering =
            QStringLiteral("The computer's sound service is not responding: no microphone or speaker can be used");
        for (int press = 1; press <= 2; ++press) {
            clock_.skip(DialPanelController::dialDebounce + std::chrono::milliseconds(100));
            controller_->setNumber(QStringLiteral("1002"));
            QElapsedTimer elapsed;
            elapsed.start();
            controller_->placeCall();
            QTRY_COMPARE_WITH_TIMEOUT(shown_.size(), press, 8000);
            // The bound on an answer, and a loaded machine's margin.
            QVERIFY2(elapsed.elapsed() < buildPacedMs(5000),
                     qPrintable(QStringLiteral("bar after %1 ms").arg(elapsed.elapsed())));
            QCOMPARE(bars_.constLast(), (DialPanelNotice{DialPanelNoticeKind::soundServerNotAnswering, QString()}));
            QCOMPARE(shown_.constLast().first, notAnswering);
            QCOMPARE(shown_.constLast().second, QColor(0xD3, 0x2F, 0x2F));
            QCOMPARE(engine().soundServerState(), media::SoundServerState::NotAnswering);
            QVERIFY(!state().isInCall && !state().isConnecting && !controller_->currentCall());
        }
        // No INVITE reached the customer's phone.
        QVERIFY(customer_->agent().calls().isEmpty());

        // Answering a call says the same, once, and the call rings on: not "Failed to access microphone".
        const DialPanelNotice notAnsweringNotice{DialPanelNoticeKind::soundServerNotAnswering, QString()};
        bars_.clear();
        QVERIFY(customer_->call(QStringLiteral("1001")));
        QTRY_VERIFY_WITH_TIMEOUT(state().isRinging, 5000);
        controller_->answerIncomingCall();
        QVERIFY(state().hasUserAcceptedCall);
        QTRY_VERIFY_WITH_TIMEOUT(!state().hasUserAcceptedCall, 8000);
        QVERIFY(state().isRinging);
        QCOMPARE(bars_, QList<DialPanelNotice>{notAnsweringNotice});
        QVERIFY(customer_->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isInCall, 5000);

        thaw.dismiss();
        sound_->thaw();
        QTRY_COMPARE_WITH_TIMEOUT(engine().soundServerState(), media::SoundServerState::Answering, 5000);
        bars_.clear();
        shown_.clear();
        callTheCustomer();
        QCOMPARE(bars_, QList<DialPanelNotice>());

        // An attended transfer then: the consultation's microphone is the server's to give, so the bar says the
        // server does not answer, and the customer is taken off hold again.
        sound_->freeze();
        auto thawAgain = qScopeGuard([this] { sound_->thaw(); });
        controller_->handleAttendedTransfer(QStringLiteral("1003"));
        QVERIFY(state().isAttendedTransferActive);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isAttendedTransferActive && !state().isOnHold, 8000);
        // The call's own watch may have said it already when the server stopped answering: the same bar.
        QVERIFY(!bars_.isEmpty());
        QCOMPARE(bars_, QList<DialPanelNotice>(bars_.size(), notAnsweringNotice));
    }

    // Last: the sound server goes away for good. During a call the call's view says there is no sound
    // service (not that the microphone is missing); pressing Call then says the same in its bar.
    void withoutTheSoundServerTheCallSaysSo() {
        callTheCustomer();
        QVERIFY(bars_.isEmpty());
        soundServerGone_ = true;
        // Its socket closes: every client is cut off, and none can connect again.
        for (const QString &line : sound_->pactl({"list", "short", "modules"}).split('\n', Qt::SkipEmptyParts)) {
            if (line.section('\t', 1, 1) == QLatin1String("module-native-protocol-unix"))
                sound_->pactl({"unload-module", line.section('\t', 0, 0)});
        }
        QTRY_COMPARE_WITH_TIMEOUT(engine().soundServerState(), media::SoundServerState::Absent, 5000);
        const QString noService =
            QStringLiteral("The computer's sound service is not running: no microphone or speaker can be used");
        QTRY_VERIFY_WITH_TIMEOUT(!shown_.isEmpty() && panel_->bar()->text() == noService, 5000);
        verifyMarksOutliveTheBar({QStringLiteral("Sound service not running: the call has no sound")});
        QVERIFY(state().isInCall && !controller_->currentCall()->isEnded());
        telephony_test::endTheAgentsCall(*controller_);

        bars_.clear();
        shown_.clear();
        clock_.skip(DialPanelController::dialDebounce + std::chrono::milliseconds(100));
        controller_->setNumber(QStringLiteral("1002"));
        controller_->placeCall();
        QTRY_COMPARE_WITH_TIMEOUT(shown_.size(), 1, 8000);
        QCOMPARE(shown_.constFirst().first, noService);
        QCOMPARE(shown_.constFirst().second, QColor(0xD3, 0x2F, 0x2F));
        QVERIFY(!state().isInCall && !state().isConnecting && !controller_->currentCall());
    }
};

QTEST_MAIN(CallAudioMarksTest)
#include "test_call_audio_marks.moc"
