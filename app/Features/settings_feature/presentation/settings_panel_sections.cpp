/*
 * Builds the appearance and permissions pages of the settings panel. The appearance page is a
 * snapshot: it marks the stored theme mode and the current accent, and a click hands the new
 * choice to the cubit found above the widgets, after which a theme choice has the panel rebuild
 * the section. The permissions page is a widget with a state of its own, which clears and rebuilds
 * its whole layout when a check starts and again when the result arrives. Both take their colours
 * from a SettingsLook computed while building, so nothing here recolours widgets in place.
 */
#include "Features/settings_feature/presentation/settings_panel.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "core/services/desktop_permission_service.h"
#include "core/services/shared_pref.h"
#include "core/theme/accent_color_cubit.h"
#include "core/theme/accent_colors.h"
#include "core/theme/c_colors.h"
#include "core/theme/theme_cubit.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"
#include "core/widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A subheading inside a section: an icon and a title.
QWidget *panelSubheading(SymbolIcon icon, const QString &title, const SettingsLook &look) {
    // iconText() hands its text label back through this pointer, so the font can be set here
    // without searching the row for it.
    QLabel *label = nullptr;
    QWidget *line = settings_parts::iconText(icon, 20, title, look.text, &label);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 700;").arg(look.text.name()));
    return line;
}

// Builds a theme choice as one button whose text runs over two or three lines. A selected dark
// card, for instance, reads "Dark", "Easy on the eyes" and "Active". The selected state is fixed
// at this point; showing another choice takes a new card.
QPushButton *themeCard(const QString &value, SymbolIcon icon, const QString &title, const QString &subtitle,
                       bool selected, const SettingsLook &look) {
    QString text = title + QLatin1Char('\n') + subtitle;
    if (selected)
        text += QStringLiteral("\nActive");
    auto *card = new QPushButton(text);
    card->setIcon(
        symbol_icon::icon(selected ? SymbolIcon::check : icon, selected ? CColors::primary : look.text, card, 22));
    card->setIconSize(QSize(22, 22));
    // The property keeps the name of the choice's own icon even while the check mark is drawn in
    // its place.
    card->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(icon)));
    card->setObjectName(QStringLiteral("themeCard:") + value);
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(120);
    QColor tint = CColors::primary;
    tint.setAlphaF(0.12);
    // A selected card gets a 12 percent tint and a 2px border in the primary colour, the others
    // the plain card colour and a 1px border. The tint and the look's border are translucent, so
    // they are written with HexArgb; the default name() would make them opaque.
    card->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4; "
                                       "border-radius: 14px; font-size: 13px; font-weight: %5; padding: 8px; }"
                                       "QPushButton:hover { border-color: %6; }")
                            .arg(selected ? tint.name(QColor::HexArgb) : look.card.name(),
                                 selected ? CColors::primary.name() : look.text.name(), selected ? "2" : "1",
                                 selected ? CColors::primary.name() : look.border.name(QColor::HexArgb),
                                 selected ? "700" : "500", CColors::primary.name()));
    return card;
}

