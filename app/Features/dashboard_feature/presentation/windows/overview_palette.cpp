/*
 * Turns the words that arrive with statuses, channels and agents into colours and icons, draws
 * those icons, and gathers the colours for the current theme. The word functions share one
 * lower-casing helper, and each ends in a fallback, so an unknown or absent word still gets a
 * colour or icon. iconPixmap takes an icon from the workspace set if it is there, and otherwise
 * draws it here. Nothing is cached or kept between calls.
 */
#include "Features/dashboard_feature/presentation/windows/overview_palette.h"

#include "Features/layout/presentation/workspace_icons.h"
#include "core/theme/active_theme.h"
#include "core/widgets/line_icon.h"

#include <QPainter>
#include <QWidget>

namespace overview {

namespace {

// An absent text becomes an empty one, which matches none of the words tested below and so ends in
// the caller's fallback.
QString lowered(const std::optional<QString> &text) { return text ? text->toLower() : QString(); }

// SVG elements for the icons that the workspace set does not supply. The null result is for those
// it does supply, which iconPixmap has handled before it asks here.
const char *overviewOutline(Icon icon) {
    switch (icon) {
    case Icon::checkCircle:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M8 12.5l2.7 2.7L16.5 9.5"/>)";
    case Icon::clock:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)";
    case Icon::doNotDisturb:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M7.5 12h9"/>)";
    case Icon::coffee:
        return R"(<path d="M4 9h12v5a5 5 0 0 1-5 5H9a5 5 0 0 1-5-5z"/><path d="M16 10.5h1.5a2.5 2.5 0 0 1 0 5H16M7.5 3.5v2.5M10.5 3.5v2.5M13.5 3.5v2.5"/>)";
    case Icon::group:
        return R"(<circle cx="9" cy="8" r="3"/><circle cx="17" cy="9" r="2.4"/><path d="M3 19a6 6 0 0 1 12 0M14.5 14.2A4.5 4.5 0 0 1 21 18.5"/>)";
    case Icon::power:
        return R"(<path d="M12 3v8"/><path d="M6.3 7a8 8 0 1 0 11.4 0"/>)";
    case Icon::filledCircle:
        return R"(<circle cx="12" cy="12" r="6" fill="currentColor"/>)";
    case Icon::eye:
        return R"(<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/>)";
    case Icon::timer:
        return R"(<circle cx="12" cy="13.5" r="7.5"/><path d="M12 13.5V9.5M9.5 2.5h5M18.5 6.5l1.5-1.5"/>)";
    case Icon::people:
        return R"(<circle cx="9" cy="8" r="3.2"/><path d="M2.5 19.5a6.5 6.5 0 0 1 13 0"/><circle cx="17.5" cy="9" r="2.5"/><path d="M16 14a5 5 0 0 1 5.5 5"/>)";
    case Icon::radio:
        return R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="2" stroke-width="4"/>)";
    case Icon::chevronDown:
        return R"(<path d="M6 9.5l6 6 6-6"/>)";
    case Icon::arrowOutward:
        return R"(<path d="M7 17L17 7M8.5 7H17v8.5"/>)";
    case Icon::arrowBack:
        return R"(<path d="M20 12H4.5M10.5 6l-6 6 6 6"/>)";
    case Icon::trendingUp:
        return R"(<path d="M3 17l6-6 4 4 8-8"/><path d="M15 7h6v6"/>)";
    case Icon::liveChannels:
        return R"(<circle cx="12" cy="12" r="2.5"/><path d="M7.8 7.8a6 6 0 0 0 0 8.4M16.2 7.8a6 6 0 0 1 0 8.4M4.9 4.9a10 10 0 0 0 0 14.2M19.1 4.9a10 10 0 0 1 0 14.2"/>)";
    default:
        return nullptr;
    }
}

// An empty result sends iconPixmap on to the outlines above. A new Icon needs a case in one of the
// two switches, or iconPixmap passes a null outline on.
std::optional<WorkspaceIcon> sharedIcon(Icon icon) {
    switch (icon) {
    case Icon::callReceived:
        return WorkspaceIcon::callReceived;
    case Icon::callMade:
        return WorkspaceIcon::callMade;
    case Icon::callMissed:
        return WorkspaceIcon::callMissed;
    case Icon::phone:
        return WorkspaceIcon::phone;
    case Icon::phoneOff:
        return WorkspaceIcon::phoneOff;
    case Icon::refresh:
        return WorkspaceIcon::refresh;
    case Icon::dashboard:
        return WorkspaceIcon::dashboard;
    case Icon::check:
        return WorkspaceIcon::check;
    case Icon::gear:
        return WorkspaceIcon::gear;
    case Icon::barChart:
        return WorkspaceIcon::barChart;
    default:
        return std::nullopt;
    }
}

} // namespace

// The whole word has to match: "Green" gives green, but "light green" gives the brand colour, as
// does no word at all.
QColor statusColor(const std::optional<QString> &colorWord) {
    const QString word = lowered(colorWord);
    if (word == u"green")
        return green;
    if (word == u"orange")
        return amber;
    if (word == u"red")
        return red;
    if (word == u"blue")
        return blue;
    if (word == u"gray" || word == u"grey")
        return grey;
    return brand;
}

