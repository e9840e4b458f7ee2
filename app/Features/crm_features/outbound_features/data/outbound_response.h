#pragma once

#include "Features/crm_features/shared/data/call_record_json.h"
#include "Features/crm_features/shared/data/recording_info.h"

#include <QString>

#include <optional>

// One outbound call, every value as the server sent it.
struct OutboundCall {
    std::optional<QString> callTime;
    std::optional<QString> callTimeIso;
    std::optional<QString> linkedid;
    std::optional<QString> totalDuration;
    std::optional<QString> talkTime;
    std::optional<QString> ringTime;
    std::optional<QString> disposition;
    std::optional<QString> dialedNumber;
    std::optional<QString> agentExt;
    std::optional<QString> agentName;
    std::optional<QString> queueName;
    std::optional<QString> listenUrl; // adjusted to the server mode
    std::optional<QString> listenStatus;

    // json::JsonError when a value has the wrong type.
    static OutboundCall fromJson(const Json &json);
    Json toJson() const;

    std::optional<int> talkTimeSeconds() const;
    std::optional<int> ringTimeSeconds() const;
    std::optional<int> totalDurationSeconds() const;
    // The disposition, upper-cased, is "FAILED"; a missing one is not.
    bool isFailed() const;
    std::optional<RecordingInfo> recordingInfo() const { return recordingOf(listenUrl, listenStatus); }

    friend bool operator==(const OutboundCall &, const OutboundCall &) = default;
};

// A page of GET /reporting/outbound, in any of the three nestings.
struct OutboundResponse : CallPage<OutboundCall> {
    static OutboundResponse fromJson(const Json &json);
};
