/*
 * Loads the microphone and speaker lists with the stored choices, and loads them again when
 * devices change. The follower hears the device service's signal, runs one load at a time and
 * hands each result to its callback. The labels travel in a circle: the follower asks its owner
 * for those seen so far, load adds the listed ones, and the result carries them back. That is how
 * goneChoice can still name a device that has left the list.
 */
#include "Features/settings_feature/logic/audio_device_choices.h"

#include "Features/settings_feature/data/settings_service.h"
#include "core/utils/run_detached.h"

QCoro::Task<AudioDeviceChoices> AudioDeviceChoices::load(QHash<QString, QString> labelsSeen) {
    SettingsService &settings = SettingsService::instance();
    AudioDeviceChoices choices;
    choices.microphones = co_await settings.getAvailableMicrophones();
    choices.speakers = co_await settings.getAvailableSpeakers();
    // Read after both lists have arrived, so a preference changed while they were loading is the
    // one shown.
    choices.selectedMicrophoneId = settings.preferredMicrophoneDeviceId();
    choices.selectedSpeakerId = settings.preferredSpeakerDeviceId();
    choices.labelsSeen = std::move(labelsSeen);
    for (const QList<AudioDeviceOption> *list : {&choices.microphones, &choices.speakers}) {
        // Inserting replaces an older label, so a renamed device shows its latest name, while ids
        // no longer listed keep theirs.
        for (const AudioDeviceOption &option : *list)
            choices.labelsSeen.insert(option.deviceId, option.label);
    }
    co_return choices;
}

// The selection held here changes before the write is awaited, so it is already the new one while
// the store is still working, and stays so if the write throws.
QCoro::Task<void> AudioDeviceChoices::choose(bool microphone, QString id) {
    (microphone ? selectedMicrophoneId : selectedSpeakerId) = id;
    SettingsService &settings = SettingsService::instance();
    if (microphone)
        co_await settings.setPreferredMicrophone(id);
    else
        co_await settings.setPreferredSpeaker(id);
}

std::optional<AudioDeviceOption> AudioDeviceChoices::goneChoice(bool microphone) const {
    const QString &chosen = microphone ? selectedMicrophoneId : selectedSpeakerId;
    const QList<AudioDeviceOption> &listed = microphone ? microphones : speakers;
    // An empty id is the system default, which cannot be unplugged. The probe carries no label, so
    // this test relies on options being compared by id.
    if (chosen.isEmpty() || listed.contains(AudioDeviceOption{chosen, {}}))
        return std::nullopt;
    // A device not listed since the labels began has no known name, so its id stands in for the
    // label.
    return AudioDeviceOption{chosen, labelsSeen.value(chosen, chosen)};
}

AudioDeviceChoicesFollower::AudioDeviceChoicesFollower(std::function<QHash<QString, QString>()> labelsSeen,
                                                       std::function<void(AudioDeviceChoices)> loaded, QObject *parent)
    : QObject(parent), labelsSeen_(std::move(labelsSeen)), loaded_(std::move(loaded)) {
    connect(&AudioDeviceService::instance(), &AudioDeviceService::devicesChanged, this, [this] {
        // A change during a load only raises the flag; five changes in that time bring one further
        // load, not five.
        if (loading_) {
            changedWhileLoading_ = true;
            return;
        }
        runDetached(reload(this));
    });
}

// Static, with a QPointer in place of this, because the follower can be destroyed while the
// coroutine is suspended. The pointer must be valid on entry, as it is used before the first
// check.
QCoro::Task<void> AudioDeviceChoicesFollower::reload(QPointer<AudioDeviceChoicesFollower> self) {
    self->loading_ = true;
    do {
        // Cleared before the load starts, not after it, so that a change arriving during the load
        // is still seen by the loop condition.
        self->changedWhileLoading_ = false;
        std::optional<AudioDeviceChoices> choices;
        try {
            QCoro::Task<AudioDeviceChoices> loading = AudioDeviceChoices::load(self->labelsSeen_());
            choices = co_await std::move(loading);
        } catch (...) {
            // A list that failed leaves the shown ones as they are; the next change tries again.
        }
        if (!self)
            co_return;
        if (choices)
            self->loaded_(std::move(*choices));
        // The callback may have destroyed the follower, so this is checked again before the loop
        // condition reads a member.
        if (!self)
            co_return;
    } while (self->changedWhileLoading_);
    self->loading_ = false;
}
