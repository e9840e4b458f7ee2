/*
 * Paints the section's buttons by hand instead of leaving them to the widget style. HoverButton
 * keeps one progress value from 0 to 1, which an animation moves when the pointer enters or
 * leaves, and the two framed buttons blend their resting and hovered colours by it.
 * CrmFilledButton stands apart from that: setBusy switches its text, cursor and spinner, and the
 * paint and input handlers read the same busy flag.
 */
#include "Features/crm_features/shared/presentation/crm_buttons.h"

#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

QColor tinted(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

// Blends each channel linearly, alpha included: at t = 0.25 a channel going from 0.2 to 0.6 comes
// out as 0.3. t has to stay between 0 and 1, the range HoverButton animates over, or the alpha
// could leave the range QColor accepts.
QColor mixed(const QColor &from, const QColor &to, qreal t) {
    return QColor::fromRgbF(
        from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
        from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

WorkspaceLook currentLook() { return WorkspaceLook::of(ActiveTheme::of()); }

} // namespace

HoverButton::HoverButton(QWidget *parent) : QAbstractButton(parent), animation_(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    animation_->setDuration(200);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        hover_ = value.toDouble();
        update();
    });
    // The framed buttons look their theme colours up on each paint and store none, so a repaint is
    // enough to follow a theme change.
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, qOverload<>(&QWidget::update));
}

void HoverButton::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    animateTo(1);
}

void HoverButton::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    animateTo(0);
}

// Starts from the present progress, not from a fixed end, so the colours don't jump when the
// pointer turns back midway. Left at 0.4, the button fades from 0.4 to 0, still over the full 200
// ms.
void HoverButton::animateTo(qreal target) {
    animation_->stop();
    animation_->setStartValue(hover_);
    animation_->setEndValue(target);
    animation_->start();
}

WindowsIconButton::WindowsIconButton(CrmIcon icon, const QString &tooltip, int side, std::optional<QColor> accent,
                                     QWidget *parent)
    : HoverButton(parent), icon_(icon), side_(side), accent_(accent) {
    setToolTip(tooltip);
    // There is no text on this button, so the tooltip also has to serve as its name for screen
    // readers.
    setAccessibleName(tooltip);
    setFixedSize(side, side);
}

void WindowsIconButton::paintEvent(QPaintEvent *) {
    const WorkspaceLook look = currentLook();
    const QColor hoverAccent = accent_.value_or(crm_colors::green);
    const qreal t = hoverProgress();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px frame on whole pixels and keeps its outer half from being
    // cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(mixed(look.border, tinted(hoverAccent, 0.3), t), 1));
    painter.setBrush(mixed(look.hover, tinted(hoverAccent, 0.1), t));
    painter.drawRoundedRect(box, 8, 8);
    const QColor iconColor = mixed(accent_.value_or(look.mutedText), hoverAccent, t);
    // The icon scales with the button: a side of 40 gives an 18 px icon, placed 11 px from the
    // left and the top.
    const int iconSide = qRound(side_ * 0.45);
    const QRect iconRect((width() - iconSide) / 2, (height() - iconSide) / 2, iconSide, iconSide);
    painter.drawPixmap(iconRect, crmIcon(icon_, iconSide, iconColor, devicePixelRatioF()));
}

WindowsSmallButton::WindowsSmallButton(CrmIcon icon, const QString &label, bool destructive,
                                       std::optional<QColor> accent, QWidget *parent)
    : HoverButton(parent), icon_(icon), accent_(accent.value_or(destructive ? crm_colors::red : crm_colors::green)) {
    setText(label);
    setAccessibleName(label);
    setMinimumHeight(32);
}

// Icon 14, gap 6 and 12 px of padding on either side: a label 50 px wide asks for 94. paintEvent
// lays out with the same 14 and 6, so these figures have to change together.
QSize WindowsSmallButton::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 14 + 6 + 24, 32}; }

