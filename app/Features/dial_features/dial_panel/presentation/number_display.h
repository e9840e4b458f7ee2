#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QWidget>

class DialNumberField;
class IconButton;
class InlinePasteButton;
class ElidedLabel;

// The dial view's number: the field in its frame (paste button while empty and wide enough, clear
// button while not empty), or the name card while a call's name stands in for a hidden number.
class NumberDisplay : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactBelow = 290;

    explicit NumberDisplay(QWidget *parent = nullptr);

    DialNumberField *field() const { return field_; }
    bool isCompact() const { return compact_; }
    bool showsNameCard() const { return showsNameCard_; }

    void render(const DialPanelState &state);

Q_SIGNALS:
    void pasteRequested();
    void clearRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth();
    void applyVisibility();

    DialNumberField *field_;
    InlinePasteButton *paste_;
    IconButton *clear_;
    QWidget *nameCard_;
    ElidedLabel *name_;
    bool compact_ = false;
    bool showsNameCard_ = false;
    bool numberEmpty_ = true;
};
