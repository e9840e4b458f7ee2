/*
 * Maps an outbound call between the server's JSON and OutboundCall, and reads a whole page of
 * them. A page is first reduced to its frame, its filters are checked, and then its rows are read.
 * Durations stay as text in the record and are turned into seconds when asked for.
 */
#include "Features/crm_features/outbound_features/data/outbound_response.h"

#include "Features/crm_features/shared/data/call_time.h"
#include "core/networking/base_url.h"

using call_json::firstText;
using call_json::text;
using call_json::textOrNull;

OutboundCall OutboundCall::fromJson(const Json &json) {
    OutboundCall call;
    // The keys are alternatives in order of preference, here and below: toJson writes the first of
    // each list, so a written call reads back from its preferred keys.
    call.callTime = firstText(json, {"call_time", "time"});
    // Derived from callTime, so toJson leaves it out and reading the JSON again rebuilds it.
    call.callTimeIso = call_time::toIso(call.callTime);
    call.linkedid = firstText(json, {"linkedid", "callid"});
    call.totalDuration = text(json, "total_duration");
    call.talkTime = text(json, "talk_time");
    call.ringTime = text(json, "ring_time");
    call.disposition = text(json, "disposition");
    call.dialedNumber = firstText(json, {"dialed_number", "caller_number", "dst"});
    call.agentExt = firstText(json, {"agent_ext", "did"});
    call.agentName = firstText(json, {"agent_name", "agent"});
    call.queueName = firstText(json, {"queue_description", "queue_name", "enter_queue_name", "queue"});
    call.listenUrl = adjustUrl(text(json, "listen_url"));
    call.listenStatus = text(json, "listen_status");
    return call;
}

Json OutboundCall::toJson() const {
    return Json{{"call_time", textOrNull(callTime)},           {"linkedid", textOrNull(linkedid)},
                {"total_duration", textOrNull(totalDuration)}, {"talk_time", textOrNull(talkTime)},
                {"ring_time", textOrNull(ringTime)},           {"disposition", textOrNull(disposition)},
                {"dialed_number", textOrNull(dialedNumber)},   {"agent_ext", textOrNull(agentExt)},
                {"agent_name", textOrNull(agentName)},         {"queue_description", textOrNull(queueName)},
                {"listen_url", textOrNull(listenUrl)},         {"listen_status", textOrNull(listenStatus)}};
}

std::optional<int> OutboundCall::talkTimeSeconds() const { return call_time::hmsToSeconds(talkTime); }
std::optional<int> OutboundCall::ringTimeSeconds() const { return call_time::hmsToSeconds(ringTime); }
std::optional<int> OutboundCall::totalDurationSeconds() const { return call_time::hmsToSeconds(totalDuration); }

// Upper-casing first makes "Failed" and "failed" count as well.
bool OutboundCall::isFailed() const { return disposition && disposition->toUpper() == QLatin1String("FAILED"); }

OutboundResponse OutboundResponse::fromJson(const Json &json) {
    const call_json::PageFrame frame = call_json::frameOf(json);
    call_json::requireTextFilters(*frame.level, {"daterange", "did_ext", "user_ext", "search"});
    OutboundResponse response;
    // Assigns only the base part, since readPage yields the plain CallPage and OutboundResponse
    // adds no fields.
    static_cast<CallPage &>(response) = readPage(frame);
    return response;
}