// Lays out one swatch per accent index and marks the current one. The cubit is searched from
// context, not from the palette, which has no parent yet. Without a cubit above context, index 0
// carries the mark and a click does nothing.
QWidget *accentPalette(QWidget *context, const SettingsLook &look) {
    auto *palette = new QWidget;
    auto *wrap = new WrapLayout(16, 16, palette, WrapLayout::RowAlignment::spread);
    wrap->setContentsMargins(0, 0, 0, 0);
    const AccentColorCubit *accent = findAbove<AccentColorCubit>(context);
    const int current = accent ? accent->currentIndex() : 0;
    for (int index = 0; index < AccentColors::count; ++index) {
        // The loop runs to AccentColors::count, so all() has to hold at least that many colours,
        // in the order the stored index refers to.
        const QColor colour = AccentColors::all()[std::size_t(index)];
        auto *swatch = new QPushButton;
        swatch->setObjectName(QStringLiteral("accentSwatch:%1").arg(index));
        if (index == current) {
            swatch->setIcon(symbol_icon::icon(SymbolIcon::check, Qt::white, swatch, 22));
            swatch->setIconSize(QSize(22, 22));
            swatch->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(SymbolIcon::check)));
        }
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->setFixedSize(48, 48);
        swatch->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; font-size: 20px; "
                           "font-weight: 700; border-radius: 12px; border: %2; }")
                .arg(colour.name(), index == current ? QStringLiteral("3px solid white") : QStringLiteral("none")));
        // The cubit is looked up again on the click, through a guarded pointer, instead of keeping
        // the one found while building. The check mark was placed above from the index at that
        // time, so it moves when the palette is built anew.
        QObject::connect(swatch, &QPushButton::clicked, swatch, [context = QPointer<QWidget>(context), index] {
            if (AccentColorCubit *cubit = context ? findAbove<AccentColorCubit>(context) : nullptr)
                runDetached(cubit->setAccentColorIndex(index));
        });
        wrap->addWidget(swatch);
    }
    Q_UNUSED(look);
    return palette;
}

// Shows the accent in use on a sample card: the border, the tile and the chip are all drawn in
// look.accent. It follows a new accent by being rebuilt with a new look.
QWidget *accentPreview(const SettingsLook &look) {
    QVBoxLayout *column = nullptr;
    QWidget *card = settings_parts::card(look, &column, look.accent);
    auto *row = new QHBoxLayout;
    row->addWidget(settings_parts::solidTile(SymbolIcon::contrast, look.accent, 44));
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Selected Accent Color"));
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(look.text.name()));
    texts->addWidget(title);
    texts->addWidget(
        settings_parts::note(QStringLiteral("This color will be used for buttons, links, and highlights"), look));
    row->addLayout(texts, 1);
    QLabel *chip = settings_parts::badge(QStringLiteral("Preview"), look.accent);
    chip->setObjectName(QStringLiteral("accentPreviewChip"));
    row->addWidget(chip);
    column->addLayout(row);
    return card;
}

// What a permission card shows for a status.
struct PermissionBadge {
    QString text;
    QColor colour;
    SymbolIcon icon;
};

// Maps a status to the words, colour and icon of its badge. An empty optional means that no status
// was recorded for the permission, and it gives the same grey badge as a status of unknown.
PermissionBadge permissionBadgeOf(std::optional<DesktopPermissionStatus> status) {
    if (!status)
        return {QStringLiteral("Unknown"), QColor(0x9E, 0x9E, 0x9E), SymbolIcon::help};
    switch (*status) {
    case DesktopPermissionStatus::granted:
        return {QStringLiteral("Granted"), QColor(0x4C, 0xAF, 0x50), SymbolIcon::check};
    case DesktopPermissionStatus::permanentlyDenied:
    case DesktopPermissionStatus::systemBlocked:
        return {QStringLiteral("Denied"), QColor(0xF4, 0x43, 0x36), SymbolIcon::ban};
    // A plain denied reads "Not Set" in orange; the red "Denied" is kept for the two states above,
    // a permanent denial and a block by the system.
    case DesktopPermissionStatus::denied:
        return {QStringLiteral("Not Set"), QColor(0xFF, 0x98, 0x00), SymbolIcon::help};
    // Leaves the switch for the return below, which also catches a value outside the enumerators.
    // With no default label, compilers that check switches over enums can point out an enumerator
    // added later.
    case DesktopPermissionStatus::unknown:
        break;
    }
    return {QStringLiteral("Unknown"), QColor(0x9E, 0x9E, 0x9E), SymbolIcon::help};
}

// The label does more than title the card: it is the key into the section's statuses, part of the
// card's object name and the word the help dialog tells the user to look for. Rewording it touches
// all of these.
struct PanelPermission {
    QString label;
    QString description;
    SymbolIcon icon;
};

