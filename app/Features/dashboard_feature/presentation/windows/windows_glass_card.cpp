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

WindowsGlassCard::WindowsGlassCard(int padding, QWidget *parent) : QWidget(parent), body_(new QVBoxLayout(this)) {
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
    QPainter painter(this);
    // A card around 200 calls or 1,000 agents is many screens tall, and a rounded rectangle costs by its size,
    // not by what is exposed. Drawn instead: the frame cut to the exposed rows, its cut ends pushed beyond the
    // corners' and the shadow's reach, so inside the exposed area every pixel is the same.
    const QRectF frame = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    constexpr qreal reach = cornerRadius + 40; // the corners, and the shadow's margin (34 px) with room to spare
    const QRectF exposed = event->rect();
    QRectF drawn = frame;
    drawn.setTop(std::max(frame.top(), exposed.top() - reach));
    drawn.setBottom(std::min(frame.bottom(), exposed.bottom() + reach));
    if (drawn.height() > 0)
        paintFrame(painter, drawn, overview::Look::of(this));
}
