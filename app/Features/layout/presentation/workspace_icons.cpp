/*
 * Draws the workspace's line icons from vector outlines held as text. workspaceIcon() looks up the
 * outline for an icon value and passes it to line_icon::pixmap with the caller's size, colour,
 * pixel ratio and stroke width. The outlines are bare SVG shapes with no root element and no
 * colour or stroke width of their own, so one text serves different sizes and both themes. Nothing
 * is stored here: each call starts again from the icon value.
 */
#include "Features/layout/presentation/workspace_icons.h"

#include "core/widgets/line_icon.h"

namespace {

// 24 × 24 outlines, stroked with round ends.
const char *workspaceOutline(WorkspaceIcon icon) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out an icon added without an outline. Each case returns a string literal, which lives as
    // long as the program, so callers must not free it.
    switch (icon) {
    case WorkspaceIcon::dashboard:
        // Both columns run from 3.5 to 20.5 with a gap of 3: on the left 3.5 + 9 = 12.5, then
        // 15.5; on the right 3.5 + 5 = 8.5, then 11.5.
        return R"(<rect x="3.5" y="3.5" width="7" height="9" rx="1.2"/><rect x="13.5" y="3.5" width="7" height="5" rx="1.2"/><rect x="13.5" y="11.5" width="7" height="9" rx="1.2"/><rect x="3.5" y="15.5" width="7" height="5" rx="1.2"/>)";
    case WorkspaceIcon::personSearch:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20v-.8A5.2 5.2 0 0 1 7.7 14h2.3"/><circle cx="16.5" cy="16" r="3"/><path d="M18.7 18.2l2.3 2.3"/>)";
    case WorkspaceIcon::contacts:
        return R"(<rect x="4" y="3" width="16" height="18" rx="2"/><circle cx="12" cy="10" r="2.8"/><path d="M7.5 17.5a4.5 4.5 0 0 1 9 0M2.5 7h3M2.5 12h3M2.5 17h3"/>)";
    case WorkspaceIcon::ticket:
        // The two radius 2.5 arcs have sweep flag 0, which bends them inwards as the ticket's
        // notches; with 1 they would bulge out.
        return R"(<path d="M3 7.5A1.5 1.5 0 0 1 4.5 6h15A1.5 1.5 0 0 1 21 7.5v2a2.5 2.5 0 0 0 0 5v2a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 16.5v-2a2.5 2.5 0 0 0 0-5z"/><path d="M14.5 6v12" stroke-dasharray="2 2"/>)";
    case WorkspaceIcon::phoneCallback:
        // The handset path is repeated letter for letter in forwardedCall, phone, phoneOff and
        // phoneInTalk, so a change to its shape has to be made in all five.
        return R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8z"/><path d="M20.5 3.5l-5 5M15.5 4.5v4h4"/>)";
    case WorkspaceIcon::callReceived:
        return R"(<path d="M19 5L6 18M6 9v9h9"/>)";
    case WorkspaceIcon::callMissed:
        return R"(<path d="M3 8l9 9 9-9M3 8h5M3 8v5"/>)";
    case WorkspaceIcon::callMade:
        return R"(<path d="M5 19L18 6M9 6h9v9"/>)";
    case WorkspaceIcon::forwardedCall:
        return R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8z"/><path d="M14.5 6h6.5M18 3l3 3-3 3"/>)";
    case WorkspaceIcon::calendar:
        return R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 9.5h17M8 3v4M16 3v4M7.5 13h2M11 13h2M14.5 13h2M7.5 16.5h2M11 16.5h2"/>)";
    case WorkspaceIcon::insights:
        return R"(<path d="M3.5 17.5l5-5.5 4 3.5 7.5-8.5"/><circle cx="3.5" cy="17.5" r="1"/><circle cx="20" cy="7" r="1"/><path d="M17 3.5l.6 1.4 1.4.6-1.4.6-.6 1.4"/>)";
    case WorkspaceIcon::barChart:
        return R"(<path d="M4 20.5h16M6.5 17V11M11 17V5.5M15.5 17v-8M20 17v-4"/>)";
    case WorkspaceIcon::gear:
        // The spokes start on the outer ring: the top one ends at y = 5.2, and 12 - 5.2 = 6.8, the
        // ring's radius. Change both together.
        return R"(<circle cx="12" cy="12" r="3"/><path d="M12 2.8v2.4M12 18.8v2.4M2.8 12h2.4M18.8 12h2.4M5.5 5.5l1.7 1.7M16.8 16.8l1.7 1.7M5.5 18.5l1.7-1.7M16.8 7.2l1.7-1.7"/><circle cx="12" cy="12" r="6.8"/>)";
    case WorkspaceIcon::phone:
        return R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8z"/>)";
    case WorkspaceIcon::phoneOff:
        return R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8z"/><path d="M3 3l18 18"/>)";
    case WorkspaceIcon::phoneInTalk:
        // Both sound waves are quarter circles around (14.5, 9.5), with radii 6.5 and 3.
        return R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8z"/><path d="M14.5 3a6.5 6.5 0 0 1 6.5 6.5M14.5 6.5a3 3 0 0 1 3 3"/>)";
    case WorkspaceIcon::chevronRight:
        return R"(<path d="M9.5 5.5L16 12l-6.5 6.5"/>)";
    case WorkspaceIcon::doubleArrowLeft:
        return R"(<path d="M12 6l-6 6 6 6M18.5 6l-6 6 6 6"/>)";
    case WorkspaceIcon::doubleArrowRight:
        // Mirrors doubleArrowLeft about x = 12: its 18.5 becomes 24 - 18.5 = 5.5.
        return R"(<path d="M12 6l6 6-6 6M5.5 6l6 6-6 6"/>)";
    case WorkspaceIcon::history:
        return R"(<path d="M3.5 12a8.5 8.5 0 1 0 2.5-6M3.5 4v4h4M12 7.5V12l3 2"/>)";
    case WorkspaceIcon::dialpad:
        return R"(<circle cx="6" cy="4.5" r="1.3"/><circle cx="12" cy="4.5" r="1.3"/><circle cx="18" cy="4.5" r="1.3"/><circle cx="6" cy="10" r="1.3"/><circle cx="12" cy="10" r="1.3"/><circle cx="18" cy="10" r="1.3"/><circle cx="6" cy="15.5" r="1.3"/><circle cx="12" cy="15.5" r="1.3"/><circle cx="18" cy="15.5" r="1.3"/><circle cx="12" cy="21" r="1.3"/>)";
    case WorkspaceIcon::close:
        return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>)";
    case WorkspaceIcon::lock:
        return R"(<rect x="4.5" y="10.5" width="15" height="10.5" rx="2"/><path d="M8 10.5V7a4 4 0 0 1 8 0v3.5M12 14.5v2.5"/>)";
    case WorkspaceIcon::supportAgent:
        return R"(<path d="M4.5 13v-1.5a7.5 7.5 0 0 1 15 0V13"/><rect x="3" y="12.5" width="3.5" height="5.5" rx="1.2"/><rect x="17.5" y="12.5" width="3.5" height="5.5" rx="1.2"/><path d="M19 18a3.5 3.5 0 0 1-3.5 3H13"/><circle cx="12" cy="11.5" r="2.8"/>)";
    case WorkspaceIcon::refresh:
        return R"(<path d="M20 11.5A8 8 0 1 0 17.7 17.6M20 4.5v7h-7"/>)";
    case WorkspaceIcon::check:
        return R"(<circle cx="12" cy="12" r="9.25"/><path d="M7.5 12.3l3 3 6-6.3"/>)";
    case WorkspaceIcon::analyticsOff:
        return R"(<rect x="3.5" y="3.5" width="17" height="17" rx="2"/><path d="M8 16.5v-4M12 16.5v-8M16 16.5v-6M3.5 3.5l17 17"/>)";
    case WorkspaceIcon::groupOff:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20v-.8A5.2 5.2 0 0 1 7.7 14h2.6a5.2 5.2 0 0 1 5.2 5.2v.8M16 4.6a3.5 3.5 0 0 1 0 6.8M3 3l18 18"/>)";
    }
    // Reached only by a value that no case names; running off the end without a return would be
    // undefined behaviour.
    return "";
}

} // namespace

QPixmap workspaceIcon(WorkspaceIcon icon, int size, const QColor &color, qreal devicePixelRatio, qreal strokeWidth) {
    return line_icon::pixmap(workspaceOutline(icon), size, color, devicePixelRatio, strokeWidth);
}
