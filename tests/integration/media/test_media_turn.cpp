/*
 * Runs calls whose ICE policy admits only relayed candidates, against a TURN server started for
 * the suite. One test checks the candidates, the tones at both ends and the log; the other gives a
 * wrong password and expects the offer to fail. Each test builds its own engine because the ICE
 * options differ, while the server and the log recorder are shared. The recorder is installed once
 * the server is ready and taken out at the end.
 */
#include "media_test_support.h"

#include "libs/media/media_error.h"
#include "turn_server.h"

#include <QUuid>

using namespace media_test;

namespace {

// Every message the process logs, to show that no credential reaches the log.
QStringList loggedMessages;
// Set from what qInstallMessageHandler returns, so recorded messages still reach the handler that
// was there before.
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    loggedMessages << message;
    previousHandler(type, context, message);
}

QStringList candidateTypes(const QString &sdp) {
    static const QRegularExpression type(QStringLiteral("a=candidate:.* typ (\\w+)"));
    QStringList types;
    for (auto match = type.globalMatch(sdp); match.hasNext();)
        types << match.next().captured(1);
    return types;
}

} // namespace

class MediaTurnTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The relay's password is a setting made for this run, so no fixed secret exists anywhere.
        turn_ = std::make_unique<TurnServer>(QStringLiteral("agent"), QUuid::createUuid().toString(QUuid::Id128));
        QVERIFY2(turn_->isReady(), "turnserver did not start; scripts/bootstrap installs coturn");
        previousHandler = qInstallMessageHandler(recordMessage);
    }

    // Puts the earlier handler back, so nothing is recorded after the suite.
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void relayOnlyCallCarriesAudioBothWays() {
        MediaEngineOptions options = isolatedOptions(false);
        options.iceServers = {IceServer{turn_->url(), turn_->username(), turn_->password()}};
        options.iceTransportPolicy = IceTransportPolicy::Relay;
        // An allocation takes two round trips to the relay, which a busy machine can stretch.
        options.iceGatheringTimeout = std::chrono::milliseconds(5000);
        MediaEngine engine(options);
        engine.certificateReady().waitForFinished();
        auto caller = engine.createPeerConnection();
        auto callee = engine.createPeerConnection();
        const MediaStreamPtr callerTone = awaitValue(engine.createToneStream(440));
        const MediaStreamPtr calleeTone = awaitValue(engine.createToneStream(880));
        caller->setLocalStream(callerTone);
        callee->setLocalStream(calleeTone);
        ToneProbe callerHears;
        ToneProbe calleeHears;
        caller->remoteTrack()->addSink(&callerHears);
        callee->remoteTrack()->addSink(&calleeHears);

        try {
            // A failed negotiation surfaces as a MediaError, and the server's own output is added
            // to the failure text to show its side.
            await(negotiate(*caller, *callee));
        } catch (const MediaError &error) {
            QFAIL(qPrintable(QString::fromUtf8(error.what()) + '\n' + QString::fromUtf8(turn_->output())));
        }
        // Only relayed addresses are offered, so the audio can take no other way.
        const QStringList offered = candidateTypes(caller->localDescription());
        const QStringList answered = candidateTypes(callee->localDescription());
        // The check for an empty list matters, as zero relay entries out of zero would otherwise
        // pass. With one host and one relay candidate the count is 1 against a size of 2, and the
        // test fails.
        QVERIFY2(!offered.isEmpty() && offered.count(QStringLiteral("relay")) == offered.size(),
                 qPrintable(caller->localDescription() + turn_->output()));
        QVERIFY2(!answered.isEmpty() && answered.count(QStringLiteral("relay")) == answered.size(),
                 qPrintable(callee->localDescription()));

        // Connection state and sound are checked separately, so a failure tells a missing
        // connection from missing audio.
        QTRY_COMPARE_WITH_TIMEOUT(caller->connectionState(), PeerConnectionState::Connected, 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(calleeHears.hears(440),
                                  qPrintable(QStringLiteral("callee hears %1 Hz").arg(calleeHears.frequency())), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(callerHears.hears(880),
                                  qPrintable(QStringLiteral("caller hears %1 Hz").arg(callerHears.frequency())), 5000);

        caller->remoteTrack()->removeSink(&callerHears);
        callee->remoteTrack()->removeSink(&calleeHears);
        caller->close();
        callee->close();
        callerTone->dispose();
        calleeTone->dispose();
        // Scanned only after both sides are closed, so messages logged during the call and its
        // closing calls are covered too.
        for (const QString &message : std::as_const(loggedMessages))
            QVERIFY2(!message.contains(turn_->password()), "a TURN credential was logged");
    }

    // Without a relayed address there is nothing to offer: the offer fails with its reason rather
    // than going out without candidates, which gateways read as hold.
    void wrongPasswordGetsNoRelayedAddress() {
        MediaEngineOptions options = isolatedOptions(false);
        // The address and user name are the working ones, so the password is the only thing the
        // server can object to.
        options.iceServers = {IceServer{turn_->url(), turn_->username(), QStringLiteral("not-the-password")}};
        options.iceTransportPolicy = IceTransportPolicy::Relay;
        MediaEngine engine(options);
        auto connection = engine.createPeerConnection();
        try {
            const QString offer = await(connection->createOffer());
            QFAIL(qPrintable("an offer without a relayed address went out: " + offer));
        } catch (const MediaError &error) {
            // Matching the text ties the failure to the missing relayed address; a MediaError with
            // another cause fails the test.
            QVERIFY2(QString::fromUtf8(error.what()).contains("no TURN server gave a relayed one"), error.what());
        }
    }

private:
    std::unique_ptr<TurnServer> turn_;
};

QTEST_GUILESS_MAIN(MediaTurnTest)
#include "test_media_turn.moc"
