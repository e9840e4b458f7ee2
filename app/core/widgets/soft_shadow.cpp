/*
 * Paints a shadow in two stages: a blurred black mask, kept in a cache shared by all calls, then a
 * tinted copy drawn under the caller's painter. Colour, opacity and offset stay out of the cache
 * key, so shadows differing only in these share a mask.
 */
#include "core/widgets/soft_shadow.h"

#include "core/widgets/image_blur.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// A radius of 38 gives 22.44, and paintSoftShadow then leaves a margin of ceil(67.32) = 68 around
// the shape for the blur to fade out in.
qreal sigmaOf(qreal blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

// The blurred shape in opaque black; the colour is applied when drawing.
QImage shadowMask(QSizeF size, qreal cornerRadius, qreal sigma, qreal dpr, int margin) {
    static QCache<QString, QImage> cache(64);
    // Size is rounded to whole units and sigma to halves, so 22.44 is looked up as 22.5 and
    // near-equal shadows share an entry.
    const QString key = QStringLiteral("%1x%2 r%3 s%4 d%5")
                            .arg(std::lround(size.width()))
                            .arg(std::lround(size.height()))
                            .arg(cornerRadius)
                            .arg(std::round(sigma * 2) / 2)
                            .arg(dpr);
    if (QImage *cached = cache.object(key))
        return *cached;
    const QSize pixels((QSizeF(size.width() + 2 * margin, size.height() + 2 * margin) * dpr).toSize());
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is blurred.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(margin, margin), size), cornerRadius, cornerRadius);
    }
    image = blurImage(image, sigma * dpr);
    image.setDevicePixelRatio(dpr);
    // The cache owns its copy and may evict it; the image returned shares the pixels and stays
    // valid.
    cache.insert(key, new QImage(image));
    return image;
}

} // namespace

void paintSoftShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, const QColor &color, QPointF offset,
                     qreal blurRadius) {
    if (color.alpha() == 0 || rect.isEmpty())
        return;
    const qreal sigma = sigmaOf(blurRadius);
    const int margin = int(std::ceil(sigma * 3));
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage mask = shadowMask(rect.size(), cornerRadius, sigma, dpr, margin);
    // Colour the mask: keep its alpha, take the colour.
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(dpr);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawImage(QPointF(0, 0), mask);
        // SourceIn replaces the mask's black with the colour but keeps its alpha.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(mask.size()) / dpr), QColor(color.red(), color.green(), color.blue()));
    }
    painter.save();
    // The colour's own alpha enters here, multiplied with any opacity the painter already has.
    painter.setOpacity(painter.opacity() * color.alphaF());
    // Steps back by the margin so that the shape, not the image's edge, lands on the offset
    // rectangle.
    painter.drawImage(rect.topLeft() + offset - QPointF(margin, margin), tinted);
    painter.restore();
}
