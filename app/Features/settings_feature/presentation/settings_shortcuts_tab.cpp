/*
 * Builds the settings page that ties the keys F1 to F12 to the application's pages, one row with a
 * drop-down for each page on offer. A row takes its own key from the view's state but asks the
 * settings service which page holds each key. A choice or a reset runs as a detached coroutine: it
 * stores the change, waits, updates the view's state and then rebuilds the view, because the rows
 * do not change in place. The view may be gone by the time the store finishes, so it is held
 * through a QPointer and tested after the wait.
 */
#include "Features/settings_feature/logic/settings_permissions.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "Features/settings_feature/presentation/settings_tabs.h"
#include "Features/settings_feature/presentation/settings_texts.h"
#include "core/utils/run_detached.h"
#include "core/widgets/wheel_safe_combo_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace settings_texts;

namespace {

struct ShortcutPageLook {
    const char *id;
    const char16_t *label;
    SymbolIcon icon;
    QColor accent;
};

// An id that is not in the table gets the first entry's look, so a new page without an entry would
// appear as Leads. The table is static, which keeps the returned reference valid.
const ShortcutPageLook &pageLook(const QString &id) {
    static const ShortcutPageLook looks[] = {
        {"leads", u"Leads", SymbolIcon::target, QColor(0x3B, 0x82, 0xF6)},
        {"contacts", u"Contacts", SymbolIcon::users, QColor(0x10, 0xB9, 0x81)},
        {"tickets", u"Tickets", SymbolIcon::ticket, QColor(0xF5, 0x9E, 0x0B)},
        {"answered", u"Answered", SymbolIcon::phone, QColor(0x22, 0xC5, 0x5E)},
        {"outbound", u"Outbound", SymbolIcon::upload, QColor(0x63, 0x66, 0xF1)},
        {"performance", u"Performance", SymbolIcon::trendingUp, QColor(0xEC, 0x48, 0x99)},
        {"traffic", u"Traffic", SymbolIcon::barChart, QColor(0x8B, 0x5C, 0xF6)},
    };
    for (const ShortcutPageLook &look : looks) {
        if (id == QLatin1String(look.id))
            return look;
    }
    return looks[0];
}

QString keyOf(const NavigationShortcuts &shortcuts, const QString &page) {
    for (const auto &[id, key] : shortcuts) {
        if (id == page)
            return key;
    }
    return {};
}

// The parameters are taken by value because the coroutine's frame must own them across the wait; a
// reference could be left dangling once the caller returns.
QCoro::Task<void> assignKey(QPointer<CompactSettingsView> view, QString page, QString key) {
    co_await SettingsService::instance().setNavigationShortcut(page, key);
    if (!view)
        co_return;
    // Read back before the rebuild, since the rows select their key from this state; a stale copy
    // would show the old choice.
    view->state().shortcuts = SettingsService::instance().getNavigationShortcuts();
    view->rebuild();
}

// Stores the default set as a whole, without regard to which pages the tab lists.
QCoro::Task<void> resetAll(QPointer<CompactSettingsView> view) {
    NavigationShortcuts cleared = SettingsService::defaultNavigationShortcuts();
    co_await SettingsService::instance().setNavigationShortcuts(cleared);
    if (!view)
        co_return;
    view->state().shortcuts = cleared;
    view->rebuild();
}

QWidget *shortcutRow(CompactSettingsView &view, const QString &page, const SettingsLook &look) {
    const ShortcutPageLook &pageStyle = pageLook(page);
    const QString current = keyOf(view.state().shortcuts, page);
    const bool assigned = !current.isEmpty();
    const QColor colour = assigned ? pageStyle.accent : look.muted;
    QVBoxLayout *column = nullptr;
    // Without a key the invalid colour, the parameter's own default, leaves the border to card().
    QWidget *card = settings_parts::card(look, &column, assigned ? pageStyle.accent : QColor());
    card->setObjectName(QStringLiteral("shortcutRow:") + page);
    auto *row = new QHBoxLayout;
    QLabel *label = nullptr;
    row->addWidget(settings_parts::iconText(pageStyle.icon, 18, plain(pageStyle.label), colour, &label), 1);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-weight: %2;").arg(colour.name(), assigned ? QStringLiteral("700") : "500"));
    auto *selector = new WheelSafeComboBox;
    selector->setObjectName(QStringLiteral("shortcutSelector"));
    selector->setMinimumWidth(130);
    selector->addItem(plain(keyNone), QString());
    auto *model = qobject_cast<QStandardItemModel *>(selector->model());
    for (int number = 1; number <= 12; ++number) {
        const QString key = QStringLiteral("F%1").arg(number);
        const std::optional<QString> owner = SettingsService::instance().getPageUsingKey(key);
        // The page's own key is not taken: if Leads has F2, F2 stays selectable in the Leads row
        // and is disabled in the others.
        const bool taken = owner && *owner != page;
        // The data holds the bare key even when the text carries the suffix, so the lookup and the
        // storing work on "F2" alone.
        selector->addItem(taken ? key + plain(inUse) : key, key);
        if (taken)
            model->item(selector->count() - 1)->setEnabled(false);
    }
    // None sits at 0, so F5 is found at index 5. A key outside F1 to F12 gives -1, which is raised
    // to 0 and shows as None.
    selector->setCurrentIndex(std::max(0, selector->findData(current)));
    // activated fires for the user's choices only, so the setCurrentIndex above stores nothing.
    // Choosing None passes on an empty key.
    QObject::connect(selector, &QComboBox::activated, selector,
                     [selector, page, guard = QPointer<CompactSettingsView>(&view)](int index) {
                         if (guard && index >= 0)
                             runDetached(assignKey(guard, page, selector->itemData(index).toString()));
                     });
    row->addWidget(selector);
    column->addLayout(row);
    return card;
}

} // namespace

