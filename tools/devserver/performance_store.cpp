/*
 * Answers the performance reports and their choice lists from JSON fixtures held in memory per
 * tenant. load() or generate() must fill a tenant's data first, since route() gives no answer for
 * a tenant without any. For a report, route() turns the query into a Selection and passes it with
 * the fixture to inbound() or outbound(), which drop the rows it does not take, sum the others in
 * a PerfTally and lay the sums out in the tenant's shape. route() then adds the echoed filters and
 * the choices, and wraps the result. Requests change nothing, so the same URL gives the same
 * answer until the data or shape is set again.
 */
#include "performance_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <stdexcept>

// A filter left unset lets every row through: no value for a date, an empty text for an extension.
// Both days are inclusive, so a range from 2026-11-01 to 2026-11-01 still takes that day's rows.
struct PerformanceStore::Selection {
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString daterange;
    QString userExt;
    QString groupExt;

    bool takes(const Json &row) const {
        const QDate day = QDate::fromString(QString::fromStdString(row.value("date", "")), Qt::ISODate);
        if (from && day < *from)
            return false;
        if (to && day > *to)
            return false;
        // The numbers are compared as text, so "2001" selects agent 2001 while "02001" selects
        // nobody.
        if (!userExt.isEmpty() && QString::number(row.value("agent", 0)) != userExt)
            return false;
        // A row without a "queue" passes whatever group is asked for. The generated outbound rows
        // have none, so group_ext narrows their inbound figures but leaves the outbound ones
        // whole.
        return groupExt.isEmpty() || !row.contains("queue") || QString::number(row.value("queue", 0)) == groupExt;
    }
};

namespace {

using Json = PerformanceStore::Json;

QByteArray performanceDump(const Json &json) { return QByteArray::fromStdString(json.dump()); }

// Hours do not wrap into days and two digits is only the least width: 90061 seconds gives
// "25:01:01" and 360000 gives "100:00:00".
std::string perfHms(int64_t seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// The average is cut to whole seconds, so 100 over 3 calls gives 33. With no calls it is 0, which
// avoids a division by zero for empty selections.
int64_t perfPerCall(int64_t total, int64_t count) { return count > 0 ? total / count : 0; }

// The single M and d accept one or two digits, so "2026-3-5 00:00:00" and "2026-03-05 00:00:00"
// give the same day. The time has to be there for the text to parse, but is then dropped because
// the rows are per day.
std::optional<QDate> perfRangeDay(const QString &text) {
    const QDateTime parsed = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-M-d HH:mm:ss"));
    return parsed.isValid() ? std::optional<QDate>(parsed.date()) : std::nullopt;
}

// An id that is not in the list gives an empty name, so a row of an unlisted agent or queue still
// counts and is shown without a name.
std::string perfNameOf(const Json &list, int64_t id) {
    for (const Json &entry : list)
        if (entry.value("id", int64_t(0)) == id)
            return entry.value("name", "");
    return {};
}

// Sums of the named counters over rows, per key (in first-seen order), and overall.
struct PerfTally {
    // perKey sorts by number, so the first-seen order is kept here and the report rows are written
    // by walking this list.
    std::vector<int64_t> keys;
    std::map<int64_t, std::map<std::string, int64_t>> perKey;
    std::map<std::string, int64_t> overall;

    void add(int64_t key, const Json &row, std::initializer_list<const char *> counters) {
        // This test has to come before the loop, because perKey[key] below creates the entry and
        // the key would then never be listed.
        if (!perKey.count(key))
            keys.push_back(key);
        for (const char *counter : counters) {
            // A counter missing from the row adds 0, but its entry is still created.
            perKey[key][counter] += row.value(counter, int64_t(0));
            overall[counter] += row.value(counter, int64_t(0));
        }
    }
};

Json perfEchoedFilters(const QUrlQuery &query) {
    auto value = [&query](const char *key) -> Json {
        // A parameter that is absent is echoed as null, while one given without a value is echoed
        // as an empty text.
        return query.hasQueryItem(QLatin1String(key))
                   ? Json(query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded).toStdString())
                   : Json(nullptr);
    };
    return Json{{"daterange", value("daterange")}, {"group_ext", value("group_ext")}, {"user_ext", value("user_ext")}};
}

// Object keys in JSON are texts, so id 2001 becomes the key "2001". If an id occurs twice, the
// later name stays.
Json perfOptionNames(const Json &list) {
    Json names = Json::object();
    for (const Json &entry : list)
        names[std::to_string(entry.value("id", int64_t(0)))] = entry.value("name", "");
    return names;
}

// The older servers write choice ids as reals.
Json perfOptionEntries(const Json &list, PerformanceStore::Shape shape) {
    Json entries = Json::array();
    // Each entry is taken by value, so changing its id leaves the fixture untouched.
    for (Json entry : list) {
        // A double is written with its fraction, so 2001 goes out as 2001.0.
        if (shape == PerformanceStore::Shape::nested)
            entry["id"] = double(entry.value("id", int64_t(0)));
        entries.push_back(entry);
    }
    return entries;
}

} // namespace

