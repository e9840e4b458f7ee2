/*
 * Draws the buttons of the call view by hand on top of TapControl, which supplies the hover and
 * press state. The round button, the keypad key and the wide action button read that state
 * directly while painting, whereas the circle control runs it through animations and paints from
 * their current values. Painting changes no state: setters, signals and animations change fields
 * and then ask for an update. The wide button also plays an entrance, whose progress places both
 * its painted parts and its child SVG widget.
 */
#include "Features/dial_features/dial_panel/presentation/call_controls.h"

#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "core/theme/c_colors.h"
#include "core/widgets/animation_curves.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/soft_shadow.h"
#include "core/widgets/svg_image_widget.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

// Runs from the top left corner, slightly lighter than the colour, to the bottom right, slightly
// darker, so a flat colour looks lit from above.
QLinearGradient diagonalGradient(const QRectF &rect, const QColor &color) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, color.lighter(112));
    gradient.setColorAt(1, color.darker(112));
    return gradient;
}

// An amount of 0 gives the first colour and 1 the second, with alpha mixed as well: white to black
// at 0.25 leaves each colour channel at 0.75. Callers keep the amount within 0 to 1, since beyond
// it the channels would overshoot.
QColor mixColors(const QColor &from, const QColor &to, qreal amount) {
    return QColor::fromRgbF(
        float(curves::lerp(from.redF(), to.redF(), amount)), float(curves::lerp(from.greenF(), to.greenF(), amount)),
        float(curves::lerp(from.blueF(), to.blueF(), amount)), float(curves::lerp(from.alphaF(), to.alphaF(), amount)));
}

} // namespace

// The widget is 8 larger than the circle, leaving 4 on each side for the shadow; paintEvent takes
// the same 4 off again. A diameter of 56 gives a widget of 64, so the two numbers must change
// together.
RoundCallButton::RoundCallButton(DialIcon icon, const QColor &color, int diameter, QWidget *parent)
    : TapControl(parent), icon_(icon), color_(color) {
    setFixedSize(diameter + 8, diameter + 8);
}

void RoundCallButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Drawn before the circle, which then covers the shadow's middle. Hovering makes the shadow
    // both stronger and wider.
    paintSoftShadow(painter, circle, circle.width() / 2, CColors::withOpacity(color_, isHovered() ? 0.5 : 0.35),
                    QPointF(0, 3), isHovered() ? 12 : 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(diagonalGradient(circle, isPressed() ? color_.darker(110) : color_));
    painter.drawEllipse(circle);
    // The icon scales with the circle: one 50 wide gets an icon of 22.
    const qreal icon = circle.width() * 0.44;
    paintDialIcon(painter, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), icon_, Qt::white);
}

