#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

class CameraFeed;

// The page of "/qrScanner": the camera picture with a dimmed frame around a square scanning window, each
// frame read for a QR code away from the interface's thread, one read at a time. Where the machine has no
// camera, or the camera fails, the page says so instead. A scanned code is kept and announced, but nothing
// signs in with it (no QR sign-in request exists). The camera is GStreamer's, never Qt Multimedia's
// (camera_feed.h): the page must not cost the process its microphone list.
class QRCodeScannerScreen : public QWidget {
    Q_OBJECT
public:
    explicit QRCodeScannerScreen(QWidget *parent = nullptr);
    // The page on another feed of pictures (taken over), where the machine has no camera to show.
    explicit QRCodeScannerScreen(CameraFeed *feed, QWidget *parent = nullptr);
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
    void useCamera(CameraFeed *feed);
    void showNoCamera();
    void onFrame(const QImage &frame);
    void startRead();
    void finishRead(const std::optional<QString> &code);

    bool hasCamera_ = false;
    CameraFeed *camera_ = nullptr;
    QImage picture_;
    bool reading_ = false;
    std::optional<QString> lastCode_;
};
