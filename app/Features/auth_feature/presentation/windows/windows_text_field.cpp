/*
 * Builds a framed text input with an icon, an optional trailing widget and an error line, and
 * keeps its look in step with its state. Focus events come from the line edit and hover events
 * from the frame, both through one event filter, while errors are set by the owner. Each of these
 * updates a flag and calls refreshLook(), which gives the frame's transition a new target. Text
 * changes are passed on through textEdited().
 */
#include "Features/auth_feature/presentation/windows/windows_text_field.h"

#include "Features/auth_feature/presentation/widgets/icon_view.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QValidator>

using namespace signin;

namespace {
constexpr qreal frameRadius = 14;
} // namespace

// The rounded frame, drawn from the field's animated look.
class WindowsTextField::Frame : public QWidget, public BoxShadowSource {
public:
    Frame(const Look &initial, QWidget *parent) : QWidget(parent), look(this, initial, 200) {
        look.onStep([this] { shadowChanged(); });
    }

    // Public so that the field can set its target. The frame only paints the current value.
    StyleTransition<Look> look;

    std::optional<BoxShadow> boxShadow() const override {
        // Without focus, or with an error, the glow fades to zero opacity and then counts as no
        // shadow.
        if (look.current().glow.alpha() == 0)
            return std::nullopt;
        return BoxShadow{look.current().glow, QPointF(0, 4), 12, frameRadius};
    }

protected:
    const QWidget *shadowWidget() const override { return this; }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look &l = look.current();
        // The stroke is centred on the outline, so half its width is taken off the box and the
        // radius. At width 2 the path has radius 13 and the outer corner stays at 14, also while
        // the width animates.
        const qreal half = l.borderWidth / 2;
        painter.setPen(QPen(l.border, l.borderWidth));
        painter.setBrush(l.fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), frameRadius - half,
                                frameRadius - half);
    }
};

WindowsTextField::Look WindowsTextField::Look::lerp(const Look &a, const Look &b, double t) {
    return Look{mix(a.border, b.border, t), a.borderWidth + (b.borderWidth - a.borderWidth) * t, mix(a.fill, b.fill, t),
                mix(a.glow, b.glow, t), mix(a.icon, b.icon, t)};
}

// For the border, an error beats focus and focus beats hover. The width follows focus alone, so a
// focused field with an error has a red border 2 wide and no glow. Hover affects nothing but the
// border.
WindowsTextField::Look WindowsTextField::lookFor(bool dark, bool hasError, bool focused, bool hovered) {
    Look look;
    if (hasError)
        look.border = rgb(errorRedRgb);
    else if (focused)
        look.border = brandGreen();
    else if (hovered)
        look.border = dark ? white(0.30) : rgb(0xD1D5DB);
    else
        look.border = dark ? white(0.15) : rgb(0xE5E7EB);
    look.borderWidth = focused ? 2.0 : 1.5;
    look.fill = dark ? white(focused ? 0.08 : 0.05) : (focused ? QColor(Qt::white) : rgb(0xF9FAFB));
    look.glow = focused && !hasError ? brandGreen(0.15) : brandGreen(0.0);
    if (hasError)
        look.icon = rgb(errorRedRgb);
    else if (focused)
        look.icon = brandGreen();
    else
        look.icon = dark ? white(0.5) : rgb(0x9CA3AF);
    return look;
}

