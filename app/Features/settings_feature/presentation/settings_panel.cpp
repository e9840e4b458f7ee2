/*
 * Draws the settings panel, with a sidebar of tabs beside a scroll area that holds the current
 * section. A tab click does not swap the content directly: it records the wanted tab and fades the
 * content out, and the end of that fade rebuilds the panel and fades it in again. A change of
 * theme rebuilds at once, without a fade. One animation serves both directions, so its direction
 * tells which phase has ended. The sections and dialogs at the end are free functions that take
 * the panel, or its look, from outside.
 */
#include "Features/settings_feature/presentation/settings_panel.h"

#include "Features/settings_feature/logic/about_facts.h"
#include "Features/settings_feature/logic/settings_cubit.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "core/theme/active_theme.h"
#include "core/utils/run_detached.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/message_bar_area.h"
#include "core/widgets/modal_barrier.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

SymbolIcon panelTabIcon(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::profile:
        return SymbolIcon::person;
    case SettingsTab::facilities:
        return SymbolIcon::bolt;
    case SettingsTab::permissions:
        return SymbolIcon::lock;
    case SettingsTab::appearance:
        return SymbolIcon::contrast;
    case SettingsTab::about:
        return SymbolIcon::info;
    }
    // Reached only by a value outside the listed tabs; the switch has no default, so that a
    // compiler can warn of a tab added without an icon.
    return SymbolIcon::info;
}

// A chevron pointing to the end side of the layout.
QLabel *endChevron(bool rightToLeft, const QColor &colour) {
    return symbol_icon::label(rightToLeft ? SymbolIcon::chevronStart : SymbolIcon::chevronEnd, 18, colour);
}

// A row of the sidebar: the tab's icon and label; the current one tinted in the accent colour with a
// chevron at its end.
QPushButton *sidebarItem(SettingsTab tab, bool current, const SettingsLook &look, bool rightToLeft) {
    // The row is a button with its own layout inside, since a plain button's icon and text could
    // not carry a separate chevron at the far end.
    auto *item = new QPushButton;
    item->setObjectName(QStringLiteral("panelTab:") + SettingsPanel::labelOf(tab));
    item->setCursor(Qt::PointingHandCursor);
    item->setMinimumHeight(46);
    // Other rows have a border too, a transparent one, so becoming the current tab does not shift
    // the row's content by a pixel.
    item->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                       "QPushButton:hover { background: %3; }")
                            .arg(current ? look.accentTint.name(QColor::HexArgb) : QStringLiteral("transparent"),
                                 current ? look.accent.name() : QStringLiteral("transparent"),
                                 look.accentTint.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    const QColor colour = current ? look.accent : look.muted;
    QLabel *icon = symbol_icon::label(panelTabIcon(tab), 18, colour);
    auto *label = new QLabel(SettingsPanel::labelOf(tab));
    label->setObjectName(QStringLiteral("panelTabLabel"));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: %2;")
                             .arg((current ? look.accent : look.text).name(), current ? "600" : "400"));
    row->addWidget(icon);
    row->addWidget(label, 1);
    if (current) {
        row->addWidget(endChevron(rightToLeft, colour));
    }
    // The labels cover the button and would otherwise take the mouse themselves; this lets clicks
    // and hovering reach the button. It has to come after the last label is added, the chevron
    // included.
    for (QLabel *part : item->findChildren<QLabel *>())
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    return item;
}

} // namespace

