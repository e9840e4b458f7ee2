/*
 * Turns an outline into an SVG document, renders it, and keeps both the parsed renderers and the
 * finished pixmaps for reuse. icon goes through pixmap, which on a cache miss draws through paint;
 * paint can also be called directly with a painter. Both caches are shared by all callers without
 * a lock, so calls belong on the GUI thread.
 */
#include "core/widgets/line_icon.h"

#include <QWidget>

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// The colour name carries no alpha, so alpha goes into stroke-opacity. The outline is filled in
// last, so a percent sign and digit within it is not taken for a placeholder.
QByteArray svgFor(const char *outline, const QColor &color, qreal strokeWidth) {
    return QStringLiteral(
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="%1" )"
               R"(stroke-opacity="%2" stroke-width="%3" stroke-linecap="round" stroke-linejoin="round">%4</svg>)")
        .arg(color.name(QColor::HexRgb))
        .arg(color.alphaF())
        .arg(strokeWidth)
        .arg(QString::fromLatin1(outline))
        .toUtf8();
}

} // namespace

namespace line_icon {

void paint(QPainter &painter, const QRectF &rect, const char *outline, const QColor &color, qreal strokeWidth) {
    // Parsed once for each outline, colour and stroke: lists paint the same few icons on every row, every frame.
    static QCache<QByteArray, QSvgRenderer> parsed(200);
    const QByteArray svg = svgFor(outline, color, strokeWidth);
    QSvgRenderer *renderer = parsed.object(svg);
    if (!renderer) {
        renderer = new QSvgRenderer(svg);
        // The cache owns the renderer from here on. Each entry costs 1 of 200, so the new one is
        // not evicted before it is used below.
        parsed.insert(svg, renderer);
    }
    renderer->render(&painter, rect);
}

QPixmap pixmap(const char *outline, int size, const QColor &color, qreal devicePixelRatio, qreal strokeWidth) {
    static QCache<QString, QPixmap> cache(600);
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(reinterpret_cast<quintptr>(outline))
                            .arg(size)
                            .arg(color.name(QColor::HexArgb))
                            .arg(devicePixelRatio)
                            .arg(strokeWidth);
    if (const QPixmap *cached = cache.object(key))
        return *cached;
    // Size 18 at a ratio of 1.5 gives 27 device pixels, and at least one pixel is kept.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QRectF(0, 0, pixels, pixels), outline, color, strokeWidth);
    }
    // Set only after painting: until then the painter works in device pixels, which the rectangle
    // above is given in.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QPixmap(pixmap));
    return pixmap;
}

// The ratio is read once, so the icon does not follow the widget to a screen with another ratio.
// The widget must not be null.
QIcon icon(const char *outline, const QColor &color, const QWidget *widget, int size) {
    return QIcon(pixmap(outline, size, color, widget->devicePixelRatioF(), 1.8));
}

} // namespace line_icon
