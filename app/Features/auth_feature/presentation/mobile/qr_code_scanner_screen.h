#pragma once

#include <QWidget>

// The page of "/qrScanner": a camera view with a dimmed frame around a square scanning window. Where the
// machine has no camera, or the camera cannot be used, the page says so instead. A scanned code is not
// used for anything (no QR sign-in request exists).
class QRCodeScannerScreen : public QWidget {
public:
    explicit QRCodeScannerScreen(QWidget *parent = nullptr);

    bool hasCamera() const { return hasCamera_; }
    // The scanning window: 80 % of the page's width (at most its height), centred.
    static QRectF scanWindow(QSizeF page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool hasCamera_ = false;
};
