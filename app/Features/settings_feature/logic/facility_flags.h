#pragma once

#include <QCoroTask>
#include <QString>

// The five switches of the facilities tab as the store holds them when the settings open.
struct FacilityFlags {
    static inline const QString autoCopyKey = QStringLiteral("facility_auto_copy_number");
    static inline const QString autoAnswerKey = QStringLiteral("facility_auto_answer");
    static inline const QString statusTimerKey = QStringLiteral("facility_show_status_timer");
    static inline const QString forcePhoneOnlyKey = QStringLiteral("force_phone_only_mode");
    static inline const QString deleteKeyClearKey = QStringLiteral("facility_delete_key_clear");
    static inline const QString clearAllShortcutKeyKey = QStringLiteral("facility_clear_all_shortcut_key");

    bool autoCopy = false;
    bool autoAnswer = false; // the company's lock or the agent's own choice
    bool statusTimer = false;
    bool alwaysOnTop = false; // the window's real state
    bool forcePhoneOnly = false;
    bool deleteKeyClear = false;                            // off when unreadable
    QString clearAllShortcutKey = QStringLiteral("Delete"); // shown by the settings panel only

    static FacilityFlags load();
};

// The switches' writes. Each completes when the store holds the value; a failing store throws.
namespace facility_writes {

QCoro::Task<void> setFlag(QString key, bool value);
// Does nothing while the company locks auto-answer; answers whether it stored.
QCoro::Task<bool> setAutoAnswer(bool value);
QCoro::Task<void> setText(QString key, QString value);
// Stores the calls-only switch, then moves the app to that layout at once.
QCoro::Task<void> setForcePhoneOnly(bool value);

} // namespace facility_writes
