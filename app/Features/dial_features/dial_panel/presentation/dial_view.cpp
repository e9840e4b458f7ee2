/*
 * Builds the number-entry column and carries edits between its field and the controller, which
 * holds the number. Typing in the field reports through textEdited; the keypad, backspace, clear
 * and paste handlers work out a new text and caret and pass both to applyEdit. State comes back
 * through render, which rewrites the field where its text differs. The child pointers are set
 * while the constructor runs, and render, resizeEvent and the handlers use them without a null
 * check. After a keypad tap, focus and caret are settled one event-loop turn later.
 */
#include "Features/dial_features/dial_panel/presentation/dial_view.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/dial_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_number_field.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_status_bar.h"
#include "Features/dial_features/dial_panel/presentation/keyboard_hint.h"
#include "Features/dial_features/dial_panel/presentation/number_display.h"
#include "Features/dial_features/dial_panel/presentation/number_entry_rules.h"
#include "Features/settings_feature/data/settings_service.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

DialView::DialView(DialPanelController &controller, QWidget *parent) : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("dial_view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 10);
    column->setSpacing(10);
    column->addWidget(new DialPanelStatusBar(this));

    display_ = new NumberDisplay(this);
    DialNumberField *field = display_->field();
    // textEdited fires for the user's own typing but not for setText, so render and applyEdit can
    // write the field without echoing back through here.
    connect(field, &QLineEdit::textEdited, this, [this](const QString &text) { controller_.setNumber(text); });
    connect(field, &QLineEdit::returnPressed, this, [this] { controller_.placeCall(); });
    connect(field, &DialNumberField::pasteRequested, this, &DialView::handlePaste);
    connect(display_, &NumberDisplay::pasteRequested, this, &DialView::handlePaste);
    connect(display_, &NumberDisplay::clearRequested, this, &DialView::handleClear);
    column->addWidget(display_);
    column->addWidget(buildKeypad(), 1);
    column->addWidget(buildActionRow());
    hint_ = new KeyboardHint(this);
    column->addWidget(hint_);
}

QWidget *DialView::buildKeypad() {
    static const char *const keys[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"*", "0", "#"}};
    auto *pad = new QWidget(this);
    pad->setObjectName(QStringLiteral("dialPad"));
    // The keypad keeps its order in Arabic too, as phones do.
    pad->setLayoutDirection(Qt::LeftToRight);
    auto *grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QString digit = QString::fromLatin1(keys[row][col]);
            auto *key = new DialKey(digit, digit == u"0" ? QStringLiteral("+") : QString(), pad);
            // The digit is captured by value, as the loop's string is gone by the time of a tap.
            key->setOnTap([this, c = digit.at(0)] { handleNumber(c); });
            if (digit == u"0")
                key->setOnLongPress([this] { handleNumber(u'+'); });
            grid->addWidget(key, row, col, Qt::AlignCenter);
        }
    }
    for (int row = 0; row < 4; ++row)
        grid->setRowStretch(row, 1);
    for (int col = 0; col < 3; ++col)
        grid->setColumnStretch(col, 1);
    return pad;
}

QWidget *DialView::buildActionRow() {
    auto *rowWidget = new QWidget(this);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    backspace_ = new DialActionButton(DialIcon::backspace, rowWidget);
    backspace_->setObjectName(QStringLiteral("backspaceButton"));
    backspace_->setAccessibleName(QStringLiteral("Backspace"));
    backspace_->setOnTap([this] { handleBackspace(); });
    backspace_->setOnLongPress([this] { handleClear(); });
    row->addWidget(backspace_, 0, Qt::AlignVCenter);
    callBox_ = new QWidget(rowWidget);
    callBox_->setMinimumWidth(140);
    callBox_->setMaximumWidth(180);
    auto *box = new QHBoxLayout(callBox_);
    box->setContentsMargins(0, 0, 0, 0);
    call_ = new CallButton(callBox_);
    call_->setOnTap([this] { controller_.placeCall(); });
    box->addWidget(call_, 0, Qt::AlignCenter);
    row->addWidget(callBox_);
    // Balances the backspace, so the dial button stands in the middle.
    row->addSpacing(60);
    row->addStretch(1);
    return rowWidget;
}

