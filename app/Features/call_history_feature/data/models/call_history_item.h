#pragma once

#include "core/utils/json_utils.h"

#include <QString>

#include <cstdint>
#include <optional>

// One row of the agent's call history: from the server's call log, or built here for a call that
// ended on this machine. Every field may be absent.
struct CallHistoryItem {
    std::optional<int64_t> id;
    std::optional<QString> callDate;
    std::optional<QString> phoneNumber;
    std::optional<QString> duration; // whole seconds, as text
    std::optional<int64_t> ringtime;
    std::optional<int64_t> talktime;
    std::optional<QString> linkedid;
    std::optional<QString> direction;
    std::optional<QString> status;
    std::optional<QString> dealName;
    std::optional<QString> accountName;
    std::optional<QString> leadName;
    std::optional<QString> contactName;
    std::optional<QString> userName;
    std::optional<int64_t> userId;
    std::optional<QString> durationFormatted;
    std::optional<QString> ringtimeFormatted;
    std::optional<QString> talktimeFormatted;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> recordingPath;

    // Strict: json::JsonError for a value of the wrong kind (a number where text belongs, or the
    // reverse); "duration" takes any value as its text.
    static CallHistoryItem fromJson(const Json &json);
    // All 21 keys, absent values as null.
    Json toJson() const;

    bool isIncoming() const;
    bool isOutgoing() const;
    bool isMissed() const;
    bool isNoAnswer() const;
    bool hasRecordingPath() const;
    bool hasRecording() const;
    bool hasPositiveDuration() const;
    QString displayName() const;

    // The server's listen endpoint for this call; absent without a linked id.
    std::optional<QString> getListenUrl() const;
    // The recording file on the tenant's host, else the listen URL. Absent when subDomain is not a
    // tenant name, since it becomes part of the host.
    std::optional<QString> getFullRecordingUrl(const QString &subDomain, bool secure) const;

    friend bool operator==(const CallHistoryItem &, const CallHistoryItem &) = default;
};