// A missing folder lists no files and so loads nothing without an error, unlike a file that is
// there but cannot be used.
void PerformanceStore::load(const QString &fixturesDir) {
    const QDir dir(fixturesDir + QStringLiteral("/performance"));
    for (const QString &file : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile source(dir.filePath(file));
        if (!source.open(QIODevice::ReadOnly))
            throw std::runtime_error("performance fixture not readable: " + file.toStdString());
        // With exceptions off, broken JSON comes back as a discarded value. That is not an object
        // either, so the one check below covers both cases.
        const Json fixture = Json::parse(source.readAll().toStdString(), nullptr, false);
        if (!fixture.is_object())
            throw std::runtime_error("performance fixture is not a JSON object: " + file.toStdString());
        // Drops the five characters of ".json", so "acme.json" serves tenant "acme". The letter
        // case is kept, and lookups must match it.
        tenants_[file.chopped(5)] = fixture;
    }
}

void PerformanceStore::generate(const QString &tenant, int agents, int queues, int days) {
    // The fixed start value makes each run draw the same numbers. The figures also depend on the
    // order of the draws: one more call to next(), or a moved one, changes everything generated
    // after it.
    uint32_t seed = 20261130;
    auto next = [&seed](int bound) {
        // Unsigned arithmetic wraps by definition, which this relies on. The low bits of such a
        // sequence repeat after few steps, so the result is taken from the bits above the lowest
        // eight. It lies between 0 and bound - 1, and bound must be above 0, so rows can be
        // generated only with at least one queue.
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(bound));
    };
    static const char *const first[] = {"Amira", "Omar", "Sara", "Yusuf", "Lina", "Karim", "Noor", "Hadi"};
    static const char *const last[] = {"Haddad", "Khalil", "Nasser", "Darwish", "Saleh", "Aziz", "Farah"};
    Json fixture{
        {"agents", Json::array()}, {"queues", Json::array()}, {"inbound", Json::array()}, {"outbound", Json::array()}};
    // The number at the end keeps names distinct, as the first and last names repeat together
    // after 56 agents. The nested inbound report uses the name as its key, so equal names would
    // overwrite each other there.
    for (int i = 0; i < agents; ++i)
        fixture["agents"].push_back(
            {{"id", 2001 + i},
             {"name", std::string(first[i % 8]) + " " + last[i % 7] + " " + std::to_string(i + 1)},
             {"email", "agent" + std::to_string(i + 1) + "@acme.test"}});
    for (int i = 0; i < queues; ++i)
        fixture["queues"].push_back({{"id", 6001 + i}, {"name", "Queue " + std::to_string(i + 1)}});
    const QDate lastDay(2026, 11, 30);
    for (int day = 0; day < days; ++day) {
        // Counts up to the last day: with 30 days, day 0 is 2026-11-01 and day 29 is 2026-11-30.
        const std::string date = lastDay.addDays(day - days + 1).toString(Qt::ISODate).toStdString();
        for (int agent = 0; agent < agents; ++agent) {
            // Answered, dropped and failover calls add up to the total. For 20 calls at 75
            // percent, 15 are answered, 5 * 2 / 3 = 3 are dropped and the remaining 2 are
            // failover.
            const int calls = 5 + next(40);
            const int answered = calls * (50 + next(50)) / 100;
            const int dropped = (calls - answered) * 2 / 3;
            Json levels = Json::array();
            int left = answered;
            for (int bucket = 0; bucket < 9; ++bucket) {
                // Each bucket takes 30 to 60 percent of the answered calls still left and the last
                // takes the rest, so the nine add up to the answered calls. With 15 left and a
                // draw of 4, the bucket gets 15 * 4 / 10 = 6 and 9 go on.
                const int part = bucket == 8 ? left : left * (3 + next(4)) / 10;
                levels.push_back(part);
                left -= part;
            }
            fixture["inbound"].push_back({{"date", date},
                                          {"agent", 2001 + agent},
                                          {"queue", 6001 + next(queues)},
                                          {"calls", calls},
                                          {"answered", answered},
                                          {"dropped", dropped},
                                          {"failover", calls - answered - dropped},
                                          {"ring", answered * (4 + next(20))},
                                          {"talk", answered * (60 + next(300))},
                                          {"agent_hangup", answered / 3},
                                          {"customer_hangup", answered - answered / 3},
                                          {"sl", levels}});
            // The outcomes add up to the dialed calls here too. Of 20 dialed with 10 connected, 10
            // / 3 = 3 are busy, 7 / 2 = 3 failed and the other 4 had no answer.
            const int dialed = 3 + next(30);
            const int connected = dialed * (30 + next(60)) / 100;
            const int busy = (dialed - connected) / 3;
            const int failed = (dialed - connected - busy) / 2;
            fixture["outbound"].push_back({{"date", date},
                                           {"agent", 2001 + agent},
                                           {"calls", dialed},
                                           {"answered", connected},
                                           {"no_answer", dialed - connected - busy - failed},
                                           {"busy", busy},
                                           {"failed", failed},
                                           {"talk", connected * (40 + next(400))}});
        }
    }
    tenants_[tenant] = std::move(fixture);
}

