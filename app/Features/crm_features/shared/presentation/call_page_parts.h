#pragma once

#include "core/widgets/elided_label.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

// Colours and small pieces the desktop call-list pages draw their rows and cards with.
namespace call_page {

struct Palette {
    bool dark = false;
    QColor textPrimary;
    QColor textSecondary;
    QColor cardBg;
    QColor surfaceBg;
    QColor border;
    static Palette of(const QWidget *context);
};

inline const QColor green(0x10, 0xB9, 0x81);
inline const QColor darkGreen(0x05, 0x96, 0x69);
inline const QColor amber(0xF5, 0x9E, 0x0B);
inline const QColor red(0xEF, 0x44, 0x44);
inline const QColor blue(0x3B, 0x82, 0xF6);
inline const QColor indigo(0x63, 0x66, 0xF1);
inline const QColor violet(0x8B, 0x5C, 0xF6);

QColor tint(const QColor &color, qreal opacity);

// A rounded square tinted with colour around a line icon.
QLabel *tile(const char *outline, const QColor &color, int side, QWidget *parent);
// A one-line text in colour on a tint of it, rounded; cut with an ellipsis when short of room.
QLabel *pill(const QString &text, const QColor &color, QWidget *parent, const char *outline = nullptr);
// A pill with a check mark before its text.
QLabel *checkedPill(const QString &text, const QColor &color, QWidget *parent);
// A one-line label in the given colour and pixel size, cut with an ellipsis when short of room.
ElidedLabel *text(const QString &text, const QColor &color, int pixelSize, QWidget *parent, bool bold = false);
// Gives a label made by text() another colour (a new theme's).
void recolor(QLabel *label, const QColor &color);
// The width text takes in the labels above at that pixel size: the room a cell needs to show it whole.
int textWidth(const QString &text, int pixelSize, bool bold = false);
// The room of a table cell that shows a number whole (up to thirteen characters, as "+971501234567") beside a
// tile of the given side; a longer one elides with a tooltip.
int numberCellWidth(int tileSide);
// The room of a table cell that shows a call's date and time ("MMM dd, yyyy - hh:mm AP") whole.
int dateTimeCellWidth();
// The room of a pill that shows text whole.
int pillWidth(const QString &text);

// A card's labelled value: an icon tile in accent beside the caption over the value, on the surface tint. The
// value label is named "info:" and the caption.
QWidget *infoItem(const char *outline, const QColor &accent, const QString &caption, const QString &value,
                  QWidget *parent);

// A widget that paints a rounded panel behind its children.
class Panel : public QWidget {
public:
    Panel(QColor fill, QColor border, int radius, QWidget *parent);
    void setBorder(QColor border) {
        border_ = border;
        update();
    }
    void setFill(QColor fill) {
        fill_ = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_;
    QColor border_;
    int radius_;
};

// A square icon button on a tint of its colour, with a tooltip; a spinner in place of the icon while busy,
// when it ignores clicks.
class SquareButton : public QAbstractButton {
public:
    SquareButton(const char *outline, const QColor &color, const QString &tooltip, int side, QWidget *parent);
    void setBusy(bool busy, const QString &busyTooltip);
    bool isBusy() const { return busy_; }
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const char *outline_;
    QColor color_;
    int side_;
    bool busy_ = false;
    QString idleTooltip_;
};

// An icon and a label in colour on a tint (or filled with it when primary).
class ActionButton : public QAbstractButton {
public:
    ActionButton(const char *outline, const QString &label, const QColor &color, bool primary, QWidget *parent);
    void setBusy(bool busy, const QString &busyLabel);
    bool isBusy() const { return busy_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const char *outline_;
    QColor color_;
    bool primary_;
    bool busy_ = false;
    QString idleLabel_;
};

} // namespace call_page
