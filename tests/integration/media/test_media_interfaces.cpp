/*
 * Places one audio call between two peer connections of the same engine and checks both the SDP
 * text and the sound that arrives. The engine is built once, after a check that the expected
 * interface is up, and is released when the suite ends. The call feeds each side its own tone, so
 * hearing the other side's frequency proves that media crossed.
 */
#include "media_test_support.h"

#include <QNetworkInterface>

using namespace media_test;

namespace {

bool hasInterfaceNamed(const QString &prefix) {
    const auto interfaces = QNetworkInterface::allInterfaces();
    return std::any_of(interfaces.cbegin(), interfaces.cend(), [&](const QNetworkInterface &interface) {
        // A prefix match accepts either end of a pair, such as veth-kv0, and an interface that
        // exists but is down does not count.
        return interface.name().startsWith(prefix) && interface.flags().testFlag(QNetworkInterface::IsUp);
    });
}

} // namespace

// Runs in a namespace whose only network is a dual-stack veth pair (run_isolated.sh --veth-only),
// the interface names libnice leaves out: ICE must still find the addresses without loopback
// help, and the default address is IPv4 and never link-local. (Which candidate ranks first is
// the SDP unit test's table.)
class MediaInterfacesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (!hasInterfaceNamed("veth-kv"))
            QSKIP("needs the namespace of run_isolated.sh --veth-only");
        MediaEngineOptions options = isolatedOptions(false);
        // With loopback candidates alone, the veth addresses checked below could not appear in the
        // offer.
        options.loopbackCandidatesOnly = false;
        engine_ = std::make_unique<MediaEngine>(options);
        engine_->certificateReady().waitForFinished();
    }

    void callRunsOverInterfacesLibniceSkips() {
        auto caller = engine_->createPeerConnection();
        auto callee = engine_->createPeerConnection();
        const MediaStreamPtr callerTone = awaitValue(engine_->createToneStream(440));
        const MediaStreamPtr calleeTone = awaitValue(engine_->createToneStream(880));
        caller->setLocalStream(callerTone);
        callee->setLocalStream(calleeTone);
        ToneProbe callerHears;
        ToneProbe calleeHears;
        caller->remoteTrack()->addSink(&callerHears);
        callee->remoteTrack()->addSink(&calleeHears);

        const QString offer = await(caller->createOffer());
        QVERIFY2(offer.contains(QRegularExpression("c=IN IP4 10\\.77\\.0\\.[12]\r\n")), qPrintable(offer));
        // Port 9 is the placeholder SDP carries when no usable default address is known.
        QVERIFY2(!offer.contains("m=audio 9 ") && !offer.contains("fe80:"), qPrintable(offer));
        QVERIFY2(offer.contains(QRegularExpression("a=candidate:.* fd00:77::[12] ")), qPrintable(offer));
        await(callee->setRemoteDescription(SdpType::Offer, offer));
        const QString answer = await(callee->createAnswer());
        QVERIFY2(answer.contains(QRegularExpression("c=IN IP4 10\\.77\\.0\\.[12]\r\n")), qPrintable(answer));
        await(caller->setRemoteDescription(SdpType::Answer, answer));

        // The tones are crossed: the caller sends 440 Hz and must hear 880.
        QTRY_VERIFY_WITH_TIMEOUT(callerHears.hears(880), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(calleeHears.hears(440), 5000);
        caller->remoteTrack()->removeSink(&callerHears);
        callee->remoteTrack()->removeSink(&calleeHears);
    }

    void cleanupTestCase() { engine_.reset(); }

private:
    std::unique_ptr<MediaEngine> engine_;
};

QTEST_GUILESS_MAIN(MediaInterfacesTest)
#include "test_media_interfaces.moc"
