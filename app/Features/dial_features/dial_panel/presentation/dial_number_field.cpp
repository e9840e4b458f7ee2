/*
 * A line edit for dialable characters that keeps control of how text gets in and out. Pastes from
 * the keyboard and the context menu are turned into pasteRequested, so the owner must listen to
 * that signal and insert the text itself. Masking rests on the echo mode alone, which isMasked
 * reads back and the key and menu handlers check on each event. The hint is painted here on top of
 * the empty field.
 */
#include "Features/dial_features/dial_panel/presentation/dial_number_field.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpressionValidator>

namespace {

// Hidden numbers show as "•", whatever the platform's password character is.
class BulletMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

DialNumberField::DialNumberField(QWidget *parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("dialNumberField"));
    // The expression has to match the whole text, so typing a letter changes nothing; the star
    // lets the field be empty.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+*#]*")), this));
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    // Dropped text would be inserted directly, without passing through pasteRequested.
    setAcceptDrops(false);
    setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Numbers read left to right in both languages.
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    auto *mask = new BulletMaskStyle;
    // setStyle does not take ownership, so the parent is what deletes the style along with the
    // field.
    mask->setParent(this);
    setStyle(mask);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    applyFont();
}

void DialNumberField::setMasked(bool masked) {
    setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // Dragging a selection out would carry the real characters, not the bullets.
    setDragEnabled(!masked);
}

void DialNumberField::setCompact(bool compact) {
    if (compact_ == compact)
        return;
    compact_ = compact;
    applyFont();
}

void DialNumberField::setHint(const QString &hint) {
    if (hint_ == hint)
        return;
    hint_ = hint;
    update();
}

void DialNumberField::setHintColor(const QColor &color) {
    hintColor_ = color;
    update();
}

// The base class paints first, so the hint lies over an empty field. It is not Qt's placeholder
// text, which would take the number's larger font.
void DialNumberField::paintEvent(QPaintEvent *event) {
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || hint_.isEmpty())
        return;
    QPainter painter(this);
    QFont font = this->font();
    font.setPixelSize(compact_ ? 14 : 16);
    font.setWeight(QFont::Normal);
    // The font is copied from the field, which spaces its characters by 2 px (1.2 when compact);
    // the hint has to undo that.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    painter.setFont(font);
    painter.setPen(hintColor_);
    const QRect area = rect().adjusted(4, 0, -4, 0);
    painter.drawText(area, Qt::AlignCenter, painter.fontMetrics().elidedText(hint_, Qt::ElideRight, area.width()));
}

void DialNumberField::applyFont() {
    QFont font = this->font();
    font.setPixelSize(compact_ ? 20 : 24);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, compact_ ? 1.2 : 2);
    setFont(font);
}

void DialNumberField::keyPressEvent(QKeyEvent *event) {
    // Tested before the base class sees the key, which would insert the clipboard itself. It
    // applies whether or not the number is masked.
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        Q_EMIT pasteRequested();
        return;
    }
    if (isMasked() && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut))) {
        // Accepting the event ends it here, so the shortcut does not travel on to a parent widget.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DialNumberField::contextMenuEvent(QContextMenuEvent *event) {
    QPointer<QMenu> menu = createStandardContextMenu();
    if (!menu)
        return;
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        if (name == u"edit-paste") {
            // Qt's own connection must go first; otherwise one click would insert the text and
            // also emit pasteRequested. The entries are recognised by the object names Qt gives
            // them, which do not change with the language.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &DialNumberField::pasteRequested);
        } else if (isMasked() && (name == u"edit-copy" || name == u"edit-cut")) {
            action->setEnabled(false);
        }
    }
    // The caller owns the standard menu, and popup returns while it is still open, so the menu
    // deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DialNumberField::mouseReleaseEvent(QMouseEvent *event) {
    // The middle button would insert the selection clipboard past the paste rule.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void DialNumberField::focusInEvent(QFocusEvent *event) {
    // The base class goes first, so listeners to focusChanged find its focus handling already
    // done.
    QLineEdit::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void DialNumberField::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}
