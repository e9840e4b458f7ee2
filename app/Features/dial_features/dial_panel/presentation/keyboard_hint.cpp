/*
 * Paints a rounded strip with a keyboard icon and one line of text, centred together and mirrored
 * for right-to-left layouts.
 */
#include "Features/dial_features/dial_panel/presentation/keyboard_hint.h"

#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"

#include <QPainter>

KeyboardHint::KeyboardHint(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("keyboardHint"));
    setFixedHeight(30);
    // Ignored lets the layout make the strip narrower than its size hint; the text then shortens
    // or is elided.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString KeyboardHint::text() const {
    return width() < narrowBelow ? QString::fromUtf16(dial_texts::narrowKeyboardHint)
                                 : dial_texts::pick(this, dial_texts::keyboardHint);
}

void KeyboardHint::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 8, 8);
    QFont font = this->font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QColor ink = look.mutedText;
    // Takes off 16 px of padding, the 14 px icon and a 6 px gap: a width of 260 leaves 224 for the
    // text.
    const int available = width() - 16 - 14 - 6;
    const QString line = painter.fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, available));
    const int lineWidth = painter.fontMetrics().horizontalAdvance(line);
    const qreal start = (width() - (14 + 6 + lineWidth)) / 2.0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // With width 260 and a 100 px line, start is 70. Left to right, the icon sits at 70 and the
    // text at 90; right to left, the text sits at 70 and the icon at 176.
    const qreal iconX = rtl ? width() - start - 14 : start;
    paintDialIcon(painter, QRectF(iconX, (height() - 14) / 2.0, 14, 14), DialIcon::keyboard, ink);
    painter.setPen(ink);
    const qreal textX = rtl ? start : start + 20;
    painter.drawText(QRectF(textX, 0, lineWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, line);
}
