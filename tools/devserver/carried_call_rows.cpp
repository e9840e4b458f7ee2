/*
 * Turns one finished CarriedCall into the JSON rows of the call history and of the answered,
 * missed and outbound lists. Each row function takes its durations from the same two helpers and
 * its times from the same formatters, so the rows of one call agree with each other. Whether a
 * call was answered depends on its answered time being valid, not on its status.
 */
#include "carried_call_rows.h"

namespace carried_call_rows {

namespace {

// Rounds to the nearest second: 1499 ms give 1, 1500 ms give 2. An invalid time on either side, or
// an end before the start, gives 0.
int seconds(const QDateTime &from, const QDateTime &to) {
    return from.isValid() && to.isValid() ? int(std::max<qint64>(0, (from.msecsTo(to) + 500) / 1000)) : 0;
}

// An unanswered call has no valid answered time and so talks for 0 seconds.
int talkSeconds(const CarriedCall &call) { return seconds(call.answered, call.ended); }
// An unanswered call rings until it ends.
int ringSeconds(const CarriedCall &call) {
    return seconds(call.started, call.answered.isValid() ? call.answered : call.ended);
}

std::string text(const QString &value) { return value.toStdString(); }
std::string localTime(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}
// Qt gives milliseconds only, so three literal zeros fill up to six digits: 250 ms are written as
// ".250000Z".
std::string serverStamp(const QDateTime &time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z")).toStdString();
}

// "MM:SS", or "H:MM:SS" from an hour on, as the fixture writes them.
std::string shortClock(int total) {
    // 65 seconds give "01:05", 3725 give "1:02:05"; unlike in clock(), the hours are not padded.
    const int hours = total / 3600;
    const QString minutesSeconds = QStringLiteral("%1:%2")
                                       .arg((total % 3600) / 60, 2, 10, QLatin1Char('0'))
                                       .arg(total % 60, 2, 10, QLatin1Char('0'));
    return (hours > 0 ? QString::number(hours) + QLatin1Char(':') + minutesSeconds : minutesSeconds).toStdString();
}

// "HH:MM:SS", as the reporting lists write them.
std::string clock(int total) {
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg((total % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

bool answered(const CarriedCall &call) { return call.answered.isValid(); }

} // namespace

std::string disposition(const CarriedCall &call) {
    if (answered(call))
        return "ANSWERED";
    // Reached only by unanswered calls. Busy and declined both count as BUSY; a timeout, an
    // unavailable callee and a caller who gave up count as NO ANSWER.
    switch (call.status) {
    case 486:
    case 600:
    case 603:
        return "BUSY";
    case 408:
    case 480:
    case 487:
        return "NO ANSWER";
    default:
        return "FAILED";
    }
}

// One call gives a different row for each side. The caller's is "outbound" even if nobody
// answered, the callee's is "inbound" or "missed", and phone_number is the other party. duration
// is the talk time without the ringing. user must be a JSON object, since value() throws on other
// types; a missing id becomes null.
Json historyRow(const CarriedCall &call, bool callerSide, const Json &user) {
    const int talk = talkSeconds(call);
    const int ring = ringSeconds(call);
    const std::string direction = callerSide ? "outbound" : answered(call) ? "inbound" : "missed";
    return Json{{"call_date", localTime(call.started)},
                {"phone_number", text(callerSide ? call.callee : call.caller)},
                {"duration", talk},
                {"ringtime", ring},
                {"talktime", talk},
                {"linkedid", nullptr}, // no recording: the demo server records nothing
                {"direction", direction},
                {"status", disposition(call)},
                {"deal_name", nullptr},
                {"account_name", nullptr},
                {"lead_name", nullptr},
                {"contact_name", nullptr},
                {"user_name", user.value("first_name", "") + std::string(" ") + user.value("last_name", "")},
                {"user_id", user.value("id", Json())},
                {"duration_formatted", shortClock(talk)},
                {"ringtime_formatted", shortClock(ring)},
                {"talktime_formatted", shortClock(talk)},
                {"created_at", serverStamp(call.ended)},
                {"updated_at", serverStamp(call.ended)},
                {"recording_path", nullptr}};
}

// listen_url is an empty string and not null because CallRecordStore::recording() reads it as a
// string from each answered row it passes. hangup_by is "caller" unless the report names the
// callee, so an empty endedBy also reads as the caller.
Json answeredRow(const CarriedCall &call, const std::string &agentName) {
    return Json{{"call_time", localTime(call.started)},
                {"linkedid", text(call.callId)},
                {"talk_time", clock(talkSeconds(call))},
                {"ring_time", clock(ringSeconds(call))},
                {"caller_number", text(call.caller)},
                {"did", text(call.callee)},
                {"queue_description", nullptr},
                {"enter_queuename", nullptr},
                {"agent", agentName},
                {"hangup_by", call.endedBy == QLatin1String("callee") ? "agent" : "caller"},
                {"survey", nullptr},
                {"transfers_count", 0},
                {"listen_url", ""},
                {"listen_status", "missing"}};
}

Json missedRow(const CarriedCall &call, const std::string &agentName) {
    // The event as the call-centre lists name it where there is a name for it, else the SIP reason.
    std::string event = text(call.reason);
    std::string type = "failed";
    // 487, 408 and 480 replace the SIP reason with an event name. 486, 600 and 603 set only the
    // type and keep the reason, and other statuses keep both defaults.
    switch (call.status) {
    case 487:
        event = "RINGCANCELED";
        type = "caller_abandon";
        break;
    case 408:
    case 480:
        event = "RINGNOANSWER";
        type = "timeout";
        break;
    case 486:
    case 600:
        type = "busy";
        break;
    case 603:
        type = "declined";
        break;
    default:
        break;
    }
    // Used for the row and for its single ring_details entry, since a carried call rings one agent
    // once.
    const std::string ring = clock(ringSeconds(call));
    return Json{
        {"call_time", localTime(call.started)},
        {"callid", text(call.callId)},
        {"queuename", nullptr},
        {"queue_name", nullptr},
        {"hangup_type", type},
        {"hangup_reason", event},
        {"ring_duration", ring},
        {"caller_number", text(call.caller)},
        {"ring_details",
         Json::array({Json{
             {"agent", agentName}, {"event", event}, {"ring_duration", ring}, {"time", localTime(call.started)}}})},
        {"done_by", nullptr}};
}

Json outboundRow(const CarriedCall &call, const std::string &agentName) {
    const int talk = talkSeconds(call);
    const int ring = ringSeconds(call);
    // The total adds the two rounded parts, so it matches the columns beside it but can exceed the
    // real length by a second: 2.5 s of ringing and 3.5 s of talk give 3 + 4 = 7, not 6.
    return Json{{"call_time", localTime(call.started)},
                {"linkedid", text(call.callId)},
                {"total_duration", clock(ring + talk)},
                {"talk_time", clock(talk)},
                {"ring_time", clock(ring)},
                {"disposition", disposition(call)},
                {"dialed_number", text(call.callee)},
                {"agent_ext", text(call.caller)},
                {"agent_name", agentName},
                {"queue_description", nullptr},
                {"listen_url", ""},
                {"listen_status", "missing"}};
}

} // namespace carried_call_rows
