#pragma once

#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "Features/dial_features/dial_panel/presentation/tap_control.h"

#include <optional>

class ProgressAnimation;

// A key of the dial view's keypad: 72 × 72, the character over an optional sub-label.
class DialKey : public TapControl {
    Q_OBJECT
public:
    DialKey(const QString &digit, const QString &subLabel, QWidget *parent = nullptr);
    QString digit() const { return digit_; }
    QSize sizeHint() const override { return {72, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString digit_;
    QString subLabel_;
};

// The backspace of the dial view's action row (tap: one character, long press: everything).
class DialActionButton : public TapControl {
    Q_OBJECT
public:
    explicit DialActionButton(DialIcon icon, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DialIcon icon_;
};

// The green dial button: a 72-px circle, flat grey and not tappable while disabled.
class CallButton : public TapControl {
    Q_OBJECT
public:
    explicit CallButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {72, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "Paste" inside the empty number field; shrinks to 95 % while pressed and pastes on release.
class InlinePasteButton : public TapControl {
    Q_OBJECT
public:
    static constexpr int pressMs = 150;

    explicit InlinePasteButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProgressAnimation *press_;
};

// A small icon in an 8-px padded frame that takes the icon's colour (or green) at 15 % while hovered.
class IconButton : public TapControl {
    Q_OBJECT
public:
    IconButton(DialIcon icon, int size, std::optional<QColor> color, QWidget *parent = nullptr);
    void setIconSize(int size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DialIcon icon_;
    int size_;
    std::optional<QColor> color_;
};
