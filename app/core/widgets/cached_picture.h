#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// A picture painted once and then copied. A copy is a plain blit; painting gradients and large
// antialiased shapes again costs many times more, and Qt spreads big fills over its thread pool,
// whose wake-ups cost more than the fill on a virtual machine.
class CachedPicture {
public:
    using PaintFunction = std::function<void(QPainter &painter, QSize size)>;

    explicit CachedPicture(PaintFunction paint) : paint_(std::move(paint)) {}

    // The picture at size (logical pixels), painted again only when the size or the device pixel
    // ratio changed, or after invalidate().
    const QPixmap &at(QSize size, qreal devicePixelRatio);
    void invalidate() { picture_ = QPixmap(); }
    // For a paint that covers every pixel with opaque colours: the picture then has no alpha channel, and a
    // copy of it is a plain copy of its rows rather than a blend (a page-sized wash: 2 ms less per paint).
    void setOpaque(bool opaque) {
        if (opaque != opaque_)
            invalidate();
        opaque_ = opaque;
    }

private:
    PaintFunction paint_;
    QPixmap picture_;
    // As asked for: a fractional pixel ratio makes the picture's own logical size differ slightly.
    QSize size_;
    qreal devicePixelRatio_ = 0;
    bool opaque_ = false;
};

// Small pictures that many paints share, by what they show (key) and their size.
QPixmap sharedPicture(const QString &key, QSize size, qreal devicePixelRatio,
                      const CachedPicture::PaintFunction &paint);
