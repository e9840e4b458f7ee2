/*
 * Shows a labelled check box whose value is decided by its owner: a click emits changed() with the
 * opposite value, and value_ moves only through setValue(). Value, hover and theme together give a
 * look, and a change of value or hover sets that look as the inner box's target. The box then
 * animates its fill, border, shadow and check mark towards it. It describes its shadow through
 * BoxShadowSource instead of painting it.
 */
#include "Features/auth_feature/presentation/windows/windows_checkbox.h"

#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using namespace signin;

class WindowsCheckbox::Box : public QWidget, public BoxShadowSource {
public:
    Box(const Look &initial, QWidget *parent) : QWidget(parent), look(this, initial, 150) {
        setFixedSize(22, 22);
        // Clicks pass through the box to the outer widget, which handles the release; the label is
        // set up the same way.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The shadow is not part of this widget's own painting, so each animation step has to
        // announce it, or it would keep its earlier strength.
        look.onStep([this] { shadowChanged(); });
    }
    StyleTransition<Look> look;

    std::optional<BoxShadow> boxShadow() const override {
        if (look.current().shadow.alpha() == 0)
            return std::nullopt;
        return BoxShadow{look.current().shadow, QPointF(0, 2), 8, 6};
    }

protected:
    const QWidget *shadowWidget() const override { return this; }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look &l = look.current();
        painter.setPen(QPen(l.border, 2));
        painter.setBrush(l.fill);
        // A pen 2 wide reaches 1 to either side of the outline. Insetting the rectangle by 1 makes
        // the border fill the 22 × 22 widget without being clipped.
        painter.drawRoundedRect(QRectF(1, 1, 20, 20), 5, 5);
        if (l.mark > 0) {
            // The mark's progress serves as its opacity: halfway through the transition the check
            // is drawn at 0.5.
            painter.setOpacity(l.mark);
            paintIcon(painter, QRectF(3, 3, 16, 16), SignInIcon::check, Qt::white, 3.0);
        }
    }
};

WindowsCheckbox::Look WindowsCheckbox::Look::lerp(const Look &a, const Look &b, double t) {
    return Look{mix(a.fill, b.fill, t), mix(a.border, b.border, t), mix(a.shadow, b.shadow, t),
                a.mark + (b.mark - a.mark) * t};
}

WindowsCheckbox::WindowsCheckbox(bool value, bool dark, const QString &label, QWidget *parent)
    : QWidget(parent), value_(value), dark_(dark) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The widget grows no wider than the box and label need, so empty space further along the row
    // does not react to clicks.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    box_ = new Box(lookFor(), this);
    row->addWidget(box_);
    auto *text = new QLabel(label, this);
    text->setObjectName(QStringLiteral("checkboxLabel"));
    text->setFont(typeface(14, QFont::Medium));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, dark ? white(0.8) : rgb(0x4B5563));
    text->setPalette(palette);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text);
}

WindowsCheckbox::Look WindowsCheckbox::lookFor() const {
    // The checked look is chosen before hover is considered, so pointing at a checked box changes
    // nothing.
    if (value_)
        return Look{brandGreen(), brandGreen(), brandGreen(0.3), 1.0};
    const QColor border = hovered_ ? brandGreen(0.5) : (dark_ ? white(0.2) : rgb(0xD1D5DB));
    // The shadow is the same green at zero opacity, so checking the box changes its strength and
    // not its hue.
    return Look{dark_ ? white(0.08) : QColor(Qt::white), border, brandGreen(0.0), 0.0};
}

void WindowsCheckbox::setValue(bool value) {
    if (value_ == value)
        return;
    value_ = value;
    box_->look.setTarget(lookFor());
}

void WindowsCheckbox::enterEvent(QEnterEvent *) {
    hovered_ = true;
    box_->look.setTarget(lookFor());
}

void WindowsCheckbox::leaveEvent(QEvent *) {
    hovered_ = false;
    box_->look.setTarget(lookFor());
}

void WindowsCheckbox::mouseReleaseEvent(QMouseEvent *event) {
    // Releasing outside the widget drops the click, so dragging away cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT changed(!value_);
}
