/*
 * Checks each posted call record and appends it to its tenant's list, answering 200, 422, or
 * nothing when path or method belong elsewhere.
 */
#include "call_report_log.h"

std::optional<CallReportLog::Reply> CallReportLog::route(const QString &tenant, bool post, const QString &path,
                                                         const Json &body) {
    if (path != QLatin1String("/api/calls/log") || !post)
        return std::nullopt;
    // contains() must come first: reading an absent key of a const object with [] is undefined.
    const auto isText = [&body](const char *key) { return body.contains(key) && body[key].is_string(); };
    const bool valid = body.is_object() && isText("phone_number") && isText("direction") && isText("status") &&
                       isText("call_date") && body.contains("duration") && body["duration"].is_number_integer();
    if (!valid)
        return Reply{422, {{"status", false}, {"message", "The given data was invalid."}}};
    std::vector<Json> &stored = reports_[tenant.toStdString()];
    stored.push_back(body);
    return Reply{200, {{"status", true}, {"message", "Call logged"}, {"data", {{"id", stored.size()}}}}};
}