// Built on the first call and shared from then on by reference. The order of the entries is the
// order of the cards.
const QList<PanelPermission> &requiredPermissions() {
    static const QList<PanelPermission> list{
        {QStringLiteral("Microphone"), QStringLiteral("Required for voice calls"), SymbolIcon::mic},
        {QStringLiteral("Camera"), QStringLiteral("Required for video calls"), SymbolIcon::video},
        {QStringLiteral("Notifications"), QStringLiteral("Required for incoming call alerts"), SymbolIcon::bell}};
    return list;
}

// Explains where the permission is set in Windows; the dialog itself changes nothing. One arg()
// call fills both places marked %1, so "Camera" yields the menu entry "Camera" and the search
// "Camera privacy".
void showPermissionInfo(QWidget *over, const QString &label) {
    settings_panel_sections::showPanelDialog(
        over, QStringLiteral("permissionInfoDialog"), label + QStringLiteral(" Permission (Windows)"),
        QStringLiteral("Desktop applications handle permissions through system settings rather than in-app prompts.\n\n"
                       "Windows handles permissions through system settings:\n\n"
                       "1. Open Windows Settings (Win + I)\n"
                       "2. Go to Privacy & Security\n"
                       "3. Find \"%1\" in the left menu\n"
                       "4. Enable access for Kivora\n\n"
                       "Or search for \"%1 privacy\" in Windows search.\n")
            .arg(label),
        {{QStringLiteral("gotIt"), QStringLiteral("Got it"), CColors::primary, {}}});
}

