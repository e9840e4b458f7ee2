#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <string>

// The reporting server's call records of every tenant that has fixtures/call_records/<tenant>.json: answered,
// missed (with ring details) and outbound calls over the fixture's period, generated the same way on every
// run, newest first, paged by the fixture's "per_page". Each list answers in its own nesting of the page
// object: answered {status, data: {filters, data: page}}, missed {status, data: page}, outbound the bare page.
// Lists take "daterange" ("yyyy-M-d HH:mm:ss - yyyy-M-d HH:mm:ss"), "search" and "page". Marking a number
// done sets "done_by" on all its missed calls. Recordings (a real WAV or Ogg/Opus file) live under
// /recordings/calls/ of the tenant's host. The calls the SIP server carried join the lists as they end, at
// the top (they are the newest), also for a tenant without a fixture.
class CallRecordStore {
public:
    using Json = nlohmann::ordered_json;

    struct Request {
        QString tenant;
        QByteArray method;
        QUrl url;
        std::string origin; // "http://host:port"
        std::string agentName;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    // Throws std::runtime_error when a fixture, or the recordings that fixtures need, cannot be read.
    void load(const QString &fixturesDir);
    enum class List { Answered, Missed, Outbound };
    // Puts a carried call's row at the top of the tenant's list.
    void addCarriedCall(const QString &tenant, List list, Json row);

    // The answer of a call-record path; none for a path these records do not serve.
    std::optional<Reply> route(const Request &request);

private:
    struct Records {
        Json answered = Json::array();
        Json missed = Json::array();
        Json outbound = Json::array();
        int perPage = 25;
    };

    Reply list(const Json &rows, int perPage, const Request &request, const char *kind) const;
    Reply markDone(Records &records, const Request &request);
    Reply recording(const Records &records, const Request &request) const;

    std::map<QString, Records> tenants_;
    QByteArray wav_;
    QByteArray opus_;
};
