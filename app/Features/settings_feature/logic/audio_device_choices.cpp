#include "Features/settings_feature/logic/audio_device_choices.h"

#include "Features/settings_feature/data/settings_service.h"

QCoro::Task<AudioDeviceChoices> AudioDeviceChoices::load() {
    SettingsService &settings = SettingsService::instance();
    AudioDeviceChoices choices;
    choices.microphones = co_await settings.getAvailableMicrophones();
    choices.speakers = co_await settings.getAvailableSpeakers();
    choices.selectedMicrophoneId = settings.preferredMicrophoneDeviceId();
    choices.selectedSpeakerId = settings.preferredSpeakerDeviceId();
    co_return choices;
}

QCoro::Task<void> AudioDeviceChoices::choose(bool microphone, QString id) {
    (microphone ? selectedMicrophoneId : selectedSpeakerId) = id;
    SettingsService &settings = SettingsService::instance();
    if (microphone)
        co_await settings.setPreferredMicrophone(id);
    else
        co_await settings.setPreferredSpeaker(id);
}
