#pragma once

#include "Features/crm_features/shared/logic/recording_fetch.h"

#include <QFile>

// What a fetch wrote into its recording's private file.
inline QByteArray fetchedRecordingBytes(const FetchedRecording &recording) {
    QFile file(recording.path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
