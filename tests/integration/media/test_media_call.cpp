/*
 * Runs both ends of a call in one process and passes the offers and answers between them as
 * strings, so no signalling server takes part. Most tests build a TonePair, complete one offer and
 * answer, change something, then check the SDP, the direction each end reports and the tone it
 * hears. The caller sends 440 Hz and the callee 880 Hz, so a probe can tell the far end's audio
 * from its own. An answerer must take the offer before it creates its answer, and the offerer must
 * then be given that answer. Tests that need other options build a MediaEngine of their own
 * instead of using the shared one.
 */
#include "media_test_support.h"

#include "libs/media/media_error.h"

#include <QNetworkInterface>
#include <QThread>

using namespace media_test;

namespace {

// Two legs of one call in this process, each sending its own tone and listening to the other.
struct TonePair {
    // Members are destroyed in reverse order, so the probes go first, then the tone streams, then
    // the connections. The remote tracks can therefore outlive the probes they point to unless the
    // destructor detaches them.
    std::unique_ptr<PeerConnection> caller;
    std::unique_ptr<PeerConnection> callee;
    MediaStreamPtr callerTone;
    MediaStreamPtr calleeTone;
    // Held by value, with their addresses registered at the remote tracks, so a TonePair must stay
    // where it was built. The unique_ptr members rule out copying, and the declared destructor
    // keeps an implicit move from appearing.
    ToneProbe callerHears;
    ToneProbe calleeHears;

    // Both tones have been awaited before the body runs, so a test can negotiate as soon as it has
    // the object. No offer is made here. The caller takes the engine's default codecs, and the
    // callee's list is what a test narrows to force another codec.
    TonePair(MediaEngine &engine, QList<AudioCodec> calleeCodecs = {AudioCodec::Opus, AudioCodec::Pcmu})
        : caller(engine.createPeerConnection()), callee(engine.createPeerConnection(calleeCodecs)),
          callerTone(awaitValue(engine.createToneStream(440))), calleeTone(awaitValue(engine.createToneStream(880))) {
        caller->setLocalStream(callerTone);
        callee->setLocalStream(calleeTone);
        // The remote track is used before any negotiation, so a connection has to offer it from
        // creation on. Attaching the probe this early means that it misses none of the first
        // audio.
        caller->remoteTrack()->addSink(&callerHears);
        callee->remoteTrack()->addSink(&calleeHears);
    }
    // Also runs after a test has closed a connection, so remoteTrack() must still give the track
    // then.
    ~TonePair() {
        caller->remoteTrack()->removeSink(&callerHears);
        callee->remoteTrack()->removeSink(&calleeHears);
    }

    // Waits until each side hears the other's tone, or goes quiet where it must not.
    void expectAudio(bool callerHearsCallee, bool calleeHearsCaller) {
        // The frequency is the one the other end sends. It counts only when audio is expected:
        // with false, any sound at all fails the check, not just the far end's tone.
        expectHears(callerHears, callerHearsCallee, 880, "caller");
        expectHears(calleeHears, calleeHearsCaller, 440, "callee");
    }

private:
    static void expectHears(const ToneProbe &probe, bool hears, double hz, const char *side) {
        using namespace std::chrono_literals;
        // Polls for up to 5 s, because a change of direction takes a moment to reach the ear:
        // audio already on its way may still play out. Hearing needs the right frequency, while
        // quiet has to last 300 ms, so that a short gap between two blocks of sound does not pass
        // for a hold.
        if (hears)
            QTRY_VERIFY2_WITH_TIMEOUT(
                probe.hears(hz), qPrintable(QStringLiteral("%1 hears %2 Hz").arg(side).arg(probe.frequency())), 5000);
        else
            QTRY_VERIFY2_WITH_TIMEOUT(probe.quietFor(300ms),
                                      qPrintable(QStringLiteral("%1 still hears audio").arg(side)), 5000);
    }
};

// The offer is taken by value because a coroutine keeps its parameters in its own frame, where a
// reference to a temporary string would dangle after the first suspension. The answerer is a
// reference and must outlive the task. An exception from either step reaches whoever awaits the
// task.
QCoro::Task<QString> answerTo(PeerConnection &answerer, QString offer) {
    co_await answerer.setRemoteDescription(SdpType::Offer, offer);
    co_return co_await answerer.createAnswer();
}

// The far end's re-offer as another stack writes it: the Opus format with its own parameters.
QString withOpusParameters(QString sdp, const QString &parameters, const QString &extraLines) {
    // Opus has no fixed payload number, so it is read from the offer. With "a=rtpmap:111
    // OPUS/48000/2" the capture is "111", and the edits below work on the lines of format 111.
    const QString payloadType = QRegularExpression("a=rtpmap:(\\d+) OPUS/48000/2").match(sdp).captured(1);
    // The old parameters go first, so that the format ends up with a single fmtp line. The pattern
    // stops at the carriage return and therefore takes exactly one line.
    sdp.remove(QRegularExpression("a=fmtp:" + payloadType + " [^\r]*\r\n"));
    const QString rtpmap = "a=rtpmap:" + payloadType + " OPUS/48000/2\r\n";
    // The new fmtp line follows its rtpmap line directly. Each of the extra lines must bring its
    // own "\r\n"; an empty string adds nothing.
    return sdp.replace(rtpmap, rtpmap + "a=fmtp:" + payloadType + " " + parameters + "\r\n" + extraLines);
}

} // namespace

