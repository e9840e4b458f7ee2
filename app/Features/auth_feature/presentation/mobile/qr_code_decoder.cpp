#include "Features/auth_feature/presentation/mobile/qr_code_decoder.h"

#include <QImage>

// Texts as UTF-8, the form this library settles on.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

std::optional<QString> QrCodeDecoder::decode(const QImage &image) {
    if (image.isNull())
        return std::nullopt;
    // Luminance is all the reader needs; one conversion covers every camera pixel format.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}
