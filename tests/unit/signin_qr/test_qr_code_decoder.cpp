/*
 * Checks that QR codes are read from pictures, first by calling the decoder directly and then
 * through the scanner page. One helper draws a QR code into a larger picture, and both routes use
 * it, so no camera is needed. The page test saves that picture as a PNG, has a GStreamer source
 * repeat it as frames, and waits for the page to signal the text it found.
 */
#include "Features/auth_feature/presentation/mobile/qr_code_decoder.h"
#include "Features/auth_feature/presentation/mobile/qr_code_scanner_screen.h"

#include "core/shell/camera_feed.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <gst/gst.h>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace {

// A QR code for text as a camera would see it: dark modules on white, inside a larger, greyer picture.
QImage photographedCode(const QString &text, int side, QImage::Format format) {
    // UTF-8 encoding lets the non-Latin row survive the round trip, and the margin leaves the
    // quiet zone a reader needs to find the code.
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setEncoding(ZXing::CharacterSet::UTF8)
                                        .setMargin(4)
                                        .encode(text.toStdWString(), side, side);
    QImage code(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            code.setPixel(x, y, matrix.get(x, y) ? qRgb(20, 20, 20) : qRgb(235, 235, 235));
    // For side 240 the picture is 480 by 360 and the code starts at (80, 48), so a 240-pixel code
    // ends at (320, 288), inside the frame and off centre.
    QImage picture(side * 2, side + side / 2, format);
    picture.fill(QColor(90, 110, 130));
    QPainter painter(&picture);
    painter.drawImage(QPoint(side / 3, side / 5), code.convertToFormat(format));
    return picture;
}

} // namespace

class QrCodeDecoderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheCodesText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format");
        QTest::newRow("sign-in link, camera colours")
            << "https://acme.example/qr-login?token=Zx81-aa" << int(QImage::Format_RGB32);
        QTest::newRow("non-Latin text, grey picture") << "رمز الدخول 42" << int(QImage::Format_Grayscale8);
    }

    void readsTheCodesText() {
        QFETCH(QString, text);
        QFETCH(int, format);
        QCOMPARE(QrCodeDecoder::decode(photographedCode(text, 240, QImage::Format(format))),
                 std::optional<QString>(text));
    }

    void aPictureWithoutACodeReadsNothing() {
        QImage blank(320, 240, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QCOMPARE(QrCodeDecoder::decode(blank), std::nullopt);
        // A null image has no pixels at all and must give the same empty result as a blank one.
        QCOMPARE(QrCodeDecoder::decode(QImage()), std::nullopt);
    }

    void withoutACameraThePageSaysSo() {
        if (defaultCameraName())
            QSKIP("this machine has a camera");
        QRCodeScannerScreen page;
        QVERIFY(!page.hasCamera());
        page.resize(400, 800);
        QVERIFY(!page.grab().isNull());
    }

    // The page reads the code from the pictures a feed delivers: here a photographed code held still, as
    // a camera pointed at it would send it.
    void thePageReadsACodeFromTheFeedsPictures() {
        // Declared before the page, so the PNG is deleted only after the page is gone.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("code.png"));
        QVERIFY(photographedCode(QStringLiteral("https://acme.example/qr-login?token=feed"), 240, QImage::Format_RGB32)
                    .save(file));
        QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
        GError *error = nullptr;
        // imagefreeze repeats the single decoded PNG, paced like a live source. TRUE gives the bin
        // a ghost pad for its unlinked output, through which the feed can be connected.
        GstElement *source =
            gst_parse_bin_from_description(QStringLiteral("filesrc location=\"%1\" ! pngdec ! imagefreeze is-live=true")
                                               .arg(file)
                                               .toUtf8()
                                               .constData(),
                                           TRUE, &error);
        QVERIFY2(source, error ? error->message : "no source");
        auto *feed = new CameraFeed(source);
        QVERIFY(feed->isOpen());
        QRCodeScannerScreen page(feed);
        QVERIFY(page.hasCamera());
        // The spy must be listening before the page is shown, or an early scan could be missed.
        QSignalSpy scanned(&page, &QRCodeScannerScreen::codeScanned);
        page.resize(400, 800);
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(scanned.size(), 1, 10000);
        QCOMPARE(scanned.constFirst().constFirst().toString(),
                 QStringLiteral("https://acme.example/qr-login?token=feed"));
        QCOMPARE(page.lastCode(), std::optional<QString>(QStringLiteral("https://acme.example/qr-login?token=feed")));
        QVERIFY(!page.grab().isNull());
    }
};

QTEST_MAIN(QrCodeDecoderTest)
#include "test_qr_code_decoder.moc"
