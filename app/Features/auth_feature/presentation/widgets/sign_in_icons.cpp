/*
 * Maps each icon to the body of a small SVG drawing and passes it to line_icon, which paints it or
 * returns it as a pixmap. The outlines hold shapes only; colour and stroke width travel as
 * separate arguments, so one outline serves every colour and thickness.
 */
#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"

#include "core/widgets/line_icon.h"

namespace {

// 24 × 24 outlines, stroked with round ends.
const char *outline(SignInIcon icon) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new icon that has no outline yet. The results are string literals, which live as long as
    // the program and need no freeing.
    switch (icon) {
    case SignInIcon::building:
        return R"(<rect x="4" y="3" width="16" height="18" rx="1.5"/><path d="M8.5 7h1.5M14 7h1.5M8.5 11h1.5M14 11h1.5M8.5 15h1.5M14 15h1.5M10 21v-3h4v3"/>)";
    case SignInIcon::mail:
        // The flap runs from (3.5, 6.5) down to (12, 12.5) and up again to (20.5, 6.5),
        // symmetrical about the middle of the 24-unit box.
        return R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3.5 6.5l8.5 6 8.5-6"/>)";
    case SignInIcon::lock:
        return R"(<rect x="4.5" y="10.5" width="15" height="10.5" rx="2"/><path d="M8 10.5V7a4 4 0 0 1 8 0v3.5M12 14.5v2.5"/>)";
    case SignInIcon::eye:
        return R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)";
    case SignInIcon::eyeOff:
        // The same eye as above plus a stroke from (3.5, 3.5) to (20.5, 20.5). Change both
        // together, or the eye shifts when one icon replaces the other.
        return R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/><path d="M3.5 3.5l17 17"/>)";
    case SignInIcon::server:
        // The half-unit strokes become dots through their round ends.
        return R"(<rect x="3" y="3" width="18" height="7.5" rx="2"/><rect x="3" y="13.5" width="18" height="7.5" rx="2"/><path d="M7 6.75h.5M7 17.25h.5M11 6.75h6M11 17.25h6"/>)";
    case SignInIcon::cloud:
        return R"(<path d="M7.2 19h10.3a4.5 4.5 0 0 0 .7-8.95A6.2 6.2 0 0 0 6.3 9.3 4.85 4.85 0 0 0 7.2 19z"/>)";
    case SignInIcon::phoneCall:
        return R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8z"/><path d="M14.5 3a6.5 6.5 0 0 1 6.5 6.5M14.5 6.5a3 3 0 0 1 3 3"/>)";
    case SignInIcon::shield:
        return R"(<path d="M12 21.5s8-3.8 8-9.8V5.3L12 2.5 4 5.3v6.4c0 6 8 9.8 8 9.8z"/><path d="M8.8 12l2.2 2.2 4.3-4.4"/>)";
    case SignInIcon::devices:
        return R"(<rect x="2" y="4" width="13.5" height="10.5" rx="1.5"/><path d="M5.5 19h6.5M8.75 14.5V19"/><rect x="17" y="8.5" width="5" height="11.5" rx="1.2"/>)";
    case SignInIcon::users:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20v-.8A5.2 5.2 0 0 1 7.7 14h2.6a5.2 5.2 0 0 1 5.2 5.2v.8M16 4.6a3.5 3.5 0 0 1 0 6.8M21.5 20v-.8a5.2 5.2 0 0 0-3.4-4.9"/>)";
    case SignInIcon::check:
        return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    case SignInIcon::close:
        return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>)";
    case SignInIcon::chevronLeft:
        // Mirrors chevronRight about x = 12: the tip is at 8 here and at 16 there. Nothing here
        // looks at the reading direction, so the caller picks the side.
        return R"(<path d="M14.5 5.5L8 12l6.5 6.5"/>)";
    case SignInIcon::chevronRight:
        return R"(<path d="M9.5 5.5L16 12l-6.5 6.5"/>)";
    case SignInIcon::arrowRight:
        return R"(<path d="M4.5 12h15M13.5 6l6 6-6 6"/>)";
    case SignInIcon::errorOutline:
        // The radius of 9.25 leaves 2.75 units to the edge of the box, room for the stroke's outer
        // half.
        return R"(<circle cx="12" cy="12" r="9.25"/><path d="M12 7.5v5.5M12 16.5v.3"/>)";
    case SignInIcon::business:
        return R"(<rect x="3" y="7" width="18" height="13" rx="2"/><path d="M8.5 7V5.5A1.5 1.5 0 0 1 10 4h4a1.5 1.5 0 0 1 1.5 1.5V7M3 12.5h18"/>)";
    case SignInIcon::warning:
        return R"(<path d="M10.3 4.2L2.6 17.5A2 2 0 0 0 4.3 20.5h15.4a2 2 0 0 0 1.7-3L13.7 4.2a2 2 0 0 0-3.4 0z"/><path d="M12 9.5v4.5M12 17v.3"/>)";
    case SignInIcon::personRemove:
        // The person is the front figure of the users icon, unchanged; the minus sign takes the
        // place of the second figure.
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20v-.8A5.2 5.2 0 0 1 7.7 14h2.6a5.2 5.2 0 0 1 5.2 5.2v.8M16 11h6"/>)";
    case SignInIcon::qrCode:
        return R"(<rect x="3" y="3" width="7" height="7" rx="1"/><rect x="14" y="3" width="7" height="7" rx="1"/><rect x="3" y="14" width="7" height="7" rx="1"/><path d="M14 14h3v3h-3zM20.5 14v.3M17 17.5h3.5V21M14 20.5v.5"/>)";
    case SignInIcon::cameraOff:
        return R"(<path d="M3 3l18 18M9 5h6l1.5 2.5H19A1.5 1.5 0 0 1 20.5 9v7.5M17.5 19.5h-13A1.5 1.5 0 0 1 3 18V9a1.5 1.5 0 0 1 1.5-1.5h1.5M9.8 10.3a3 3 0 0 0 4 4"/>)";
    case SignInIcon::trash:
        return R"(<path d="M4 7h16M9.5 7V4.5h5V7M6 7l1 13h10l1-13M10 11v5.5M14 11v5.5"/>)";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the outline then
    // has no shapes.
    return "";
}

} // namespace

namespace signin {

void paintIcon(QPainter &painter, const QRectF &rect, SignInIcon icon, const QColor &color, qreal strokeWidth) {
    line_icon::paint(painter, rect, outline(icon), color, strokeWidth);
}

// The pixel ratio comes before the stroke width, and both are qreal, so swapped arguments would
// still compile.
QPixmap iconPixmap(SignInIcon icon, int size, const QColor &color, qreal devicePixelRatio, qreal strokeWidth) {
    return line_icon::pixmap(outline(icon), size, color, devicePixelRatio, strokeWidth);
}

} // namespace signin
