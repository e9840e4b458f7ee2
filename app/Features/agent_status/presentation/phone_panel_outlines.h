/*
 * Holds SVG shape fragments (path, circle and rect elements) as string constants, one per icon.
 * The fragments have no enclosing svg element, size, colour or stroke width, so whatever draws
 * them has to supply these. Coordinates run from 0 to 24 on both axes, and a new icon must keep to
 * that grid to match the others in scale. The constants point to string literals, which live as
 * long as the program, so the pointers can be kept without copying.
 */
#pragma once

// Line-icon outlines (24 × 24, stroked) of the phone panel's status selector, call history and
// phone-only window, for line_icon::paint and line_icon::pixmap.
namespace phone_outline {

// The slash runs from (3,3) to (21,21), and the two upper arcs are each drawn as two pieces with a
// gap.
inline constexpr const char *wifiOff =
    R"(<path d="M3 3l18 18M8.5 16.5a5 5 0 0 1 7 0M5 12.8a10 10 0 0 1 4.2-2.4M19 12.8a10 10 0 0 0-2.6-1.8M2 9.2a15 15 0 0 1 4.6-2.9M22 9.2A15 15 0 0 0 11 5.1"/><circle cx="12" cy="19.5" r="0.6"/>)";
inline constexpr const char *refresh = R"(<path d="M20 11.5A8 8 0 1 0 17.7 17.6M20 4.5v7h-7"/>)";
inline constexpr const char *chevronDown = R"(<path d="M6 9.5l6 6 6-6"/>)";
// Mirrors chevronDown about y = 12: its ends lie at 14.5 and its tip at 8.5, against 9.5 and 15.5.
// Change both together, or the arrow shifts when one replaces the other.
inline constexpr const char *chevronUp = R"(<path d="M6 14.5l6-6 6 6"/>)";
inline constexpr const char *check = R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
inline constexpr const char *history = R"(<path d="M3.5 12a8.5 8.5 0 1 0 2.5-6M3.5 4v4h4M12 7.5V12l3 2"/>)";
inline constexpr const char *callReceived = R"(<path d="M19 5L6 18M6 9v9h9"/>)";
// Points up and right to (18,6), while callReceived points down and left to (6,18).
inline constexpr const char *callMade = R"(<path d="M5 19L18 6M9 6h9v9"/>)";
inline constexpr const char *callMissed = R"(<path d="M3 8l9 9 9-9M3 8h5M3 8v5"/>)";
inline constexpr const char *phone =
    R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8z"/>)";
inline constexpr const char *copy =
    R"(<rect x="8.5" y="8.5" width="12" height="12" rx="2"/><path d="M15.5 8.5V5.5a2 2 0 0 0-2-2h-8a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h3"/>)";
inline constexpr const char *clock = R"(<circle cx="12" cy="12" r="8.5"/><path d="M12 7.5V12l3 2"/>)";
inline constexpr const char *headphones =
    R"(<path d="M4 17v-4a8 8 0 0 1 16 0v4"/><rect x="3" y="14" width="4.5" height="7" rx="1.5"/><rect x="16.5" y="14" width="4.5" height="7" rx="1.5"/>)";
inline constexpr const char *settings =
    R"(<circle cx="12" cy="12" r="3"/><path d="M12 2.8v2.4M12 18.8v2.4M2.8 12h2.4M18.8 12h2.4M5.5 5.5l1.7 1.7M16.8 16.8l1.7 1.7M5.5 18.5l1.7-1.7M16.8 7.2l1.7-1.7"/><circle cx="12" cy="12" r="6.8"/>)";
inline constexpr const char *close = R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>)";
inline constexpr const char *play = R"(<path d="M8 5.5v13l10.5-6.5z"/>)";
inline constexpr const char *download = R"(<path d="M12 4v11M7 10.5l5 5 5-5M4.5 19.5h15"/>)";
// Same arrow as download, with the base line from 4.5 to 19.5 cut into three dashes.
inline constexpr const char *downloading =
    R"(<path d="M12 4v11M7 10.5l5 5 5-5"/><path d="M4.5 19.5h4M11 19.5h2M15.5 19.5h4"/>)";
inline constexpr const char *musicOff =
    R"(<path d="M9 17.5V6l10-2v9.5M3 3l18 18"/><circle cx="6.5" cy="17.5" r="2.5"/><circle cx="16.5" cy="15.5" r="2.5"/>)";
inline constexpr const char *error = R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5M12 16.3v.2"/>)";
inline constexpr const char *timer = R"(<circle cx="12" cy="13.5" r="7.5"/><path d="M12 9.5v4l2.5 1.5M9.5 2.5h5"/>)";
inline constexpr const char *bell = R"(<path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15zM10 20.5a2 2 0 0 0 4 0"/>)";
inline constexpr const char *person = R"(<circle cx="12" cy="8" r="3.8"/><path d="M4.5 20.5a7.5 7.5 0 0 1 15 0"/>)";
inline constexpr const char *soundWave = R"(<path d="M3 12h1.5M6.5 8v8M10 4.5v15M13.5 7v10M17 9.5v5M20.5 11.5v1"/>)";
inline constexpr const char *menuOpen = R"(<path d="M4 6.5h16M4 12h10M4 17.5h16M17 9.5l3 2.5-3 2.5"/>)";

} // namespace phone_outline