// The panel opens on the first available tab, with the requested tab equal to the current one. The
// scroll area, fade and message bar are made before the first rebuild, which uses the scroll area
// and the bar.
SettingsPanel::SettingsPanel(bool isDark, std::function<void()> onClose, bool, QWidget *parent)
    : QWidget(parent), isDark_(isDark), onClose_(std::move(onClose)), currentTab_(availableTabs().front()),
      requestedTab_(currentTab_), appVersion_(about_facts::versionText()) {
    setObjectName(QStringLiteral("SettingsPanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    contentArea_ = new QScrollArea;
    auto *scroll = static_cast<QScrollArea *>(contentArea_);
    scroll->setObjectName(QStringLiteral("panelScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fade_ = new QGraphicsOpacityEffect(scroll);
    // The content starts invisible, and the fade started at the end of the constructor brings it
    // in.
    fade_->setOpacity(0.0);
    scroll->setGraphicsEffect(fade_);
    fadeAnimation_ = new QPropertyAnimation(fade_, "opacity", this);
    fadeAnimation_->setDuration(fadeMs);
    fadeAnimation_->setStartValue(0.0);
    fadeAnimation_->setEndValue(1.0);
    fadeAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // finished comes at the end of both directions; fadeFinished tells them apart.
    connect(fadeAnimation_, &QPropertyAnimation::finished, this, [this] { fadeFinished(); });
    row->addWidget(contentArea_, 1);
    messageBar_ = new MessageBarArea(this);
    messageBar_->setObjectName(QStringLiteral("panelMessageBar"));
    rebuild();
    fadeAnimation_->start();

    // The theme and accent are followed as they change, as the workspace's rebuild would.
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, [this] {
        // The theme is read again from its source, since the value given to the constructor may no
        // longer hold.
        isDark_ = ActiveTheme::instance().isDark();
        rebuild();
    });
}

// The cubit is made on first use, so a panel whose sections never asked for it has none to close.
SettingsPanel::~SettingsPanel() {
    if (cubit_)
        cubit_->close();
}

// The order here is the sidebar's order, and the first entry is the tab the panel opens on. The
// profile tab has an icon, a label and a section but is not listed, so the sidebar does not offer
// it.
const QList<SettingsTab> &SettingsPanel::availableTabs() {
    static const QList<SettingsTab> tabs{SettingsTab::facilities, SettingsTab::permissions, SettingsTab::appearance,
                                         SettingsTab::about};
    return tabs;
}

// The labels also form part of the sidebar rows' object names, such as "panelTab:About", so
// changing one changes the name by which the row is found.
QString SettingsPanel::labelOf(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::profile:
        return QStringLiteral("Profile");
    case SettingsTab::facilities:
        return QStringLiteral("Facilities");
    case SettingsTab::permissions:
        return QStringLiteral("Permissions");
    case SettingsTab::appearance:
        return QStringLiteral("Appearance");
    case SettingsTab::about:
        return QStringLiteral("About");
    }
    return {};
}

bool SettingsPanel::isFading() const { return fadeAnimation_->state() == QAbstractAnimation::Running; }

// The click leaves currentTab_ alone; that changes in fadeFinished, when the old content is
// invisible. Going from Facilities to About fades Facilities out, swaps at opacity 0 and fades
// About in. A click on Appearance during the fade-out replaces the request, and About is never
// built.
void SettingsPanel::switchTab(SettingsTab tab) {
    if (tab == currentTab_)
        return;
    requestedTab_ = tab;
    // A fade already running turns (or keeps going) back; its end shows the latest request.
    fadeAnimation_->setDirection(QAbstractAnimation::Backward);
    // A running fade has just been turned and goes on from its present opacity, so nothing jumps.
    // A finished one has its effect switched off, which must be undone first; started backward, it
    // runs from 1 down to 0.
    if (!isFading()) {
        fade_->setEnabled(true);
        fadeAnimation_->start();
    }
}

void SettingsPanel::fadeFinished() {
    if (fadeAnimation_->direction() == QAbstractAnimation::Forward) {
        fade_->setEnabled(false); // drawn directly once fully shown
        return;
    }
    // Opacity is 0 here, so the swap is not seen. The whole panel is rebuilt and not the content
    // alone, because the highlighted row of the sidebar changes too.
    currentTab_ = requestedTab_;
    rebuild();
    // The direction is set before the start, as a stopped animation begins at the end its
    // direction implies: forward from 0. The next finished signal then ends in the branch above.
    fadeAnimation_->setDirection(QAbstractAnimation::Forward);
    fadeAnimation_->start();
}

// Made on first use and kept for the panel's life, so all callers share one cubit. Its
// initialization runs in the background, so the reference may be returned before the settings have
// been loaded.
SettingsCubit &SettingsPanel::settingsCubit() {
    if (!cubit_) {
        cubit_ = std::make_unique<SettingsCubit>();
        runDetached(cubit_->initialize());
    }
    return *cubit_;
}

void SettingsPanel::rebuild() {
    const SettingsLook look = SettingsLook::of(isDark_);
    // The selectors use object names, so the background does not spread to the widgets inside the
    // page. rebuildContent must keep naming its section "panelContent" for this to reach it.
    setStyleSheet(QStringLiteral("QWidget#SettingsPanel, QScrollArea#panelScroll, QWidget#panelContent "
                                 "{ background: %1; }")
                      .arg(look.page.name()));
    auto *row = static_cast<QHBoxLayout *>(layout());
    if (sidebar_) {
        // Off the screen now, not at its deferred deletion: the new sidebar takes its place in this frame.
        row->removeWidget(sidebar_);
        sidebar_->hide();
        sidebar_->deleteLater();
    }
    sidebar_ = buildSidebar();
    // Index 0 puts the sidebar before the scroll area, which stays in the layout through every
    // rebuild.
    row->insertWidget(0, sidebar_);
    rebuildContent();
    // Placed last, when the sidebar and content it has to fit are in place.
    placeMessageBar();
}

void SettingsPanel::rebuildContent() {
    // Each tab must set this in its case below, since it is used right after the switch without a
    // test for null.
    QWidget *section = nullptr;
    switch (currentTab_) {
    case SettingsTab::profile:
        section = settings_panel_sections::profile(*this);
        break;
    case SettingsTab::facilities:
        section = settings_panel_sections::facilities(*this);
        break;
    case SettingsTab::permissions:
        section = settings_panel_sections::permissions(*this);
        break;
    case SettingsTab::appearance:
        section = settings_panel_sections::appearance(*this);
        break;
    case SettingsTab::about:
        section = settings_panel_sections::about(*this);
        break;
    }
    section->setObjectName(QStringLiteral("panelContent"));
    auto *scroll = static_cast<QScrollArea *>(contentArea_);
    // setWidget would delete the previous content at once. Taking it out first leaves its deletion
    // to the event loop, so a handler of that content which led to this rebuild can still return.
    if (QWidget *old = scroll->takeWidget())
        old->deleteLater();
    content_ = section;
    scroll->setWidget(section);
}

QWidget *SettingsPanel::buildSidebar() {
    const SettingsLook look = SettingsLook::of(isDark_);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    auto *sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("panelSidebar"));
    sidebar->setFixedWidth(280);
    sidebar->setAttribute(Qt::WA_StyledBackground);
    // The line is drawn on the side facing the content: right in a left-to-right layout, left in a
    // right-to-left one. The direction is read at each build.
    sidebar->setStyleSheet(
        QStringLiteral("QWidget#panelSidebar { background: %1; border-%2: 1px solid %3; }")
            .arg(look.card.name(), rightToLeft ? "left" : "right", look.border.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(16, 24, 16, 20);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(settings_parts::solidTile(SymbolIcon::gear, look.accent, 44));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Settings"));
    title->setObjectName(QStringLiteral("panelTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 700;").arg(look.text.name()));
    titles->addWidget(title);
    auto *subtitle = new ElidedLabel(QStringLiteral("Customize your experience"), nullptr, ElidedLabel::Tip::always);
    subtitle->setObjectName(QStringLiteral("panelSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(look.muted.name()));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(20);

    // The tab is captured by value, as the loop's variable is gone by the time of the click. The
    // rows are made anew at each rebuild, which is how the highlight moves.
    for (SettingsTab tab : availableTabs()) {
        QPushButton *item = sidebarItem(tab, tab == currentTab_, look, rightToLeft);
        connect(item, &QPushButton::clicked, this, [this, tab] { switchTab(tab); });
        column->addWidget(item);
    }
    column->addStretch(1);

    auto *back = new QPushButton(QStringLiteral("Back to Dashboard"));
    back->setIcon(
        symbol_icon::icon(rightToLeft ? SymbolIcon::arrowForward : SymbolIcon::arrowBack, look.text, back, 16));
    back->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(SymbolIcon::arrowBack)));
    back->setObjectName(QStringLiteral("backToDashboard"));
    back->setCursor(Qt::PointingHandCursor);
    back->setMinimumHeight(44);
    // "text-align: center" keeps the label beside the arrow in a right-to-left layout too.
    back->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                       "border-radius: 12px; font-weight: 600; text-align: center; }"
                                       "QPushButton:hover { background: %3; color: %4; border-color: %4; }")
                            .arg(look.text.name(), look.border.name(QColor::HexArgb),
                                 look.accentTint.name(QColor::HexArgb), look.accent.name()));
    connect(back, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (onClose_)
            onClose_();
    });
    column->addWidget(back);
    return sidebar;
}

