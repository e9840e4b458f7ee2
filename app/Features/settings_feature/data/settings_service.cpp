/*
 * Turns stored preference strings and flags into ready-to-use settings, with a fallback wherever a
 * value is absent, blank or unreadable. Reads run synchronously against the preference store,
 * while writes are coroutines that finish once the store has taken the value. Two settings reach
 * beyond the store: the on-top flag is also pushed to the window, and a written shortcut map is
 * announced to listeners. The window and clipboard callbacks must be handed over before those
 * effects can happen; until then the calls still complete without them.
 */
#include "Features/settings_feature/data/settings_service.h"

#include "core/services/audio_device_service.h"
#include "core/services/shared_pref.h"
#include "core/utils/json_utils.h"

namespace {

// Values are found again by these exact strings, so changing one orphans what is already stored
// under it and the setting falls back to its default.
const QString autoAnswerKey = QStringLiteral("facility_auto_answer");
const QString autoAnswerForcedKey = QStringLiteral("facility_auto_answer_forced");
const QString autoCopyKey = QStringLiteral("facility_auto_copy_number");
const QString deleteKeyClearKey = QStringLiteral("facility_delete_key_clear");
const QString alwaysOnTopKey = QStringLiteral("facility_always_on_top");
const QString shortcutsKey = QStringLiteral("facility_navigation_shortcuts");
const QString clickToChatKey = QStringLiteral("facility_click_to_chat_address");
const QString defaultClickToChatAddress = QStringLiteral("https://wa.me");
const QString listenInNumberKey = QStringLiteral("facility_listen_in_number");
const QString defaultListenInNumber = QStringLiteral("6084");

SharedPref &prefs() { return SharedPref::preferences(); }

} // namespace

SettingsService &SettingsService::instance() {
    static SettingsService service;
    return service;
}

// The lock is asked first and wins: forced on with the agent's own flag off still gives true,
// while with the lock off the agent's flag decides.
bool SettingsService::autoAnswerEnabled() const { return autoAnswerForced() || prefs().flagOrOff(autoAnswerKey); }

bool SettingsService::autoAnswerForced() const { return prefs().flagOrOff(autoAnswerForcedKey); }

QCoro::Task<void> SettingsService::setAutoAnswerForced(bool forced) {
    // The lock alone answers automatically; the agent's own choice stays stored under it, so lifting
    // the lock brings that choice back.
    co_await prefs().setBool(autoAnswerForcedKey, forced);
}

bool SettingsService::autoCopyNumberOnAccept() const { return prefs().flagOrOff(autoCopyKey); }

QCoro::Task<bool> SettingsService::autoCopyIfEnabled(QString number) {
    // The result tells the caller whether the writer was really called; facility off, an empty
    // number or no writer set each give false.
    if (!autoCopyNumberOnAccept() || number.isEmpty() || !clipboardWriter_)
        co_return false;
    clipboardWriter_(number);
    co_return true;
}

QString SettingsService::clickToChatAddress() const {
    try {
        const std::optional<QString> stored = prefs().getString(clickToChatKey);
        return stored && !stored->trimmed().isEmpty() ? stored->trimmed() : defaultClickToChatAddress;
    } catch (const PreferenceError &) {
        return defaultClickToChatAddress;
    }
}

QCoro::Task<void> SettingsService::setClickToChatAddress(QString address) {
    co_await prefs().setString(clickToChatKey, address.trimmed());
}

QString SettingsService::listenInServiceNumber() const {
    try {
        const std::optional<QString> stored = prefs().getString(listenInNumberKey);
        return stored && !stored->trimmed().isEmpty() ? stored->trimmed() : defaultListenInNumber;
    } catch (const PreferenceError &) {
        return defaultListenInNumber;
    }
}

// Storing an empty or blank number is the way back to the default, because the getter treats blank
// text as unset.
QCoro::Task<void> SettingsService::setListenInServiceNumber(QString number) {
    co_await prefs().setString(listenInNumberKey, number.trimmed());
}

bool SettingsService::deleteKeyClearEnabled() const { return prefs().flagOrOff(deleteKeyClearKey); }

bool SettingsService::alwaysOnTopEnabled() const {
    try {
        // Presence is tested before the read, so a flag that was never written gives false without
        // getBool being called.
        return prefs().containPreference(alwaysOnTopKey) && prefs().getBool(alwaysOnTopKey);
    } catch (const PreferenceError &) {
        return false;
    }
}

bool SettingsService::windowAlwaysOnTop() const {
    // An unset reader and a reader that answers nullopt both fall through to the stored flag; an
    // answer of false is a real answer and is returned.
    if (alwaysOnTopReader_) {
        if (const std::optional<bool> shown = alwaysOnTopReader_())
            return *shown;
    }
    return alwaysOnTopEnabled();
}

QCoro::Task<void> SettingsService::setAlwaysOnTop(bool enabled) {
    // The flag is stored before the window is touched, so a write that throws leaves the window
    // unchanged. applyAlwaysOnTop alone changes the window and leaves the stored flag as it is.
    co_await prefs().setBool(alwaysOnTopKey, enabled);
    co_await applyAlwaysOnTop(enabled);
}

