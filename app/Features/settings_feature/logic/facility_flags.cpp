/*
 * Reads the facility switches into one snapshot and writes single switches back. Some values come
 * straight from the preference store, others through the settings service, which answers with the
 * state in force. The snapshot does not follow later writes; a caller that needs the new values
 * loads again.
 */
#include "Features/settings_feature/logic/facility_flags.h"

#include "Features/settings_feature/data/settings_service.h"
#include "core/app/app_mode.h"
#include "core/services/shared_pref.h"

FacilityFlags FacilityFlags::load() {
    const SharedPref &store = SharedPref::preferences();
    const SettingsService &settings = SettingsService::instance();
    FacilityFlags flags;
    flags.autoCopy = store.flagOrOff(autoCopyKey);
    flags.autoAnswer = settings.autoAnswerEnabled();
    flags.statusTimer = store.flagOrOff(statusTimerKey);
    flags.alwaysOnTop = settings.windowAlwaysOnTop();
    flags.forcePhoneOnly = store.flagOrOff(forcePhoneOnlyKey);
    flags.deleteKeyClear = settings.deleteKeyClearEnabled();
    // The member's own initial value doubles as the fallback, so the default key is written in one
    // place, the header.
    flags.clearAllShortcutKey = store.getString(clearAllShortcutKeyKey).value_or(flags.clearAllShortcutKey);
    return flags;
}

namespace facility_writes {

// Key and value are taken by copy: the coroutine may outlive the caller's strings.
QCoro::Task<void> setFlag(QString key, bool value) { co_await SharedPref::preferences().setBool(key, value); }

QCoro::Task<void> setText(QString key, QString value) { co_await SharedPref::preferences().setString(key, value); }

QCoro::Task<bool> setAutoAnswer(bool value) {
    // While locked, the store is left untouched, and the false result is the caller's sign that
    // its switch must not show the new value.
    if (SettingsService::instance().autoAnswerForced())
        co_return false;
    co_await SharedPref::preferences().setBool(FacilityFlags::autoAnswerKey, value);
    co_return true;
}

QCoro::Task<void> setForcePhoneOnly(bool value) {
    // Stored first: if the write throws, the layout stays as it was and does not run ahead of the
    // saved choice.
    co_await SharedPref::preferences().setBool(FacilityFlags::forcePhoneOnlyKey, value);
    co_await setCurrentAppMode(value ? AppMode::phoneOnly : AppMode::phoneAndDashboard);
}

} // namespace facility_writes
