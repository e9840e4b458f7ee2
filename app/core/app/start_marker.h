#pragma once

#include <QString>

// The start marker file: who started Kivora and when. Nothing reads it; the tray's Exit removes it.
namespace StartMarker {

// In the per-user runtime folder when there is one, else the temporary folder.
QString path();
// "PID: …\nTimestamp: …\nKivora instance running"
QString content(qint64 pid, qint64 epochMs);
// Replaces the file; throws std::runtime_error on failure. Never follows a symbolic link.
void write();
void remove();

} // namespace StartMarker