WindowsTextField::WindowsTextField(bool dark, Options options, QWidget *trailing, QWidget *parent)
    : QWidget(parent), dark_(dark) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    frame_ = new Frame(lookFor(dark, false, false, false), this);
    // Without this attribute Qt sends the frame no hover events, and the filter would never see
    // them.
    frame_->setAttribute(Qt::WA_Hover);
    frame_->installEventFilter(this);
    auto *row = new QHBoxLayout(frame_);
    row->setContentsMargins(16, 0, 0, 0);
    row->setSpacing(0);

    leadingIcon_ = new IconView(options.leadingIcon, 22, frame_->look.current().icon, frame_);
    row->addWidget(leadingIcon_);
    row->addSpacing(12 + 4); // 12 after the icon, and the 54-wide icon area: 16 + 22 + 16

    edit_ = new QLineEdit(frame_);
    edit_->setFrame(false);
    edit_->setPlaceholderText(options.hint);
    edit_->setInputMethodHints(options.inputHints);
    edit_->setFont(typeface(15, QFont::Medium));
    // The row has no vertical margins, so the space above and below the text comes from here.
    edit_->setTextMargins(2, 18, 18, 18);
    edit_->installEventFilter(this);
    if (options.formatter) {
        // A line edit does not take ownership of its validator, so the parent is what gets it
        // deleted.
        options.formatter->setParent(edit_);
        edit_->setValidator(options.formatter);
    }
    const QColor textColor = dark ? QColor(Qt::white) : rgb(0x1F2937);
    const QColor hintColor = dark ? white(0.4) : rgb(0x9CA3AF);
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::PlaceholderText, hintColor);
    // The style sheet below sets no placeholder colour, so the hint's colour is given through the
    // palette.
    edit_->setPalette(palette);
    // A transparent field over the painted frame, whatever the application's style sheet says of fields;
    // "•" for hidden characters.
    edit_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; font-size: 15px;"
                       " font-weight: 500; color: %1; selection-background-color: %2; selection-color: %1;"
                       " lineedit-password-character: 8226; }")
            .arg(css(textColor), css(brandGreen(0.35))));
    setHideText(options.hideText);
    row->addWidget(edit_, 1);
    if (trailing) {
        // The frame becomes the owner of the trailing widget.
        trailing->setParent(frame_);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    column->addWidget(frame_);

    errorRow_ = new QWidget(this);
    auto *errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(4, 0, 0, 0);
    errorLayout->setSpacing(6);
    errorLayout->addWidget(new IconView(SignInIcon::errorOutline, 14, rgb(errorRedRgb), errorRow_));
    errorLabel_ = new QLabel(errorRow_);
    errorLabel_->setObjectName(QStringLiteral("errorText"));
    errorLabel_->setTextFormat(Qt::PlainText); // may be the server's answer to the sign-in
    errorLabel_->setFont(typeface(12, QFont::Medium));
    QPalette errorPalette = errorLabel_->palette();
    errorPalette.setColor(QPalette::WindowText, rgb(errorRedRgb));
    errorLabel_->setPalette(errorPalette);
    errorLayout->addWidget(errorLabel_, 1);
    // A hidden row takes no space in the column, so the field grows only when there is an error to
    // show.
    errorRow_->hide();
    column->addWidget(errorRow_);

    // Forwards textChanged, so a setText() that changes the text emits textEdited() just as typing
    // does.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString &text) { Q_EMIT textEdited(text); });
}

QString WindowsTextField::text() const { return edit_->text(); }

void WindowsTextField::setText(const QString &text) {
    // Setting the same text again would move the cursor to the end and drop the undo history,
    // which would disturb typing when an owner writes back what it was just told.
    if (edit_->text() != text)
        edit_->setText(text);
}

// Only the display changes; text() still returns the real characters.
void WindowsTextField::setHideText(bool hide) { edit_->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal); }

void WindowsTextField::setErrorText(const std::optional<QString> &error) {
    // No value and an empty string both clear the error. The flag has to be set before
    // refreshLook(), which reads it.
    hasError_ = error && !error->isEmpty();
    errorLabel_->setText(hasError_ ? *error : QString());
    errorRow_->setVisible(hasError_);
    refreshLook();
}

void WindowsTextField::refreshLook() {
    const Look target = lookFor(dark_, hasError_, focused_, hovered_);
    frame_->look.setTarget(target);
    // The icon is handed the final colour, not the frame's value in mid-transition.
    leadingIcon_->setColor(target.icon);
}

bool WindowsTextField::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (watched == edit_) {
            // Qt has already moved the focus when it sends these events, so asking the edit gives
            // the new state for both.
            focused_ = edit_->hasFocus();
            refreshLook();
        }
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        if (watched == frame_) {
            hovered_ = event->type() == QEvent::HoverEnter;
            refreshLook();
        }
        break;
    default:
        break;
    }
    // The events are only observed. They must go on to the edit, which needs them for its cursor.
    return QWidget::eventFilter(watched, event);
}
