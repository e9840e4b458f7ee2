/*
 * Paints two text runs side by side as one clickable button. The stored callback decides whether
 * it is enabled: setAction updates both together, and the click handler calls whatever callback is
 * held at that moment.
 */
#include "Features/auth_feature/presentation/widgets/richtext_button_widget.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QPainter>

using namespace signin;

RichtextButtonWidget::RichtextButtonWidget(QString lead, QString action, QWidget *parent)
    : QAbstractButton(parent), lead_(std::move(lead)), actionText_(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
    // Starts disabled because no action exists until setAction is called.
    setEnabled(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

void RichtextButtonWidget::setAction(std::function<void()> action) {
    action_ = std::move(action);
    // An empty std::function converts to false, so clearing the action disables the button again.
    setEnabled(bool(action_));
    update();
}

QSize RichtextButtonWidget::sizeHint() const {
    const qreal width = QFontMetricsF(typeface(14)).horizontalAdvance(lead_) +
                        QFontMetricsF(typeface(10)).horizontalAdvance(actionText_);
    return QSize(qCeil(width) + 16, 36);
}

void RichtextButtonWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = isDarkMode(this) ? QColor(Qt::white) : QColor(Qt::black);
    // Painting is fully custom, so the disabled look has to be made here by fading both runs.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QFont leadFont = typeface(14);
    const QFont actionFont = typeface(10, QFont::DemiBold);
    const qreal leadWidth = QFontMetricsF(leadFont).horizontalAdvance(lead_);
    const qreal total = leadWidth + QFontMetricsF(actionFont).horizontalAdvance(actionText_);
    const qreal x = (width() - total) / 2;
    // Both runs share a baseline taken from the larger lead font, set below the middle so the text
    // looks centred. With a height of 36 and an ascent of 15 it lies at 18 + 6 = 24.
    const qreal baseline = height() / 2.0 + QFontMetricsF(leadFont).ascent() / 2.5;
    painter.setPen(ink);
    painter.setFont(leadFont);
    painter.drawText(QPointF(x, baseline), lead_);
    painter.setFont(actionFont);
    painter.drawText(QPointF(x + leadWidth, baseline), actionText_);
}
