/*
 * Describes the facilities of the settings panel and publishes their stored flags as cubit states.
 * The list in FacilitySetting::all fixes both the keys that are read and the order in which they
 * are published. initialize emits loading, reads the extension and each flag, then emits either
 * loaded or an error. Nothing here writes to the store.
 */
#include "Features/settings_feature/logic/settings_cubit.h"

#include "core/services/shared_pref.h"
#include "core/utils/error_text.h"

// Asks the store on each call, so the answer can change between two calls.
bool FacilitySetting::isEnabled() const { return SharedPref::preferences().flagOrOff(key); }

const std::vector<FacilitySetting> &FacilitySetting::all() {
    // Built once, on the first call; later calls return the same vector, so references to its
    // entries stay valid. The fields are given by position: key, title, description, defaultValue.
    // The key must match the one under which the switch is written, or the panel reads it as off.
    static const std::vector<FacilitySetting> settings{
        {QStringLiteral("facility_auto_copy_number"), QStringLiteral("Auto-Copy Number"),
         QStringLiteral("Automatically copy the caller's phone number to clipboard when you accept an incoming call. "
                        "Perfect for quick CRM lookups."),
         false},
        {QStringLiteral("facility_auto_answer"), QStringLiteral("Auto-Answer Calls"),
         QStringLiteral("Automatically answer incoming calls after a short delay. Ideal for hands-free operation or "
                        "high-volume call centers."),
         false},
        {QStringLiteral("facility_delete_key_clear"), QStringLiteral("Clear All Shortcut"),
         QStringLiteral("Use a keyboard shortcut to instantly clear all numbers in the dial pad. Choose your preferred "
                        "key below."),
         true},
        {QStringLiteral("facility_always_on_top"), QStringLiteral("Always On Top"),
         QStringLiteral("Keep the app window always on top of other windows. Perfect for quick access while working "
                        "with other applications."),
         true},
        {QStringLiteral("facility_show_status_timer"), QStringLiteral("Status Timer"),
         QStringLiteral("Show a live elapsed timer next to your agent status in the dial panel. Helps you track how "
                        "long you've been in your current status at a glance."),
         false},
    };
    return settings;
}

SettingsCubit::SettingsCubit(QObject *parent) : Cubit(SettingsState{}, parent) {}

QCoro::Task<void> SettingsCubit::initialize() {
    // Loaded states compare equal whatever their flags, so the loading state in between makes each
    // one differ from the state before it when initialize runs again.
    emit(SettingsState{SettingsState::Kind::loading, {}, {}});
    try {
        // Set before loaded is emitted, so a listener reacting to that state can already read
        // sipExtension().
        sipExtension_ = SharedPref::preferences().getString(QStringLiteral("sipExtension")).value_or(QString());
        SettingsState loaded{SettingsState::Kind::loaded, {}, {}};
        for (const FacilitySetting &setting : FacilitySetting::all())
            loaded.facilityStates.emplace_back(setting.key, setting.isEnabled());
        emit(std::move(loaded));
    } catch (...) {
        // The flags gathered so far are dropped; an error state carries only its message. The
        // current exception exists only inside this handler, so its text is taken here.
        emit(SettingsState{SettingsState::Kind::error, {}, errorText(std::current_exception())});
    }
    // The body awaits nothing, so both states are emitted in one run; this statement is what makes
    // the function a coroutine.
    co_return;
}
