/*
 * Builds the facilities page: cards with switches for call behaviour and window layout, followed
 * by the audio card. Each switch is filled from the view's FacilityFlags and gets a handler made
 * by toggle. That handler runs a store operation in the background and, once it reports success,
 * writes the flag into the view's state and rebuilds. The state therefore follows what was stored,
 * never the click alone.
 */
#include "Features/settings_feature/logic/settings_permissions.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "Features/settings_feature/presentation/settings_tabs.h"
#include "Features/settings_feature/presentation/settings_texts.h"
#include "core/utils/run_detached.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace settings_texts;

namespace {

const QColor copyBlue(0x3B, 0x82, 0xF6);
const QColor answerGreen(0x10, 0xB9, 0x81);
const QColor timerPurple(0x8B, 0x5C, 0xF6);
const QColor pinOrange(0xF5, 0x9E, 0x0B);
const QColor compactCyan(0x06, 0xB6, 0xD4);
const QColor audioPink(0xEC, 0x48, 0x99);

// A switch's change: stores first, and only a stored value moves the switch (a failing store leaves it
// where it was and reaches the error hooks).
using FlagField = bool FacilityFlags::*;

// The write function is held by value, so it lives in the coroutine's frame for the whole
// co_await. If it answers false or throws, neither the flag nor the page is touched; if it answers
// true for a value of true, the flag becomes true and the rebuild shows it.
QCoro::Task<void> storeThenShow(QPointer<CompactSettingsView> view, FlagField field, bool value,
                                std::function<QCoro::Task<bool>(bool)> write) {
    const bool stored = co_await write(value);
    if (!view || !stored)
        co_return;
    view->state().facilities.*field = value;
    view->rebuild();
}

// The member pointer says which flag to update and the write function how to store it, so one
// handler serves all switches. The two must belong to the same setting, or the page would show a
// value other than the stored one.
std::function<void(bool)> toggle(CompactSettingsView &view, FlagField field,
                                 std::function<QCoro::Task<bool>(bool)> write) {
    return [guard = QPointer<CompactSettingsView>(&view), field, write](bool value) {
        runDetached(storeThenShow(guard, field, value, write));
    };
}

// The key is a copy because the coroutine may still be suspended after the caller's string is
// gone. Reaching the co_return means that the store did not throw, which is what true stands for
// here.
QCoro::Task<bool> storeFlag(QString key, bool value) {
    co_await facility_writes::setFlag(key, value);
    co_return true;
}

std::function<QCoro::Task<bool>(bool)> flagWrite(const QString &key) {
    // The lambda is no coroutine itself: it hands its key to storeFlag, which keeps its own copy.
    // The running store thus does not depend on the lambda staying alive.
    return [key](bool value) { return storeFlag(key, value); };
}

// Adapts a store that returns nothing to the yes or no that storeThenShow expects; a failure
// travels on as an exception.
QCoro::Task<bool> writeAlwaysOnTop(bool value) {
    co_await SettingsService::instance().setAlwaysOnTop(value);
    co_return true;
}

QCoro::Task<bool> writeForcePhoneOnly(bool value) {
    co_await facility_writes::setForcePhoneOnly(value);
    co_return true;
}

} // namespace

