#include "Features/dashboard_feature/presentation/windows/windows_glass_card.h"

#include "Features/dashboard_feature/presentation/windows/overview_palette.h"
#include "core/widgets/soft_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

WindowsGlassCard::WindowsGlassCard(int padding, QWidget *parent) : QWidget(parent), body_(new QVBoxLayout(this)) {
    body_->setContentsMargins(padding + shadowMargin, padding + shadowMargin, padding + shadowMargin,
                              padding + shadowMargin);
    body_->setSpacing(0);
}

void WindowsGlassCard::paintFrame(QPainter &painter, const QRectF &rect, const overview::Look &look, qreal radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    paintSoftShadow(painter, rect, radius, look.shadow, QPointF(0, 4), 16);
    painter.setPen(QPen(look.cardBorder, 1));
    painter.setBrush(look.card);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void WindowsGlassCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintFrame(painter, QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin),
               overview::Look::of(this));
}