void DialView::render(const DialPanelState &state) {
    DialNumberField *field = display_->field();
    // setText moves the caret to the end and drops the selection and undo history, so it is
    // skipped when the field already shows the number; otherwise a digit typed in mid-number would
    // throw the caret to the end.
    if (field->text() != state.numberText)
        field->setText(state.numberText);
    display_->render(state);
    call_->setEnabledForTaps(state.isRegistered && !state.isNumberEmpty());
}

void DialView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The column is at most 340 px wide, centred.
    const int side = qMax(0, (width() - maxColumnWidth) / 2);
    // At width 400 side is 30, so the margins are 42 and the content is 316 wide; at 340 or less
    // side is 0.
    layout()->setContentsMargins(12 + side, 0, 12 + side, 10);
    // The 24 is the two 12 px insets: a width of 273 leaves 249 and is compact, 274 leaves 250 and
    // is not.
    const bool compact = qMin(width(), maxColumnWidth) - 24 < compactRowBelow;
    backspace_->setFixedSize(compact ? QSize(52, 44) : QSize(60, 50));
    callBox_->setMinimumWidth(compact ? 120 : 140);
    callBox_->setMaximumWidth(compact ? 160 : 180);
}

void DialView::applyEdit(const QString &text, int caret) {
    DialNumberField *field = display_->field();
    if (field->text() != text)
        field->setText(text);
    // Must follow setText, which puts the caret at the end.
    field->setCursorPosition(caret);
    // setText does not emit textEdited, so the controller is told here.
    controller_.setNumber(text);
}

void DialView::handleNumber(QChar c) {
    // The character goes to the end wherever the caret stands: with the caret after the 2 in 1234,
    // tapping 5 gives 12345.
    const QString text = display_->field()->text() + c;
    applyEdit(text, int(text.size()));
    // After this frame: a key press may still be on its way through the keypad.
    QTimer::singleShot(0, this, [self = QPointer<DialView>(this)] {
        // A call may have started before the timer fires; the field then must not take the focus.
        if (!self || self->controller_.state().isInCall)
            return;
        self->focusFieldIfFree();
        DialNumberField *field = self->display_->field();
        if (field->hasFocus() && field->cursorPosition() != field->text().size())
            field->setCursorPosition(int(field->text().size()));
    });
}

void DialView::handleBackspace() {
    DialNumberField *field = display_->field();
    if (field->text().isEmpty())
        return;
    // With this setting on, or while the state carries a caller name, one press clears the whole
    // number.
    if (SettingsService::instance().deleteKeyClearEnabled() || controller_.state().callerDisplayName) {
        handleClear();
        return;
    }
    // Without a selection both ends are the caret. Selecting 23 in 1234 gives 1 and 3, as the end
    // lies just past the last selected character.
    number_entry::FieldSelection selection{field->cursorPosition(), field->cursorPosition()};
    if (field->hasSelectedText())
        selection = {field->selectionStart(), field->selectionEnd()};
    const number_entry::FieldEdit edit = number_entry::backspace(field->text(), selection);
    applyEdit(edit.text, edit.caret);
    focusFieldIfFree();
}

void DialView::handleClear() {
    applyEdit(QString(), 0);
    focusFieldIfFree();
}

void DialView::handlePaste() {
    try {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        // A null clipboard counts as empty text, and text that normalises to nothing leaves the
        // number and selection untouched.
        const QString pasted = number_entry::normalisePastedNumber(clipboard ? clipboard->text() : QString());
        if (pasted.isEmpty())
            return;
        DialNumberField *field = display_->field();
        number_entry::FieldSelection selection{field->cursorPosition(), field->cursorPosition()};
        if (field->hasSelectedText())
            selection = {field->selectionStart(), field->selectionEnd()};
        const number_entry::FieldEdit edit = number_entry::insertPasted(field->text(), selection, pasted);
        applyEdit(edit.text, edit.caret);
    } catch (...) {
        // A paste that fails leaves the number as it was.
    }
}

void DialView::focusFieldIfFree() {
    QWidget *focused = QApplication::focusWidget();
    DialNumberField *field = display_->field();
    // QLineEdit selects its whole text when focused by Tab; OtherFocusReason avoids that, so the
    // next typed digit does not replace the number.
    if (focused == nullptr || focused == field)
        field->setFocus(Qt::OtherFocusReason);
}
