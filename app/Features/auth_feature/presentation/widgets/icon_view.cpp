/*
 * Draws a single icon pixmap centred in a fixed square, repainting when the icon, colour or stroke
 * width is changed.
 */
#include "Features/auth_feature/presentation/widgets/icon_view.h"

#include <QPainter>

IconView::IconView(SignInIcon icon, int size, QColor color, QWidget *parent)
    : QWidget(parent), icon_(icon), size_(size), color_(std::move(color)) {
    setFixedSize(size, size);
    // Clicks pass through to the widget beneath, so an icon laid over a button does not swallow
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIcon(SignInIcon icon) {
    if (icon_ == icon)
        return;
    icon_ = icon;
    update();
}

void IconView::setColor(const QColor &color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void IconView::setStrokeWidth(qreal width) {
    strokeWidth_ = width;
    update();
}

void IconView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // The device pixel ratio is passed along so the icon can be rendered for scaled screens.
    painter.drawPixmap(QPointF((width() - size_) / 2.0, (height() - size_) / 2.0),
                       signin::iconPixmap(icon_, size_, color_, ratio, strokeWidth_));
}
