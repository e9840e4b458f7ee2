/*
 * Gives a DialIcon either as a pixmap of a requested size, colour and device pixel ratio, or drawn
 * straight into a rectangle through the caller's painter.
 */
#pragma once

#include <QColor>
#include <QPixmap>

class QPainter;
class QRectF;

// The dial panel's line icons.
enum class DialIcon {
    call,
    callEnd,
    callAdd,
    callReceived,
    phoneCallback,
    backspace,
    paste,
    close,
    mic,
    micOff,
    dialpad,
    pause,
    play,
    swapCalls,
    person,
    personAdd,
    edit,
    keyboard,
    keyboardHide,
    error,
    speakerOff,
};

QPixmap dialIcon(DialIcon icon, int size, const QColor &color, qreal devicePixelRatio);
void paintDialIcon(QPainter &painter, const QRectF &rect, DialIcon icon, const QColor &color);
