#include "Features/dashboard_feature/presentation/windows/windows_glass_card.h"

#include "Features/dashboard_feature/presentation/windows/overview_palette.h"
#include "core/widgets/soft_shadow.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>

#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace glass_card_detail {

// The straight middle of a card's frame is the same on every row (the shadow's and the corners' reach end
// above it): it is copied from a band of this height.
constexpr int middleBand = 64;
constexpr qreal frameReach = WindowsGlassCard::cornerRadius + 40; // the corners, and the shadow's 34 px margin

} // namespace glass_card_detail

WindowsGlassCard::WindowsGlassCard(int padding, QWidget *parent)
    : QWidget(parent), body_(new QVBoxLayout(this)), shortFrame_([this](QPainter &painter, QSize size) {
          const overview::Look look = overview::Look::of(this);
          paintFrame(
              painter,
              QRectF(QPointF(0, 0), QSizeF(size)).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin),
              look);
      }) {
    body_->setContentsMargins(padding + shadowMargin, padding + shadowMargin, padding + shadowMargin,
                              padding + shadowMargin);
    body_->setSpacing(0);
}

namespace glass_card_detail {

// The soft shadow of a card of any size, drawn in nine pieces from the shadow of a small card: a blurred
// image as large as a thousand-row table would cost hundreds of milliseconds on every size change.
void paintStretchedShadow(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, QPointF offset,
                          qreal blur) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int margin =
        int(std::ceil((blur * 0.57735 + 0.5) * 3 + std::max(std::abs(offset.x()), std::abs(offset.y()))));
    const int rounded = int(std::ceil(radius));
    const int core = 2 * rounded + 2;
    const int side = core + 2 * margin;
    const int slice = margin + rounded;
    static QHash<QString, QImage> pieces;
    const QString key = QStringLiteral("%1/%2/%3/%4/%5/%6")
                            .arg(radius)
                            .arg(color.rgba())
                            .arg(offset.x())
                            .arg(offset.y())
                            .arg(blur)
                            .arg(dpr);
    QImage &image = pieces[key];
    if (image.isNull()) {
        image = QImage(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter template_(&image);
        paintSoftShadow(template_, QRectF(margin, margin, core, core), radius, color, offset, blur);
    }
    const QRectF outer = rect.adjusted(-margin, -margin, margin, margin);
    const qreal source[] = {0, qreal(slice), qreal(side - slice), qreal(side)};
    const qreal xs[] = {outer.left(), outer.left() + slice, outer.right() - slice, outer.right()};
    const qreal ys[] = {outer.top(), outer.top() + slice, outer.bottom() - slice, outer.bottom()};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            const QRectF target(xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]);
            if (target.width() <= 0 || target.height() <= 0)
                continue;
            const QRectF from(source[column] * dpr, source[row] * dpr, (source[column + 1] - source[column]) * dpr,
                              (source[row + 1] - source[row]) * dpr);
            painter.drawImage(target, image, from);
        }
    }
}

} // namespace glass_card_detail

void WindowsGlassCard::paintShadow(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                                   QPointF offset, qreal blur) {
    glass_card_detail::paintStretchedShadow(painter, rect, radius, color, offset, blur);
}

void WindowsGlassCard::paintFrame(QPainter &painter, const QRectF &rect, const overview::Look &look, qreal radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    glass_card_detail::paintStretchedShadow(painter, rect, radius, look.shadow, QPointF(0, 4), 16);
    painter.setPen(QPen(look.cardBorder, 1));
    painter.setBrush(look.card);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void WindowsGlassCard::paintEvent(QPaintEvent *event) {
    using glass_card_detail::frameReach;
    using glass_card_detail::middleBand;
    QPainter painter(this);
    const QRect exposed = event->rect();
    const overview::Look look = overview::Look::of(this);
    const int edge = shadowMargin + int(std::ceil(frameReach)); // the rows that differ at the top and the bottom
    if (height() >= 2 * edge + middleBand) {
        // Copies of a short frame painted once per width and look: a refresh repaints the card at the cost of a
        // copy, not of a shadow stretched and a rounded surface filled over the whole exposed area.
        if (framedFor_[0] != look.card || framedFor_[1] != look.cardBorder || framedFor_[2] != look.shadow) {
            framedFor_[0] = look.card;
            framedFor_[1] = look.cardBorder;
            framedFor_[2] = look.shadow;
            shortFrame_.invalidate();
        }
        const qreal ratio = devicePixelRatioF();
        const QPixmap &frame = shortFrame_.at(QSize(width(), 2 * edge + middleBand), ratio);
        auto copy = [&](int top, int from, int rows) {
            const QRect target = QRect(0, top, width(), rows).intersected(exposed);
            if (target.isEmpty())
                return;
            painter.drawPixmap(target, frame,
                               QRectF(target.left() * ratio, (from + target.top() - top) * ratio,
                                      target.width() * ratio, target.height() * ratio));
        };
        copy(0, 0, edge);
        const int middleEnd = height() - edge;
        const int firstBand = std::max(edge, edge + (exposed.top() - edge) / middleBand * middleBand);
        for (int top = firstBand; top < std::min(middleEnd, exposed.bottom() + 1); top += middleBand)
            copy(top, edge, std::min(middleBand, middleEnd - top));
        copy(middleEnd, edge + middleBand, edge);
        return;
    }
    // A card too short to have a straight middle, such as the connection card.
    const QRectF frame = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    if (frame.height() > 0)
        paintFrame(painter, frame, look);
}
