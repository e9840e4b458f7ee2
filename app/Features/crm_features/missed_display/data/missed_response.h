#pragma once

#include "Features/crm_features/shared/data/call_record_json.h"

#include <QList>
#include <QString>

#include <optional>

// One ring attempt of a missed call on one agent.
struct RingDetail {
    std::optional<QString> agent;
    std::optional<QString> event;
    std::optional<QString> duration;
    std::optional<QString> time;

    static RingDetail fromJson(const Json &json);
    Json toJson() const;
    std::optional<int> durationSeconds() const;

    friend bool operator==(const RingDetail &, const RingDetail &) = default;
};

// One missed call, every value as the server sent it.
struct MissedCall {
    std::optional<QString> callTime;
    std::optional<QString> callTimeIso;
    std::optional<QString> callid;
    std::optional<QString> queueNameFallback;
    std::optional<QString> queueNamePrimary;
    std::optional<QString> hangupType;
    std::optional<QString> hangupReason;
    std::optional<QString> ringDuration;
    std::optional<QString> callerNumber;
    std::optional<QList<RingDetail>> ringDetails;
    std::optional<QString> doneBy; // who marked the call done

    // json::JsonError when a value has the wrong type.
    static MissedCall fromJson(const Json &json);
    Json toJson() const;
    MissedCall copyWith(const QString &doneByName) const;

    bool isDone() const { return doneBy && !doneBy->trimmed().isEmpty(); }
    std::optional<QString> queueName() const { return queueNamePrimary ? queueNamePrimary : queueNameFallback; }

    friend bool operator==(const MissedCall &, const MissedCall &) = default;
};

// A page of GET /reporting/missed, in any of the three nestings.
struct MissedResponse : CallPage<MissedCall> {
    static MissedResponse fromJson(const Json &json);
};
