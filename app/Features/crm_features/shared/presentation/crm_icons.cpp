/*
 * Turns a CrmIcon value into a coloured pixmap or a QIcon. Each value maps to a string of SVG
 * elements without a root element, colour or stroke width; crmIcon hands that string to
 * line_icon::pixmap together with the size, colour, pixel ratio and stroke width. crmIconSet takes
 * the same path and wraps the pixmap. No state is kept here, so a different colour or size means
 * another call.
 */
#include "Features/crm_features/shared/presentation/crm_icons.h"

#include "core/widgets/line_icon.h"

namespace {

// 24 × 24 outlines, stroked with round ends.
const char *crmOutline(CrmIcon icon) {
    // There is no default label, so a compiler that checks enum switches can point at an
    // enumerator added without an outline.
    switch (icon) {
    case CrmIcon::person:
        // The arc spans 15 units, from x 4.5 to 19.5, with a radius of 7.5: an exact half circle
        // centred under the head at x 12.
        return R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 20.5a7.5 7.5 0 0 1 15 0"/>)";
    case CrmIcon::phone:
        return R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8z"/>)";
    case CrmIcon::mail:
        return R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3.5 6.5l8.5 6.5 8.5-6.5"/>)";
    case CrmIcon::work:
        return R"(<rect x="3" y="7" width="18" height="13" rx="2"/><path d="M8.5 7V5.5A1.5 1.5 0 0 1 10 4h4a1.5 1.5 0 0 1 1.5 1.5V7M3 12.5h18"/>)";
    case CrmIcon::place:
        return R"(<path d="M12 21s-6.5-6-6.5-11a6.5 6.5 0 0 1 13 0c0 5-6.5 11-6.5 11z"/><circle cx="12" cy="10" r="2.3"/>)";
    case CrmIcon::classification:
        return R"(<path d="M3.5 12.5V4.5a1 1 0 0 1 1-1h8l8 8-9 9z"/><circle cx="8" cy="8" r="1.3"/>)";
    case CrmIcon::assistant:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0M16.5 5l1 2 2 1-2 1-1 2-1-2-2-1 2-1z"/>)";
    case CrmIcon::generic:
        return R"(<rect x="4" y="4" width="16" height="16" rx="2.5"/><path d="M8 9h8M8 12.5h8M8 16h5"/>)";
    case CrmIcon::region:
        // Both meridians join the same two points with the same radius of 13; only the sweep flag,
        // 1 or 0, makes one bulge right and the other left.
        return R"(<circle cx="12" cy="12" r="8.5"/><path d="M3.5 12h17M12 3.5a13 13 0 0 1 0 17M12 3.5a13 13 0 0 0 0 17"/>)";
    case CrmIcon::status:
        // The same outline as check, so a change made here alone makes the two differ.
        return R"(<circle cx="12" cy="12" r="8.5"/><path d="M8 12.5l2.7 2.7L16.5 9"/>)";
    case CrmIcon::source:
        return R"(<path d="M4 20V10M10 20V4M16 20v-7M4 20h16"/>)";
    case CrmIcon::language:
        return R"(<path d="M4 5.5h9M8.5 3.5v2M11 5.5c-1 4-3.5 7-7 8.5M6.5 9c1 2 2.8 3.6 5 4.5M13 20.5l3.5-9 3.5 9M14.2 17.5h4.6"/>)";
    case CrmIcon::notes:
        return R"(<path d="M6 3.5h8.5l4 4V20a.5.5 0 0 1-.5.5H6a.5.5 0 0 1-.5-.5V4a.5.5 0 0 1 .5-.5zM14 3.5v4.5h4.5M8.5 12h7M8.5 15.5h7"/>)";
    case CrmIcon::calendar:
        return R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 9.5h17M8 3v4M16 3v4M7.5 13h2M11 13h2M14.5 13h2M7.5 16.5h2M11 16.5h2"/>)";
    case CrmIcon::owner:
        return R"(<circle cx="10" cy="8" r="3.5"/><path d="M3.5 20a6.5 6.5 0 0 1 10-5.5M15 18l2 2 4-4.5"/>)";
    case CrmIcon::edit:
        return R"(<path d="M4 20h4L19 9a2.1 2.1 0 0 0-3-3L5 17z"/><path d="M14 8l3 3"/>)";
    case CrmIcon::trash:
        return R"(<path d="M4 7h16M9.5 7V4.5h5V7M6.5 7l1 13h9l1-13M10 11v5.5M14 11v5.5"/>)";
    case CrmIcon::plus:
        return R"(<path d="M12 5v14M5 12h14"/>)";
    case CrmIcon::table:
        return R"(<rect x="3.5" y="4.5" width="17" height="15" rx="1.5"/><path d="M3.5 9.5h17M3.5 14.5h17M9 9.5v10"/>)";
    case CrmIcon::grid:
        return R"(<rect x="4" y="4" width="7" height="7" rx="1.3"/><rect x="13" y="4" width="7" height="7" rx="1.3"/><rect x="4" y="13" width="7" height="7" rx="1.3"/><rect x="13" y="13" width="7" height="7" rx="1.3"/>)";
    case CrmIcon::search:
        return R"(<circle cx="11" cy="11" r="6.5"/><path d="M16 16l4.5 4.5"/>)";
    case CrmIcon::close:
        return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>)";
    case CrmIcon::refresh:
        return R"(<path d="M20 11.5A8 8 0 1 0 17.7 17.6M20 4.5v7h-7"/>)";
    case CrmIcon::back:
        return R"(<path d="M19.5 12h-15M10.5 6l-6 6 6 6"/>)";
    case CrmIcon::check:
        return R"(<circle cx="12" cy="12" r="8.5"/><path d="M8 12.5l2.7 2.7L16.5 9"/>)";
    case CrmIcon::alert:
        // The dot is a line only 0.2 units long, which its round ends make visible.
        return R"(<circle cx="12" cy="12" r="8.5"/><path d="M12 7.5v5.5M12 16.3v.2"/>)";
    case CrmIcon::chevronDown:
        return R"(<path d="M6 9.5l6 6 6-6"/>)";
    case CrmIcon::contacts:
        return R"(<rect x="4" y="3" width="16" height="18" rx="2"/><circle cx="12" cy="10" r="2.8"/><path d="M7.5 17.5a4.5 4.5 0 0 1 9 0M2.5 7h3M2.5 12h3M2.5 17h3"/>)";
    case CrmIcon::save:
        return R"(<path d="M5 3.5h11.5l3 3V19a1.5 1.5 0 0 1-1.5 1.5H5A1.5 1.5 0 0 1 3.5 19V5A1.5 1.5 0 0 1 5 3.5z"/><path d="M7.5 3.5v5h8v-5M7.5 20.5v-6h9v6"/>)";
    case CrmIcon::personAdd:
        return R"(<circle cx="10" cy="8" r="3.8"/><path d="M3 20a7 7 0 0 1 12.5-4.3M18.5 13.5v6M15.5 16.5h6"/>)";
    }
    // Reached only by a value that is no enumerator, which a cast from int can produce. It also
    // keeps the function from ending without a return value.
    return R"(<circle cx="12" cy="12" r="8"/>)";
}

} // namespace

// Callers give size as the side wanted on the page and the screen's ratio beside it, not
// multiplied in.
QPixmap crmIcon(CrmIcon icon, int size, const QColor &color, qreal devicePixelRatio, qreal strokeWidth) {
    return line_icon::pixmap(crmOutline(icon), size, color, devicePixelRatio, strokeWidth);
}

// The QIcon holds this one pixmap with its colour drawn in, at the default stroke width. A button
// whose colour depends on its state needs a new set at each change, as paintToggle does.
QIcon crmIconSet(CrmIcon icon, int size, const QColor &color, qreal devicePixelRatio) {
    return QIcon(crmIcon(icon, size, color, devicePixelRatio));
}