void SettingsPanel::showMessage(const QString &text, const QColor &background) {
    // The bar is a child of the panel and not of the scroll area, so it neither scrolls nor fades
    // with the content. The scroll area's geometry is in the panel's coordinates and fits it
    // directly.
    settings_parts::showMessage(messageBar_, text, background, contentArea_->geometry());
}

void SettingsPanel::placeMessageBar() { settings_parts::placeMessageBar(messageBar_, contentArea_->geometry()); }

void SettingsPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The bar is in no layout and has to be moved by hand. Qt hands a resize to the layout before
    // the widget's own handler, so the scroll area already has its new geometry here.
    placeMessageBar();
}

namespace settings_panel_sections {

// The object name goes into the style's selector, so it has to be a plain identifier without
// spaces. The card has no parent yet; the caller's layout gives it one.
QWidget *actionCard(const ActionCardOptions &options, bool isDark, std::function<void()> onTap) {
    const SettingsLook look = SettingsLook::of(isDark);
    auto *card = new QPushButton;
    card->setObjectName(options.objectName);
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(68);
    // The hover colour is the card's own colour at alpha 0x1A, 26 of 255 or about a tenth; #3B82F6
    // becomes #1A3B82F6. The icon's tile below uses 0x26, about 15 percent, so it still stands out
    // on a hovered card.
    card->setStyleSheet(
        QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }"
                       "QPushButton#%1:hover { background: %4; border-color: %5; }")
            .arg(
                options.objectName, look.card.name(), look.border.name(QColor::HexArgb),
                QColor(options.colour.red(), options.colour.green(), options.colour.blue(), 0x1A).name(QColor::HexArgb),
                options.colour.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto *tile = new QLabel;
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(40, 40);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                            .arg(QColor(options.colour.red(), options.colour.green(), options.colour.blue(), 0x26)
                                     .name(QColor::HexArgb)));
    symbol_icon::show(tile, options.icon, 20, options.colour);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(options.title);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;")
                             .arg((options.destructive ? options.colour : look.text).name()));
    texts->addWidget(title);
    // Without a subtitle no label is added, so an empty line does not push the title off centre.
    if (!options.subtitle.isEmpty()) {
        auto *subtitle = new QLabel(options.subtitle);
        subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(look.muted.name()));
        texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);
    row->addWidget(endChevron(card->layoutDirection() == Qt::RightToLeft, look.muted));
    // As in the sidebar, the labels let the mouse through to the button, and this must follow the
    // last label added.
    for (QLabel *part : card->findChildren<QLabel *>())
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An empty callback is not connected, since calling it would throw.
    if (onTap)
        QObject::connect(card, &QPushButton::clicked, card, [onTap] { onTap(); });
    return card;
}

