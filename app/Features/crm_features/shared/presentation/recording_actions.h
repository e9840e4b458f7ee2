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

} // namespace recording_actions
