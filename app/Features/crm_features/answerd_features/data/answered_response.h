#pragma once

#include "Features/crm_features/shared/data/call_record_json.h"
#include "Features/crm_features/shared/data/recording_info.h"

#include <QString>

#include <cstdint>
#include <optional>

// One answered inbound call, every value as the server sent it.
struct AnsweredCall {
    std::optional<QString> callTime;
    std::optional<QString> callTimeIso;
    std::optional<QString> linkedid;
    std::optional<QString> talkTime;
    std::optional<QString> ringTime;
    std::optional<QString> callerNumber;
    std::optional<QString> did;
    std::optional<QString> queueDescription;
    std::optional<QString> enterQueueName;
    std::optional<QString> agentName;
    std::optional<QString> hangupBy;
    std::optional<QString> survey;
    int64_t transfersCount = 0;
    std::optional<QString> listenUrl; // adjusted to the server mode
    std::optional<QString> listenStatus;

    // json::JsonError when a value has the wrong type.
    static AnsweredCall fromJson(const Json &json);
    Json toJson() const;

    std::optional<int> talkTimeSeconds() const;
    std::optional<QString> data2() const;
    // No talk time, or none at all.
    bool isFailed() const;
    // Ring time and talk time together as "hh:mm:ss"; none when both are zero or unreadable.
    std::optional<QString> totalDurationStr() const;
    std::optional<RecordingInfo> recordingInfo() const { return recordingOf(listenUrl, listenStatus); }

    friend bool operator==(const AnsweredCall &, const AnsweredCall &) = default;
};

// A page of GET /reporting/inbound, in any of the three nestings.
struct AnsweredResponse : CallPage<AnsweredCall> {
    // json::JsonError when the answer cannot be read; no partial page.
    static AnsweredResponse fromJson(const Json &json);
};
