/*
 * Paints the dial view's buttons by hand: keypad keys, an action button, the call button, the
 * inline paste button and small icon buttons. Constructors fix sizes or limits and, for some, the
 * names used for lookup and accessibility. Each paintEvent then draws from the hover, press or
 * enabled state kept by TapControl, so no click is handled here. Theme colours are looked up again
 * at each paint rather than stored; only IconButton can hold a colour of its own.
 */
#include "Features/dial_features/dial_panel/presentation/dial_controls.h"

#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "core/theme/c_colors.h"
#include "core/widgets/animation_curves.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/soft_shadow.h"

#include <QPainter>
#include <QPainterPath>

// The key may shrink from its 72 × 72 hint down to 48 × 44 when the layout is tight. The character
// is part of the object name, so the key for 5 is found as "dialKey_5".
DialKey::DialKey(const QString &digit, const QString &subLabel, QWidget *parent)
    : TapControl(parent), digit_(digit), subLabel_(subLabel) {
    setObjectName(QStringLiteral("dialKey_") + digit);
    setAccessibleName(digit);
    setMinimumSize(48, 44);
    setMaximumSize(72, 72);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void DialKey::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle follows the shorter side and is centred on the longer one. A 72 × 72 key gives a
    // side of 70 at offset (1, 1); a 48 × 44 key gives 42 at (3, 1).
    const qreal side = qMin(width(), height()) - 2;
    const QRectF circle(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    if (isPressed()) {
        painter.setPen(QPen(DialPanelLook::brand, 2));
        painter.setBrush(CColors::withOpacity(DialPanelLook::brand, 0.18));
    } else {
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(isHovered() ? look.surfaceHover : look.surface);
    }
    // The extra pixel of inset leaves room for the 2-px pressed outline, half of which falls
    // outside the ellipse's edge.
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));

    const qreal scale = side / 72.0;
    QFont font = this->font();
    // Text scales with the circle, down to a floor that keeps it legible. At 72 px the digit is 26
    // × 70 / 72, rounded to 25 px; at 48 × 44 it is 15 px, while the sub-label would come to 6 px
    // and is raised to 8.
    font.setPixelSize(qMax(14, qRound(26 * scale)));
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(isPressed() ? DialPanelLook::brand : look.text);
    QRectF digitRect = circle;
    // With a sub-label the digit stands on a line just below the centre and the label starts 1 px
    // under it: on a 72-px key, at about 43.8 and 44.8. Without one the digit is centred in the
    // whole circle.
    if (!subLabel_.isEmpty())
        digitRect.setBottom(circle.center().y() + 8 * scale);
    painter.drawText(digitRect, subLabel_.isEmpty() ? Qt::AlignCenter : (Qt::AlignHCenter | Qt::AlignBottom), digit_);
    if (!subLabel_.isEmpty()) {
        QFont small = this->font();
        small.setPixelSize(qMax(8, qRound(10 * scale)));
        small.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        painter.setFont(small);
        painter.setPen(look.mutedText);
        painter.drawText(QRectF(circle.left(), digitRect.bottom() + 1, circle.width(), 14 * scale),
                         Qt::AlignHCenter | Qt::AlignTop, subLabel_);
    }
}

DialActionButton::DialActionButton(DialIcon icon, QWidget *parent) : TapControl(parent), icon_(icon) {
    setFixedSize(60, 50);
}

void DialActionButton::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At rest there is no background, only the icon; a press takes the stronger of the two surface
    // colours.
    if (isHovered() || isPressed()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isPressed() ? look.surfaceHover : look.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
    const QRectF icon(QPointF((width() - 24) / 2.0, (height() - 24) / 2.0), QSizeF(24, 24));
    paintDialIcon(painter, icon, icon_, look.icon);
}

CallButton::CallButton(QWidget *parent) : TapControl(parent) {
    setObjectName(QStringLiteral("callButton"));
    setAccessibleName(QStringLiteral("Call"));
    setFixedSize(72, 72);
}

void CallButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A widget can't paint outside its own rectangle, so the 6-px inset keeps space for the shadow
    // and leaves a 60-px circle.
    const QRectF circle = QRectF(rect()).adjusted(6, 6, -6, -6);
    if (!isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(CColors::grey, 0.3));
        painter.drawEllipse(circle);
        paintDialIcon(painter, QRectF(circle.center() - QPointF(14, 14), QSizeF(28, 28)), DialIcon::call,
                      CColors::withOpacity(Qt::white, 0.8));
        // Returning here keeps the shadow, gradient and hover colour off a disabled button.
        return;
    }
    paintSoftShadow(painter, circle, circle.width() / 2, CColors::withOpacity(DialPanelLook::brand, 0.4), QPointF(0, 3),
                    10);
    QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
    const QColor top = isHovered() ? DialPanelLook::brand.lighter(115) : DialPanelLook::brand;
    gradient.setColorAt(0, top.lighter(110));
    gradient.setColorAt(1, top.darker(115));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(circle);
    paintDialIcon(painter, QRectF(circle.center() - QPointF(14, 14), QSizeF(28, 28)), DialIcon::call, Qt::white);
}

InlinePasteButton::InlinePasteButton(QWidget *parent)
    : TapControl(parent), press_(new ProgressAnimation(std::chrono::milliseconds(pressMs), this)) {
    setObjectName(QStringLiteral("inlinePasteButton"));
    setAccessibleName(QString::fromUtf16(dial_texts::paste));
    // A press or release sets the target of the animation, and each step of it repaints the
    // button, so paintEvent only has to read the current value.
    connect(this, &TapControl::pressChanged, press_, &ProgressAnimation::animateTo);
    connect(press_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
}

// The width is the text plus a 16-px icon, a 4-px gap and 9 px of margin at each end. paintEvent
// places its parts by the same numbers, so change both together.
QSize InlinePasteButton::sizeHint() const {
    QFont font = this->font();
    font.setPixelSize(12);
    return {QFontMetrics(font).horizontalAdvance(QString::fromUtf16(dial_texts::paste)) + 16 + 4 + 18, 30};
}

void InlinePasteButton::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Runs from 1.0 at rest to 0.95 when the curve reaches 1. The translations around the scale
    // keep the centre fixed; without them the button would shrink towards its top left corner.
    const qreal scale = 1.0 - 0.05 * press_->curved(curves::easeInOut());
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, -height() / 2.0);
    const bool lit = isHovered() || isPressed();
    const QColor ink = lit ? DialPanelLook::brand : look.mutedText;
    painter.setPen(QPen(lit ? CColors::withOpacity(DialPanelLook::brand, 0.6) : look.border, 1));
    painter.setBrush(lit ? CColors::withOpacity(DialPanelLook::brand, 0.12) : look.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In a right-to-left layout the icon moves to the right end, 9 px from the edge, and the text
    // area ends 4 px before it.
    const qreal iconX = rtl ? width() - 9 - 16 : 9;
    paintDialIcon(painter, QRectF(iconX, (height() - 16) / 2.0, 16, 16), DialIcon::paste, ink);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(ink);
    const QRectF textRect = rtl ? QRectF(0, 0, iconX - 4, height()) : QRectF(iconX + 20, 0, width(), height());
    painter.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                     QString::fromUtf16(dial_texts::paste));
}

IconButton::IconButton(DialIcon icon, int size, std::optional<QColor> color, QWidget *parent)
    : TapControl(parent), icon_(icon), size_(size), color_(std::move(color)) {
    setFixedSize(size + 16, size + 16);
}

// The frame must stay 16 px larger than the icon, because paintEvent draws the icon at a fixed
// offset of 8: an icon of 20 needs a 36-px square.
void IconButton::setIconSize(int size) {
    size_ = size;
    setFixedSize(size + 16, size + 16);
    update();
}

void IconButton::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A colour given at construction wins in both themes. Without one the icon follows the theme,
    // while the hover frame below falls back to the brand colour instead of this ink.
    const QColor ink = color_.value_or(look.dark ? look.icon.lighter(110) : look.mutedText);
    if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(color_.value_or(DialPanelLook::brand), 0.15));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    paintDialIcon(painter, QRectF(8, 8, size_, size_), icon_, ink);
}