// The buttons appear in the order given, pushed to the end of the row by the stretch. The dialog
// deletes itself on closing, so callers get no pointer and learn of the choice through the
// button's action.
void showPanelDialog(QWidget *over, const QString &objectName, const QString &title, const QString &body,
                     const QList<PanelDialogButton> &buttons) {
    const SettingsLook look = SettingsLook::of(ActiveTheme::instance().isDark());
    auto *dialog = new QDialog(over);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    ModalBarrier::styleCard(dialog, look.card, look.border);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(look.text.name()));
    column->addWidget(heading);
    QLabel *text = settings_parts::note(body, look);
    text->setObjectName(QStringLiteral("dialogBody"));
    // Shows the body letter for letter; with automatic detection a text holding markup would be
    // rendered as rich text.
    text->setTextFormat(Qt::PlainText);
    column->addWidget(text);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (const PanelDialogButton &button : buttons) {
        QPushButton *action = settings_parts::button(button.text, button.colour, false);
        action->setObjectName(button.objectName);
        // The dialog closes before the action runs, so the action may open another dialog or
        // rebuild the panel without this one still in front. Its deletion is deferred to the event
        // loop, so the action copied into this lambda is still there to call.
        QObject::connect(action, &QPushButton::clicked, dialog, [dialog, run = button.action] {
            dialog->accept();
            if (run)
                run();
        });
        row->addWidget(action);
    }
    column->addLayout(row);
    dialog->setMinimumWidth(420);
    // The question belongs to the panel that asked it: it goes when the panel goes.
    QObject::connect(over, &QObject::destroyed, dialog, &QDialog::reject);
    ModalBarrier::open(dialog, over, {0.5, true, title});
}

