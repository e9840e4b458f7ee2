/*
 * Turns the call state into one label and one colour, then paints the whole strip from these two.
 * Only the keypad button is a child widget; its tap goes out as a signal, so the header needs no
 * controller. render stores the values and asks for a repaint, and paintEvent reads nothing but
 * what render stored.
 */
#include "Features/dial_features/dial_panel/presentation/call_header.h"

#include "Features/dial_features/dial_panel/presentation/dial_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "core/theme/c_colors.h"

#include <QHBoxLayout>
#include <QPainter>

CallHeader::CallHeader(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("callHeader"));
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 8, 0);
    // The stretch pushes the button to the trailing end; the rest of the row stays empty for the
    // painted frame and label.
    row->addStretch(1);
    keypad_ = new IconButton(DialIcon::dialpad, 20, std::nullopt, this);
    keypad_->setObjectName(QStringLiteral("headerKeypadButton"));
    keypad_->setAccessibleName(QStringLiteral("Keypad"));
    keypad_->setOnTap([this] { Q_EMIT keypadRequested(); });
    row->addWidget(keypad_);
}

void CallHeader::render(const DialPanelState &state) {
    ringing_ = state.isRinging;
    // The first match wins: a state that is both ringing and connecting reads as ringing, and a
    // hold by either side counts only after both.
    if (state.isRinging) {
        label_ = dial_texts::pick(this, dial_texts::ringingHeader);
        color_ = DialPanelLook::brand;
    } else if (state.isConnecting) {
        label_ = dial_texts::pick(this, dial_texts::connectingHeader);
        color_ = DialPanelLook::orange;
    } else if (state.isOnHold || state.isRemoteHold) {
        label_ = dial_texts::pick(this, dial_texts::onHoldHeader);
        color_ = DialPanelLook::orange;
    } else {
        // The timer is ready-made text, so it moves on only when render gets a new state.
        label_ = state.callDuration;
        color_ = DialPanelLook::emerald;
    }
    keypad_->setVisible(!state.isRinging && !state.isConnecting && !state.showInCallKeypad);
    // The strip is painted, so a new label or colour shows only after a repaint.
    update();
}

void CallHeader::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF strip = QRectF(rect()).adjusted(8, 6, -8, -6);
    painter.setPen(QPen(CColors::withOpacity(color_, 0.25), 1));
    painter.setBrush(CColors::withOpacity(color_, 0.1));
    painter.drawRoundedRect(strip, 12, 12);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The icon frame sits 8 px inside the leading edge. In a 300-px header the strip runs from 8
    // to 292, so the frame starts at 16, or at 256 right to left.
    const QRectF frame(rtl ? strip.right() - 8 - 28 : strip.left() + 8, strip.center().y() - 14, 28, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CColors::withOpacity(color_, 0.18));
    painter.drawRoundedRect(frame, 8, 8);
    paintDialIcon(painter, frame.adjusted(6, 6, -6, -6), ringing_ ? DialIcon::callReceived : DialIcon::call, color_);
    QFont font = this->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(color_);
    // 44 px stay free at the trailing end for the keypad button, even while it is hidden. At 300
    // px the label gets 54 to 248, or 52 to 246 right to left.
    const qreal start = rtl ? strip.left() + 44 : frame.right() + 10;
    const qreal end = rtl ? frame.left() - 10 : strip.right() - 44;
    painter.drawText(QRectF(start, strip.top(), end - start, strip.height()),
                     Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), label_);
}
