#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

// Small marks beside texts and in tiles (settings, dialogs, tool buttons). They are drawn from SVG
// outlines through Qt Svg, never from a font glyph: a desktop without an emoji or symbol font (a
// plain Debian 12) would show an empty box in their place.
enum class SymbolIcon {
    archive,
    arrowBack,
    arrowForward,
    ban,
    barChart,
    bolt,
    bug,
    cancel,
    check,
    chevronEnd, // points to the end side: mirrored in a right-to-left layout by the caller
    chevronStart,
    chevronUp,
    chevronDown,
    clipboard,
    close,
    dot,
    download,
    eye,
    file,
    folder,
    gear,
    globe,
    headset,
    help,
    hourglass,
    idCard,
    inbox,
    info,
    key,
    keyboard,
    lock,
    mail,
    mic,
    monitor,
    moon,
    menu,
    palette,
    pencil,
    person,
    phone,
    pin,
    power,
    refresh,
    robot,
    shield,
    signOut,
    smartphone,
    speaker,
    sun,
    target,
    ticket,
    timer,
    trendingUp,
    upload,
    video,
    bell,
    calendar,
    callIn,
    callOut,
    swap,
    star,
    contrast,
    door,
    users,
    warning,
    wave,
};

namespace symbol_icon {

// The icon's name, as the views mark the labels that show it ("symbolIcon" property).
const char *name(SymbolIcon icon);

// size × size logical pixels for a screen of devicePixelRatio; cached.
QPixmap pixmap(SymbolIcon icon, int size, const QColor &color, qreal devicePixelRatio, qreal strokeWidth = 1.8);

// For buttons: the icon at the widget's pixel ratio.
QIcon icon(SymbolIcon icon, const QColor &color, const QWidget *widget, int size = 18);

// A label of size × size showing the icon in color, with the property "symbolIcon" set to its name.
QLabel *label(SymbolIcon icon, int size, const QColor &color, QWidget *parent = nullptr);

// Paints the icon into a label already made (a tile keeps its own size and background).
void show(QLabel *label, SymbolIcon icon, int size, const QColor &color);

} // namespace symbol_icon