QCoro::Task<void> SettingsService::applyAlwaysOnTop(bool enabled) {
    try {
        if (alwaysOnTopApplier_)
            alwaysOnTopApplier_(enabled);
    } catch (...) {
        // A window control that is not ready leaves the window as it was.
    }
    co_return;
}

NavigationShortcuts SettingsService::defaultNavigationShortcuts() {
    NavigationShortcuts shortcuts;
    // This order carries through to lookups: pages are searched from "leads" onwards, and an empty
    // key means the page has no shortcut.
    for (const char *page : {"leads", "contacts", "tickets", "answered", "outbound", "performance", "traffic"})
        shortcuts.emplace_back(QString::fromLatin1(page), QString());
    return shortcuts;
}

NavigationShortcuts SettingsService::getNavigationShortcuts() const {
    NavigationShortcuts shortcuts = defaultNavigationShortcuts();
    try {
        const QString stored = prefs().getString(shortcutsKey).value_or(QString());
        if (stored.isEmpty())
            return shortcuts;
        const Json object = json::parse(stored.toStdString());
        if (!object.is_object())
            return defaultNavigationShortcuts();
        // Known pages are overwritten in place and unknown ones appended. A stored
        // {"leads":"F2","notes":"F5"} gives "leads" F2, the other six defaults with no key, and
        // "notes" last with F5.
        for (const auto &[page, key] : object.items()) {
            // One value that is not a string rejects the whole map. Fresh defaults are returned
            // because shortcuts may already hold entries overlaid in earlier rounds.
            if (!key.is_string())
                return defaultNavigationShortcuts();
            const QString pageId = QString::fromStdString(page);
            const QString keyText = QString::fromStdString(key.get<std::string>());
            auto entry = std::find_if(shortcuts.begin(), shortcuts.end(),
                                      [&](const auto &item) { return item.first == pageId; });
            if (entry != shortcuts.end())
                entry->second = keyText;
            else
                shortcuts.emplace_back(pageId, keyText);
        }
        return shortcuts;
    } catch (const std::exception &) {
        return defaultNavigationShortcuts();
    }
}

QCoro::Task<void> SettingsService::setNavigationShortcuts(NavigationShortcuts shortcuts) {
    Json object = Json::object();
    // The given list replaces the stored map whole, so a page left out loses its stored key. If a
    // page occurs twice, the later entry wins.
    for (const auto &[page, key] : shortcuts)
        object[page.toStdString()] = key.toStdString();
    QCoro::Task<void> write = prefs().setString(shortcutsKey, QString::fromStdString(object.dump()));
    co_await std::move(write);
    // Emitted only after the write has completed, so a listener that reads the map back gets the
    // new keys; a write that throws announces nothing.
    Q_EMIT shortcutsWritten_.changed(); // the service lives as long as the process
}

ValueNotifierBase &SettingsService::navigationShortcutsWritten() { return shortcutsWritten_; }

QCoro::Task<void> SettingsService::setNavigationShortcut(QString pageId, QString key) {
    // Changes one entry of the full map and writes everything back, so the other pages keep their
    // keys. The same key on another page is not removed.
    NavigationShortcuts shortcuts = getNavigationShortcuts();
    auto entry =
        std::find_if(shortcuts.begin(), shortcuts.end(), [&](const auto &item) { return item.first == pageId; });
    if (entry != shortcuts.end())
        entry->second = key;
    else
        shortcuts.emplace_back(pageId, key);
    QCoro::Task<void> write = setNavigationShortcuts(std::move(shortcuts));
    co_await std::move(write);
}

std::optional<QString> SettingsService::getPageUsingKey(const QString &key) const {
    // Pages without a shortcut hold an empty key, so without this check an empty search would
    // match the first unbound page.
    if (key.isEmpty())
        return std::nullopt;
    for (const auto &[page, shortcut] : getNavigationShortcuts()) {
        // When two pages share a key the earlier one wins: with F3 on both "leads" and "tickets",
        // the answer is "leads".
        if (shortcut == key)
            return page;
    }
    return std::nullopt;
}

QString SettingsService::preferredMicrophoneDeviceId() const {
    return AudioDeviceService::instance().preferredInputDeviceId();
}

QString SettingsService::preferredSpeakerDeviceId() const {
    return AudioDeviceService::instance().preferredOutputDeviceId();
}

QCoro::Task<void> SettingsService::setPreferredMicrophone(QString deviceId) {
    return AudioDeviceService::instance().setPreferredInputDevice(std::move(deviceId));
}

QCoro::Task<void> SettingsService::setPreferredSpeaker(QString deviceId) {
    return AudioDeviceService::instance().setPreferredOutputDevice(std::move(deviceId));
}

// The audio device service prints a listing failure and gives an empty list; it never throws.
QCoro::Task<QList<AudioDeviceOption>> SettingsService::getAvailableMicrophones() {
    return AudioDeviceService::instance().getInputDevices();
}

QCoro::Task<QList<AudioDeviceOption>> SettingsService::getAvailableSpeakers() {
    return AudioDeviceService::instance().getOutputDevices();
}