// The system's privacy permissions: asked when shown and on "Refresh Permissions".
class PanelPermissionsSection : public QWidget {
public:
    explicit PanelPermissionsSection(bool isDark) : isDark_(isDark) {
        setObjectName(QStringLiteral("panelPermissions"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(32, 28, 32, 32);
        column->setSpacing(14);
        // Has to come after the layout is made. A QCoro task runs at once up to its first
        // suspension, so check() already calls rebuild() inside this constructor, and rebuild()
        // works on layout().
        runDetached(check(this));
    }
    bool isLoading() const { return loading_; }

private:
    // Only the microphone has a status the desktop can tell without asking for it; the others show
    // as unknown.
    static QCoro::Task<void> check(QPointer<PanelPermissionsSection> self) {
        // No test of self is needed yet: both callers pass a live section, and the code up to the
        // co_await runs within their call.
        self->loading_ = true;
        self->rebuild();
        const DesktopPermissionStatus microphone =
            co_await DesktopPermissionService::instance().checkMicrophonePermission();
        // The section can be closed while the answer is awaited. As a static function with a
        // guarded pointer, the coroutine notices this; a member function would go on with a
        // dangling this.
        if (!self)
            co_return;
        // Replaces the whole map. The key must equal the label in requiredPermissions(), or the
        // microphone card finds no status and falls back to "Unknown".
        self->statuses_ = {{QStringLiteral("Microphone"), microphone}};
        self->loading_ = false;
        self->rebuild();
    }

    // Builds a clickable card for one permission from the status last stored under its label.
    // Camera, Notifications and Contacts have no entry in the map, so they come out as "Unknown".
    QWidget *permissionCard(const PanelPermission &permission, const SettingsLook &look) {
        const auto found = statuses_.find(permission.label);
        const std::optional<DesktopPermissionStatus> status =
            found == statuses_.end() ? std::nullopt : std::optional(found->second);
        const PermissionBadge badge = permissionBadgeOf(status);
        auto *card = new QPushButton;
        card->setObjectName(QStringLiteral("permissionCard:") + permission.label);
        card->setCursor(Qt::PointingHandCursor);
        // A push button takes its size hint from its own text and icon, not from a layout put
        // inside it, so this minimum is what makes room for the two lines of text.
        card->setMinimumHeight(64);
        card->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 14px; }"
                                           "QPushButton:hover { border-color: %3; }")
                                .arg(look.card.name(), look.border.name(QColor::HexArgb), look.accent.name()));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 8, 14, 8);
        row->setSpacing(12);
        row->addWidget(symbol_icon::label(permission.icon, 20, look.text));
        auto *texts = new QVBoxLayout;
        auto *title = new QLabel(permission.label);
        title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(look.text.name()));
        texts->addWidget(title);
        texts->addWidget(settings_parts::note(permission.description, look));
        row->addLayout(texts, 1);
        row->addWidget(symbol_icon::label(badge.icon, 14, badge.colour));
        QLabel *chip = settings_parts::badge(badge.text, badge.colour);
        chip->setObjectName(QStringLiteral("permissionBadge"));
        row->addWidget(chip);
        // An empty optional compares unequal to granted, so a permission without a status gets the
        // chevron and not the check mark.
        const bool granted = status == DesktopPermissionStatus::granted;
        const SymbolIcon chevron = isRightToLeft() ? SymbolIcon::chevronStart : SymbolIcon::chevronEnd;
        row->addWidget(
            symbol_icon::label(granted ? SymbolIcon::check : chevron, 16, granted ? badge.colour : look.muted));
        // The labels let the mouse through, so that a press or a hover over them lands on the
        // button beneath. The loop has to stay after the last addWidget(), since it reaches just
        // the labels already parented to the card.
        for (QLabel *part : card->findChildren<QLabel *>())
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Copied for the callback, because the permission may be a temporary, as the one for
        // Contacts is.
        const QString label = permission.label;
        connect(card, &QPushButton::clicked, this, [this, label] { showPermissionInfo(this, label); });
        return card;
    }

    // Throws the content away and builds it again for the present loading_ and statuses_. Refresh
    // reaches this from inside the click of a button that is being removed, which works because
    // clearLayout() defers the deletion of widgets to the event loop.
    void rebuild() {
        // The cast relies on the constructor having installed a QVBoxLayout; another kind of
        // layout there would need a change here.
        auto *column = static_cast<QVBoxLayout *>(layout());
        settings_parts::clearLayout(column);
        const SettingsLook look = SettingsLook::of(isDark_);
        column->addWidget(settings_parts::sectionTitle(QStringLiteral("App Permissions"), SymbolIcon::lock, look));
        column->addWidget(
            settings_parts::note(QStringLiteral("Manage Windows privacy permissions for Kivora. Some "
                                                "permissions may need to be enabled in Windows Settings."),
                                 look));
        column->addWidget(settings_parts::infoCard(QStringLiteral("Running on Windows"),
                                                   QStringLiteral("Settings → Privacy & Security"), SymbolIcon::monitor,
                                                   look, {}));
        // While a check runs, an hourglass stands in for both groups of cards, so statuses from
        // the previous check are not shown as if they were current. The heading, the refresh
        // button and the tips appear in either state.
        if (loading_) {
            QLabel *progress = symbol_icon::label(SymbolIcon::hourglass, 28, look.muted);
            progress->setObjectName(QStringLiteral("permissionsProgress"));
            column->addWidget(progress, 0, Qt::AlignHCenter);
        } else {
            column->addWidget(panelSubheading(SymbolIcon::bolt, QStringLiteral("Required Permissions"), look));
            for (const PanelPermission &permission : requiredPermissions())
                column->addWidget(permissionCard(permission, look));
            column->addWidget(panelSubheading(SymbolIcon::clipboard, QStringLiteral("Optional Permissions"), look));
            column->addWidget(permissionCard(
                {QStringLiteral("Contacts"), QStringLiteral("Access contacts for caller ID"), SymbolIcon::phone},
                look));
        }
        QPushButton *refresh =
            settings_parts::button(SymbolIcon::refresh, QStringLiteral("Refresh Permissions"), look.accent, false);
        refresh->setObjectName(QStringLiteral("refreshPermissions"));
        // Disabled during a check, so that a second one cannot be started from here while the
        // first is still waiting.
        refresh->setEnabled(!loading_);
        connect(refresh, &QPushButton::clicked, this, [this] { runDetached(check(this)); });
        column->addWidget(refresh);
        column->addWidget(settings_parts::infoCard(
            QStringLiteral("Troubleshooting Tips"), QString(), SymbolIcon::info, look,
            {settings_parts::note(QStringLiteral("• If a permission shows \"Denied\", tap on it to request access or "
                                                 "open system settings."),
                                  look),
             settings_parts::note(QStringLiteral("• On Windows/macOS, you may need to restart the app after changing "
                                                 "system permissions."),
                                  look),
             settings_parts::note(QStringLiteral("• For web, make sure you're using HTTPS as browsers require it for "
                                                 "microphone/camera access."),
                                  look)}));
        column->addStretch(1);
        // On a refresh the section is already on screen, and Qt would show widgets newly added to
        // its layout only when the event loop next comes round. This shows them now, in step with
        // the old ones being hidden.
        settings_parts::showBuilt(column);
    }

    // Set once from the panel's look at construction; a change of theme needs a new section.
    bool isDark_;
    // Results by permission label. A missing key means that nothing is known about the permission,
    // not that it was denied.
    std::map<QString, DesktopPermissionStatus> statuses_;
    // True from the start of check() until its result is stored. It decides between the hourglass
    // and the cards and whether Refresh can be pressed.
    bool loading_ = false;
};

} // namespace

