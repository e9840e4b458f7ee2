#pragma once

#include <QString>

#include <optional>

class QImage;

// Reads the text of a QR code in a picture (a camera frame or any image).
class QrCodeDecoder {
public:
    // The code's text, or nothing when the picture holds no readable QR code.
    static std::optional<QString> decode(const QImage &image);
};