std::optional<PerformanceStore::Reply> PerformanceStore::route(const QString &tenant, const QUrl &url) const {
    const QString path = url.path();
    static const QStringList served{
        QStringLiteral("/api/reporting/performance"), QStringLiteral("/api/reporting/outPerformance"),
        QStringLiteral("/api/reporting/attendance/groups"), QStringLiteral("/api/reporting/attendance/users")};
    const auto fixture = tenants_.find(tenant);
    if (!served.contains(path) || fixture == tenants_.end())
        return std::nullopt;
    // Shapes are kept apart from the fixtures, so setShape() may be called before or after the
    // data is loaded, and replacing the data keeps the shape.
    const auto chosen = shapes_.find(tenant);
    const Shape shape = chosen == shapes_.end() ? Shape::sections : chosen->second;

    if (path.endsWith(QLatin1String("/groups"))) {
        // The fixture is const here, so operator[] cannot add a missing key. Every fixture
        // therefore has to bring "queues", and likewise "agents", "inbound" and "outbound", even
        // if they are empty lists.
        const Json groups = perfOptionEntries(fixture->second["queues"], shape);
        // The nested shape sends the bare list as "data", while sections puts it under "groups".
        // The users below are wrapped in both shapes and differ only in the key.
        const Json data = shape == Shape::nested ? groups : Json{{"groups", groups}};
        return Reply{200, performanceDump({{"success", true}, {"data", data}, {"message", "Groups retrieved"}})};
    }
    if (path.endsWith(QLatin1String("/users"))) {
        const Json agents = perfOptionEntries(fixture->second["agents"], shape);
        const Json data = Json{{shape == Shape::nested ? "users" : "agents", agents}};
        return Reply{200, performanceDump({{"success", true}, {"data", data}, {"message", "Users retrieved"}})};
    }

    const QUrlQuery query(url);
    Selection selection;
    selection.userExt = query.queryItemValue(QStringLiteral("user_ext"), QUrl::FullyDecoded);
    selection.groupExt = query.queryItemValue(QStringLiteral("group_ext"), QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("daterange"))) {
        selection.daterange = query.queryItemValue(QStringLiteral("daterange"), QUrl::FullyDecoded);
        // The spaces in the separator keep the hyphens inside the dates from splitting. QUrlQuery
        // does not turn "+" into a space, so a client has to send spaces as %20 or the range does
        // not split in two.
        const QStringList ends = selection.daterange.split(QStringLiteral(" - "));
        selection.from = ends.size() == 2 ? perfRangeDay(ends[0]) : std::nullopt;
        selection.to = ends.size() == 2 ? perfRangeDay(ends[1]) : std::nullopt;
        // A range that cannot be read is refused, since an unset day would otherwise mean no limit
        // and give the full report. A range whose start is after its end is accepted and selects
        // no rows.
        if (!selection.from || !selection.to)
            return Reply{422, performanceDump({{"status", false}, {"message", "invalid daterange"}})};
    }
    // The slash and the letter case matter: "/outPerformance" does not end with "/performance", so
    // it goes to outbound().
    Json data = path.endsWith(QLatin1String("/performance")) ? inbound(fixture->second, selection, shape)
                                                             : outbound(fixture->second, selection, shape);
    data["filters"] = perfEchoedFilters(query);
    // The choices come from the whole fixture and not from the selected rows, so a filtered report
    // still offers every agent and queue.
    data["options"] = Json{{"agents", perfOptionNames(fixture->second["agents"])},
                           {"groups", perfOptionNames(fixture->second["queues"])}};
    return Reply{
        200, performanceDump(
                 {{"status", true}, {"data", data}, {"message", "Performance retrieved"}, {"errors", Json::array()}})};
}