namespace settings_panel_sections {

QWidget *appearance(SettingsPanel &panel) {
    const SettingsLook look = SettingsLook::of(panel.isDark());
    // The mark follows the stored preference, not the cubit. With nothing stored yet, the mode
    // counts as "system" and the third card is marked.
    const QString selected =
        SharedPref::preferences().getString(ThemeCubit::modeKey).value_or(QStringLiteral("system"));
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(14);
    column->addWidget(settings_parts::sectionTitle(QStringLiteral("Appearance"), SymbolIcon::palette, look));
    column->addWidget(settings_parts::note(QStringLiteral("Customize the look and feel of your application"), look));
    column->addWidget(panelSubheading(SymbolIcon::contrast, QStringLiteral("Theme"), look));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    struct ThemeChoice {
        QString value;
        SymbolIcon icon;
        QString title;
        QString subtitle;
    };
    // The values are the mode strings themselves: they are compared with the stored preference and
    // passed to setThemeMode(), so they must not be reworded like the titles beside them.
    const QList<ThemeChoice> themes{
        {QStringLiteral("light"), SymbolIcon::sun, QStringLiteral("Light"), QStringLiteral("Bright and clean")},
        {QStringLiteral("dark"), SymbolIcon::moon, QStringLiteral("Dark"), QStringLiteral("Easy on the eyes")},
        {QStringLiteral("system"), SymbolIcon::contrast, QStringLiteral("System"), QStringLiteral("Match device")}};
    for (const auto &[value, icon, title, subtitle] : themes) {
        QPushButton *card = themeCard(value, icon, title, subtitle, selected == value, look);
        // The init-capture copies value, since a structured binding cannot be captured by its
        // plain name before C++20. The copy also outlives the local list of themes.
        QObject::connect(card, &QPushButton::clicked, page,
                         [page, value = value, panel = QPointer<SettingsPanel>(&panel)] {
                             // The mode is set before the reload, because the rebuilt page reads
                             // the stored mode afresh. The panel is tested after that step, not
                             // before, so that one destroyed on the way is left alone.
                             if (ThemeCubit *theme = findAbove<ThemeCubit>(page))
                                 theme->setThemeMode(value);
                             if (panel)
                                 panel->reloadSection(); // shows the new choice also when the look stays the same
                         });
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);
    column->addWidget(panelSubheading(SymbolIcon::target, QStringLiteral("Accent Color"), look));
    // The panel serves as the starting point for finding the accent cubit, because the page has no
    // parent until the caller places it.
    column->addWidget(accentPalette(&panel, look));
    column->addWidget(accentPreview(look));
    column->addStretch(1);
    return page;
}

// Returns a section with no parent that has already started its first check; the caller takes it
// over.
QWidget *permissions(SettingsPanel &panel) { return new PanelPermissionsSection(panel.isDark()); }

} // namespace settings_panel_sections