Icon statusIcon(const std::optional<QString> &name) {
    const QString text = lowered(name);
    // Finds the word anywhere in the name. The name is already in lower case, so the words passed
    // in must be too.
    const auto has = [&text](const char *word) { return text.contains(QLatin1String(word)); };
    if (has("available") || has("avail"))
        return Icon::checkCircle;
    if (has("away") || has("brb"))
        return Icon::clock;
    if (has("busy") || has("dnd"))
        return Icon::doNotDisturb;
    // The order of the tests decides names with several words: "Lunch meeting" gets the coffee cup
    // because this test comes before the one for "meeting".
    if (has("break") || has("lunch"))
        return Icon::coffee;
    if (has("meeting"))
        return Icon::group;
    if (has("offline"))
        return Icon::power;
    return Icon::filledCircle;
}

QColor directionColor(const std::optional<QString> &direction) {
    // Any direction other than "inbound", including none, counts as outgoing. directionIcon makes
    // the same test, so that green goes with the received arrow and blue with the made arrow;
    // change them together.
    return lowered(direction) == u"inbound" ? green : blue;
}

Icon directionIcon(const std::optional<QString> &direction) {
    return lowered(direction) == u"inbound" ? Icon::callReceived : Icon::callMade;
}

bool channelIsUp(const std::optional<QString> &status) { return lowered(status) == u"up"; }

// Green stands for the same word that channelIsUp tests. A status that is neither up nor ringing,
// or is absent, is grey.
QColor channelStatusColor(const std::optional<QString> &status) {
    const QString word = lowered(status);
    if (word == u"up")
        return green;
    if (word == u"ringing" || word == u"ring")
        return amber;
    return grey;
}

// Compares the whole word, unlike statusIcon: "Paused" gives amber, while "paused for lunch" falls
// through to blue.
QColor agentStateColor(const std::optional<QString> &stateWord) {
    const QString word = lowered(stateWord);
    if (word == u"avail")
        return green;
    if (word == u"offline")
        return slate;
    if (word == u"busy")
        return red;
    if (word == u"paused")
        return amber;
    return blue;
}

QPixmap iconPixmap(Icon icon, int size, const QColor &color, qreal devicePixelRatio) {
    if (const auto shared = sharedIcon(icon))
        return workspaceIcon(*shared, size, color, devicePixelRatio);
    if (icon == Icon::filledCircle) { // a plain disc needs no outline
        // The bitmap is sized in device pixels and then given its ratio, so the painter works in
        // logical units: size 24 at ratio 1.5 makes 36 x 36 pixels, and the disc is drawn at 6, 6
        // with a width of 12, half the icon. The ratio has to be set before the painter is opened.
        QPixmap disc(QSize(size, size) * devicePixelRatio);
        disc.setDevicePixelRatio(devicePixelRatio);
        // A new pixmap has undefined contents, which would show around the disc.
        disc.fill(Qt::transparent);
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(size * 0.25, size * 0.25, size * 0.5, size * 0.5));
        return disc;
    }
    return line_icon::pixmap(overviewOutline(icon), size, color, devicePixelRatio, 1.8);
}

Qt::Alignment startSide(const QWidget *view) {
    // The side is worked out here from the view's direction, and AlignAbsolute keeps Qt from
    // mirroring it again for right-to-left text.
    return Qt::AlignAbsolute | (view->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

Qt::Alignment endSide(const QWidget *view) {
    return Qt::AlignAbsolute | (view->layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
}

// Returns a copy that does not follow later theme changes, so a view has to ask again to pick them
// up, as the loading view does on each paint. Both branches set the same nine colours; a new one
// needs a value in each, or it stays an invalid QColor in one theme.
Look Look::of(const QWidget *context) {
    const ThemeData &theme = ActiveTheme::of(context);
    Look look;
    look.dark = theme.isDark();
    look.accent = theme.primaryColor;
    if (look.dark) {
        look.pageTop = QColor(0x0F, 0x17, 0x2A);
        look.pageBottom = QColor(0x11, 0x18, 0x27);
        // The fourth value is the alpha: 0xF2 is 242 of 255, about 95%, so a little of the page
        // shows through the card.
        look.card = QColor(0x1E, 0x29, 0x3B, 0xF2);
        look.cardBorder = QColor(0xFF, 0xFF, 0xFF, 0x1A);
        look.shadow = QColor(0, 0, 0, 0x59);
        look.text = QColor(0xF1, 0xF5, 0xF9);
        look.mutedText = QColor(0x94, 0xA3, 0xB8);
        // Borders, dividers and hover are faint overlays: white on the dark theme, dark navy on
        // the light one. They tint whatever lies under them, here by 0x14, 20 of 255 or about 8%.
        look.divider = QColor(0xFF, 0xFF, 0xFF, 0x14);
        look.hover = QColor(0xFF, 0xFF, 0xFF, 0x0D);
    } else {
        look.pageTop = QColor(0xF8, 0xFA, 0xFC);
        look.pageBottom = QColor(0xEE, 0xF2, 0xF7);
        look.card = QColor(0xFF, 0xFF, 0xFF, 0xF2);
        look.cardBorder = QColor(0x0F, 0x17, 0x2A, 0x14);
        look.shadow = QColor(0x0F, 0x17, 0x2A, 0x14);
        look.text = QColor(0x0F, 0x17, 0x2A);
        look.mutedText = QColor(0x64, 0x74, 0x8B);
        look.divider = QColor(0x0F, 0x17, 0x2A, 0x0F);
        look.hover = QColor(0x0F, 0x17, 0x2A, 0x08);
    }
    return look;
}

} // namespace overview
