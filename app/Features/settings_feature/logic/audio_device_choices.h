#pragma once

#include "core/services/audio_device_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// The device lists and the preferred devices that the settings' audio selectors show.
struct AudioDeviceChoices {
    QList<AudioDeviceOption> microphones;
    QList<AudioDeviceOption> speakers;
    QString selectedMicrophoneId; // "" is the system default
    QString selectedSpeakerId;

    // The lists as the device service finds them now, and the stored choices; throws when a list fails.
    static QCoro::Task<AudioDeviceChoices> load();
    // Stores the choice and applies it at once, to a running call too.
    QCoro::Task<void> choose(bool microphone, QString id);
};
