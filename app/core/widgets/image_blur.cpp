/*
 * Blurs a picture by averaging along its rows and then its columns, three times over, at a cost
 * per pixel that does not grow with the box width. blurImage makes a premultiplied working copy,
 * shrinks it for large sigmas, passes the pixels between two tight buffers through boxPass, and
 * scales the result back up. boxesForGauss picks the three widths.
 */
#include "core/widgets/image_blur.h"

#include <QtMath>

#include <array>
#include <vector>

namespace {

// Box widths whose three passes approximate a Gaussian of sigma.
std::array<int, 3> boxesForGauss(qreal sigma) {
    // Sigma 3 gives an ideal width of 6.08, so lower is 5 and upper 7; m rounds from 1.5 to 2 and
    // the boxes are 5, 5 and 7. Odd widths have a centre pixel, so the picture does not shift.
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m =
        std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

// One box pass along each line of premultiplied pixels, edges clamped. step: distance between
// neighbours on a line; lineStep: distance between lines (rows or columns).
void boxPass(const QRgb *src, QRgb *dst, int width, int height, int step, int lineStep, int radius) {
    // A box of width 1, as small sigmas give, has radius 0. The pixels are still copied, because
    // the caller reads the result from dst.
    if (radius <= 0) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                dst[y * lineStep + x * step] = src[y * lineStep + x * step];
        return;
    }
    const int window = 2 * radius + 1;
    for (int y = 0; y < height; ++y) {
        const QRgb *line = src + y * lineStep;
        QRgb *out = dst + y * lineStep;
        auto at = [&](int x) { return line[std::clamp(x, 0, width - 1) * step]; };
        int a = 0, r = 0, g = 0, b = 0;
        for (int x = -radius; x <= radius; ++x) {
            const QRgb p = at(x);
            a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
        // The sums cover x - radius to x + radius, so one pixel enters and one leaves per step.
        // src and dst must be different buffers: the leaving pixel is read after its place in dst
        // has been written.
        for (int x = 0; x < width; ++x) {
            out[x * step] = qRgba(r / window, g / window, b / window, a / window);
            const QRgb in = at(x + radius + 1);
            const QRgb leaving = at(x - radius);
            a += qAlpha(in) - qAlpha(leaving);
            r += qRed(in) - qRed(leaving);
            g += qGreen(in) - qGreen(leaving);
            b += qBlue(in) - qBlue(leaving);
        }
    }
}

} // namespace

QImage blurImage(const QImage &source, qreal sigma) {
    if (source.isNull() || sigma <= 0.1)
        return source;
    // Blur a reduced copy for large sigmas: a sigma of 3 or so is all the detail a blur keeps.
    const qreal reduction = std::max<qreal>(1.0, sigma / 3.0);
    // Averaging premultiplied values keeps the colour of transparent pixels from bleeding into
    // their neighbours.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize original = image.size();
    if (reduction > 1.0) {
        const QSize small(std::max(1, int(original.width() / reduction)),
                          std::max(1, int(original.height() / reduction)));
        image = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // With sigma 12 the reduction is 4: a 100 × 40 image is blurred at 25 × 10 with sigma 3.
    const qreal smallSigma = sigma / reduction;
    const int width = image.width();
    const int height = image.height();
    std::vector<QRgb> buffer(size_t(width) * size_t(height));
    // bits() detaches the image, so source keeps its pixels even where the conversion shared them.
    auto *pixels = reinterpret_cast<QRgb *>(image.bits());
    const int lineStride = int(image.bytesPerLine() / 4);
    // Copy into a tight buffer so both passes share one layout.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels + y * lineStride, width, buffer.data() + size_t(y) * width);
    std::vector<QRgb> scratch(buffer.size());
    for (int box : boxesForGauss(smallSigma)) {
        const int radius = (box - 1) / 2;
        boxPass(buffer.data(), scratch.data(), width, height, 1, width, radius);
        // Width and height trade places, as do the steps, so the same pass runs down the columns
        // and leaves its result in buffer.
        boxPass(scratch.data(), buffer.data(), height, width, width, 1, radius);
    }
    for (int y = 0; y < height; ++y)
        std::copy_n(buffer.data() + size_t(y) * width, width, pixels + y * lineStride);
    if (reduction > 1.0)
        image = image.scaled(original, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(source.devicePixelRatio());
    return image;
}
