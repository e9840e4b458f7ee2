#include "Features/settings_feature/presentation/compact_settings_view.h"

#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/settings_feature/logic/about_facts.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "Features/settings_feature/presentation/settings_tabs.h"
#include "Features/settings_feature/presentation/settings_texts.h"
#include "core/theme/active_theme.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"
#include "core/widgets/message_bar_area.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace settings_texts;

namespace {

struct SettingsTabData {
    QString label;
    SymbolIcon icon;
};

QList<SettingsTabData> settingsTabs(const QWidget *context) {
    return {{pick(context, tabProfile), SymbolIcon::person},
            {pick(context, tabFacilities), SymbolIcon::bolt},
            {plain(tabShortcuts), SymbolIcon::keyboard},
            {pick(context, tabAppearance), SymbolIcon::palette},
            {pick(context, tabAbout), SymbolIcon::info}};
}

// The tabs side by side, all of one width, while every label shows whole there; on a narrower bar they take as
// many rows as they need, still of one width, the last row centred. A label is never cut: the middle of a word
// cut away ("Sho…uts") leaves nothing to read. Follows the layout direction.
class TabRowsLayout : public QLayout {
public:
    TabRowsLayout(int spacing, int rowSpacing, QWidget *parent)
        : QLayout(parent), spacing_(spacing), rowSpacing_(rowSpacing) {}
    ~TabRowsLayout() override {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QMargins margins = contentsMargins();
        return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() + margins.bottom();
    }
    QSize minimumSize() const override { return QSize(widest(), tallest()).grownBy(contentsMargins()); }
    QSize sizeHint() const override {
        const int n = int(items_.size());
        return QSize(n * widest() + std::max(0, n - 1) * spacing_, tallest()).grownBy(contentsMargins());
    }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        arrange(rect.marginsRemoved(contentsMargins()), true);
    }

private:
    // The width a tab needs to show its label whole, selected: the selected tab's label is bold, and the rows
    // must not change when another tab is chosen.
    static int needed(const QLayoutItem *item) {
        const auto *tab = qobject_cast<const QToolButton *>(item->widget());
        if (!tab)
            return item->sizeHint().width();
        QFont bold = tab->font();
        bold.setWeight(QFont::Bold);
        const int boldExtra = std::max(0, QFontMetrics(bold).horizontalAdvance(tab->text()) -
                                              tab->fontMetrics().horizontalAdvance(tab->text()));
        return tab->sizeHint().width() + boldExtra;
    }
    int widest() const {
        int widest = 0;
        for (const QLayoutItem *item : items_)
            widest = std::max(widest, needed(item));
        return widest;
    }
    int tallest() const {
        int tallest = 0;
        for (const QLayoutItem *item : items_)
            tallest = std::max({tallest, item->sizeHint().height(), item->minimumSize().height()});
        return tallest;
    }
    int arrange(const QRect &rect, bool apply) const {
        const int n = int(items_.size());
        if (n == 0)
            return 0;
        const int least = widest();
        int columns = n;
        while (columns > 1 && columns * least + (columns - 1) * spacing_ > rect.width())
            --columns;
        const int rows = (n + columns - 1) / columns;
        const int wide = std::max(least, (rect.width() - (columns - 1) * spacing_) / columns);
        const int high = tallest();
        if (apply) {
            const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
            for (int index = 0; index < n; ++index) {
                const int row = index / columns;
                const int inRow = std::min(columns, n - row * columns);
                const int start = (rect.width() - (inRow * wide + (inRow - 1) * spacing_)) / 2;
                const QRect box(rect.left() + std::max(0, start) + (index % columns) * (wide + spacing_),
                                rect.top() + row * (high + rowSpacing_), wide, high);
                items_[index]->setGeometry(QStyle::visualRect(direction, rect, box));
            }
        }
        return rows * high + (rows - 1) * rowSpacing_;
    }

    QList<QLayoutItem *> items_;
    int spacing_;
    int rowSpacing_;
};

} // namespace