namespace settings_tabs {

QWidget *shortcuts(CompactSettingsView &view) {
    const SettingsLook look = SettingsLook::of(view.isDark());
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(12);
    column->addWidget(settings_parts::sectionTitle(plain(tabShortcuts), SymbolIcon::keyboard, look));
    column->addWidget(settings_parts::note(plain(shortcutsIntro), look));
    QWidget *banner = settings_parts::iconNote(SymbolIcon::keyboard, plain(shortcutsBanner), look, look.accent,
                                               QStringLiteral("shortcutsBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    banner->setContentsMargins(10, 10, 10, 10);
    // HexArgb keeps the tint's alpha, which the plain name() would drop. The id selector holds the
    // background to the row, away from its child labels.
    banner->setStyleSheet(QStringLiteral("QWidget#shortcutsBannerRow { background: %1; border-radius: 10px; }")
                              .arg(look.accentTint.name(QColor::HexArgb)));
    column->addWidget(banner);

    // Without a workspace above to ask, every page is offered.
    const std::optional<QStringList> permissions = view.permissions();
    const QStringList pages = permissions ? settings_permissions::permittedShortcutPages(*permissions)
                                          : settings_permissions::shortcutPageIds();
    // Only the notice is added here: the loop below then runs zero times, and the reset button
    // still follows.
    if (pages.isEmpty()) {
        column->addWidget(symbol_icon::label(SymbolIcon::ban, 36, look.muted), 0, Qt::AlignHCenter);
        auto *empty = new QLabel(plain(noShortcutPages));
        empty->setObjectName(QStringLiteral("noShortcutPages"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(look.text.name()));
        column->addWidget(empty);
        QLabel *detail = settings_parts::note(plain(noShortcutPagesDetail), look);
        detail->setAlignment(Qt::AlignCenter);
        column->addWidget(detail);
    }
    for (const QString &id : pages)
        column->addWidget(shortcutRow(view, id, look));

    QPushButton *reset = settings_parts::button(plain(resetShortcuts), QColor(0xEF, 0x44, 0x44), false);
    reset->setObjectName(QStringLiteral("resetShortcuts"));
    QObject::connect(reset, &QPushButton::clicked, &view, [guard = QPointer<CompactSettingsView>(&view)] {
        if (guard)
            runDetached(resetAll(guard));
    });
    column->addWidget(reset, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

} // namespace settings_tabs