void WindowsSmallButton::paintEvent(QPaintEvent *) {
    const WorkspaceLook look = currentLook();
    const qreal t = hoverProgress();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(mixed(look.border, tinted(accent_, 0.3), t), 1));
    painter.setBrush(mixed(QColor(Qt::transparent), tinted(accent_, 0.1), t));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QColor ink = mixed(look.mutedText, accent_, t);
    // Leaves 8 px free on each side, then 20 for icon and gap. At the minimum width of 40 the
    // label gets 4 px; below 36 the difference turns negative, which the max with 0 catches.
    const int available = width() - 16;
    const QString label = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, available - 20));
    const int contentWidth = 14 + 6 + fontMetrics().horizontalAdvance(label);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int start = (width() - contentWidth) / 2;
    // Icon and text swap places in a right-to-left layout. With a width of 100 and a 40 px label,
    // start is 20: the icon sits at 20 and the text at 40, or mirrored, the icon at 66 and the
    // text at 20.
    const QRect iconRect(rtl ? width() - start - 14 : start, (height() - 14) / 2, 14, 14);
    painter.drawPixmap(iconRect, crmIcon(icon_, 14, ink, devicePixelRatioF()));
    painter.setPen(ink);
    const QRect textRect(rtl ? start : start + 20, 0, contentWidth - 20, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, label);
}

CrmFilledButton::CrmFilledButton(CrmIcon icon, const QString &text, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), idleText_(text), spinner_(new QVariantAnimation(this)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(40);
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(900);
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        spin_ = value.toDouble();
        update();
    });
}

// An unchanged state returns at once, so another busyText given while already busy is not taken
// over. Going idle brings back the constructor's text, whatever was shown in between.
void CrmFilledButton::setBusy(bool busy, const QString &busyText) {
    if (busy == busy_)
        return;
    busy_ = busy;
    setText(busy ? busyText : idleText_);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (busy)
        spinner_->start();
    else
        spinner_->stop();
    // The idle and busy texts differ in width, so the layout has to ask sizeHint again.
    updateGeometry();
    update();
}

// Measures in the demi-bold weight that paintEvent draws with; the plain font could give a width
// too small for the text.
QSize CrmFilledButton::sizeHint() const {
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    return {QFontMetrics(bold).horizontalAdvance(text()) + 18 + 8 + 36, 40};
}

void CrmFilledButton::setAccent(const QColor &accent) {
    accent_ = accent;
    update();
}

void CrmFilledButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = busy_ ? accent_.lighter(115) : (underMouse() ? accent_.darker(108) : accent_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    painter.setFont(bold);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(text());
    const int contentWidth = 18 + 8 + textWidth;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int start = (width() - contentWidth) / 2;
    const QRect iconRect(rtl ? width() - start - 18 : start, (height() - 18) / 2, 18, 18);
    if (busy_) {
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise. The minus sign therefore
        // turns the three-quarter arc clockwise: at spin_ = 90 it starts at -1440.
        painter.drawArc(QRectF(iconRect).adjusted(2, 2, -2, -2), int(-spin_ * 16), 270 * 16);
    } else {
        painter.drawPixmap(iconRect, crmIcon(icon_, 18, Qt::white, devicePixelRatioF(), 2.0));
    }
    painter.setPen(Qt::white);
    painter.drawText(QRect(rtl ? start : start + 26, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

// While busy, presses, releases and keys stop in these three handlers, before QAbstractButton can
// turn them into a click. The button stays enabled meanwhile, and the ignored event goes on to its
// parent.
void CrmFilledButton::mousePressEvent(QMouseEvent *event) {
    if (busy_)
        return event->ignore();
    QAbstractButton::mousePressEvent(event);
}

void CrmFilledButton::mouseReleaseEvent(QMouseEvent *event) {
    if (busy_)
        return event->ignore();
    QAbstractButton::mouseReleaseEvent(event);
}

void CrmFilledButton::keyPressEvent(QKeyEvent *event) {
    if (busy_)
        return event->ignore();
    QAbstractButton::keyPressEvent(event);
}
