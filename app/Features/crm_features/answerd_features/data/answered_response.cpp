/*
 * Reads answered calls from JSON into typed records, writes them back, and derives durations from
 * their text fields. A page response is first framed, then its filters are checked, and only then
 * is the page read into the part shared with CallPage. Times stay as text in the record; the
 * derived values are worked out at each request.
 */
#include "Features/crm_features/answerd_features/data/answered_response.h"

#include "Features/crm_features/shared/data/call_time.h"
#include "core/networking/base_url.h"

using call_json::firstText;
using call_json::text;

AnsweredCall AnsweredCall::fromJson(const Json &json) {
    AnsweredCall call;
    call.callTime = firstText(json, {"call_time", "time"});
    // Derived from callTime, so it must come after that field is read.
    call.callTimeIso = call_time::toIso(call.callTime);
    call.linkedid = firstText(json, {"linkedid", "callid"});
    call.talkTime = text(json, "talk_time");
    call.ringTime = text(json, "ring_time");
    call.callerNumber = firstText(json, {"caller_number", "dialed_number", "src"});
    call.did = text(json, "did");
    call.queueDescription = text(json, "queue_description");
    call.enterQueueName = text(json, "enter_queuename");
    call.agentName = firstText(json, {"agent", "agent_name"});
    call.hangupBy = text(json, "hangup_by");
    call.survey = call_json::anyAsText(json, "survey");
    call.transfersCount = call_json::wholeNumber(json, "transfers_count", 0);
    // The address is adjusted on reading, so toJson writes the adjusted form, not the received
    // one.
    call.listenUrl = adjustUrl(text(json, "listen_url"));
    call.listenStatus = text(json, "listen_status");
    return call;
}

// Fields that can be read under several keys are written under the first one only. callTimeIso is
// left out, since fromJson derives it again.
Json AnsweredCall::toJson() const {
    return Json{{"call_time", call_json::textOrNull(callTime)},
                {"linkedid", call_json::textOrNull(linkedid)},
                {"talk_time", call_json::textOrNull(talkTime)},
                {"ring_time", call_json::textOrNull(ringTime)},
                {"caller_number", call_json::textOrNull(callerNumber)},
                {"did", call_json::textOrNull(did)},
                {"queue_description", call_json::textOrNull(queueDescription)},
                {"enter_queuename", call_json::textOrNull(enterQueueName)},
                {"agent", call_json::textOrNull(agentName)},
                {"hangup_by", call_json::textOrNull(hangupBy)},
                {"survey", call_json::textOrNull(survey)},
                {"transfers_count", transfersCount},
                {"listen_url", call_json::textOrNull(listenUrl)},
                {"listen_status", call_json::textOrNull(listenStatus)}};
}

std::optional<int> AnsweredCall::talkTimeSeconds() const { return call_time::hmsToSeconds(talkTime); }

// Talk time as whole seconds in text. An unknown time gives no value, which keeps it apart from
// "0".
std::optional<QString> AnsweredCall::data2() const {
    const auto seconds = talkTimeSeconds();
    return seconds ? std::optional<QString>(QString::number(*seconds)) : std::nullopt;
}

// An unknown talk time counts as zero, so such a call is failed too.
bool AnsweredCall::isFailed() const { return talkTimeSeconds().value_or(0) == 0; }

std::optional<QString> AnsweredCall::totalDurationStr() const {
    // A missing part counts as zero: 12 seconds of ringing and 90 of talk give 102, and ringing
    // alone gives 12. Only when both are zero is there no total.
    const int ring = call_time::hmsToSeconds(ringTime).value_or(0);
    const int talk = talkTimeSeconds().value_or(0);
    if (ring == 0 && talk == 0)
        return std::nullopt;
    return call_time::secondsToHms(ring + talk);
}

AnsweredResponse AnsweredResponse::fromJson(const Json &json) {
    const call_json::PageFrame frame = call_json::frameOf(json);
    call_json::requireTextFilters(*frame.level, {"daterange", "did_ext", "user_ext", "group_ext"});
    AnsweredResponse response;
    // Assigns the base part alone, through a reference to it.
    static_cast<CallPage &>(response) = readPage(frame);
    return response;
}
