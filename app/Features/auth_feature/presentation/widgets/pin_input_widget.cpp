/*
 * Draws a line edit's text as a row of code cells and feeds it from key presses and input methods.
 * Both kinds of input only call setText on the line edit. Its textChanged signal then starts the
 * pop animation and the repaint, so text set by the owner shows up the same way. No copy of the
 * digits is kept here.
 */
#include "Features/auth_feature/presentation/widgets/pin_input_widget.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>

using namespace signin;

// The line edit is not reparented and is read on every paint, so it must outlive this widget.
PinInputWidget::PinInputWidget(QLineEdit *code, QWidget *parent)
    : QWidget(parent), code_(code), pop_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("pinInput"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhDigitsOnly);
    code_->setMaxLength(length);
    pop_->setStartValue(0.0);
    pop_->setEndValue(1.0);
    pop_->setDuration(180);
    pop_->setEasingCurve(QEasingCurve::InQuad);
    connect(pop_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(code_, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The last digit pops after any change, including a deletion. Empty text gives -1, which
        // matches no cell.
        poppedCell_ = int(text.size()) - 1;
        pop_->stop();
        pop_->start();
        update();
    });
}

QSizeF PinInputWidget::cellSize(bool focused) const {
    // Sized against the screen, as the code cells of phones are.
    const QSize screen = this->screen() ? this->screen()->availableSize() : QSize(1280, 800);
    // On a 1920-pixel-wide screen both widths reach their upper limits, 64 and 96. On one 360
    // wide, the normal cell is raised from 36 to 44 and the focused one is 54.
    const qreal width = qBound<qreal>(44, screen.width() * (focused ? 0.15 : 0.10), focused ? 96 : 64);
    const qreal height = qBound<qreal>(48, screen.height() * 0.045, 64);
    return {width, height};
}

QSize PinInputWidget::sizeHint() const {
    const QSizeF normal = cellSize(false);
    const QSizeF focused = cellSize(true);
    // Assumes one focused cell, so gaining focus does not need more room: with widths 64 and 96
    // this is 192 + 96 + 36 = 324.
    return QSize(qRound(normal.width() * (length - 1) + focused.width() + 12 * (length - 1)), qRound(normal.height()));
}

void PinInputWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkMode(this);
    const QString text = code_->text();
    // The highlighted cell is the next one to fill. Once all four are filled it stays on the last,
    // as the index is capped at 3.
    const int focusedCell = hasFocus() ? qMin(int(text.size()), length - 1) : -1;
    qreal total = 0;
    // The row is measured before drawing because the focused cell is wider, and centring depends
    // on the total.
    for (int i = 0; i < length; ++i)
        total += cellSize(i == focusedCell).width() + (i ? 12 : 0);
    qreal x = (width() - total) / 2;
    for (int i = 0; i < length; ++i) {
        const QSizeF size = cellSize(i == focusedCell);
        const QRectF cell(x, (height() - size.height()) / 2, size.width(), size.height());
        x += size.width() + 12;
        if (i == focusedCell) {
            painter.setPen(QPen(brandGreen(), 2));
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(dark ? rgb(0x1F1F1F) : rgb(0xF4F4F4));
        }
        painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 10, 10);
        if (i < text.size()) {
            const qreal scale = i == poppedCell_ ? pop_->currentValue().toDouble() : 1.0;
            painter.save();
            // Moving the origin to the cell's centre makes the digit grow from its middle rather
            // than from a corner.
            painter.translate(cell.center());
            painter.scale(scale, scale);
            painter.setPen(dark ? QColor(Qt::white) : rgb(0x232323));
            painter.setFont(typeface(22, QFont::DemiBold));
            painter.drawText(QRectF(-cell.width() / 2, -cell.height() / 2, cell.width(), cell.height()),
                             Qt::AlignCenter, text.mid(i, 1));
            painter.restore();
        } else if (i == focusedCell) {
            const qreal cursor = qMax<qreal>(16, (screen() ? screen()->availableSize().height() : 800) * 0.02);
            painter.fillRect(QRectF(cell.center().x() - 1, cell.center().y() - cursor / 2, 2, cursor), brandGreen());
        }
    }
}

void PinInputWidget::mousePressEvent(QMouseEvent *) { setFocus(Qt::MouseFocusReason); }

void PinInputWidget::keyPressEvent(QKeyEvent *event) {
    const QString typed = event->text();
    if (event->key() == Qt::Key_Backspace) {
        QString text = code_->text();
        text.chop(1);
        code_->setText(text);
        return;
    }
    // A digit typed when the code is full falls through to the base class like any other unhandled
    // key.
    if (typed.size() == 1 && typed.at(0).isDigit() && code_->text().size() < length) {
        code_->setText(code_->text() + typed);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinInputWidget::inputMethodEvent(QInputMethodEvent *event) {
    // One-time codes offered by the input method arrive whole.
    QString digits;
    for (const QChar c : event->commitString())
        if (c.isDigit())
            digits += c;
    // New digits are appended and the excess is cut: "12" followed by a committed "3456" becomes
    // "1234".
    if (!digits.isEmpty())
        code_->setText((code_->text() + digits).left(length));
    event->accept();
}

// Focus decides which cell is wide and outlined, so both focus changes need a repaint.
void PinInputWidget::focusInEvent(QFocusEvent *) { update(); }
void PinInputWidget::focusOutEvent(QFocusEvent *) { update(); }
