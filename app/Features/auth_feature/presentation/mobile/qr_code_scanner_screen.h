#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// The page of "/qrScanner": the camera picture with a dimmed frame around a square scanning window, each
// frame read for a QR code. Where the machine has no camera, or the camera fails, the page says so
// instead. A scanned code is kept and announced, but nothing signs in with it (no QR sign-in request exists).
class QRCodeScannerScreen : public QWidget {
    Q_OBJECT
public:
    explicit QRCodeScannerScreen(QWidget *parent = nullptr);
    ~QRCodeScannerScreen() override;

    bool hasCamera() const { return hasCamera_; }
    const std::optional<QString> &lastCode() const { return lastCode_; }
    // The scanning window: 80 % of the page's width (at most its height), centred.
    static QRectF scanWindow(QSizeF page);

Q_SIGNALS:
    void codeScanned(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startCamera();
    void showNoCamera();
    void onFrame(const QVideoFrame &frame);

    bool hasCamera_ = false;
    QCamera *camera_ = nullptr;
    QMediaCaptureSession *session_ = nullptr;
    QVideoSink *sink_ = nullptr;
    QImage picture_;
    int framesSinceRead_ = 0;
    std::optional<QString> lastCode_;
};
