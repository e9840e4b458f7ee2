#pragma once

#include "core/widgets/status_glyph.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class QWidget;
class ToastStack;

// The kind of a toast; it picks the toast's colours and icon.
enum class AppToastType { success, error, warning, info };

// Where a toast sits in the window.
enum class AppToastPosition { topRight, topCenter, bottomCenter };

struct ToastPalette {
    QColor accent;
    QColor tint;
    StatusGlyph icon;

    static ToastPalette of(AppToastType type);
};

// One shown toast.
struct ToastEntry {
    AppToastType type;
    QString title; // may be empty
    QString message;
    std::chrono::milliseconds duration;
    AppToastPosition position;
    QPointer<ToastStack> layer; // cleared when the toast is removed
};

// Where toasts go, as pure rules of the window's size.
namespace toast_placement {

// 720 px and wider: top right; narrower: top centre. Fixed for the toast's life.
AppToastPosition positionForWidth(qreal windowWidth);
// 420, or what the window leaves (16 on each side), never below 280.
qreal cardWidth(qreal windowWidth);
// The card's place when fully shown: 16 from the edges it is anchored to.
QPointF restingTopLeft(AppToastPosition position, QSizeF window, QSizeF card);
// How far from its place the card is while sliding in or out; slide 1 is in place.
QPointF slideOffset(AppToastPosition position, QSizeF card, qreal slide);

} // namespace toast_placement

// Short notices above every page of the window: they count their time down, hold while the
// pointer rests on them and can be closed at once. Newer toasts lie over older ones.
class AppToast {
public:
    // Without a window to show on, shows nothing. The caller does not wait for the toast.
    static void show(QWidget *context, std::chrono::milliseconds duration, QString message, QString title,
                     AppToastType type);
    // A success toast titled "Recording saved", shown 4 seconds; its message is the saved file's path, which
    // reads left to right in both languages.
    static void success(QWidget *context, QString message);
    // An error toast, shown 5 seconds; its message reads in the direction of its first words in both languages.
    static void error(QWidget *context, QString message, QString title);

    // The toasts shown now, oldest first.
    static const std::vector<std::shared_ptr<ToastEntry>> &entries();

private:
    static void remove(const std::shared_ptr<ToastEntry> &entry);
};
