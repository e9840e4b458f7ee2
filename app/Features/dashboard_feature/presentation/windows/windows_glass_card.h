#pragma once

#include "core/widgets/cached_picture.h"

#include <QColor>
#include <QWidget>

class QPainter;
class QVBoxLayout;
namespace overview {
struct Look;
}

// The overview's card frame: a nearly opaque surface with 20-px corners, a thin border and a soft shadow,
// holding its content with the given inner spacing.
class WindowsGlassCard : public QWidget {
public:
    static constexpr qreal cornerRadius = 20;
    static constexpr int shadowMargin = 6; // room around the surface for the shadow

    explicit WindowsGlassCard(int padding, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return body_; }

    // The frame alone, for views that paint their own cards.
    static void paintFrame(QPainter &painter, const QRectF &rect, const overview::Look &look,
                           qreal radius = cornerRadius);

    // A soft shadow of any size from a cached small one; colours with few distinct alphas keep the cache small.
    static void paintShadow(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, QPointF offset,
                            qreal blur);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *body_;
    // The frame of a card of this width, cut short: the top and bottom edges, and between them a band of the
    // straight middle, which a tall card repeats.
    CachedPicture shortFrame_;
    QColor framedFor_[3]; // the card, border and shadow colours shortFrame_ was painted with
};
