#pragma once

#include "services/windows_audio_service.h"

// The desktop's own alert sound (QApplication::beep).
class ApplicationAlertSound : public AlertSound {
public:
    void play() override;

    // The one the application hands to the ringtone's beep fallback.
    static ApplicationAlertSound &instance();
};
