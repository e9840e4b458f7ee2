/*
 * Paints two pill-shaped state chips that share one routine for the tinted pill with its text and
 * one rule for the dot's place. The first runs an endless animation from 0 to 1 while it is shown;
 * each value goes into progress_ and asks for a repaint, and paintEvent turns it into the halo's
 * size and opacity. The second keeps no state and paints a still dot.
 */
#include "Features/dashboard_feature/presentation/windows/pulse_indicator.h"

#include "Features/dashboard_feature/presentation/windows/overview_palette.h"

#include <QPainter>
#include <QVariantAnimation>

namespace pulse_detail {

void paintStateChip(QPainter &painter, const QRectF &box, const QColor &color, const QString &text, bool rtl) {
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    fill.setAlphaF(0.12);
    QColor edge = color;
    edge.setAlphaF(0.3);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2, box.height() / 2);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(color);
    // The text is centred in what the dot leaves free: a box 76 px wide gives up 28 px on the
    // dot's side and 10 px on the other, leaving 38.
    const QRectF label = rtl ? box.adjusted(10, 0, -28, 0) : box.adjusted(28, 0, -10, 0);
    painter.drawText(label, Qt::AlignCenter, text);
}

QPointF dotCentre(const QRectF &box, bool rtl) {
    return rtl ? QPointF(box.right() - 16, box.center().y()) : QPointF(box.left() + 16, box.center().y());
}

} // namespace pulse_detail

using namespace pulse_detail;

PulseIndicator::PulseIndicator(QWidget *parent) : QWidget(parent), controller_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("PulseIndicator"));
    controller_->setDuration(1500);
    controller_->setStartValue(0.0);
    controller_->setEndValue(1.0);
    controller_->setLoopCount(-1);
    controller_->setEasingCurve(QEasingCurve::OutCubic);
    connect(controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toReal();
        update();
    });
}

// A hidden chip asks for no repaints, and a chip shown again starts its pulse from the beginning.
void PulseIndicator::showEvent(QShowEvent *) { controller_->start(); }
void PulseIndicator::hideEvent(QHideEvent *) { controller_->stop(); }

void PulseIndicator::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight); // English texts; sides are chosen absolutely
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    paintStateChip(painter, box, overview::green, QStringLiteral("LIVE"), rtl);
    const QPointF centre = dotCentre(box, rtl);
    QColor halo = overview::green;
    // Progress 0.5 gives opacity 0.3 and radius 8.4. At 1 the radius is 10.8 but the halo is fully
    // transparent, so the jump back to the small disc starts from an invisible one.
    halo.setAlphaF(0.6 * (1 - progress_));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    const qreal radius = 6 * (1 + 0.8 * progress_);
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(overview::green);
    painter.drawEllipse(centre, 5, 5);
}

void IdleChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight); // English texts; sides are chosen absolutely
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    paintStateChip(painter, box, overview::grey, QStringLiteral("IDLE"), rtl);
    painter.setPen(Qt::NoPen);
    painter.setBrush(overview::grey);
    painter.drawEllipse(dotCentre(box, rtl), 4, 4);
}
