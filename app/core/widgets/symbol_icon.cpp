/*
 * Maps symbols to small SVG fragments and hands these to line_icon, which makes pixmaps and icons
 * of them in a given size and colour. Two switches over the same enum carry the data: one gives
 * the drawing, the other the symbol's name as text. The label helpers build on both, so that a
 * label shows the picture and also carries the name as a property. A new symbol needs an entry in
 * both switches.
 */
#include "core/widgets/symbol_icon.h"

#include "core/widgets/line_icon.h"

#include <QLabel>

namespace {

// 24 × 24 outlines, stroked with round ends (line_icon).
const char *outline(SymbolIcon icon) {
    // There is no default case, so compilers that check enum switches can point out a symbol
    // without a drawing. The literals live as long as the program, and callers own nothing.
    switch (icon) {
    case SymbolIcon::archive:
        // The body is inset by 1.5 on both sides, from 4.5 to 19.5, under a lid that runs from 3
        // to 21.
        return R"(<rect x="3" y="4" width="18" height="5" rx="1"/><path d="M4.5 9v9.5a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V9M10 13h4"/>)";
    // The exact mirror of arrowForward, with x replaced by 24 - x: the tip at 4.5 here is at 19.5
    // there. Change both together. Nothing here swaps them for the reading direction; the caller
    // picks one.
    case SymbolIcon::arrowBack:
        return R"(<path d="M19.5 12h-15M10.5 6l-6 6 6 6"/>)";
    // The slash ends 6.4 from the centre on both axes, about 9.05 away, and so meets the ring of
    // radius 9.
    case SymbolIcon::ban:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M5.6 5.6l12.8 12.8"/>)";
    // All four bars stand on y = 17, and the axis runs below them at 20.5, leaving a gap.
    case SymbolIcon::barChart:
        return R"(<path d="M4 20.5h16M6.5 17V11M11 17V5.5M15.5 17v-8M20 17v-4"/>)";
    case SymbolIcon::bolt:
        return R"(<path d="M13.5 2.5L4.5 13.5h6.5l-1 8 9-11h-6.5z"/>)";
    case SymbolIcon::bug:
        return R"(<rect x="7" y="7.5" width="10" height="12.5" rx="5"/><path d="M9 7.5a3 3 0 0 1 6 0M12 11v9M3.5 13.5H7M17 13.5h3.5M4.5 8.5l2.8 1.6M19.5 8.5l-2.8 1.6M4.5 19l2.8-1.8M19.5 19l-2.8-1.8"/>)";
    // The same ring as ban, help and info, with a cross from 9 to 15; the bare cross of close is
    // larger, from 6.5 to 17.5.
    case SymbolIcon::cancel:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M9 9l6 6M15 9l-6 6"/>)";
    case SymbolIcon::check:
        return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    case SymbolIcon::clipboard:
        return R"(<rect x="5" y="4.5" width="14" height="17" rx="2"/><path d="M9 4.5v-1a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1v1M9 6h6M8.5 11h7M8.5 14.5h7M8.5 18h4"/>)";
    case SymbolIcon::close:
        return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>)";
    // A stroke 6 wide centred on radius 3 covers everything from the centre out to 6, which makes
    // a solid disc without any fill. The element's own stroke-width takes precedence over an
    // inherited one.
    case SymbolIcon::dot:
        return R"(<circle cx="12" cy="12" r="3" stroke-width="6"/>)";
    case SymbolIcon::download:
        return R"(<path d="M12 3.5v12M7.5 11l4.5 4.5 4.5-4.5M4 20h16"/>)";
    case SymbolIcon::eye:
        return R"(<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/>)";
    // Closing the path from (19.5, 9) back to (13.5, 3) draws the slanted corner; the second path
    // adds the fold inside it.
    case SymbolIcon::file:
        return R"(<path d="M13.5 3h-7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V9z"/><path d="M13.5 3v6h6M8.5 13.5h7M8.5 17h5"/>)";
    case SymbolIcon::folder:
        return R"(<path d="M3 6.5a2 2 0 0 1 2-2h4l2 2.5h8a2 2 0 0 1 2 2v8.5a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>)";
    // The teeth end on the ring: the top one runs from 2.8 to 5.2, which is 12 - 6.8, and the
    // slanted ones stop 4.8 from the centre on both axes, again about 6.8 away. A new ring radius
    // means new teeth.
    case SymbolIcon::gear:
        return R"(<circle cx="12" cy="12" r="3"/><path d="M12 2.8v2.4M12 18.8v2.4M2.8 12h2.4M18.8 12h2.4M5.5 5.5l1.7 1.7M16.8 16.8l1.7 1.7M5.5 18.5l1.7-1.7M16.8 7.2l1.7-1.7"/><circle cx="12" cy="12" r="6.8"/>)";
    // The two arcs join the same poles with the same radius and differ only in the sweep flag,
    // which bends one to the right and the other to the left.
    case SymbolIcon::globe:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3a13.5 13.5 0 0 1 0 18M12 3a13.5 13.5 0 0 0 0 18"/>)";
    case SymbolIcon::headset:
        return R"(<path d="M4 14.5V12a8 8 0 0 1 16 0v2.5"/><rect x="3" y="13.5" width="4" height="6.5" rx="1.3"/><rect x="17" y="13.5" width="4" height="6.5" rx="1.3"/>)";
    // The last stroke is just 0.2 long and shows as a dot because of its round ends; with flat
    // ends it would all but vanish. info and warning make their dots the same way.
    case SymbolIcon::help:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.6v.6M12 17v.2"/>)";
    case SymbolIcon::idCard:
        return R"(<rect x="2.5" y="5" width="19" height="14" rx="2"/><circle cx="8.5" cy="11" r="2.2"/><path d="M5 16a3.6 3.6 0 0 1 7 0M14.5 10h4M14.5 13.5h3"/>)";
    case SymbolIcon::inbox:
        return R"(<path d="M3 13.5l2.8-8a1.5 1.5 0 0 1 1.4-1h9.6a1.5 1.5 0 0 1 1.4 1l2.8 8V18a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/><path d="M3 13.5h5l1.5 2.5h5l1.5-2.5h5"/>)";
    case SymbolIcon::info:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5M12 7.8v.2"/>)";
    case SymbolIcon::key:
        return R"(<circle cx="7.5" cy="15.5" r="4"/><path d="M10.3 12.7L20 3M16.5 6.5L19 9M14 9l2 2"/>)";
    // The keys are strokes 0.01 long, again dots made by the round ends. robot draws its eyes and
    // door its knob like this.
    case SymbolIcon::keyboard:
        return R"(<rect x="2.5" y="6" width="19" height="12" rx="2"/><path d="M6 10h.01M9.3 10h.01M12.6 10h.01M15.9 10h.01M18 10h.01M6 13.8h.01M18 13.8h.01M8.8 14.5h6.4"/>)";
    // The shackle's legs stop at y = 10.5, the top edge of the body.
    case SymbolIcon::lock:
        return R"(<rect x="4.5" y="10.5" width="15" height="10.5" rx="2"/><path d="M8 10.5V7a4 4 0 0 1 8 0v3.5M12 14.5V17"/>)";
    // The cradle is a half circle of radius 6.5 starting at y = 11, so its lowest point is 17.5,
    // where the stand begins.
    case SymbolIcon::mic:
        return R"(<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21M8.5 21h7"/>)";
    case SymbolIcon::monitor:
        return R"(<rect x="3" y="4" width="18" height="12" rx="1.5"/><path d="M8.5 20h7M12 16v4"/>)";
    // Two arcs of radius 8.5 between the same two points: the short one cuts the inner edge and
    // the one with the large-arc flag runs round the outside.
    case SymbolIcon::moon:
        return R"(<path d="M20 14.5A8.5 8.5 0 0 1 9.5 4a8.5 8.5 0 1 0 10.5 10.5z"/>)";
    case SymbolIcon::palette:
        return R"(<path d="M12 3a9 9 0 1 0 0 18c1.2 0 1.8-.8 1.8-1.7 0-.5-.2-.9-.5-1.2s-.5-.7-.5-1.2c0-1 .8-1.7 1.7-1.7H17a4 4 0 0 0 4-4C21 6.6 17 3 12 3z"/><circle cx="7.5" cy="11" r="1"/><circle cx="10" cy="7.2" r="1"/><circle cx="14.5" cy="7.2" r="1"/>)";
    // The shoulders are a half circle peaking at y = 13, one unit below the head, which ends at
    // 12.
    case SymbolIcon::person:
        return R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 20.5a7.5 7.5 0 0 1 15 0"/>)";
    case SymbolIcon::phone:
        return R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8z"/>)";
    case SymbolIcon::pin:
        return R"(<path d="M9 3.5h6M10 3.5v6l-3.5 4h11l-3.5-4v-6M12 13.5V21"/>)";
    case SymbolIcon::power:
        return R"(<path d="M12 3v8.5M7 6.2a7.5 7.5 0 1 0 10 0"/>)";
    case SymbolIcon::refresh:
        return R"(<path d="M20 11.5A8 8 0 1 0 17.7 17.6M20 4.5v7h-7"/>)";
    case SymbolIcon::robot:
        return R"(<rect x="4.5" y="8" width="15" height="11" rx="2.5"/><path d="M12 8V5M9 12.5h.01M15 12.5h.01M9.5 16h5M2.5 12v3.5M21.5 12v3.5"/><circle cx="12" cy="4" r="1"/>)";
    case SymbolIcon::shield:
        return R"(<path d="M12 3l7.5 3v5.5c0 4.6-3.2 8.3-7.5 9.5-4.3-1.2-7.5-4.9-7.5-9.5V6z"/><path d="M8.8 12l2.2 2.2 4.2-4.4"/>)";
    case SymbolIcon::signOut:
        return R"(<path d="M14 4.5H6.5a2 2 0 0 0-2 2v11a2 2 0 0 0 2 2H14M10 12h10.5M17 8.5l3.5 3.5-3.5 3.5"/>)";
    case SymbolIcon::smartphone:
        return R"(<rect x="6.5" y="2.5" width="11" height="19" rx="2"/><path d="M11 18.5h2"/>)";
    case SymbolIcon::speaker:
        return R"(<path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z"/><path d="M15.5 9a4 4 0 0 1 0 6M18 6.5a7.5 7.5 0 0 1 0 11"/>)";
    case SymbolIcon::sun:
        return R"(<circle cx="12" cy="12" r="4"/><path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4"/>)";
    case SymbolIcon::target:
        return R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="5"/><circle cx="12" cy="12" r="1.2"/>)";
    // The side notches are half circles: radius 2.5 over a height of 5, from 9.5 to 14.5. The tear
    // line has its own dash pattern, 2 on and 2 off along a length of 12.
    case SymbolIcon::ticket:
        return R"(<path d="M3 7.5A1.5 1.5 0 0 1 4.5 6h15A1.5 1.5 0 0 1 21 7.5v2a2.5 2.5 0 0 0 0 5v2a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 16.5v-2a2.5 2.5 0 0 0 0-5z"/><path d="M14.5 6v12" stroke-dasharray="2 2"/>)";
    case SymbolIcon::timer:
        return R"(<circle cx="12" cy="13.5" r="7.5"/><path d="M12 13.5v-4M10 2.5h4M18.5 6.5L20 5"/>)";
    // The arrowhead's corner is at (21, 7), the point where the line ends; move both together.
    case SymbolIcon::trendingUp:
        return R"(<path d="M3 17l6-6 4 4 8-8M15 7h6v6"/>)";
    case SymbolIcon::upload:
        return R"(<path d="M12 15.5v-12M7.5 8L12 3.5 16.5 8M4 14v4.5a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V14"/>)";
    case SymbolIcon::users:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20v-.8A5.2 5.2 0 0 1 7.7 14h2.6a5.2 5.2 0 0 1 5.2 5.2v.8M16 4.6a3.5 3.5 0 0 1 0 6.8M18 14.2a5.2 5.2 0 0 1 3.5 4.9v.9"/>)";
    case SymbolIcon::warning:
        return R"(<path d="M12 3.5L2.5 20h19z"/><path d="M12 10v4.5M12 17.3v.2"/>)";
    // The upright bars are centred on y = 12, for example 5 to 19 and 8 to 16.
    case SymbolIcon::wave:
        return R"(<path d="M3 12h1M7 8.5v7M11 5v14M15 8v8M19 10.5v3M21 12h.01"/>)";
    case SymbolIcon::arrowForward:
        return R"(<path d="M4.5 12h15M13.5 6l6 6-6 6"/>)";
    // Mirrors chevronStart about x = 12: the tip is at 16 here and at 8 there.
    case SymbolIcon::chevronEnd:
        return R"(<path d="M9.5 5.5L16 12l-6.5 6.5"/>)";
    case SymbolIcon::chevronStart:
        return R"(<path d="M14.5 5.5L8 12l6.5 6.5"/>)";
    case SymbolIcon::hourglass:
        return R"(<path d="M6.5 3h11M6.5 21h11M7.5 3c0 5 9 6 9 9s-9 4-9 9M16.5 3c0 5-9 6-9 9s9 4 9 9"/>)";
    case SymbolIcon::mail:
        return R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3.5 6.5l8.5 6.5 8.5-6.5"/>)";
    case SymbolIcon::pencil:
        return R"(<path d="M4 20l1-4.5L15.5 5a2.1 2.1 0 0 1 3 3L8 18.5zM13.5 7l3 3"/>)";
    case SymbolIcon::menu:
        return R"(<path d="M4 6.5h16M4 12h16M4 17.5h16"/>)";
    case SymbolIcon::video:
        return R"(<rect x="2.5" y="6" width="13" height="12" rx="2"/><path d="M15.5 10.5l6-3.5v10l-6-3.5z"/>)";
    case SymbolIcon::bell:
        return R"(<path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15zM10 20.5a2 2 0 0 0 4 0"/>)";
    case SymbolIcon::calendar:
        return R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 9.5h17M8 3v4M16 3v4"/>)";
    // The arc of radius 6.5 with a stroke of 5 covers 4 to 9 from the centre and so joins the ring
    // on the right half. Its flat ends stop at the dividing line; round ones would spill 2.5 units
    // into the left half.
    case SymbolIcon::contrast:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 3v18" /><path d="M12 5.5a6.5 6.5 0 0 1 0 13" stroke-width="5" stroke-linecap="butt"/>)";
    case SymbolIcon::door:
        return R"(<path d="M5 21V4.5a1.5 1.5 0 0 1 1.5-1.5h9A1.5 1.5 0 0 1 17 4.5V21M3 21h18M13.5 12h.01"/>)";
    // callOut is this arrow turned by half a circle: (19, 5) to (6, 18) here becomes (5, 19) to
    // (18, 6) there.
    case SymbolIcon::callIn:
        return R"(<path d="M19 5L6 18M6 9v9h9"/>)";
    case SymbolIcon::callOut:
        return R"(<path d="M5 19L18 6M9 6h9v9"/>)";
    case SymbolIcon::swap:
        return R"(<path d="M4 8.5h15M15.5 5l3.5 3.5-3.5 3.5M20 15.5H5M8.5 12L5 15.5 8.5 19"/>)";
    case SymbolIcon::star:
        return R"(<path d="M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8-5.2-2.7-5.2 2.7 1-5.8-4.3-4.1 5.9-.9z"/>)";
    // chevronDown is the same shape flipped top to bottom, with the tip at y = 16 instead of 8.
    case SymbolIcon::chevronUp:
        return R"(<path d="M5.5 14.5L12 8l6.5 6.5"/>)";
    case SymbolIcon::chevronDown:
        return R"(<path d="M5.5 9.5L12 16l6.5-6.5"/>)";
    }
    // Reached only by a value outside the enum, which then has an empty drawing.
    return "";
}

} // namespace

