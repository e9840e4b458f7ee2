#include "core/platform/media_engine_provider.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "integration/media/media_test_support.h"

#include <QtTest>

using media_test::ToneProbe;
namespace sip = kivora::sip;

// The calls' media seam on real WebRTC peer connections, where SIP asks more of it than one
// offer and one answer: an early answer (SDP in a 183) applied first, then the 2xx's answer
// with another session replacing it, while the far end's audio keeps playing.
class MediaSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        MediaEngineProvider::configure(media_test::isolatedOptions(false));
        MediaEngineProvider::engine().certificateReady().waitForFinished();
    }

    void answerReplacedAfterAnEarlyOne() {
        WebRtcSipMediaEngine &engine = MediaEngineProvider::sipMediaEngine();
        const auto callerStream =
            WebRtcLocalStream::wrap(media_test::awaitValue(MediaEngineProvider::engine().createToneStream(440)));
        const auto farStream =
            WebRtcLocalStream::wrap(media_test::awaitValue(MediaEngineProvider::engine().createToneStream(880)));
        const auto caller = engine.createSession(callerStream, {});
        const auto far = engine.createSession(farStream, {});

        const QString offer = media_test::awaitValue(caller->createOffer(sip::MediaDirection::SendRecv));
        const QString early = media_test::awaitValue(far->createAnswer(offer, sip::MediaDirection::SendRecv));
        const kivora::Result<> applied = media_test::await(caller->applyAnswer(early));
        QVERIFY2(applied, qPrintable(applied.error()));

        kivora::media::PeerConnection *callerLeg = engine.peerConnectionFor(callerStream);
        QVERIFY(callerLeg);
        ToneProbe callerHears;
        callerLeg->remoteTrack()->addSink(&callerHears);
        QTRY_VERIFY2_WITH_TIMEOUT(callerHears.hears(880),
                                  qPrintable(QStringLiteral("caller hears %1 Hz").arg(callerHears.frequency())), 8000);

        // The far end answers the same offer again, as its 2xx does after the 183.
        const QString final = media_test::awaitValue(far->createAnswer(offer, sip::MediaDirection::SendRecv));
        const kivora::Result<> replaced = media_test::await(caller->replaceAnswer(final));
        QVERIFY2(replaced, qPrintable(replaced.error()));
        callerHears.clear();
        QTRY_VERIFY2_WITH_TIMEOUT(callerHears.hears(880),
                                  qPrintable(QStringLiteral("caller hears %1 Hz").arg(callerHears.frequency())), 8000);
        callerLeg->remoteTrack()->removeSink(&callerHears);
        caller->close();
        far->close();
    }
};

QTEST_GUILESS_MAIN(MediaSessionTest)
#include "test_media_session.moc"
