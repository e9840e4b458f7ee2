/*
 * Paints a filled box with either four rounded corners or only the top two, outlined when the
 * border colour is not fully transparent.
 */
#include "Features/auth_feature/presentation/widgets/rounded_card.h"

#include <QPainter>
#include <QPainterPath>

RoundedCard::RoundedCard(QColor fill, qreal radius, QWidget *parent, QColor border)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius), border_(std::move(border)) {}

void RoundedCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border_.alpha() ? QPen(border_, 1) : Qt::NoPen);
    painter.setBrush(fill_);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!topOnly_) {
        painter.drawRoundedRect(area, radius_, radius_);
        return;
    }
    QPainterPath path;
    path.addRoundedRect(area, radius_, radius_);
    // A rectangle over the lower half squares off the bottom corners. simplified() then merges the
    // two shapes, so the outline does not cross the inside.
    path.addRect(area.adjusted(0, area.height() / 2, 0, 0));
    painter.drawPath(path.simplified());
}