// Qt Test runs initTestCase once before the tests, and a slot with a "_data" partner once for each
// row. Each test builds its own connections, so the tests share no call state, just the engine.
class MediaCallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        engine_ = std::make_unique<MediaEngine>(isolatedOptions(false));
        // Blocks until the certificate is there, so that no test spends its own time limits on it.
        engine_->certificateReady().waitForFinished();
    }

    void exchangesTonesBothWays_data() {
        QTest::addColumn<QList<AudioCodec>>("calleeCodecs");
        QTest::addColumn<QString>("expectedCodec");
        // The caller offers both codecs in either row, so the callee's list alone decides the
        // outcome: OPUS where both know it, PCMU where that is all they share.
        QTest::newRow("both speak opus") << QList<AudioCodec>{AudioCodec::Opus, AudioCodec::Pcmu} << "OPUS";
        QTest::newRow("callee knows only pcmu") << QList<AudioCodec>{AudioCodec::Pcmu} << "PCMU";
    }

    void exchangesTonesBothWays() {
        QFETCH(QList<AudioCodec>, calleeCodecs);
        QFETCH(QString, expectedCodec);
        TonePair call(*engine_, calleeCodecs);

        const QString offer = await(call.caller->createOffer());
        QVERIFY2(offer.contains("OPUS/48000/2") && offer.contains("PCMU/8000"), qPrintable(offer));
        // The candidates and the end-of-candidates line must be in the offer when createOffer
        // finishes, because these tests pass nothing but the two descriptions and have no way to
        // send a candidate later.
        QVERIFY2(offer.contains("a=candidate:") && offer.contains("127.0.0.1"), qPrintable(offer));
        QVERIFY(offer.contains("a=end-of-candidates"));
        await(call.callee->setRemoteDescription(SdpType::Offer, offer));
        const QString answer = await(call.callee->createAnswer());
        QVERIFY2(answer.contains("a=candidate:") && answer.contains("c=IN IP4 127.0.0.1"), qPrintable(answer));
        await(call.caller->setRemoteDescription(SdpType::Answer, answer));

        // Checked before the tones, so that a failed connection shows as such and not as missing
        // audio.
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
        // The directions are each seen from their own end: a caller that only sends meets a callee
        // that only receives. Inactive mirrors to itself.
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
        // The tone must have arrived before the hold; otherwise the silence checked later could be
        // that of a call that never carried audio.
        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.hears(440), 5000);

        const QString holdOffer = await(call.caller->createOffer(hold));
        QVERIFY2(holdOffer.contains(offered) && holdOffer.contains("a=candidate:"), qPrintable(holdOffer));
        await(call.callee->setRemoteDescription(SdpType::Offer, holdOffer));
        const QString holdAnswer = await(call.callee->createAnswer());
        QVERIFY2(holdAnswer.contains(answered), qPrintable(holdAnswer));
        await(call.caller->setRemoteDescription(SdpType::Answer, holdAnswer));
        // The direction is settled by the complete exchange, so it is compared after the answer
        // has been applied, not after the offer.
        QCOMPARE(call.caller->currentDirection(), hold);
        QCOMPARE(call.callee->currentDirection(), calleeDirection);

        // Whoever may not send goes quiet.
        call.expectAudio(false, sends(hold));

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
        // The answer is what both sides allow. Against a sendrecv offer our sendonly stands.
        // Against a sendonly offer the far end does not receive and we do not want to, so nothing
        // is left and the answer is inactive.
        QTest::newRow("sendrecv refresh") << MediaDirection::SendRecv << "a=sendonly" << MediaDirection::SendOnly;
        QTest::newRow("far end holds too") << MediaDirection::SendOnly << "a=inactive" << MediaDirection::Inactive;
    }

    void heldSideKeepsHoldWhenAnswering() {
        QFETCH(MediaDirection, farEndOffers);
        QFETCH(QString, answered);
        QFETCH(MediaDirection, heldSide);
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        // Puts the caller on hold by its own offer first, so that the callee's re-offer below
        // meets a call already held.
        await(negotiate(*call.caller, *call.callee, MediaDirection::SendOnly));
        QCOMPARE(call.caller->currentDirection(), MediaDirection::SendOnly);

        const QString reoffer = await(call.callee->createOffer(farEndOffers));
        await(call.caller->setRemoteDescription(SdpType::Offer, reoffer));
        // The wanted direction is passed again with the answer: it is the most the caller agrees
        // to, and the offer can narrow it further.
        const QString answer = await(call.caller->createAnswer(MediaDirection::SendOnly));
        QVERIFY2(answer.contains(answered), qPrintable(answer));
        await(call.callee->setRemoteDescription(SdpType::Answer, answer));
        QCOMPARE(call.caller->currentDirection(), heldSide);
        // The far end sees the same agreement mirrored: SendOnly here is RecvOnly there.
        QCOMPARE(call.callee->currentDirection(), reversed(heldSide));

        // The held side hears nothing; the far end hears our audio only while we may send.
        call.expectAudio(false, sends(heldSide));
    }

    // Both ends re-offer at once (SIP glare): each refuses the other's offer with 491 and
    // withdraws its own, or one of them answers; afterwards either side holds and resumes.
    void glareOnHoldLeavesBothSidesAbleToOffer_data() {
        QTest::addColumn<bool>("callerWithdraws");
        QTest::addColumn<bool>("calleeWithdraws");
        QTest::addColumn<bool>("calleeOfferAnswered");
        // The rows differ in which open offers are withdrawn and whose offer gets answered. In the
        // last row the callee withdraws nothing, so the caller's offer reaches it while its own is
        // still open.
        QTest::newRow("both refused, callee retries") << true << true << true;
        QTest::newRow("callee's refused, caller's answered") << false << true << false;
        QTest::newRow("caller's answered before callee's refusal") << false << false << false;
    }

    void glareOnHoldLeavesBothSidesAbleToOffer() {
        QFETCH(bool, callerWithdraws);
        QFETCH(bool, calleeWithdraws);
        QFETCH(bool, calleeOfferAnswered);
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        call.expectAudio(true, true);
        // Kept to show that a withdrawn offer leaves the local description exactly as the last
        // exchange set it.
        const QString agreed = call.caller->localDescription();

        const QString callerOffer = await(call.caller->createOffer(MediaDirection::SendOnly));
        // The text is dropped, as the other end refuses it. What counts is that the callee now has
        // an unanswered offer of its own.
        await(call.callee->createOffer(MediaDirection::SendOnly));
        if (calleeWithdraws)
            await(call.callee->rollbackLocalOffer());
        if (callerWithdraws) {
            await(call.caller->rollbackLocalOffer());
            QCOMPARE(call.caller->localDescription(), agreed);
            QCOMPARE(call.caller->currentDirection(), MediaDirection::SendRecv);
        }
        if (calleeOfferAnswered) {
            // The holder is the callee this time, so the caller ends up receiving: it hears 880 Hz
            // and the callee hears nothing.
            await(negotiate(*call.callee, *call.caller, MediaDirection::SendOnly));
            QCOMPARE(call.caller->currentDirection(), MediaDirection::RecvOnly);
            call.expectAudio(true, false);
        } else {
            // The offer made before the glare is answered as it stands. Without a withdrawal on
            // the caller's side it is still open there, so the answer fits it.
            await(call.caller->setRemoteDescription(SdpType::Answer, await(answerTo(*call.callee, callerOffer))));
            QCOMPARE(call.caller->currentDirection(), MediaDirection::SendOnly);
            call.expectAudio(false, true);
        }

        // Resumed, then each side holds and resumes once more, with audio checked each time.
        await(negotiate(*call.callee, *call.caller, MediaDirection::SendRecv));
        call.expectAudio(true, true);
        await(negotiate(*call.caller, *call.callee, MediaDirection::SendOnly));
        call.expectAudio(false, true);
        await(negotiate(*call.caller, *call.callee, MediaDirection::SendRecv));
        call.expectAudio(true, true);
        // Inactive stops both ways at once, unlike the sendonly holds above, which leave the
        // holder's tone audible.
        await(negotiate(*call.callee, *call.caller, MediaDirection::Inactive));
        call.expectAudio(false, false);
        await(negotiate(*call.callee, *call.caller, MediaDirection::SendRecv));
        call.expectAudio(true, true);
    }

    // A far end whose Opus parameters differ from our running sender's re-offers (its hold or
    // resume): the answer accepts the audio, in either call direction, and it keeps flowing.
    void reofferWithOtherOpusParametersKeepsAudio_data() {
        QTest::addColumn<bool>("originalCalleeReoffers");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("extraLines");
        const QList<std::pair<const char *, QString>> variants{
            {"stereo", "sprop-stereo=1;stereo=1"},
            {"bitrate and fec", "maxaveragebitrate=20000;useinbandfec=1"},
            {"capture rate", "sprop-maxcapturerate=16000;maxplaybackrate=16000;usedtx=1"},
            {"ptime", "minptime=10;useinbandfec=1;sprop-stereo=1"},
        };
        // Crosses the four parameter sets with both directions, which gives eight rows.
        for (bool calleeReoffers : {true, false}) {
            for (const auto &[name, parameters] : variants) {
                // The packet times are SDP lines of their own, not fmtp parameters, so just the
                // "ptime" row adds them after the format's line.
                const QString extra = QString(name) == u"ptime" ? "a=ptime:40\r\na=maxptime:120\r\n" : "";
                QTest::addRow("%s, %s", calleeReoffers ? "callee re-offers" : "caller re-offers", name)
                    << calleeReoffers << parameters << extra;
            }
        }
    }

    void reofferWithOtherOpusParametersKeepsAudio() {
        QFETCH(bool, originalCalleeReoffers);
        QFETCH(QString, parameters);
        QFETCH(QString, extraLines);
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        call.expectAudio(true, true);
        PeerConnection &offerer = originalCalleeReoffers ? *call.callee : *call.caller;
        PeerConnection &answerer = originalCalleeReoffers ? *call.caller : *call.callee;

        // The edited text goes to the answerer alone. The offerer keeps the offer it made as its
        // local description and later receives an answer to the edited one.
        const QString reoffer = withOpusParameters(await(offerer.createOffer()), parameters, extraLines);
        await(answerer.setRemoteDescription(SdpType::Offer, reoffer));
        const QString answer = await(answerer.createAnswer());
        // Port 0 in the media line is how SDP turns a stream down. The sprop-stereo parameter
        // tells what its sender sends, so the offerer's value must not be echoed in the answer.
        QVERIFY2(!answer.contains("m=audio 0 ") && !answer.contains("sprop-stereo=1"), qPrintable(answer));
        await(offerer.setRemoteDescription(SdpType::Answer, answer));
        // Both tones were already heard before the re-offer. Without clearing the probes, the next
        // check could pass on that old audio.
        call.callerHears.clear();
        call.calleeHears.clear();
        call.expectAudio(true, true);
        QCOMPARE(answerer.negotiatedCodec()->codec, AudioCodec::Opus);
    }

    // A re-offer our running call cannot take is refused, never answered with the audio
    // turned down: the call keeps its session and audio, and the next offer works.
    void unusableReofferFailsAndKeepsTheSession_data() {
        QTest::addColumn<QStringList>("edits"); // from, to, from, to...
        // The first row renumbers Opus from 111 to 96: " 111\r\n" is the end of the media line,
        // ":111 " the start of the rtpmap and fmtp values. The second row keeps the number and
        // renames the codec.
        QTest::newRow("opus on another payload number") << QStringList{" 111\r\n", " 96\r\n", ":111 ", ":96 "};
        QTest::newRow("only a codec we lack") << QStringList{"OPUS/48000/2", "G722/8000"};
    }

    void unusableReofferFailsAndKeepsTheSession() {
        QFETCH(QStringList, edits);
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        call.expectAudio(true, true);
        const QString agreed = call.caller->localDescription();

        QString reoffer = await(call.callee->createOffer());
        // The edits rest on 111 standing at the end of a line. Should the number or its place
        // change, the renumbering would miss and the test would no longer offer what its row says.
        QVERIFY2(reoffer.contains(" 111\r\n"), qPrintable(reoffer));
        // Takes the list two by two, so four entries make two replacements, at i = 0 and i = 2. An
        // entry without a partner is left out.
        for (qsizetype i = 0; i + 1 < edits.size(); i += 2)
            reoffer.replace(edits[i], edits[i + 1]);
        // The refusal may come from taking the offer or from creating the answer; both run inside
        // answerTo, so either one satisfies the check.
        QVERIFY_THROWS_EXCEPTION(MediaError, await(answerTo(*call.caller, reoffer)));
        QCOMPARE(call.caller->localDescription(), agreed);
        // The callee's offer is still open after the refusal. It is withdrawn as a refused offer
        // would be, so that the callee too is back in the agreed session.
        await(call.callee->rollbackLocalOffer());
        call.expectAudio(true, true);

        // Its own next offer shows the refusing side back in a settled session.
        await(negotiate(*call.caller, *call.callee, MediaDirection::SendOnly));
        call.expectAudio(false, true);
        await(negotiate(*call.callee, *call.caller, MediaDirection::SendRecv));
        call.expectAudio(true, true);
    }

    void replacedTrackIsHeardWithoutRenegotiation() {
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.hears(440), 5000);
        const QString localBefore = call.caller->localDescription();
        const QString remoteBefore = call.callee->remoteDescription();

        // 660 Hz is neither end's tone, so hearing it proves that the new track is the one being
        // sent.
        const MediaStreamPtr other = awaitValue(engine_->createToneStream(660));
        call.caller->replaceTrack(other->getAudioTracks().constFirst());

        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.hears(660), 5000);
        // Unchanged descriptions on both sides show that the swap took place inside the running
        // session, without a new offer.
        QCOMPARE(call.caller->localDescription(), localBefore);
        QCOMPARE(call.callee->remoteDescription(), remoteBefore);
    }

    void disabledTrackSendsSilence() {
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        QTRY_VERIFY_WITH_TIMEOUT(call.calleeHears.hears(440), 5000);

        const MediaStreamTrackPtr track = call.callerTone->getAudioTracks().constFirst();
        track->setEnabled(false);
        // Measures loudness instead of a frequency: the far end must fall below 0.01, while the
        // local track's own level has to be exactly zero. Enabling the track again brings the tone
        // back without a new offer.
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
        // This is valid SDP, so the refusal below comes from the state: the first connection has
        // made no offer that an answer could belong to.
        const QString offer = await(other->createOffer());
        QVERIFY_THROWS_EXCEPTION(MediaError, await(connection->setRemoteDescription(SdpType::Answer, offer)));
        // The connection is still usable afterwards.
        QVERIFY(await(connection->createOffer()).startsWith("v=0"));
    }

    void closeFailsStepsAndEndsRemoteTrack() {
        TonePair call(*engine_);
        await(negotiate(*call.caller, *call.callee));
        QTRY_COMPARE_WITH_TIMEOUT(call.caller->connectionState(), PeerConnectionState::Connected, 5000);
        // Attached once the call is connected, so the changes on the way there are not recorded
        // and the single entry expected below is the one close() causes.
        QSignalSpy states(call.caller.get(), &PeerConnection::connectionStateChanged);

        call.caller->close();
        // Checked with no wait in between, so close() must emit the change before it returns, and
        // exactly once.
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0).at(0).value<PeerConnectionState>(), PeerConnectionState::Closed);
        QCOMPARE(call.caller->remoteTrack()->readyState(), MediaStreamTrack::ReadyState::Ended);
        QVERIFY_THROWS_EXCEPTION(MediaError, await(call.caller->createOffer()));
    }

    void closingMidOfferFailsTheOffer() {
        auto connection = engine_->createPeerConnection();
        // A QCoro task starts running when it is called, so the offer is already under way when
        // close() comes. The task must then finish with an error; one left pending would keep its
        // caller waiting.
        QCoro::Task<QString> offer = connection->createOffer();
        connection->close();
        QVERIFY_THROWS_EXCEPTION(MediaError, await(std::move(offer)));
        // Destroys the connection after the failed offer has been collected, so tearing down a
        // closed connection is exercised too.
        connection.reset();
    }

    // Only loopback here, which ICE does not offer by itself: the offer fails with its reason
    // instead of going out as 0.0.0.0 port 9, which gateways read as hold.
    void offerWithoutUsableAddressFails() {
        const auto interfaces = QNetworkInterface::allInterfaces();
        // An interface that is up and not loopback would give the offer a usable address, and the
        // failure expected here would not come.
        if (std::any_of(interfaces.cbegin(), interfaces.cend(), [](const QNetworkInterface &interface) {
                return !interface.flags().testFlag(QNetworkInterface::IsLoopBack) &&
                       interface.flags().testFlag(QNetworkInterface::IsUp);
            }))
            QSKIP("needs the loopback-only namespace of run_isolated.sh");
        MediaEngineOptions options = isolatedOptions(false);
        // Lifts the restriction to loopback addresses that the other tests run with, so the usual
        // choice of addresses applies and finds none.
        options.loopbackCandidatesOnly = false;
        MediaEngine engine(options);
        auto connection = engine.createPeerConnection();
        try {
            await(connection->createOffer());
            // Reached when createOffer returns normally, so an offer that goes out fails the test
            // instead of passing unnoticed.
            QFAIL("an offer without any address went out");
        } catch (const MediaError &error) {
            // The text is checked as well, because another MediaError would otherwise pass for
            // this one.
            QVERIFY2(QString::fromUtf8(error.what()).contains("no usable network interface"), error.what());
        }
    }

    // A source whose first audio came in time opens, though the UI loop was kept busy past the limit and then
    // finds the limit's time-out and the notice of that audio waiting together: the speaker test's tone, and a
    // call's microphone, whose source is a test one here.
    void aSourceWhoseAudioCameInTimeOpensThoughTheLoopWasBusy_data() {
        // The two rows take different ways of opening a stream, createToneStream and getUserMedia,
        // under the same time limit.
        QTest::addColumn<bool>("tone");
        QTest::newRow("tone") << true;
        QTest::newRow("call's microphone path, test source") << false;
    }
    void aSourceWhoseAudioCameInTimeOpensThoughTheLoopWasBusy() {
        QFETCH(bool, tone);
        MediaEngineOptions options = isolatedOptions(false);
        options.captureOpenTimeout = std::chrono::milliseconds(300);
        MediaEngine engine(options);
        // Empty at first and filled by one of the two calls, both of which give the same kind of
        // task. Opening starts with that call, before the thread is put to sleep.
        QCoro::Task<kivora::Result<MediaStreamPtr>> opening;
        if (tone)
            opening = engine.createToneStream(440);
        else
            opening = engine.getUserMedia();
        // Busy for five times the limit, while the source's own thread sends its first audio.
        QThread::msleep(1500);
        // The first point at which this thread waits for the opening again, so whatever queued up
        // during the sleep is handled from here on.
        const kivora::Result<MediaStreamPtr> opened = await(std::move(opening));
        // The error is read just when the result holds one; for an opened stream the message is
        // empty.
        QVERIFY2(opened, qPrintable(opened ? QString() : opened.error()));
        (*opened)->dispose();
    }

    void microphoneThatCannotOpenFails() {
        // No sound server at all: what a blocked or missing microphone looks like to callers.
        qputenv("PULSE_SERVER", "unix:/nonexistent/kivora-test/native");
        // Built after the variable is set, so that this engine looks for its sound server at the
        // path where there is none.
        MediaEngine engine(isolatedOptions(true));
        QVERIFY(engine.inputDevices().isEmpty());
        const kivora::Result<MediaStreamPtr> opened = await(engine.getUserMedia());
        // A microphone that cannot open is reported through the Result, with a text to show, and
        // not by a thrown MediaError as with failing offers and answers.
        QVERIFY(!opened);
        QVERIFY(!opened.error().isEmpty());
        // The variable belongs to the whole process, so it is taken away again before anything
        // else looks for a sound server.
        qunsetenv("PULSE_SERVER");
    }

private:
    // Made in initTestCase and kept until the test object goes, so it outlives the connections and
    // streams that the tests make from it.
    std::unique_ptr<MediaEngine> engine_;
};

// Provides an application object without a GUI, whose event loop the awaited tasks and the polling
// checks depend on.
QTEST_GUILESS_MAIN(MediaCallTest)
#include "test_media_call.moc"