CompactSettingsView::CompactSettingsView(bool isDark, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), isDark_(isDark), onBack_(std::move(onBack)) {
    setObjectName(QStringLiteral("CompactSettingsView"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("settingsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll_, 1);
    // A rebuilt page reaches its full height only once laid out: the position it had is restored as
    // the range grows back to it, and forgotten when the agent scrolls.
    QScrollBar *bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (keptScroll_ < 0)
            return;
        bar->setValue(std::min(keptScroll_, maximum));
        if (maximum >= keptScroll_)
            keptScroll_ = -1;
    });
    connect(bar, &QScrollBar::actionTriggered, this, [this] { keptScroll_ = -1; });
    messageBar_ = new MessageBarArea(this);
    messageBar_->setObjectName(QStringLiteral("settingsMessageBar"));

    state_.facilities = FacilityFlags::load();
    state_.shortcuts = SettingsService::instance().getNavigationShortcuts();
    state_.appVersion = about_facts::versionText();
    rebuild();
    runDetached(loadAudioDevices());
    // The lists follow devices plugged in and out while the view is open.
    new AudioDeviceChoicesFollower([this] { return state_.audio.devices.labelsSeen; },
                                   [this](AudioDeviceChoices choices) {
                                       state_.audio.devices = std::move(choices);
                                       rebuild();
                                   },
                                   this);
    // So does the permission: a microphone unplugged or back, the sound server gone or back, changes it.
    AudioDeviceService &audio = AudioDeviceService::instance();
    state_.audio.soundServer = audio.soundServerState();
    state_.audio.microphonesChecked = audio.microphoneIds();
    // Only a microphone plugged in or out: each check opens one, and a default change during a call must
    // neither open a second capture nor wait on a broken device.
    connect(&audio, &AudioDeviceService::devicesChanged, this, [this] {
        QStringList microphones = AudioDeviceService::instance().microphoneIds();
        if (microphones == state_.audio.microphonesChecked)
            return;
        state_.audio.microphonesChecked = std::move(microphones);
        checkMicPermissionSoon();
    });
    connect(&audio, &AudioDeviceService::soundServerStateChanged, this, [this](kivora::media::SoundServerState server) {
        if (server == state_.audio.soundServer)
            return;
        state_.audio.soundServer = server;
        rebuild();
        checkMicPermissionSoon();
    });

    // The theme follows the application's as it changes, as a new view from the opener would.
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, [this] {
        isDark_ = ActiveTheme::instance().isDark();
        rebuild();
    });
}

CompactSettingsView::~CompactSettingsView() {
    if (state_.audio.testingMic)
        runDetached(DesktopPermissionService::instance().stopMicTest());
    if (state_.audio.speakerToneSounding)
        runDetached(DesktopPermissionService::instance().stopSpeakerTest());
}

void CompactSettingsView::selectTab(int index) {
    if (index == state_.selectedTab)
        return;
    state_.selectedTab = index;
    rebuild();
    keptScroll_ = -1;
    scroll_->verticalScrollBar()->setValue(0);
}

void CompactSettingsView::rebuild() {
    const SettingsLook look = SettingsLook::of(isDark_);
    setStyleSheet(QStringLiteral("QWidget#CompactSettingsView { background: %1; } QScrollArea#settingsScroll, "
                                 "QWidget#settingsContent { background: %1; }")
                      .arg(look.page.name()));
    const int scrolled = scroll_->verticalScrollBar()->value();
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The old header and tab bar leave the screen now: taken out of the layout they would stay shown
    // where they were, under the new ones, until their deferred deletion.
    for (QWidget *old : {header_, tabBar_}) {
        if (old) {
            column->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    header_ = buildHeader();
    tabBar_ = buildTabBar();
    column->insertWidget(0, header_);
    column->insertWidget(1, tabBar_);
    // Until they show, the page below takes their room, and its shorter scroll range would cut the position back.
    settings_parts::showBuilt(column);
    levelRow_ = nullptr;
    micTestButton_ = nullptr;
    shownPermissions_ = permissions();
    QWidget *fresh = buildTab();
    fresh->setObjectName(QStringLiteral("settingsContent"));
    if (QWidget *old = scroll_->takeWidget())
        old->deleteLater();
    content_ = fresh;
    scroll_->setWidget(fresh);
    // The new content takes its style sheets' fonts and sizes only when polished; measured before, it is
    // shorter than it will be, the scroll range with it, and the old position would be cut back to that
    // range: the page would jump up under the pointer. Polished first, the range is the real one.
    fresh->ensurePolished();
    scroll_->setWidgetResizable(true); // measures the content again for the scroll range
    scroll_->verticalScrollBar()->setValue(scrolled);
    keptScroll_ = scroll_->verticalScrollBar()->value() < scrolled ? scrolled : -1;
    placeMessageBar();
}

QWidget *CompactSettingsView::buildHeader() {
    const SettingsLook look = SettingsLook::of(isDark_);
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("settingsHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 20, 8);
    row->setSpacing(12);
    row->addWidget(settings_parts::solidTile(SymbolIcon::gear, look.accent, 44));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *heading = new QLabel(pick(this, title));
    heading->setObjectName(QStringLiteral("settingsTitle"));
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 700;").arg(look.text.name()));
    titles->addWidget(heading);
    QLabel *sub = settings_parts::note(pick(this, subtitle), look);
    sub->setObjectName(QStringLiteral("settingsSubtitle"));
    titles->addWidget(sub);
    row->addLayout(titles, 1);
    auto *close = new QPushButton;
    close->setObjectName(QStringLiteral("settingsClose"));
    close->setIcon(symbol_icon::icon(SymbolIcon::close, look.text, close, 16));
    close->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(SymbolIcon::close)));
    close->setCursor(Qt::PointingHandCursor);
    close->setFixedSize(36, 36);
    close->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                       "border-radius: 18px; font-size: 14px; }"
                       "QPushButton:hover { background: %3; }")
            .arg(look.text.name(), look.border.name(QColor::HexArgb), look.accentTint.name(QColor::HexArgb)));
    connect(close, &QPushButton::clicked, this, [this] {
        if (onBack_)
            onBack_();
    });
    row->addWidget(close);
    return header;
}