CircleControlButton::CircleControlButton(QWidget *parent)
    : TapControl(parent), hover_(new ProgressAnimation(std::chrono::milliseconds(changeMs), this)),
      press_(new ProgressAnimation(std::chrono::milliseconds(changeMs), this)),
      activeness_(new ProgressAnimation(std::chrono::milliseconds(changeMs), this)) {
    // 72 wide where the row has room; in a narrow panel they give way down to a little more than their
    // circle, their labels cut, rather than lie over one another.
    setFixedHeight(70);
    setMinimumWidth(52);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // TapControl's signals carry the new state as a bool and the animations run towards it, so a
    // pointer that leaves midway turns the change around. Each step of any of the three repaints
    // the button.
    connect(this, &TapControl::hoverChanged, hover_, &ProgressAnimation::animateTo);
    connect(this, &TapControl::pressChanged, press_, &ProgressAnimation::animateTo);
    for (ProgressAnimation *animation : {hover_, press_, activeness_})
        connect(animation, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize CircleControlButton::sizeHint() const { return {72, 70}; }

// Can be called repeatedly with the same values: an unchanged active flag does not touch the
// running animation. A button that isn't visible jumps straight to its end value, so it doesn't
// play an old change when it appears.
void CircleControlButton::setLook(DialIcon icon, const QString &label, bool active) {
    icon_ = icon;
    if (label_ != label) {
        label_ = label;
        setAccessibleName(label);
    }
    if (active_ != active) {
        active_ = active;
        if (isVisible())
            activeness_->animateTo(active);
        else
            activeness_->setValue(active ? 1 : 0);
    }
    // Needed after a change of the flag as well as of the label, because the active label is set
    // in a heavier, usually wider font.
    showWholeLabelWhenCut();
    update();
}

void CircleControlButton::resizeEvent(QResizeEvent *event) {
    TapControl::resizeEvent(event);
    showWholeLabelWhenCut();
}

// Follows active_, the state being headed for, and not the animated value, so the tooltip is
// decided once per change and not at each frame.
QFont CircleControlButton::labelFont() const {
    QFont font = this->font();
    font.setPixelSize(10);
    font.setWeight(active_ ? QFont::DemiBold : QFont::Normal);
    return font;
}

// Measures against the full width, the same limit paintEvent elides to. A label 80 wide in a
// button of 72 gets a tooltip; once it fits again the tooltip is cleared.
void CircleControlButton::showWholeLabelWhenCut() {
    const bool cut = QFontMetrics(labelFont()).horizontalAdvance(label_) > width();
    setToolTip(cut ? label_ : QString());
}

void CircleControlButton::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred across the current width: it starts at 12 in a button 72 wide and at 2 in the
    // narrowest, 52.
    const QRectF circle((width() - 48) / 2.0, 2, 48, 48);
    const qreal active = activeness_->value();
    const qreal hover = hover_->value();
    const qreal press = press_->value();
    // The shadow goes once the press is half way, so the button seems to sink into the panel.
    if (press < 0.5)
        paintSoftShadow(painter, circle, 24, CColors::withOpacity(Qt::black, look.dark ? 0.3 : 0.08), QPointF(0, 2), 6);
    // Hover and press are usually both up during a click and could add to 2, hence the cap at 1.
    // The press then blends further towards a darker shade, so it still shows over a full hover.
    const QColor idle = mixColors(look.surface, look.surfaceHover, qMin(1.0, hover + press));
    const QColor idleFill = press > 0 ? mixColors(idle, look.surfaceHover.darker(105), press) : idle;
    QLinearGradient activeFill = diagonalGradient(circle, CColors::withOpacity(DialPanelLook::brand, 0.28));
    painter.setBrush(idleFill);
    // The outline belongs to the idle look and fades as the button becomes active: at full hover
    // and an active value of 0.25 its opacity is 0.6 × 0.75 = 0.45.
    painter.setPen(QPen(CColors::withOpacity(DialPanelLook::brand, 0.6 * hover * (1 - active)), 1));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    // The active look is laid over the idle one with the animated value as opacity, which
    // crossfades them. The opacity must go back to 1 afterwards, or the icon and label would fade
    // too.
    if (active > 0) {
        painter.setOpacity(active);
        painter.setBrush(activeFill);
        painter.setPen(QPen(DialPanelLook::brand, 1.5));
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
        painter.setOpacity(1);
    }
    const QColor idleInk = look.dark ? QColor(Qt::white) : QColor(0x47, 0x55, 0x69);
    const QColor ink = mixColors(idleInk, DialPanelLook::brand, active);
    paintDialIcon(painter, QRectF(circle.center() - QPointF(11, 11), QSizeF(22, 22)), icon_, ink);
    QFont font = this->font();
    font.setPixelSize(10);
    // A font weight can't be blended like the colours, so it switches at the middle of the
    // animation.
    font.setWeight(active > 0.5 ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(mixColors(look.mutedText, DialPanelLook::brand, active));
    painter.drawText(QRectF(0, circle.bottom() + 4, width(), 14), Qt::AlignHCenter | Qt::AlignTop,
                     painter.fontMetrics().elidedText(label_, Qt::ElideRight, width()));
}

CompactDtmfKey::CompactDtmfKey(const QString &digit, QWidget *parent) : TapControl(parent), digit_(digit) {
    setObjectName(QStringLiteral("dtmfKey_") + digit);
    setAccessibleName(digit);
    setFixedSize(44, 36);
}

void CompactDtmfKey::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(CColors::withOpacity(DialPanelLook::brand, 0.2), 1));
    // Press is tested before hover, since a pressed key normally has the pointer over it and would
    // otherwise show the weaker hover tint.
    painter.setBrush(CColors::withOpacity(DialPanelLook::brand, isPressed() ? 0.3 : (isHovered() ? 0.12 : 0.07)));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QFont font = this->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(isPressed() ? DialPanelLook::brand : look.text);
    painter.drawText(rect(), Qt::AlignCenter, digit_);
}

