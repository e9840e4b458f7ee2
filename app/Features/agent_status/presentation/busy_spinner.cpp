/*
 * Draws a three-quarter arc and turns it with an endless animation. Each new angle asks for a
 * repaint, and paintEvent reads the current angle; the animation starts with the show event and
 * stops with the hide event, so a hidden spinner costs no repaints.
 */
#include "Features/agent_status/presentation/busy_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

BusySpinner::BusySpinner(int size, QColor color, QWidget *parent)
    : QWidget(parent), size_(size), color_(std::move(color)), turn_(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BusySpinner::setColor(const QColor &color) {
    color_ = color;
    update();
}

void BusySpinner::showEvent(QShowEvent *) { turn_->start(); }
void BusySpinner::hideEvent(QHideEvent *) { turn_->stop(); }

void BusySpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(1.5, size_ / 8.0);
    painter.setPen(QPen(color_, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // drawArc counts in sixteenths of a degree and positive means anticlockwise, so an angle of 90
    // becomes -1440 and the arc turns clockwise.
    const int start = int(-turn_->currentValue().toDouble() * 16);
    painter.drawArc(arc, start, 270 * 16);
}
