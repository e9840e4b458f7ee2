#pragma once

#include "core/services/audio_device_service.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

// The device lists and the preferred devices that the settings' audio selectors show.
struct AudioDeviceChoices {
    QList<AudioDeviceOption> microphones;
    QList<AudioDeviceOption> speakers;
    QString selectedMicrophoneId; // "" is the system default
    QString selectedSpeakerId;
    // The label of every device listed in this view's life, so a chosen one that is gone keeps its name.
    QHash<QString, QString> labelsSeen;

    // The lists as the device service finds them now, and the stored choices; throws when a list fails.
    // The labels seen before are kept.
    static QCoro::Task<AudioDeviceChoices> load(QHash<QString, QString> labelsSeen = {});
    // Stores the choice and applies it at once, to a running call too.
    QCoro::Task<void> choose(bool microphone, QString id);

    // The chosen device when it is not listed (unplugged): its id and last known label.
    std::optional<AudioDeviceOption> goneChoice(bool microphone) const;
};

// Loads the choices again whenever the device service reports a change, so the lists follow plugging and
// unplugging while they are shown. One load at a time: changes during a load bring one more after it.
class AudioDeviceChoicesFollower : public QObject {
public:
    // labelsSeen gives the current labels to keep; loaded takes each new set of choices.
    AudioDeviceChoicesFollower(std::function<QHash<QString, QString>()> labelsSeen,
                               std::function<void(AudioDeviceChoices)> loaded, QObject *parent);

private:
    static QCoro::Task<void> reload(QPointer<AudioDeviceChoicesFollower> self);

    std::function<QHash<QString, QString>()> labelsSeen_;
    std::function<void(AudioDeviceChoices)> loaded_;
    bool loading_ = false;
    bool changedWhileLoading_ = false;
};
