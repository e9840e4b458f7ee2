#pragma once

#include <QString>
#include <QStringList>

// Opens the desktop's page where the microphone is allowed and chosen: the Windows microphone
// privacy page, or on Linux the first sound-settings program found on PATH.
class SoundSettingsLauncher {
public:
    virtual ~SoundSettingsLauncher() = default;
    // True when the page or program was opened.
    virtual bool open();

    // The programs tried on Linux, in order, with their arguments.
    static QList<QStringList> linuxCandidates();
};
