#pragma once

#include "core/utils/value_notifier.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Insertion-ordered page id → key text ("" for no key, else "F1" to "F12").
using NavigationShortcuts = std::vector<std::pair<QString, QString>>;

// The agent's facility preferences. Holds nothing itself: every call reads or writes the preference store
// at once, so every caller sees the latest value. The audio-device operations pass through to the audio
// device service, which owns those keys.
struct AudioDeviceOption;

class SettingsService {
public:
    static SettingsService &instance();

    // Start-up hands over the window control; unset or failing, the stored flag still changes.
    void setAlwaysOnTopApplier(std::function<void(bool)> applier) { alwaysOnTopApplier_ = std::move(applier); }
    // Whether the main window is on top now; nullopt while there is no window to ask.
    void setAlwaysOnTopReader(std::function<std::optional<bool>()> reader) { alwaysOnTopReader_ = std::move(reader); }
    // Where auto-copied numbers go: the desktop's clipboard, set by the application's wiring.
    void setClipboardWriter(std::function<void(const QString &)> writer) { clipboardWriter_ = std::move(writer); }

    bool autoAnswerEnabled() const;
    bool autoAnswerForced() const;
    // Stores the company lock. The agent's own choice is kept apart, so lifting the lock restores it.
    QCoro::Task<void> setAutoAnswerForced(bool forced);

    bool autoCopyNumberOnAccept() const;
    // Puts the number on the clipboard when the facility is on and the number is not empty.
    QCoro::Task<bool> autoCopyIfEnabled(QString number);

    // Scheme and host of the messaging service's click-to-chat page ("https://wa.me" until set).
    QString clickToChatAddress() const;
    QCoro::Task<void> setClickToChatAddress(QString address);

    // The PBX's short number that starts a listen-in ("6084" until set).
    QString listenInServiceNumber() const;
    QCoro::Task<void> setListenInServiceNumber(QString number);

    bool deleteKeyClearEnabled() const;
    bool alwaysOnTopEnabled() const;
    // The window's real state when it can be asked, else the stored flag.
    bool windowAlwaysOnTop() const;
    QCoro::Task<void> setAlwaysOnTop(bool enabled);
    QCoro::Task<void> applyAlwaysOnTop(bool enabled);

    static NavigationShortcuts defaultNavigationShortcuts();
    // The defaults overlaid with the stored map; anything unreadable gives the defaults alone.
    NavigationShortcuts getNavigationShortcuts() const;
    QCoro::Task<void> setNavigationShortcuts(NavigationShortcuts shortcuts);
    QCoro::Task<void> setNavigationShortcut(QString pageId, QString key);
    std::optional<QString> getPageUsingKey(const QString &key) const;
    // Announces every write of the shortcut map, so the keys can be bound anew.
    ValueNotifierBase &navigationShortcutsWritten();

    QString preferredMicrophoneDeviceId() const;
    QString preferredSpeakerDeviceId() const;
    // "" is the system default.
    QCoro::Task<void> setPreferredMicrophone(QString deviceId);
    QCoro::Task<void> setPreferredSpeaker(QString deviceId);
    // Empty when the devices cannot be listed.
    QCoro::Task<QList<AudioDeviceOption>> getAvailableMicrophones();
    QCoro::Task<QList<AudioDeviceOption>> getAvailableSpeakers();

private:
    SettingsService() = default;

    std::function<void(bool)> alwaysOnTopApplier_;
    std::function<std::optional<bool>()> alwaysOnTopReader_;
    std::function<void(const QString &)> clipboardWriter_;
    ValueNotifierBase shortcutsWritten_;
};