namespace settings_tabs {

QWidget *facilities(CompactSettingsView &view) {
    using settings_parts::FacilityCardOptions;
    const SettingsLook look = SettingsLook::of(view.isDark());
    const FacilityFlags &flags = view.state().facilities;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(12);
    column->addWidget(settings_parts::sectionTitle(pick(&view, tabFacilities), SymbolIcon::bolt, look));
    column->addWidget(settings_parts::note(pick(&view, facilitiesSubtitle), look));

    column->addWidget(settings_parts::groupHeader(SymbolIcon::phone, plain(callBehavior), plain(callBehaviorSubtitle),
                                                  copyBlue, look));
    FacilityCardOptions copy;
    copy.objectName = QStringLiteral("facilityAutoCopy");
    copy.icon = SymbolIcon::clipboard;
    copy.colour = copyBlue;
    copy.title = pick(&view, autoCopy);
    copy.description = pick(&view, autoCopyDescription);
    copy.value = flags.autoCopy;
    // The member and the key name the same flag twice, once for the view's state and once for the
    // store, and have to be changed together.
    copy.onChange = toggle(view, &FacilityFlags::autoCopy, flagWrite(FacilityFlags::autoCopyKey));
    column->addWidget(settings_parts::facilityCard(copy, look));

    FacilityCardOptions answer;
    answer.objectName = QStringLiteral("facilityAutoAnswer");
    answer.icon = SymbolIcon::robot;
    answer.colour = answerGreen;
    answer.title = pick(&view, autoAnswer);
    answer.description = pick(&view, autoAnswerDescription);
    answer.value = flags.autoAnswer;
    answer.warning = pick(&view, autoAnswerWarning);
    // Read while the page is built, so a change in whether auto answer is forced shows at the next
    // rebuild.
    answer.locked = SettingsService::instance().autoAnswerForced();
    // Passed without a wrapper, since this function gives its own yes or no; a false leaves the
    // switch's stored state as it was.
    answer.onChange = toggle(view, &FacilityFlags::autoAnswer, facility_writes::setAutoAnswer);
    column->addWidget(settings_parts::facilityCard(answer, look));

    FacilityCardOptions timer;
    timer.objectName = QStringLiteral("facilityStatusTimer");
    timer.icon = SymbolIcon::timer;
    timer.colour = timerPurple;
    timer.title = plain(statusTimer);
    timer.badge = plain(badgeNew);
    timer.description = plain(statusTimerDescription);
    timer.value = flags.statusTimer;
    timer.onNote = plain(statusTimerNote);
    timer.onChange = toggle(view, &FacilityFlags::statusTimer, flagWrite(FacilityFlags::statusTimerKey));
    column->addWidget(settings_parts::facilityCard(timer, look));

    column->addWidget(settings_parts::groupHeader(SymbolIcon::monitor, plain(windowLayout), plain(windowLayoutSubtitle),
                                                  pinOrange, look));
    FacilityCardOptions pin;
    pin.objectName = QStringLiteral("facilityAlwaysOnTop");
    pin.icon = SymbolIcon::pin;
    pin.colour = pinOrange;
    pin.title = pick(&view, alwaysOnTop);
    pin.badge = pick(&view, badgeWindows);
    pin.description = pick(&view, alwaysOnTopDescription);
    pin.value = flags.alwaysOnTop;
    pin.onNote = pick(&view, alwaysOnTopNote);
    pin.onChange = toggle(view, &FacilityFlags::alwaysOnTop, writeAlwaysOnTop);
    column->addWidget(settings_parts::facilityCard(pin, look));

    const std::optional<QStringList> permissions = view.permissions();
    // With no permission list at hand the card is left out, just as when the list does not offer
    // compact mode.
    if (permissions && settings_permissions::compactModeOffered(*permissions)) {
        FacilityCardOptions compact;
        compact.objectName = QStringLiteral("facilityCompactMode");
        compact.icon = SymbolIcon::smartphone;
        compact.colour = compactCyan;
        compact.title = plain(compactMode);
        compact.description = plain(compactModeDescription);
        compact.value = flags.forcePhoneOnly;
        compact.onChange = toggle(view, &FacilityFlags::forcePhoneOnly, writeForcePhoneOnly);
        column->addWidget(settings_parts::facilityCard(compact, look));
    }

    column->addWidget(settings_parts::groupHeader(SymbolIcon::headset, plain(audioGroup), plain(audioGroupSubtitle),
                                                  audioPink, look));
    column->addWidget(audioCard(view));
    column->addStretch(1);
    return page;
}

} // namespace settings_tabs
