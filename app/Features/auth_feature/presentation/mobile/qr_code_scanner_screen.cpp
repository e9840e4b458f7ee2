#include "Features/auth_feature/presentation/mobile/qr_code_scanner_screen.h"

#include "Features/auth_feature/presentation/mobile/qr_code_decoder.h"
#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QVideoSink>

using namespace signin;

namespace {

// A large frame is read at this width: enough for a code held up to the camera, and quicker to read.
constexpr int maxReadWidth = 960;

} // namespace

QRCodeScannerScreen::QRCodeScannerScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QRCodeScannerScreen"));
    startCamera();
}

QRCodeScannerScreen::~QRCodeScannerScreen() {
    if (camera_)
        camera_->stop();
}

void QRCodeScannerScreen::startCamera() {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return; // no camera: the page shows its no-camera state
    camera_ = new QCamera(device, this);
    session_ = new QMediaCaptureSession(this);
    sink_ = new QVideoSink(this);
    session_->setCamera(camera_);
    session_->setVideoSink(sink_);
    connect(sink_, &QVideoSink::videoFrameChanged, this, &QRCodeScannerScreen::onFrame);
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
        if (error != QCamera::NoError)
            showNoCamera();
    });
    hasCamera_ = true;
    camera_->start();
}

void QRCodeScannerScreen::showNoCamera() {
    hasCamera_ = false;
    frame_ = QVideoFrame();
    picture_ = QImage();
    pictureStale_ = false;
    if (camera_)
        camera_->stop();
    update();
}

void QRCodeScannerScreen::onFrame(const QVideoFrame &frame) {
    if (!hasCamera_ || !frame.isValid())
        return;
    // Only the frame is kept here; it becomes a picture when painted or read, so skipped frames cost nothing.
    frame_ = frame;
    pictureStale_ = true;
    update();
    if (!reading_)
        startRead();
}

const QImage &QRCodeScannerScreen::currentPicture() {
    if (pictureStale_) {
        picture_ = frame_.toImage();
        pictureStale_ = false;
    }
    return picture_;
}

void QRCodeScannerScreen::startRead() {
    const QImage &picture = currentPicture();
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
    const QImage &picture = currentPicture();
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
