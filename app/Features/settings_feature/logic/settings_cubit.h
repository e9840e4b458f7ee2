#pragma once

#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QString>

#include <utility>
#include <vector>

// One facility of the settings panel: its preference key and how the panel describes it.
struct FacilitySetting {
    QString key;
    QString title;
    QString description;       // the views choose the icon by key
    bool defaultValue = false; // described, not consulted: a key never written reads as off

    // The stored flag; off when absent or unreadable.
    bool isEnabled() const;
    static const std::vector<FacilitySetting> &all();
};

// The settings panel's state: initial, loading, loaded (the facility flags in list order) or an error.
struct SettingsState {
    enum class Kind { initial, loading, loaded, error };
    Kind kind = Kind::initial;
    std::vector<std::pair<QString, bool>> facilityStates;
    QString message;

    // A loaded state equals every other loaded state, whatever its flags.
    bool operator==(const SettingsState &other) const {
        return kind == other.kind && (kind != Kind::error || message == other.message);
    }
};

// Loads the facility flags once, when created.
class SettingsCubit : public Cubit<SettingsState> {
public:
    explicit SettingsCubit(QObject *parent = nullptr);

    QCoro::Task<void> initialize();
    const QString &sipExtension() const { return sipExtension_; }

private:
    QString sipExtension_;
};
