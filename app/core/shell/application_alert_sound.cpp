/*
 * Plays the desktop's beep through one shared object, created on first use.
 */
#include "core/shell/application_alert_sound.h"

#include <QApplication>

void ApplicationAlertSound::play() { QApplication::beep(); }

ApplicationAlertSound &ApplicationAlertSound::instance() {
    static ApplicationAlertSound sound;
    return sound;
}
