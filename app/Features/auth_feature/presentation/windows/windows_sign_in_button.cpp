/*
 * Paints the Sign In button by hand and turns pointer input into its pressed() signal. Hover and
 * press flags go through refresh() to lookFor(), and the transition moves the painted look and the
 * shadow towards the result. Loading is separate state: it replaces the label and arrow with a
 * turning arc and holds back the signal, but leaves the hover and press looks working.
 */
#include "Features/auth_feature/presentation/windows/windows_sign_in_button.h"

#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

using namespace signin;

namespace {
constexpr qreal radius = 14;
} // namespace

WindowsSignInButton::Look WindowsSignInButton::Look::lerp(const Look &a, const Look &b, double t) {
    // Distances mix linearly: an arrow shift going from 0 to 4 stands at 2 when t is 0.5.
    auto num = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return Look{mix(a.gradientFrom, b.gradientFrom, t), mix(a.gradientTo, b.gradientTo, t), mix(a.shadow, b.shadow, t),
                num(a.shadowOffset, b.shadowOffset),    num(a.shadowBlur, b.shadowBlur),    num(a.sink, b.sink),
                num(a.arrowShift, b.arrowShift)};
}

// A press sinks the body by 2 and pulls the shadow in to an offset of 2. The shadow's strength and
// blur and the arrow's shift still follow hover, so they do not jump when a hovered button is
// pressed.
WindowsSignInButton::Look WindowsSignInButton::lookFor(bool hovered, bool pressed) {
    if (pressed)
        return Look{brandGreen(0.9),
                    withOpacity(rgb(0x4A9A35), 0.9),
                    brandGreen(hovered ? 0.4 : 0.25),
                    2,
                    hovered ? 20.0 : 12.0,
                    2,
                    hovered ? 4.0 : 0.0};
    if (hovered)
        return Look{rgb(0x6BC04A), brandGreen(), brandGreen(0.4), 8, 20, 0, 4};
    return Look{brandGreen(), rgb(0x4A9A35), brandGreen(0.25), 6, 12, 0, 0};
}

WindowsSignInButton::WindowsSignInButton(bool loading, QWidget *parent)
    : QWidget(parent), label_(text("Sign In", "تسجيل الدخول")), loading_(loading),
      look_(this, lookFor(false, false), 150), spinner_(new QVariantAnimation(this)) {
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    look_.onStep([this] { shadowChanged(); });
    // The end angle equals the start angle on the circle, so the endless loop has no visible jump.
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(900);
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Needed here because setLoading(true) returns early on a button that was built as loading.
    if (loading_)
        spinner_->start();
}

void WindowsSignInButton::setLoading(bool loading) {
    if (loading_ == loading)
        return;
    loading_ = loading;
    if (loading_)
        spinner_->start();
    else
        spinner_->stop();
    // A stopped spinner sends no more values, so the return to the label needs its own repaint.
    update();
}

std::optional<BoxShadow> WindowsSignInButton::boxShadow() const {
    const Look &l = look_.current();
    return BoxShadow{l.shadow, QPointF(0, l.shadowOffset), l.shadowBlur, radius};
}

// Moves the box by the same sink as paintEvent(), so that the shadow stays under the body.
QRectF WindowsSignInButton::shadowBox() const { return QRectF(rect()).translated(0, look_.current().sink); }

void WindowsSignInButton::refresh() { look_.setTarget(lookFor(hovered_, pressed_)); }

void WindowsSignInButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look &l = look_.current();
    const QRectF area = QRectF(rect()).translated(0, l.sink);
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, l.gradientFrom);
    gradient.setColorAt(1, l.gradientTo);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(area, radius, radius);

    if (loading_) {
        const QRectF spinnerBox(area.center() - QPointF(12, 12), QSizeF(24, 24));
        painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign makes
        // the arc turn clockwise: a value of 90 gives a start of -1440. The span of 270 * 16 is
        // three quarters of a circle.
        const int start = -int(spinner_->currentValue().toDouble() * 16);
        painter.drawArc(spinnerBox.adjusted(1.25, 1.25, -1.25, -1.25), start, 270 * 16);
        return;
    }
    const QString &label = label_;
    const QFont labelFont = typeface(17, QFont::DemiBold, 0.5);
    const qreal textWidth = QFontMetricsF(labelFont).horizontalAdvance(label);
    // Text, a gap of 10 and a 22-pixel arrow are centred as one group. With a text 60 wide the
    // total is 92, so the group starts 46 left of the centre. Left to right, the arrow then begins
    // 70 further on. Right to left, the arrow comes first and the text begins 32 further on.
    const qreal total = textWidth + 10 + 22;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal startX = area.center().x() - total / 2;
    QRectF textRect(rtl ? startX + 32 : startX, area.top(), textWidth, area.height());
    // The hover shift moves the arrow away from the text in both directions, and the text itself
    // stays still.
    QRectF arrowRect(rtl ? startX - l.arrowShift : startX + textWidth + 10 + l.arrowShift, area.center().y() - 11, 22,
                     22);
    painter.setFont(labelFont);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignCenter, label);
    if (rtl) {
        // The arrow points along the reading direction.
        painter.save();
        // Mirrors around the arrow's own centre, so it flips in place instead of landing on the
        // other side of the button.
        painter.translate(arrowRect.center());
        painter.scale(-1, 1);
        painter.translate(-arrowRect.center());
    }
    paintIcon(painter, arrowRect, SignInIcon::arrowRight, Qt::white, 2.2);
    if (rtl)
        painter.restore();
}

void WindowsSignInButton::enterEvent(QEnterEvent *) {
    hovered_ = true;
    refresh();
}

void WindowsSignInButton::leaveEvent(QEvent *) {
    hovered_ = false;
    refresh();
}

void WindowsSignInButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    refresh();
}

void WindowsSignInButton::mouseReleaseEvent(QMouseEvent *event) {
    // Skips a release that has no matching left press on this button.
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    // The flag is cleared before the signal, so a handler that asks isPressed() finds the button
    // released.
    pressed_ = false;
    refresh();
    // Leaving the button before letting go cancels the click, and so does loading that began while
    // it was held down.
    if (!loading_ && rect().contains(event->position().toPoint()))
        Q_EMIT pressed();
}
