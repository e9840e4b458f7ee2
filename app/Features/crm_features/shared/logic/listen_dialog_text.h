#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The texts and names of the recording listen dialog.
namespace listen_dialog_text {

// "1h 0m 0s", "1m 5s" or "45s" from hours:minutes:seconds; "0s" for none; unreadable text unchanged.
QString hmsPretty(const std::optional<QString> &text);
// "MMM d, yyyy • h:mm a"; "" for none; unreadable text unchanged.
QString formatDateTime(const std::optional<QString> &iso);
// The agent, "  •  " and the date, or whichever of the two there is.
QString headerSubtitle(const std::optional<QString> &agent, const std::optional<QString> &callTimeIso);
// The extension of the one MIME table (recording_files).
QString extensionForMime(const std::optional<QString> &mimeType);
// call_recording_2025-03-04T09-05-07-123.mp3
QString suggestedFileName(const QDateTime &now, const std::optional<QString> &mimeType);

} // namespace listen_dialog_text
