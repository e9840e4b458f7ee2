#pragma once

#include "libs/base/result.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Saving call recordings from the call lists.
namespace recording_actions {

// The system's save dialog over context, offering suggestedName and the audio types; none when cancelled.
QCoro::Task<std::optional<QString>> askSavePath(QWidget *context, QString suggestedName);

// Fetches the recording (the bearer token only to the tenant's origin), then asks where to save it and writes
// it there: the path written, none when the user cancelled, or why it failed. The name takes the extension of
// the recording's MIME type. onProgress gets 0 to 1 while the size is known.
QCoro::Task<kivora::Result<std::optional<QString>>> download(QWidget *context, QString url, QString suggestedName,
                                                             std::function<void(double)> onProgress = {});

// Fetches the recording into the private share folder under fileName (with the MIME type's extension,
// replacing a file of that name) and hands it on: the desktop has no share sheet, so its folder is shown and
// its path put on the clipboard. The path written, or why it failed.
QCoro::Task<kivora::Result<QString>> share(QString url, std::function<void(double)> onProgress, QString subject,
                                           QString fileName, QString text);

} // namespace recording_actions