QWidget *CompactSettingsView::buildTabBar() {
    const SettingsLook look = SettingsLook::of(isDark_);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("settingsTabBar"));
    auto *row = new TabRowsLayout(8, 8, bar);
    row->setContentsMargins(20, 4, 20, 10);
    const QList<SettingsTabData> tabs = settingsTabs(this);
    for (int index = 0; index < tabs.size(); ++index) {
        const bool selected = index == state_.selectedTab;
        auto *tab = new QToolButton;
        tab->setText(tabs[index].label);
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tab->setIcon(symbol_icon::icon(tabs[index].icon, selected ? look.accent : look.muted, tab, 20));
        tab->setIconSize(QSize(20, 20));
        tab->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(tabs[index].icon)));
        tab->setObjectName(QStringLiteral("settingsTab:%1").arg(index));
        tab->setCursor(Qt::PointingHandCursor);
        tab->setMinimumHeight(58);
        tab->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        tab->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; "
                                          "border-radius: 12px; font-weight: %4; padding: 4px; }"
                                          "QToolButton:hover { border-color: %5; }")
                               .arg(selected ? look.accentTint.name(QColor::HexArgb) : look.card.name(),
                                    selected ? look.accent.name() : look.muted.name(),
                                    selected ? look.accent.name() : look.border.name(QColor::HexArgb),
                                    selected ? QStringLiteral("700") : QStringLiteral("500"), look.accent.name()));
        connect(tab, &QToolButton::clicked, this, [this, index] { selectTab(index); });
        row->addWidget(tab);
    }
    return bar;
}

QWidget *CompactSettingsView::buildTab() {
    switch (state_.selectedTab) {
    case 1:
        return settings_tabs::facilities(*this);
    case 2:
        return settings_tabs::shortcuts(*this);
    case 3:
        return settings_tabs::appearance(*this);
    case 4:
        return settings_tabs::about(*this);
    default:
        return settings_tabs::profile(*this);
    }
}

std::optional<QStringList> CompactSettingsView::permissions() const {
    if (const auto *holder = findAbove<BottomNavigationCubit>(this))
        return holder->state().userPermissions;
    return std::nullopt;
}

void CompactSettingsView::showMessage(const QString &text, const QColor &background) {
    settings_parts::showMessage(messageBar_, text, background, rect());
}

void CompactSettingsView::placeMessageBar() { settings_parts::placeMessageBar(messageBar_, rect()); }

void CompactSettingsView::setMicTestControls(QPushButton *button, SettingsLevelRow *row) {
    micTestButton_ = button;
    levelRow_ = row;
}

QPushButton *CompactSettingsView::micTestButton() const { return micTestButton_; }

SettingsLevelRow *CompactSettingsView::levelRow() const { return levelRow_; }

void CompactSettingsView::showMicLevel(double level) {
    state_.audio.micLevel = level;
    if (levelRow_)
        levelRow_->setLevel(level);
}

void CompactSettingsView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        rebuild();
}

void CompactSettingsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (followsPermissions_)
        return;
    followsPermissions_ = true;
    // The tabs that depend on the permission list are built again only when the list itself changes,
    // not on every poll.
    if (auto *holder = findAbove<BottomNavigationCubit>(this)) {
        connect(holder, &CubitBase::stateChanged, this, [this] {
            if (permissions() != shownPermissions_)
                rebuild();
        });
    }
    if (permissions() != shownPermissions_)
        rebuild();
}

void CompactSettingsView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeMessageBar();
}