CrmActionButton::CrmActionButton(const QString &label, DialIcon icon, const QColor &color, QWidget *parent)
    : TapControl(parent), label_(label), icon_(icon), color_(color) {
    init();
}

// Leaves icon_ unset: a non-null svg_ is what tells paintEvent to skip the framed icon and start
// the text further left.
CrmActionButton::CrmActionButton(const QString &label, const QString &svgAsset, const QColor &color, QWidget *parent)
    : TapControl(parent), label_(label), color_(color) {
    svg_ = new SvgImageWidget(svgAsset, 22, 22, Qt::white, this);
    // Without this the child widget would receive the clicks made on the picture instead of the
    // button.
    svg_->setAttribute(Qt::WA_TransparentForMouseEvents);
    init();
}

// Shared by both constructors. It only prepares the entrance; showEvent starts it.
void CrmActionButton::init() {
    setAccessibleName(label_);
    setFixedHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    entrance_ = new QVariantAnimation(this);
    entrance_->setDuration(enterMs);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setEasingCurve(QEasingCurve::OutCubic);
    // The SVG is a child widget, so the shift of the painter in paintEvent doesn't reach it and it
    // has to be moved by the same amount. Its resting top is 15, which centres 22 in 52; half way
    // through it stands at 15 + 12 = 27.
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        entered_ = value.toReal();
        if (svg_)
            svg_->move(svg_->x(), qRound(15 + 24 * (1 - entered_)));
        update();
    });
}

// Resets entered_ itself, so a paint that comes before the animation's first step already shows
// the starting position and not the finished button.
void CrmActionButton::playEntrance() {
    entrance_->stop();
    entered_ = 0;
    entrance_->start();
}

void CrmActionButton::showEvent(QShowEvent *event) {
    TapControl::showEvent(event);
    playEntrance();
}

// Places the SVG 16 from the leading edge: in a right-to-left layout 200 wide, its left is 200 -
// 16 - 22 = 162. The top is worked out from entered_ so that a resize during the entrance doesn't
// make the picture jump.
void CrmActionButton::resizeEvent(QResizeEvent *event) {
    TapControl::resizeEvent(event);
    if (svg_) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        svg_->move(rtl ? width() - 16 - 22 : 16, qRound(15 + 24 * (1 - entered_)));
    }
}

void CrmActionButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(entered_);
    // At the start the body is fully transparent and 24 too low; both settle as entered_ reaches
    // 1. What follows is drawn in shifted coordinates, as if the body were at 0.
    painter.translate(0, 24 * (1 - entered_));
    const QRectF body(0, 0, width(), 52);
    QLinearGradient gradient(body.topLeft(), body.topRight());
    const QColor base = isPressed() ? color_.darker(108) : (isHovered() ? color_.lighter(106) : color_);
    gradient.setColorAt(0, base);
    gradient.setColorAt(1, base.darker(115));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(body, 14, 14);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Margin, picture and gap of the SVG variant, 50 in all; the framed icon below needs 12 + 30 +
    // 12 = 54.
    qreal textStart = 16 + 22 + 12;
    if (!svg_) {
        const QRectF frame(rtl ? width() - 12 - 30 : 12, 11, 30, 30);
        painter.setBrush(CColors::withOpacity(Qt::white, 0.2));
        painter.drawRoundedRect(frame, 8, 8);
        paintDialIcon(painter, frame.adjusted(6, 6, -6, -6), icon_, Qt::white);
        textStart = 12 + 30 + 12;
    }
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The room for the picture is kept on the leading side and 12 on the other. With a width of
    // 200 and a start of 50, the text spans 50 to 188 left to right, and 12 to 150 right to left.
    const QRectF textRect =
        rtl ? QRectF(12, 0, width() - textStart - 12, 52) : QRectF(textStart, 0, width() - textStart - 12, 52);
    painter.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), label_);
}