Json PerformanceStore::inbound(const Json &fixture, const Selection &selection, Shape shape) const {
    static const auto counters = {"calls", "answered", "dropped",      "failover",
                                  "ring",  "talk",     "agent_hangup", "customer_hangup"};
    PerfTally agents;
    PerfTally queues;
    std::array<int64_t, 9> levels{};
    for (const Json &row : fixture["inbound"]) {
        if (!selection.takes(row))
            continue;
        // Both tallies get the same rows, so their overall sums are equal and the summary can use
        // either. A row without a queue is summed under key 0.
        agents.add(row.value("agent", int64_t(0)), row, counters);
        queues.add(row.value("queue", int64_t(0)), row, counters);
        // Unlike the counters, the service levels have no default: each inbound row needs an "sl"
        // list of at least nine numbers.
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] += row["sl"][i].get<int64_t>();
    }
    // The position ties each name to its bucket in the rows' "sl", so the order here must stay
    // that of the fixtures.
    static const char *const levelKeys[] = {"0_to_5",   "6_to_10",  "11_to_15", "16_to_20", "21_to_25",
                                            "26_to_30", "31_to_35", "36_to_40", "41_to_up"};
    Json serviceLevel = Json::object();
    for (size_t i = 0; i < levels.size(); ++i)
        serviceLevel[levelKeys[i]] = levels[i];
    // The reference is not const because operator[] creates a missing counter as 0. That way a
    // selection without rows gives a report of zeros.
    auto &all = agents.overall;
    // Ring time stays a number of seconds while talk time and the averages are texts. Averages are
    // per answered call: 95 seconds of ringing over 10 answered calls gives 9, written "00:00:09".
    Json summary{{"overall_total_calls", all["calls"]},
                 {"overall_answered_calls", all["answered"]},
                 {"overall_dropped_calls", all["dropped"]},
                 {"overall_failover_calls", all["failover"]},
                 {"overall_ring_time", all["ring"]},
                 {"overall_talk_time", perfHms(all["talk"])},
                 {"average_ring_time", perfHms(perfPerCall(all["ring"], all["answered"]))},
                 {"average_call_time", perfHms(perfPerCall(all["talk"], all["answered"]))},
                 {"service_level", serviceLevel}};
    Json queueRows = Json::array();
    for (int64_t ext : queues.keys) {
        auto &sums = queues.perKey[ext];
        queueRows.push_back({{"overall_total_callsForQueue", sums["calls"]},
                             {"overall_answered_callsForQueue", sums["answered"]},
                             {"overall_dropped_callsForQueue", sums["dropped"]},
                             {"overall_failover_callsForQueue", sums["failover"]},
                             {"overall_ring_timeForQueue", sums["ring"]},
                             {"overall_talk_timeForQueue", perfHms(sums["talk"])},
                             {"average_ring_timeForQueue", perfHms(perfPerCall(sums["ring"], sums["answered"]))},
                             {"average_call_timeForQueue", perfHms(perfPerCall(sums["talk"], sums["answered"]))},
                             {"queueExt", std::to_string(ext)},
                             {"queueName", perfNameOf(fixture["queues"], ext)}});
    }
    if (shape == Shape::sections) {
        Json agentRows = Json::array();
        // Only agents with a selected row appear, in the order of their first row.
        for (int64_t ext : agents.keys) {
            auto &sums = agents.perKey[ext];
            agentRows.push_back({{"agent_id", ext},
                                 {"agent_name", perfNameOf(fixture["agents"], ext)},
                                 {"agent_calls", sums["calls"]},
                                 {"agent_hangup", sums["agent_hangup"]},
                                 {"customer_hangup", sums["customer_hangup"]},
                                 {"avg_ring_time", perfHms(perfPerCall(sums["ring"], sums["answered"]))},
                                 {"total_talk_time", perfHms(sums["talk"])}});
        }
        return Json{{"summary", summary}, {"agents", agentRows}, {"queues", queueRows}};
    }
    // The nested report has no "summary" object: the totals lie directly in "report", beside the
    // agents and queues.
    Json report = summary;
    Json agentMap = Json::object();
    for (int64_t ext : agents.keys) {
        auto &sums = agents.perKey[ext];
        // Keyed by name instead of listed, and with ring and talk times as numbers of seconds
        // where the sections shape writes texts. The ring time is the average per answered call.
        agentMap[perfNameOf(fixture["agents"], ext)] = {
            {"agent_calls", sums["calls"]},
            {"agent_ring_time", perfPerCall(sums["ring"], sums["answered"])},
            {"agent_talk_time", sums["talk"]},
            {"agent_hangup", sums["agent_hangup"]},
            {"customer_hangup", sums["customer_hangup"]}};
    }
    // An older server writes an empty agent list where there are no agents.
    report["agents"] = agentMap.empty() ? Json::array() : agentMap;
    report["resultsForQueues"] = queueRows;
    return Json{{"report", report}};
}

