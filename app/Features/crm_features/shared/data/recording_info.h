#pragma once

#include <QString>

#include <optional>

// The recording of an answered or outbound call: where to fetch it and the server's word on it.
struct RecordingInfo {
    QString url; // never empty
    std::optional<QString> status;

    friend bool operator==(const RecordingInfo &, const RecordingInfo &) = default;
};

// None when the call has no recording link; the link is kept as sent, blanks included.
inline std::optional<RecordingInfo> recordingOf(const std::optional<QString> &url,
                                                const std::optional<QString> &status) {
    if (!url || url->isEmpty())
        return std::nullopt;
    return RecordingInfo{*url, status};
}