QWidget *about(SettingsPanel &panel) {
    const SettingsLook look = SettingsLook::of(panel.isDark());
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(14);
    QLabel *logo = settings_parts::logoTile(120, look);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    auto *product = new QLabel(QStringLiteral("Kivora"));
    product->setStyleSheet(QStringLiteral("color: %1; font-size: 26px; font-weight: 700;").arg(look.text.name()));
    column->addWidget(product, 0, Qt::AlignHCenter);
    QLabel *tagline = settings_parts::note(QStringLiteral("Enterprise Call Center Solution"), look);
    tagline->setAlignment(Qt::AlignCenter);
    column->addWidget(tagline);
    QLabel *version = settings_parts::badge(QStringLiteral("Version ") + panel.appVersion(), look.accent);
    version->setObjectName(QStringLiteral("panelVersion"));
    version->setTextFormat(Qt::PlainText);
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    QWidget *updated = settings_parts::infoRow(SymbolIcon::calendar, look.muted, QStringLiteral("Last Updated"),
                                               about_facts::buildDateText(), look);
    updated->setObjectName(QStringLiteral("panelLastUpdated"));
    // card() fills this pointer with the layout of the new card, so it is valid only after that
    // call.
    QVBoxLayout *infoColumn = nullptr;
    QWidget *info = settings_parts::card(look, &infoColumn);
    infoColumn->addWidget(updated);
    column->addWidget(info);
    const QList<std::pair<SymbolIcon, QString>> links{{SymbolIcon::menu, QStringLiteral("Terms of Service")},
                                                      {SymbolIcon::shield, QStringLiteral("Privacy Policy")},
                                                      {SymbolIcon::help, QStringLiteral("Help & Support")}};
    // The cards share one object name, so a search by that name finds several and the title tells
    // them apart.
    for (const auto &[icon, title] : links)
        column->addWidget(
            actionCard({QStringLiteral("aboutLink"), icon, title, QString(), look.accent}, panel.isDark(), {}));
    column->addStretch(1);
    return page;
}

} // namespace settings_panel_sections
