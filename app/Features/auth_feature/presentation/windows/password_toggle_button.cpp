/*
 * Draws the eye button and fades its hover background. Pointer movement only picks a target look;
 * look_ moves towards it, and painting uses whatever look is current. A click emits tapped() and
 * changes nothing here: the icon switches when the owner calls setPasswordShown().
 */
#include "Features/auth_feature/presentation/windows/password_toggle_button.h"

#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QMouseEvent>
#include <QPainter>

using namespace signin;

namespace {
constexpr int inset = 10;
constexpr int iconSize = 22;
constexpr int endMargin = 12;
// 22 + 2 * 10 = 42, so with the end margin the widget is 54 wide and 42 high.
constexpr int box = iconSize + 2 * inset;
} // namespace

PasswordToggleButton::Look PasswordToggleButton::Look::lerp(const Look &a, const Look &b, double t) {
    return Look{mix(a.background, b.background, t)};
}

PasswordToggleButton::PasswordToggleButton(bool passwordShown, bool dark, QWidget *parent)
    : QWidget(parent), shown_(passwordShown), dark_(dark), look_(this, lookFor(false), 150) {
    setFixedSize(box + endMargin, box);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

PasswordToggleButton::Look PasswordToggleButton::lookFor(bool hovered) const {
    if (!hovered)
        return Look{QColor(0, 0, 0, 0)};
    return Look{dark_ ? white(0.10) : rgb(0xF3F4F6)};
}

void PasswordToggleButton::setPasswordShown(bool shown) {
    if (shown_ == shown)
        return;
    shown_ = shown;
    update();
}

QRectF PasswordToggleButton::boxRect() const {
    // The free margin stays at the trailing end: left to right the box starts at 0 and leaves 12
    // on its right, right to left it starts at 12.
    const qreal x = layoutDirection() == Qt::RightToLeft ? endMargin : 0;
    return QRectF(x, 0, box, box);
}

void PasswordToggleButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF boxArea = boxRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(look_.current().background);
    painter.drawRoundedRect(boxArea, 10, 10);
    const QColor iconColor = dark_ ? white(0.6) : rgb(0x6B7280);
    paintIcon(painter, boxArea.adjusted(inset, inset, -inset, -inset), shown_ ? SignInIcon::eyeOff : SignInIcon::eye,
              iconColor);
}

void PasswordToggleButton::enterEvent(QEnterEvent *) { look_.setTarget(lookFor(true)); }
void PasswordToggleButton::leaveEvent(QEvent *) { look_.setTarget(lookFor(false)); }

void PasswordToggleButton::mouseReleaseEvent(QMouseEvent *event) {
    // Releasing outside the widget drops the click. rect() includes the end margin, so a click
    // there counts too.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}
