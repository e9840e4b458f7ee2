/*
 * Turns a DialIcon into a drawing. dialOutline() maps the value to SVG shape elements on a 24 by
 * 24 grid, and the two public functions hand that outline, a colour and the shared stroke width to
 * line_icon, one for a pixmap and one to draw through a painter. A new icon needs an enumerator in
 * the header and a case here.
 */
#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"

#include "core/widgets/line_icon.h"

#include <QRectF>

namespace {

// One width for both public functions, so an icon has the same stroke setting as a pixmap and when
// painted.
constexpr qreal dialIconStroke = 1.8;

// A macro, because adjacent string literals join at compile time while a const char pointer could
// not be joined that way; call, callAdd and phoneCallback build on it. The #undef after the
// function ends its reach.
#define KIVORA_HANDSET                                                                                                 \
    R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8z"/>)"

// 24 × 24 outlines, stroked with round ends.
const char *dialOutline(DialIcon icon) {
    switch (icon) {
    case DialIcon::call:
        return KIVORA_HANDSET;
    case DialIcon::callEnd:
        return R"(<path d="M2.5 13.8c5.4-5 13.6-5 19 0l-2.1 2.7-3.7-1.3-.4-2.8a11 11 0 0 0-6.6 0l-.4 2.8-3.7 1.3z"/>)";
    // The plus sits in the upper right corner: its strokes run from x 15 to 21 and from y 2.5 to
    // 8.5, crossing at (18, 5.5).
    case DialIcon::callAdd:
        return KIVORA_HANDSET R"(<path d="M18 2.5v6M15 5.5h6"/>)";
    case DialIcon::callReceived:
        return R"(<path d="M19 5L6 18M6 9v9h9"/>)";
    case DialIcon::phoneCallback:
        return KIVORA_HANDSET R"(<path d="M20.5 3.5l-5 5M15.5 4.5v4h4"/>)";
    case DialIcon::backspace:
        return R"(<path d="M8.5 5H20a1.5 1.5 0 0 1 1.5 1.5v11A1.5 1.5 0 0 1 20 19H8.5L2.5 12z"/><path d="M11 9l6 6M17 9l-6 6"/>)";
    case DialIcon::paste:
        return R"(<rect x="5" y="4.5" width="14" height="17" rx="2"/><rect x="8.5" y="2.5" width="7" height="4" rx="1"/><path d="M8.5 11.5h7M8.5 15.5h5"/>)";
    case DialIcon::close:
        return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>)";
    case DialIcon::mic:
        return R"(<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21"/>)";
    case DialIcon::micOff:
        return R"(<path d="M15 9.5V6a3 3 0 0 0-5.7-1.3M9 9v2a3 3 0 0 0 4.6 2.5M5.5 11a6.5 6.5 0 0 0 10.4 5.2M18.3 12.8c.1-.6.2-1.2.2-1.8M12 17.5V21M3.5 3.5l17 17"/>)";
    case DialIcon::dialpad:
        return R"(<circle cx="6" cy="4.5" r="1.3"/><circle cx="12" cy="4.5" r="1.3"/><circle cx="18" cy="4.5" r="1.3"/><circle cx="6" cy="10" r="1.3"/><circle cx="12" cy="10" r="1.3"/><circle cx="18" cy="10" r="1.3"/><circle cx="6" cy="15.5" r="1.3"/><circle cx="12" cy="15.5" r="1.3"/><circle cx="18" cy="15.5" r="1.3"/><circle cx="12" cy="21" r="1.3"/>)";
    case DialIcon::pause:
        return R"(<path d="M8.5 5v14M15.5 5v14"/>)";
    case DialIcon::play:
        return R"(<path d="M7 4.5v15l12-7.5z"/>)";
    case DialIcon::swapCalls:
        return R"(<path d="M4 8h14M14.5 4.5L18 8l-3.5 3.5M20 16H6M9.5 12.5L6 16l3.5 3.5"/>)";
    case DialIcon::person:
        return R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 20.5a7.5 7.5 0 0 1 15 0"/>)";
    case DialIcon::personAdd:
        return R"(<circle cx="10" cy="8" r="4"/><path d="M2.5 20.5a7.5 7.5 0 0 1 12.5-5.6M19 13.5v6M16 16.5h6"/>)";
    case DialIcon::edit:
        return R"(<path d="M4 20h4L19.5 8.5a2.8 2.8 0 0 0-4-4L4 16z"/><path d="M13.5 6.5l4 4"/>)";
    case DialIcon::keyboard:
        return R"(<rect x="2.5" y="6" width="19" height="12" rx="2"/><path d="M6 10h.01M9.5 10h.01M13 10h.01M16.5 10h.01M6 14h.01M18 14h.01M9 14h6"/>)";
    case DialIcon::keyboardHide:
        return R"(<rect x="2.5" y="3" width="19" height="11" rx="2"/><path d="M6 7h.01M9.5 7h.01M13 7h.01M16.5 7h.01M8.5 10.5h7M9 17.5l3 3 3-3"/>)";
    case DialIcon::error:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5M12 16.5h.01"/>)";
    case DialIcon::speakerOff:
        return R"(<path d="M3.5 9.5h3.5l5-4v13l-5-4H3.5z"/><path d="M16 9.5l5 5M21 9.5l-5 5"/>)";
    }
    // Reached just for a value outside the enum. With no default label in the switch, compilers
    // can warn about an enumerator that lacks a case.
    return "";
}

#undef KIVORA_HANDSET

} // namespace

QPixmap dialIcon(DialIcon icon, int size, const QColor &color, qreal devicePixelRatio) {
    return line_icon::pixmap(dialOutline(icon), size, color, devicePixelRatio, dialIconStroke);
}

void paintDialIcon(QPainter &painter, const QRectF &rect, DialIcon icon, const QColor &color) {
    line_icon::paint(painter, rect, dialOutline(icon), color, dialIconStroke);
}
