/*
 * Converts missed calls and their ring attempts between the server's JSON and the structs. Reading
 * accepts alternative keys for some values, but writing uses one key for each, so a number read
 * from "numder" is written as "caller_number". The ISO time is derived while reading and is not
 * written; reading the output again rebuilds it from "call_time".
 */
#include "Features/crm_features/missed_display/data/missed_response.h"

#include "Features/crm_features/shared/data/call_time.h"

using call_json::firstText;
using call_json::text;
using call_json::textOrNull;

RingDetail RingDetail::fromJson(const Json &json) {
    return RingDetail{text(json, "agent"), text(json, "event"), firstText(json, {"ring_duration", "data1"}),
                      text(json, "time")};
}

Json RingDetail::toJson() const {
    return Json{{"agent", textOrNull(agent)},
                {"event", textOrNull(event)},
                {"ring_duration", textOrNull(duration)},
                {"time", textOrNull(time)}};
}

std::optional<int> RingDetail::durationSeconds() const { return call_time::hmsToSeconds(duration); }

MissedCall MissedCall::fromJson(const Json &json) {
    MissedCall call;
    call.callTime = firstText(json, {"call_time", "time"});
    call.callTimeIso = call_time::toIso(call.callTime);
    call.callid = text(json, "callid");
    call.queueNameFallback = text(json, "queuename");
    call.queueNamePrimary = text(json, "queue_name");
    call.hangupType = text(json, "hangup_type");
    call.hangupReason = text(json, "hangup_reason");
    call.ringDuration = text(json, "ring_duration");
    call.callerNumber = firstText(json, {"caller_number", "numder"}); // the server spells it so
    // A missing or null list leaves ringDetails unset, which differs from an empty list: toJson
    // writes the first as null and the second as []. Anything else that is not a list rejects the
    // call, while entries that are not objects are skipped, so [{...}, 5] yields one detail.
    if (const Json *details = json::field(json, "ring_details"); details && !details->is_null()) {
        if (!details->is_array())
            throw json::JsonError("\"ring_details\" is not a list");
        QList<RingDetail> read;
        for (const Json &detail : *details) {
            if (detail.is_object())
                read << RingDetail::fromJson(detail);
        }
        call.ringDetails = std::move(read);
    }
    call.doneBy = text(json, "done_by");
    return call;
}

Json MissedCall::toJson() const {
    // A default-made Json is null, and it stays so when the call has no ring details.
    Json details;
    if (ringDetails) {
        details = Json::array();
        for (const RingDetail &detail : *ringDetails)
            details.push_back(detail.toJson());
    }
    return Json{{"call_time", textOrNull(callTime)},
                {"callid", textOrNull(callid)},
                {"queuename", textOrNull(queueNameFallback)},
                {"queue_name", textOrNull(queueNamePrimary)},
                {"hangup_type", textOrNull(hangupType)},
                {"hangup_reason", textOrNull(hangupReason)},
                {"ring_duration", textOrNull(ringDuration)},
                {"caller_number", textOrNull(callerNumber)},
                {"ring_details", details},
                {"done_by", textOrNull(doneBy)}};
}

MissedCall MissedCall::copyWith(const QString &doneByName) const {
    MissedCall copy = *this;
    copy.doneBy = doneByName;
    return copy;
}

MissedResponse MissedResponse::fromJson(const Json &json) {
    const call_json::PageFrame frame = call_json::frameOf(json);
    call_json::requireTextFilters(*frame.level, {"daterange", "queuename"});
    // The result is dropped on purpose: the read is there to refuse a message of the wrong type.
    call_json::text(*frame.top, "message");
    MissedResponse response;
    // readPage gives the shared base part, and MissedResponse adds no fields of its own to fill.
    static_cast<CallPage &>(response) = readPage(frame);
    return response;
}