namespace symbol_icon {

// Gives the enumerator's own spelling, as in "arrowBack" for SymbolIcon::arrowBack. The literals
// are static, so the pointer stays valid.
const char *name(SymbolIcon icon) {
    switch (icon) {
// Takes both the case label and the text from one word, so the two cannot drift apart; renaming an
// enumerator therefore also changes the text that show stores on a label.
#define KIVORA_SYMBOL_NAME(value)                                                                                      \
    case SymbolIcon::value:                                                                                            \
        return #value;
        KIVORA_SYMBOL_NAME(archive)
        KIVORA_SYMBOL_NAME(arrowBack)
        KIVORA_SYMBOL_NAME(ban)
        KIVORA_SYMBOL_NAME(barChart)
        KIVORA_SYMBOL_NAME(bolt)
        KIVORA_SYMBOL_NAME(bug)
        KIVORA_SYMBOL_NAME(cancel)
        KIVORA_SYMBOL_NAME(check)
        KIVORA_SYMBOL_NAME(clipboard)
        KIVORA_SYMBOL_NAME(close)
        KIVORA_SYMBOL_NAME(dot)
        KIVORA_SYMBOL_NAME(download)
        KIVORA_SYMBOL_NAME(eye)
        KIVORA_SYMBOL_NAME(file)
        KIVORA_SYMBOL_NAME(folder)
        KIVORA_SYMBOL_NAME(gear)
        KIVORA_SYMBOL_NAME(globe)
        KIVORA_SYMBOL_NAME(headset)
        KIVORA_SYMBOL_NAME(help)
        KIVORA_SYMBOL_NAME(idCard)
        KIVORA_SYMBOL_NAME(inbox)
        KIVORA_SYMBOL_NAME(info)
        KIVORA_SYMBOL_NAME(key)
        KIVORA_SYMBOL_NAME(keyboard)
        KIVORA_SYMBOL_NAME(lock)
        KIVORA_SYMBOL_NAME(mic)
        KIVORA_SYMBOL_NAME(monitor)
        KIVORA_SYMBOL_NAME(moon)
        KIVORA_SYMBOL_NAME(palette)
        KIVORA_SYMBOL_NAME(person)
        KIVORA_SYMBOL_NAME(phone)
        KIVORA_SYMBOL_NAME(pin)
        KIVORA_SYMBOL_NAME(power)
        KIVORA_SYMBOL_NAME(refresh)
        KIVORA_SYMBOL_NAME(robot)
        KIVORA_SYMBOL_NAME(shield)
        KIVORA_SYMBOL_NAME(signOut)
        KIVORA_SYMBOL_NAME(smartphone)
        KIVORA_SYMBOL_NAME(speaker)
        KIVORA_SYMBOL_NAME(sun)
        KIVORA_SYMBOL_NAME(target)
        KIVORA_SYMBOL_NAME(ticket)
        KIVORA_SYMBOL_NAME(timer)
        KIVORA_SYMBOL_NAME(trendingUp)
        KIVORA_SYMBOL_NAME(upload)
        KIVORA_SYMBOL_NAME(users)
        KIVORA_SYMBOL_NAME(warning)
        KIVORA_SYMBOL_NAME(wave)
        KIVORA_SYMBOL_NAME(arrowForward)
        KIVORA_SYMBOL_NAME(chevronEnd)
        KIVORA_SYMBOL_NAME(chevronStart)
        KIVORA_SYMBOL_NAME(hourglass)
        KIVORA_SYMBOL_NAME(mail)
        KIVORA_SYMBOL_NAME(pencil)
        KIVORA_SYMBOL_NAME(menu)
        KIVORA_SYMBOL_NAME(video)
        KIVORA_SYMBOL_NAME(bell)
        KIVORA_SYMBOL_NAME(calendar)
        KIVORA_SYMBOL_NAME(contrast)
        KIVORA_SYMBOL_NAME(door)
        KIVORA_SYMBOL_NAME(callIn)
        KIVORA_SYMBOL_NAME(callOut)
        KIVORA_SYMBOL_NAME(swap)
        KIVORA_SYMBOL_NAME(star)
        KIVORA_SYMBOL_NAME(chevronUp)
        KIVORA_SYMBOL_NAME(chevronDown)
#undef KIVORA_SYMBOL_NAME
    }
    return "";
}

QPixmap pixmap(SymbolIcon icon, int size, const QColor &color, qreal devicePixelRatio, qreal strokeWidth) {
    return line_icon::pixmap(outline(icon), size, color, devicePixelRatio, strokeWidth);
}

QIcon icon(SymbolIcon icon, const QColor &color, const QWidget *widget, int size) {
    return line_icon::icon(outline(icon), color, widget, size);
}

// Can be called again on the same label to change its symbol, since it replaces both picture and
// property. The pixel ratio is read at the time of the call, so a label that moves to a display
// with another ratio keeps its old pixmap until the next call. The property lets other code tell
// which symbol is shown, which the pixmap alone cannot.
void show(QLabel *label, SymbolIcon icon, int size, const QColor &color) {
    label->setPixmap(pixmap(icon, size, color, label->devicePixelRatioF()));
    label->setProperty("symbolIcon", QString::fromLatin1(name(icon)));
}

// The label is a fixed square of the icon's size, so layouts neither stretch nor squeeze it. Its
// parent owns it; without one, that falls to the caller.
QLabel *label(SymbolIcon icon, int size, const QColor &color, QWidget *parent) {
    auto *mark = new QLabel(parent);
    mark->setFixedSize(size, size);
    mark->setAlignment(Qt::AlignCenter);
    show(mark, icon, size, color);
    return mark;
}

} // namespace symbol_icon
