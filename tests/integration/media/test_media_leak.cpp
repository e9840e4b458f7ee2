/*
 * Measures how much resident memory a hundred complete calls leave behind on one shared engine.
 * Ten calls run unmeasured first, then memory is read before and after the measured ones, and the
 * difference must stay under a fixed limit. A call without audio in both directions fails the
 * test.
 */
#include "media_test_support.h"

#include <malloc.h>
#include <unistd.h>

using namespace media_test;

namespace {

qint64 residentBytes() {
    // Hands free heap pages back to the kernel, so that memory already freed is not counted as
    // growth.
    malloc_trim(0);
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm counts resident pages: 2000 pages of 4096 bytes give 8192000.
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

class MediaLeakTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        engine_ = std::make_unique<MediaEngine>(isolatedOptions(false));
        engine_->certificateReady().waitForFinished();
    }

    void hundredCallsLeaveMemoryWhereItWas() {
        // Warm-up calls settle GStreamer's caches, plug-in loading and the allocator.
        for (int i = 0; i < 10; ++i)
            QVERIFY(placeCall());
        const qint64 before = residentBytes();
        for (int i = 0; i < 100; ++i)
            QVERIFY2(placeCall(), qPrintable(QStringLiteral("call %1").arg(i)));
        const qint64 growth = residentBytes() - before;
        qInfo("resident memory growth over 100 calls: %.2f MB", growth / 1048576.0);
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer keeps freed memory in quarantine; its leak check judges this build");
#endif
        // The limit is 5242880 bytes, about 52 KB a call, so a steady leak of 60 KB a call would
        // fail.
        QVERIFY2(growth < 5 * 1024 * 1024, qPrintable(QString::number(growth)));
    }

private:
    // One whole call: streams opened, offer/answer, audio at both ends, everything released.
    bool placeCall() {
        auto caller = engine_->createPeerConnection();
        auto callee = engine_->createPeerConnection();
        MediaStreamPtr callerTone = awaitValue(engine_->createToneStream(440));
        MediaStreamPtr calleeTone = awaitValue(engine_->createToneStream(880));
        caller->setLocalStream(callerTone);
        callee->setLocalStream(calleeTone);
        // The spies must exist before negotiation, or an early signal would be missed.
        QSignalSpy callerAudio(caller.get(), &PeerConnection::remoteAudioStarted);
        QSignalSpy calleeAudio(callee.get(), &PeerConnection::remoteAudioStarted);
        await(negotiate(*caller, *callee));
        // The result is kept rather than returned at once, so a call that times out is still
        // closed and its streams disposed.
        const bool flowing = QTest::qWaitFor([&] { return !callerAudio.isEmpty() && !calleeAudio.isEmpty(); }, 5000);
        caller->close();
        callee->close();
        callerTone->dispose();
        calleeTone->dispose();
        return flowing;
    }

    std::unique_ptr<MediaEngine> engine_;
};

QTEST_GUILESS_MAIN(MediaLeakTest)
#include "test_media_leak.moc"
