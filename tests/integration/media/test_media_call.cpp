#include "media_test_support.h"

#include "libs/media/media_error.h"

using namespace media_test;

namespace {

// Two legs of one call in this process, each sending its own tone and listening to the other.
struct TonePair {
    std::unique_ptr<PeerConnection> caller;
    std::unique_ptr<PeerConnection> callee;
    MediaStreamPtr callerTone;
    MediaStreamPtr calleeTone;
    ToneProbe callerHears;
    ToneProbe calleeHears;

    TonePair(MediaEngine &engine, QList<AudioCodec> calleeCodecs = {AudioCodec::Opus, AudioCodec::Pcmu})
        : caller(engine.createPeerConnection()), callee(engine.createPeerConnection(calleeCodecs)),
          callerTone(awaitValue(engine.createToneStream(440))), calleeTone(awaitValue(engine.createToneStream(880))) {
        caller->setLocalStream(callerTone);
        callee->setLocalStream(calleeTone);
        caller->remoteTrack()->addSink(&callerHears);
        callee->remoteTrack()->addSink(&calleeHears);
    }
    ~TonePair() {
        caller->remoteTrack()->removeSink(&callerHears);
        callee->remoteTrack()->removeSink(&calleeHears);
    }
};

} // namespace

class MediaCallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        engine_ = std::make_unique<MediaEngine>(isolatedOptions(false));
        engine_->certificateReady().waitForFinished();
    }

    void exchangesTonesBothWays_data() {
        QTest::addColumn<QList<AudioCodec>>("calleeCodecs");
        QTest::addColumn<QString>("expectedCodec");
        QTest::newRow("both speak opus") << QList<AudioCodec>{AudioCodec::Opus, AudioCodec::Pcmu} << "OPUS";
        QTest::newRow("callee knows only pcmu") << QList<AudioCodec>{AudioCodec::Pcmu} << "PCMU";
    }

    void exchangesTonesBothWays() {
        QFETCH(QList<AudioCodec>, calleeCodecs);
        QFETCH(QString, expectedCodec);
        TonePair call(*engine_, calleeCodecs);

        const QString offer = await(call.caller->createOffer());
        QVERIFY2(offer.contains("OPUS/48000/2") && offer.contains("PCMU/8000"), qPrintable(offer));
        QVERIFY2(offer.contains("a=candidate:") && offer.contains("127.0.0.1"), qPrintable(offer));
        QVERIFY(offer.contains("a=end-of-candidates"));
        await(call.callee->setRemoteDescription(SdpType::Offer, offer));
        const QString answer = await(call.callee->createAnswer());
        QVERIFY2(answer.contains("a=candidate:") && answer.contains("c=IN IP4 127.0.0.1"), qPrintable(answer));
        await(call.caller->setRemoteDescription(SdpType::Answer, answer));

        QTRY_COMPARE_WITH_TIMEOUT(call.caller->connectionState(), PeerConnectionState::Connected, 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(call.callerHears.hears(880),
                                  qPrintable(QStringLiteral("caller hears %1 Hz").arg(call.callerHears.frequency())),
                                  5000);
        QTRY_VERIFY2_WITH_TIMEOUT(call.calleeHears.hears(440),
                                  qPrintable(QStringLiteral("callee hears %1 Hz").arg(call.calleeHears.frequency())),
                                  5000);
        QCOMPARE(codecName(call.caller->negotiatedCodec()->codec), expectedCodec);
        QCOMPARE(codecName(call.callee->negotiatedCodec()->codec), expectedCodec);
        QTRY_VERIFY_WITH_TIMEOUT(call.callee->remoteTrack()->level() > 0.5, 2000);
    }

    void holdReofferChangesDirectionAndResumes_data() {
        QTest::addColumn<MediaDirection>("hold");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("answered");
        QTest::addColumn<MediaDirection>("calleeDirection");
        QTest::newRow("sendonly") << MediaDirection::SendOnly << "a=sendonly"
                                  << "a=recvonly" << MediaDirection::RecvOnly;
        QTest::newRow("inactive") << MediaDirection::Inactive << "a=inactive"
                                  << "a=inactive" << MediaDirection::Inactive;
    }

    void holdReofferChangesDirectionAndResumes() {
        QFETCH(MediaDirection, hold);
        QFETCH(QString, offered);
        QFETCH(QString, answered);
        QFETCH(MediaDirection, calleeDirection);
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.hears(440), 5000);

        const QString holdOffer = await(call.caller->createOffer(hold));
        QVERIFY2(holdOffer.contains(offered) && holdOffer.contains("a=candidate:"), qPrintable(holdOffer));
        await(call.callee->setRemoteDescription(SdpType::Offer, holdOffer));
        const QString holdAnswer = await(call.callee->createAnswer());
        QVERIFY2(holdAnswer.contains(answered), qPrintable(holdAnswer));
        await(call.caller->setRemoteDescription(SdpType::Answer, holdAnswer));
        QCOMPARE(call.caller->currentDirection(), hold);
        QCOMPARE(call.callee->currentDirection(), calleeDirection);

        // Whoever may not send goes quiet; a jitter buffer's worth of audio may still arrive.
        QTest::qWait(150);
        call.callerHears.clear();
        call.calleeHears.clear();
        QTest::qWait(300);
        QCOMPARE(call.callerHears.rms(), 0.0);
        QCOMPARE(call.calleeHears.hears(440), sends(hold));

        await(negotiate(*call.caller, *call.callee, MediaDirection::SendRecv));
        QVERIFY(call.caller->localDescription().contains("a=sendrecv"));
        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.hears(440), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(call.callerHears.hears(880), 5000);
        QCOMPARE(call.caller->connectionState(), PeerConnectionState::Connected);
    }

    // The far end re-offers (a session refresh, or its own hold) while we hold the call: our answer
    // keeps our hold, as RFC 3264 asks of an answer.
    void heldSideKeepsHoldWhenAnswering_data() {
        QTest::addColumn<MediaDirection>("farEndOffers");
        QTest::addColumn<QString>("answered");
        QTest::addColumn<MediaDirection>("heldSide");
        QTest::newRow("sendrecv refresh") << MediaDirection::SendRecv << "a=sendonly" << MediaDirection::SendOnly;
        QTest::newRow("far end holds too") << MediaDirection::SendOnly << "a=inactive" << MediaDirection::Inactive;
    }

    void heldSideKeepsHoldWhenAnswering() {
        QFETCH(MediaDirection, farEndOffers);
        QFETCH(QString, answered);
        QFETCH(MediaDirection, heldSide);
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        await(negotiate(*call.caller, *call.callee, MediaDirection::SendOnly));
        QCOMPARE(call.caller->currentDirection(), MediaDirection::SendOnly);

        const QString reoffer = await(call.callee->createOffer(farEndOffers));
        await(call.caller->setRemoteDescription(SdpType::Offer, reoffer));
        const QString answer = await(call.caller->createAnswer(MediaDirection::SendOnly));
        QVERIFY2(answer.contains(answered), qPrintable(answer));
        await(call.callee->setRemoteDescription(SdpType::Answer, answer));
        QCOMPARE(call.caller->currentDirection(), heldSide);
        QCOMPARE(call.callee->currentDirection(), reversed(heldSide));

        // The held side hears nothing; the far end hears our audio only while we may send.
        QTest::qWait(150);
        call.callerHears.clear();
        call.calleeHears.clear();
        QTest::qWait(300);
        QCOMPARE(call.callerHears.rms(), 0.0);
        QCOMPARE(call.calleeHears.hears(440), sends(heldSide));
    }

    void replacedTrackIsHeardWithoutRenegotiation() {
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.hears(440), 5000);
        const QString localBefore = call.caller->localDescription();
        const QString remoteBefore = call.callee->remoteDescription();

        const MediaStreamPtr other = awaitValue(engine_->createToneStream(660));
        call.caller->replaceTrack(other->getAudioTracks().constFirst());

        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.hears(660), 5000);
        QCOMPARE(call.caller->localDescription(), localBefore);
        QCOMPARE(call.callee->remoteDescription(), remoteBefore);
    }

    void disabledTrackSendsSilence() {
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.hears(440), 5000);

        const MediaStreamTrackPtr track = call.callerTone->getAudioTracks().constFirst();
        track->setEnabled(false);
        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.rms() < 0.01, 3000);
        QCOMPARE(track->level(), 0.0);
        track->setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.hears(440), 3000);
    }

    void refusesUnparsableRemoteSdp() {
        auto connection = engine_->createPeerConnection();
        QVERIFY_THROWS_EXCEPTION(MediaError, await(connection->setRemoteDescription(SdpType::Offer, "not sdp")));
        // An answer without an offer is refused by webrtcbin; the refusal must come back too.
        auto other = engine_->createPeerConnection();
        const QString offer = await(other->createOffer());
        QVERIFY_THROWS_EXCEPTION(MediaError, await(connection->setRemoteDescription(SdpType::Answer, offer)));
        // The connection is still usable afterwards.
        QVERIFY(await(connection->createOffer()).startsWith("v=0"));
    }

    void closeFailsStepsAndEndsRemoteTrack() {
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        QTRY_COMPARE_WITH_TIMEOUT(call.caller->connectionState(), PeerConnectionState::Connected, 5000);
        QSignalSpy states(call.caller.get(), &PeerConnection::connectionStateChanged);

        call.caller->close();
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0).at(0).value<PeerConnectionState>(), PeerConnectionState::Closed);
        QCOMPARE(call.caller->remoteTrack()->readyState(), MediaStreamTrack::ReadyState::Ended);
        QVERIFY_THROWS_EXCEPTION(MediaError, await(call.caller->createOffer()));
    }

    void closingMidOfferFailsTheOffer() {
        auto connection = engine_->createPeerConnection();
        QCoro::Task<QString> offer = connection->createOffer();
        connection->close();
        QVERIFY_THROWS_EXCEPTION(MediaError, await(std::move(offer)));
        connection.reset();
    }

    void microphoneThatCannotOpenFails() {
        // No sound server at all: what a blocked or missing microphone looks like to callers.
        qputenv("PULSE_SERVER", "unix:/nonexistent/kivora-test/native");
        MediaEngine engine(isolatedOptions(true));
        QVERIFY(engine.inputDevices().isEmpty());
        const kivora::Result<MediaStreamPtr> opened = await(engine.getUserMedia());
        QVERIFY(!opened);
        QVERIFY(!opened.error().isEmpty());
        qunsetenv("PULSE_SERVER");
    }

private:
    std::unique_ptr<MediaEngine> engine_;
};

QTEST_GUILESS_MAIN(MediaCallTest)
#include "test_media_call.moc"
