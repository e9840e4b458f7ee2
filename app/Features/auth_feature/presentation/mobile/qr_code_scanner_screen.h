#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

#include <optional>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

// The page of "/qrScanner": the camera picture with a dimmed frame around a square scanning window, each
// frame read for a QR code away from the interface's thread, one read at a time. Where the machine has no
// camera, or the camera fails, the page says so instead. A scanned code is kept and announced, but nothing
// signs in with it (no QR sign-in request exists).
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
    // The latest frame as a picture, converted once per frame and only when needed.
    const QImage &currentPicture();
    void startRead();
    void finishRead(const std::optional<QString> &code);

    bool hasCamera_ = false;
    QCamera *camera_ = nullptr;
    QMediaCaptureSession *session_ = nullptr;
    QVideoSink *sink_ = nullptr;
    QVideoFrame frame_;
    QImage picture_;
    bool pictureStale_ = false;
    bool reading_ = false;
    std::optional<QString> lastCode_;
};
