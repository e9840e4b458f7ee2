#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

// POST "/calls/log": the record the phone's call screen sends after each call ({"phone_number",
// "direction", "status", "duration", "call_date"}), kept per tenant for tests to read. A body without
// one of the five, or with one of the wrong type, is refused with 422.
class CallReportLog {
public:
    using Json = nlohmann::ordered_json;

    struct Reply {
        int status = 200;
        Json body;
    };

    std::optional<Reply> route(const QString &tenant, bool post, const QString &path, const Json &body);
    const std::vector<Json> &reports(const QString &tenant) { return reports_[tenant.toStdString()]; }

private:
    std::map<std::string, std::vector<Json>> reports_;
};
