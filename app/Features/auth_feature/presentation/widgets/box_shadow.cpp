/*
 * Paints soft shadows for descendant widgets onto the surface of a host above them. On each host
 * paint, the host searches its descendants for sources it is the nearest host of, maps their boxes
 * into its own coordinates and draws the shadows. A nearly sharp shadow is a plain rounded
 * rectangle. A blurred one is an image built by filling a box, blurring its alpha and then
 * colouring it, kept in a cache that all hosts share. When a shadow changes, the source walks up
 * its parents to find the host to repaint.
 */
#include "Features/auth_feature/presentation/widgets/box_shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlurAlpha(QImage &image, int radius, bool horizontal) {
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> source(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        // In ARGB32 on a little-endian machine, byte 3 of each four-byte pixel is the alpha.
        auto pixel = [&](int i) -> uchar & {
            return horizontal ? image.scanLine(line)[i * 4 + 3] : image.scanLine(i)[line * 4 + 3];
        };
        // The line is copied first because results overwrite pixels that later windows still have
        // to read.
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = pixel(i);
        int sum = 0;
        // The starting window is centred on index 0. Positions outside the image count as 0 but
        // the divisor stays the full window, so alpha fades towards the edges.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            pixel(i) = uchar(sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            // Sliding the window costs one addition and one subtraction whatever the radius. With
            // radius 2, moving on from i = 3 drops index 1 and adds index 6.
            sum += (in < length ? source[size_t(in)] : 0) - (out >= 0 ? source[size_t(out)] : 0);
        }
    }
}

// The blurred box as an image of (box + 2 × margin) with the shadow colour.
QImage blurredBox(QSize box, qreal radius, qreal blur, QColor color) {
    // Holds up to 64 images at the default cost of 1 each. The key covers every input that affects
    // the pixels, so a new parameter must be added to it too.
    static QCache<QString, QImage> cache(64);
    const QString key =
        QStringLiteral("%1x%2/%3/%4/%5").arg(box.width()).arg(box.height()).arg(radius).arg(blur).arg(color.rgba());
    if (const QImage *cached = cache.object(key))
        return *cached;
    // Room for the blur to spread on each side. paintBoxShadow computes the same margin to
    // position the image, so the two must stay equal.
    const int margin = int(std::ceil(blur));
    QImage image(box + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 255));
        painter.drawRoundedRect(QRectF(margin, margin, box.width(), box.height()), radius, radius);
    }
    // Three box passes approximate a Gaussian whose visible reach is about the blur length.
    const int passRadius = qMax(1, int(blur / 3.0));
    // With a blur of 20 the pass radius is 6, so three rounds spread the box by 18 pixels, within
    // the margin of 20.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(image, passRadius, true);
        boxBlurAlpha(image, passRadius, false);
    }
    // Colour the alpha mask.
    const QRgb rgb = color.rgb();
    const int alpha = color.alpha();
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The mask's own colour is dropped and only its alpha is scaled: mask 128 with colour
            // alpha 64 gives 32.
            const int a = qAlpha(line[x]) * alpha / 255;
            line[x] = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), a));
        }
    }
    // The pixels are already premultiplied, so only the format label changes. A real conversion
    // would multiply them by alpha a second time.
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    cache.insert(key, new QImage(image));
    return image;
}

} // namespace

void paintBoxShadow(QPainter &painter, const QRectF &box, const BoxShadow &shadow) {
    if (shadow.color.alpha() == 0 || box.isEmpty())
        return;
    const QRectF shifted = box.translated(shadow.offset);
    if (shadow.blur <= 0.5) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow.color);
        painter.drawRoundedRect(shifted, shadow.radius, shadow.radius);
        painter.restore();
        return;
    }
    const QImage image = blurredBox(box.size().toSize(), shadow.radius, shadow.blur, shadow.color);
    const int margin = int(std::ceil(shadow.blur));
    // Moves the image back by its margin so that the box inside it lands on the shifted box.
    painter.drawImage(shifted.topLeft() - QPointF(margin, margin), image);
}

QRectF BoxShadowSource::shadowBox() const { return QRectF(shadowWidget()->rect()); }

void BoxShadowSource::shadowChanged() {
    for (QWidget *w = shadowWidget()->parentWidget(); w; w = w->parentWidget()) {
        if (dynamic_cast<ShadowHost *>(w)) {
            w->update();
            return;
        }
    }
}

void ShadowHost::paintShadows(QPainter &painter) const {
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    for (QWidget *widget : descendants) {
        const auto *source = dynamic_cast<const BoxShadowSource *>(widget);
        if (!source || !widget->isVisibleTo(this))
            continue;
        const QWidget *host = widget->parentWidget();
        // The search starts at the parent, so with nested hosts each shadow is painted by the
        // inner host alone.
        while (host && !dynamic_cast<const ShadowHost *>(host))
            host = host->parentWidget();
        if (host != this)
            continue;
        if (const auto shadow = source->boxShadow()) {
            const QRectF box = source->shadowBox().translated(widget->mapTo(this, QPoint(0, 0)));
            paintBoxShadow(painter, box, *shadow);
        }
    }
}

void ShadowHost::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintShadows(painter);
}