Json PerformanceStore::outbound(const Json &fixture, const Selection &selection, Shape shape) const {
    static const auto counters = {"calls", "answered", "no_answer", "busy", "failed", "talk"};
    PerfTally agents;
    Json dateRows = Json::array();
    for (const Json &row : fixture["outbound"]) {
        if (!selection.takes(row))
            continue;
        const int64_t ext = row.value("agent", int64_t(0));
        agents.add(ext, row, counters);
        // One entry per selected row, so per agent and day and not summed over a date: three
        // agents on one day give three entries. The fields read with [] must be in the row, as
        // they have no default.
        dateRows.push_back({{"call_date", row["date"]},
                            {"agent_ext", std::to_string(ext)},
                            {"agent_name", perfNameOf(fixture["agents"], ext)},
                            {"total_calls", row["calls"]},
                            {"answered_calls", row["answered"]},
                            {"failed_calls", row["failed"]}});
    }
    const bool nested = shape == Shape::nested;
    // One function writes both the agents' rows and the totals, so their fields stay the same;
    // only the names depend on the shape.
    auto figures = [nested](std::map<std::string, int64_t> &sums) {
        return Json{
            {"total_calls", sums["calls"]},
            {"answered_calls", sums["answered"]},
            {nested ? "no_answered_calls" : "no_answer_calls", sums["no_answer"]},
            {"busy_calls", sums["busy"]},
            {"failed_calls", sums["failed"]},
            {nested ? "average_duration_seconds" : "avg_duration", perfHms(perfPerCall(sums["talk"], sums["calls"]))},
            {"total_talk_time", perfHms(sums["talk"])},
            {"avg_talk_time", perfHms(perfPerCall(sums["talk"], sums["answered"]))}};
    };
    Json agentRows = Json::array();
    for (int64_t ext : agents.keys) {
        Json row = figures(agents.perKey[ext]);
        row[nested ? "cnum" : "agent_ext"] = std::to_string(ext);
        row[nested ? "user_name" : "agent_name"] = perfNameOf(fixture["agents"], ext);
        agentRows.push_back(row);
    }
    Json totals = figures(agents.overall);
    // Counts the agents that have selected rows, not all those in the fixture.
    totals[nested ? "total_users" : "agents_count"] = int64_t(agents.keys.size());
    // The nested shape has no rows per date, so dateRows is left out of its answer.
    if (nested)
        return Json{{"performance_data", agentRows}, {"performance_total", totals}};
    return Json{{"summary", totals}, {"by_agent", agentRows}, {"by_date", dateRows}};
}
