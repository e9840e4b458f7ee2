#pragma once

#include "engine/encodable_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// One audio endpoint as the host lists it. fromMap throws std::invalid_argument for an entry that
// is not a map or holds a value of the wrong type.
struct SystemAudioDevice {
    QString deviceId; // "" when the entry has none
    std::optional<QString> label;
    std::optional<bool> isDefault;

    static SystemAudioDevice fromMap(const kivora::engine::EncodableValue &entry);
};

// The operating system's own audio endpoints and default devices, through the host's native
// audio channel. Every operation prints its failure and answers a neutral value.
class SystemAudioService {
public:
    static SystemAudioService &instance();

    QCoro::Task<QList<SystemAudioDevice>> getOutputDevices();
    QCoro::Task<QList<SystemAudioDevice>> getInputDevices();
    QCoro::Task<bool> setDefaultOutputDevice(QString deviceId);
    QCoro::Task<bool> setDefaultInputDevice(QString deviceId);

private:
    QCoro::Task<QList<SystemAudioDevice>> getDevices(bool isCapture);
    QCoro::Task<bool> setDefaultDevice(QString deviceId, bool isCapture);
};
