#pragma once

#include "call_report_listener.h"

#include <nlohmann/json.hpp>

#include <string>

// The rows a call the SIP server carried adds to the lists, in the shapes the fixture rows have. Times are
// local, as the server writes them; seconds are whole. Durations are the talk time (from the answer to the
// end), the same seconds the phone counted; the ring time is from the start to the answer or the end.
namespace carried_call_rows {

using Json = nlohmann::ordered_json;

// A PBX disposition: "ANSWERED", "BUSY" (486, 600, 603), "NO ANSWER" (487, 408, 480) or "FAILED".
std::string disposition(const CarriedCall &call);

// A call-log row of the extension on the given side, without its "id": for the caller "outbound" with the
// callee's number; for the callee "inbound" with the caller's number, or "missed" when it was not answered.
// `user` is the fixture user of that extension ("id", "first_name", "last_name").
Json historyRow(const CarriedCall &call, bool callerSide, const Json &user);

// Reporting rows: an answered or a missed call of the callee's tenant, an outbound call of the caller's.
Json answeredRow(const CarriedCall &call, const std::string &agentName);
Json missedRow(const CarriedCall &call, const std::string &agentName);
Json outboundRow(const CarriedCall &call, const std::string &agentName);

} // namespace carried_call_rows
