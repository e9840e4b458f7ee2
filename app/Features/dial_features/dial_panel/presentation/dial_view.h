#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QWidget>

class CallButton;
class DialActionButton;
class DialPanelController;
class KeyboardHint;
class NumberDisplay;

// The view for entering a number: status bar, number, keypad, backspace and dial button, and the
// keyboard hint. Every edit goes to the controller, which owns the number.
class DialView : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactRowBelow = 250;
    static constexpr int maxColumnWidth = 340;

    DialView(DialPanelController &controller, QWidget *parent = nullptr);

    void render(const DialPanelState &state);

    // Number entry.
    void handleNumber(QChar c);
    void handleBackspace();
    void handleClear();
    void handlePaste();

    NumberDisplay *numberDisplay() const { return display_; }
    CallButton *callButton() const { return call_; }
    KeyboardHint *keyboardHint() const { return hint_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildKeypad();
    QWidget *buildActionRow();
    // The field shows text with the caret at caret; the controller learns the new number.
    void applyEdit(const QString &text, int caret);
    // The field takes the focus unless another control holds it.
    void focusFieldIfFree();

    DialPanelController &controller_;
    NumberDisplay *display_;
    CallButton *call_;
    DialActionButton *backspace_;
    QWidget *callBox_;
    KeyboardHint *hint_;
};
