#include "Features/auth_feature/presentation/mobile/qr_code_scanner_screen.h"

#include "Features/auth_feature/presentation/mobile/qr_code_decoder.h"
#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include "core/shell/camera_feed.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

using namespace signin;

namespace {

// A large frame is read at this width: enough for a code held up to the camera, and quicker to read.
constexpr int maxReadWidth = 960;

} // namespace

QRCodeScannerScreen::QRCodeScannerScreen(QWidget *parent) : QRCodeScannerScreen(new CameraFeed, parent) {}

QRCodeScannerScreen::QRCodeScannerScreen(CameraFeed *feed, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QRCodeScannerScreen"));
    useCamera(feed);
}

QRCodeScannerScreen::~QRCodeScannerScreen() = default;

void QRCodeScannerScreen::useCamera(CameraFeed *feed) {
    feed->setParent(this);
    camera_ = feed;
    if (!camera_->isOpen())
        return; // no camera: the page shows its no-camera state
    connect(camera_, &CameraFeed::frameArrived, this, &QRCodeScannerScreen::onFrame);
    connect(camera_, &CameraFeed::failed, this, &QRCodeScannerScreen::showNoCamera);
    hasCamera_ = true;
}

void QRCodeScannerScreen::showNoCamera() {
    hasCamera_ = false;
    picture_ = QImage();
    update();
}

void QRCodeScannerScreen::onFrame(const QImage &frame) {
    if (!hasCamera_ || frame.isNull())
        return;
    picture_ = frame;
    update();
    if (!reading_)
        startRead();
}

void QRCodeScannerScreen::startRead() {
    const QImage &picture = picture_;
    if (picture.isNull())
        return;
    const QImage readable = picture.width() > maxReadWidth ? picture.scaledToWidth(maxReadWidth) : picture;
    reading_ = true;
    // The reader works on its own copy of the picture (the decoder keeps no state); the page may be closed meanwhile,
    // so the answer comes back through the event loop and is dropped when the page is gone.
    const QPointer<QRCodeScannerScreen> screen(this);
    QThreadPool::globalInstance()->start([screen, readable] {
        const std::optional<QString> code = QrCodeDecoder::decode(readable);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [screen, code] {
                if (screen)
                    screen->finishRead(code);
            },
            Qt::QueuedConnection);
    });
}

void QRCodeScannerScreen::finishRead(const std::optional<QString> &code) {
    reading_ = false;
    if (!hasCamera_ || !code || code == lastCode_)
        return;
    lastCode_ = code;
    Q_EMIT codeScanned(*code);
}

QRectF QRCodeScannerScreen::scanWindow(QSizeF page) {
    const qreal side = qMin(page.width() * 0.8, page.height() * 0.8);
    return QRectF((page.width() - side) / 2, (page.height() - side) / 2, side, side);
}

void QRCodeScannerScreen::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), rgb(0x111111));
    const QImage &picture = picture_;
    if (hasCamera_ && !picture.isNull()) {
        // The picture fills the page, cropped rather than stretched.
        const QSizeF scaled = QSizeF(picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        painter.drawImage(target, picture);
    }
    const QRectF window = scanWindow(size());
    // The dimming overlay with the rounded window left open.
    QPainterPath overlay;
    overlay.addRect(rect());
    QPainterPath hole;
    hole.addRoundedRect(window, 10, 10);
    painter.fillPath(overlay.subtracted(hole), black(0.55));
    // Corner marks, 30 long, in the brand colour.
    painter.setPen(QPen(brandGreen(), 6, Qt::SolidLine, Qt::RoundCap));
    const qreal l = 30;
    const QPointF corners[4] = {window.topLeft(), window.topRight(), window.bottomRight(), window.bottomLeft()};
    const QPointF dirs[4][2] = {{{1, 0}, {0, 1}}, {{-1, 0}, {0, 1}}, {{-1, 0}, {0, -1}}, {{1, 0}, {0, -1}}};
    for (int i = 0; i < 4; ++i) {
        painter.drawLine(corners[i], corners[i] + dirs[i][0] * l);
        painter.drawLine(corners[i], corners[i] + dirs[i][1] * l);
    }
    if (hasCamera_)
        return;
    const QRectF icon(window.center().x() - 32, window.center().y() - 52, 64, 64);
    paintIcon(painter, icon, SignInIcon::cameraOff, white(0.8), 1.6);
    painter.setPen(white(0.85));
    painter.setFont(typeface(16, QFont::DemiBold));
    painter.drawText(QRectF(window.left(), icon.bottom() + 12, window.width(), 24), Qt::AlignCenter,
                     QStringLiteral("No camera found"));
    painter.setPen(white(0.6));
    painter.setFont(typeface(13));
    painter.drawText(QRectF(window.left() + 16, icon.bottom() + 40, window.width() - 32, 44),
                     Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Connect a camera to scan a sign-in code."));
}
