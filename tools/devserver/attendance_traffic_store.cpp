/*
 * Answers four reporting paths out of one JSON fixture per tenant. load() fills the tenant map
 * first, and route() then matches the path, settles the date range and hands the tenant's fixture
 * to summary(), logs() or traffic(). Nothing is stored while answering: attendance rows are the
 * fixture's working day repeated, and traffic figures are computed from the hourly profile, the
 * date and the hour. The same request with the same "today" therefore gives the same answer.
 * Besides the fixtures, the one setting that shapes an answer is the tenant's log shape.
 */
#include "attendance_traffic_store.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <cmath>
#include <stdexcept>

namespace {

using Json = AttendanceTrafficStore::Json;

// Today counts as one of these days, so the oldest day served is today minus 13.
constexpr int attendanceDays = 14;
// Counted with both ends included; at 62 days the hour series already holds 62 × 24 = 1488 rows.
constexpr int trafficDaysLimit = 62;

QByteArray reportDump(const Json &json) { return QByteArray::fromStdString(json.dump()); }

// Hours do not wrap at 24, since the sums cover several days: 28800 seconds on 14 days are 403200,
// written "112:00:00". The width of 2 is a minimum, not a cut.
std::string reportHms(int64_t seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// The day of one end of "daterange": "2026-3-5", "2026-03-05 00:00:00" or with milliseconds.
std::optional<QDate> reportRangeDay(const QString &end) {
    // Only the text before the first space is read, so a time of day after the date has no effect
    // on the range.
    const QDate day = QDate::fromString(end.trimmed().section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// A query value as a form decodes it: "+" is a space.
QString queryText(const QUrl &url, const char *key) {
    // The value is fetched still encoded, because after decoding a "+" that means a space could
    // not be told from a real plus sent as "%2B". So "2026-03-01+-+2026-03-05" becomes "2026-03-01
    // - 2026-03-05". An absent key gives an empty string.
    QString encoded = QUrlQuery(url).queryItemValue(QLatin1String(key), QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(encoded.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
}

// Both filters must match, and an empty one lets every agent through. Numbers are compared as
// text, so "07" does not select id 7.
bool agentChosen(const Json &agent, const QUrl &url) {
    const QString user = queryText(url, "user_ext");
    const QString group = queryText(url, "group_ext");
    return (user.isEmpty() || QString::number(agent.value("id", 0)) == user) &&
           (group.isEmpty() || QString::number(agent.value("group", 0)) == group);
}

// A repeatable number in [0, 1) for one hour of one day.
double trafficJitter(QDate day, int hour) {
    // Unsigned products wrap around by definition, so the seed is the same on each run. The shift
    // drops the lowest 8 bits, and the remainder gives steps of 0.001 up to 0.999.
    const uint32_t seed = uint32_t(day.toJulianDay()) * 2654435761u ^ uint32_t(hour + 1) * 40503u;
    return double((seed >> 8) % 1000) / 1000.0;
}

Json chartSeries(const std::vector<int64_t> &values) { return Json(values); }

// The test keeps a period without calls from dividing by zero. 7 of 9 gives "77.8%", while no
// calls give "0%" without a decimal.
std::string rateText(int64_t answered, int64_t offered) {
    return offered > 0 ? QString::number(double(answered) * 100.0 / double(offered), 'f', 1).toStdString() + "%"
                       : std::string("0%");
}

// The counters of one period in both directions.
struct TrafficCounts {
    // Inbound: offered is answered plus missed.
    int64_t offered = 0, answered = 0, missed = 0;
    // Outbound: placed is the number of calls that the four outcomes after it share out.
    int64_t placed = 0, outAnswered = 0, unanswered = 0, busy = 0, failed = 0;

    // Days, months and totals are built by adding hours that are already rounded, so they match
    // the sum of the hour rows exactly. A new counter has to be added here too, or it stays 0 in
    // every sum.
    void add(const TrafficCounts &other) {
        offered += other.offered;
        answered += other.answered;
        missed += other.missed;
        placed += other.placed;
        outAnswered += other.outAnswered;
        unanswered += other.unanswered;
        busy += other.busy;
        failed += other.failed;
    }
};

// With 20 calls in the profile, a weekday, a jitter of 0.5 and the default rates, base is 20:
// offered 20, answered 16, missed 4. Outbound, placed is 10, split into 6 answered, 2 unanswered,
// 1 busy (1.2 rounded) and 1 failed.
TrafficCounts hourCounts(const Json &profile, QDate day, int hour) {
    // Qt counts Monday as 1, so 6 and 7 are the weekend, which gets 40 percent of the traffic.
    const double weekday = day.dayOfWeek() >= 6 ? 0.4 : 1.0;
    const double jitter = trafficJitter(day, hour);
    // The jitter scales the profile's value by 0.7 up to just under 1.3. The profile's "hourly"
    // needs a number for each hour from 0 to 23, as the index is not checked.
    const double base = profile["hourly"][hour].get<double>() * weekday * (0.7 + 0.6 * jitter);
    TrafficCounts counts;
    counts.offered = std::llround(base);
    // The same jitter moves the answer rate by up to 0.1 either way, so 0.8 becomes 0.7 to just
    // under 0.9.
    counts.answered = std::llround(double(counts.offered) * (profile.value("answer_rate", 0.8) + (jitter - 0.5) * 0.2));
    // A high rate such as 0.95 can pass 1 with the jitter; without the clamp, more calls would be
    // answered than offered and missed would turn negative.
    counts.answered = std::clamp<int64_t>(counts.answered, 0, counts.offered);
    counts.missed = counts.offered - counts.answered;
    counts.placed = std::llround(base * profile.value("outbound_share", 0.5));
    counts.outAnswered = std::llround(double(counts.placed) * 0.6);
    counts.unanswered = std::llround(double(counts.placed) * 0.2);
    counts.busy = std::llround(double(counts.placed) * 0.12);
    // Failed takes what the three rounded shares leave over, so the outcomes add up to placed; the
    // lower bound holds it at 0 should the shares round up past placed.
    counts.failed = std::max<int64_t>(0, counts.placed - counts.outAnswered - counts.unanswered - counts.busy);
    return counts;
}

// One series (hours, days or months) in the answer's shape of a direction.
Json trafficSeries(const std::vector<std::pair<std::string, std::string>> &periods,
                   const std::vector<TrafficCounts> &counts, const char *nameKey, bool outbound) {
    // periods and counts run in parallel and must be equally long. The first text of a period is
    // its chart label, the second the value stored under nameKey.
    Json labels = Json::array();
    Json rows = Json::array();
    std::vector<int64_t> answered, missed, unanswered, busy, failed;
    for (size_t i = 0; i < periods.size(); ++i) {
        const TrafficCounts &c = counts[i];
        labels.push_back(periods[i].first);
        if (outbound) {
            // Outbound rows report placed under "offered" and, unlike inbound rows, repeat the
            // label.
            rows.push_back({{nameKey, periods[i].second},
                            {"label", periods[i].first},
                            {"answord", c.outAnswered},
                            {"unans", c.unanswered},
                            {"busy", c.busy},
                            {"failed", c.failed},
                            {"offered", c.placed},
                            {"rate", rateText(c.outAnswered, c.placed)}});
            answered.push_back(c.outAnswered);
            unanswered.push_back(c.unanswered);
            busy.push_back(c.busy);
            failed.push_back(c.failed);
        } else {
            rows.push_back({{nameKey, periods[i].second},
                            {"answord", c.answered},
                            {"missed", c.missed},
                            {"offered", c.offered},
                            {"rate", rateText(c.answered, c.offered)}});
            answered.push_back(c.answered);
            missed.push_back(c.missed);
        }
    }
    // Each chart list has one value per label in the same order, so an index means the same period
    // in both.
    Json chart = outbound ? Json{{"answered", chartSeries(answered)},
                                 {"unanswered", chartSeries(unanswered)},
                                 {"busy", chartSeries(busy)},
                                 {"failed", chartSeries(failed)}}
                          : Json{{"answered", chartSeries(answered)}, {"missed", chartSeries(missed)}};
    return Json{{"labels", labels}, {"data", rows}, {"chart_data", chart}};
}

} // namespace

// A file that is not valid JSON ends the load with the parser's own exception. Loading again
// replaces tenants of the same name and keeps the others.
void AttendanceTrafficStore::load(const QString &fixturesDir) {
    const QDir dir(fixturesDir + QStringLiteral("/attendance"));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        // Cutting the 5 characters of ".json" leaves the tenant name: "demo.json" is stored as
        // "demo", with its case unchanged.
        tenants_[name.chopped(5)] = Json::parse(file.readAll().toStdString());
    }
}

std::optional<AttendanceTrafficStore::Reply> AttendanceTrafficStore::route(const QString &tenant, const QUrl &url,
                                                                           QDate today) const {
    const QString path = url.path();
    const bool summaryPath = path == QLatin1String("/api/reporting/attendance/summary");
    const bool logPath = path == QLatin1String("/api/reporting/attendance");
    const bool inPath = path == QLatin1String("/api/reporting/inDist");
    const bool outPath = path == QLatin1String("/api/reporting/outDist");
    const auto fixture = tenants_.find(tenant);
    // A tenant without a fixture gets the same empty result as a path not served here.
    if (!(summaryPath || logPath || inPath || outPath) || fixture == tenants_.end())
        return std::nullopt;

    const bool isTraffic = inPath || outPath;
    // Without a range, traffic starts 29 days back, which makes 30 days with today; attendance
    // covers today alone.
    QDate from = today.addDays(isTraffic ? -29 : 0);
    QDate to = today;
    const QUrlQuery query(url);
    // A key that is present but empty counts as given, and then fails the split below with status
    // 422.
    if (query.hasQueryItem(QStringLiteral("daterange"))) {
        // The spaces belong to the separator; a bare hyphen would also cut the dates apart.
        const QStringList ends = queryText(url, "daterange").split(QStringLiteral(" - "));
        const std::optional<QDate> start = ends.size() == 2 ? reportRangeDay(ends[0]) : std::nullopt;
        const std::optional<QDate> end = ends.size() == 2 ? reportRangeDay(ends[1]) : std::nullopt;
        if (!start || !end)
            return Reply{422, reportDump({{"status", false}, {"message", "invalid daterange"}})};
        from = *start;
        to = *end;
    }
    // The answer echoes the range as it was sent, not as it is limited below, and null when none
    // was sent.
    const Json filters{{"daterange", query.hasQueryItem(QStringLiteral("daterange"))
                                         ? Json(queryText(url, "daterange").toStdString())
                                         : Json()}};
    if (summaryPath) {
        // With today at 2026-03-20, a range from 2026-03-01 to 2026-03-31 shrinks to 2026-03-07
        // through 2026-03-20. A range wholly outside the window ends up with from after to, which
        // summary() treats as zero days.
        Json data =
            summary(fixture->second, url, std::max(from, today.addDays(1 - attendanceDays)), std::min(to, today));
        data["filters"] = filters;
        return Reply{200, reportDump({{"success", true}, {"data", data}, {"message", "Attendance summary"}})};
    }
    if (logPath) {
        const auto chosen = shapes_.find(tenant);
        const LogShape shape = chosen == shapes_.end() ? LogShape::threeLevels : chosen->second;
        // The log gets the same 14-day window, but logs() builds its whole envelope itself, since
        // the nesting depends on the shape.
        return Reply{200, reportDump(logs(fixture->second, url, std::max(from, today.addDays(1 - attendanceDays)),
                                          std::min(to, today), shape))};
    }
    // daysTo() leaves out one end, so 61 already means 62 days. The start is kept and the end
    // moves: 2026-01-01 to 2026-12-31 stops at 2026-03-03. Unlike attendance, days after today are
    // allowed.
    if (from.daysTo(to) >= trafficDaysLimit)
        to = from.addDays(trafficDaysLimit - 1);
    Json data = traffic(fixture->second, from, to, outPath);
    data["filters"] = filters;
    return Reply{
        200,
        reportDump({{"status", true}, {"data", data}, {"message", "Traffic retrieved"}, {"errors", Json::array()}})};
}

Json AttendanceTrafficStore::summary(const Json &fixture, const QUrl &url, QDate from, QDate to) const {
    // Both ends count, so a range of a single day gives 1; a reversed range gives 0 and no rows.
    const int64_t days = from <= to ? from.daysTo(to) + 1 : 0;
    Json rows = Json::array();
    Json agents = Json::object();
    Json groups = Json::object();
    for (const Json &group : fixture["groups"])
        groups[std::to_string(group.value("id", 0))] = group.value("name", "");
    for (const Json &agent : fixture["agents"]) {
        // The options are filled before the filter below, so they list every agent even when the
        // request selects one. An agent without a name appears by email.
        agents[std::to_string(agent.value("id", 0))] =
            agent.value("name", "").empty() ? agent.value("email", "") : agent.value("name", "");
        if (days == 0 || !agentChosen(agent, url))
            continue;
        const Json &day = agent["day"];
        // The fixture holds seconds for one day: a pause of 1800 over 3 days gives 5400, shown as
        // "01:30:00".
        const int64_t offline = day.value("offline", int64_t(0)) * days;
        const int64_t reachable = day.value("reachable", int64_t(0)) * days;
        const int64_t pause = day.value("pause", int64_t(0)) * days;
        rows.push_back({{"name", agent.value("name", "")},
                        {"email", agent.value("email", "")},
                        {"logged_in_time", reportHms(offline)},
                        {"pause_time", reportHms(pause)},
                        {"reachable_time", reportHms(reachable)},
                        {"total_time", reportHms(offline + pause + reachable)}});
    }
    return Json{{"summary", rows}, {"options", {{"agents", agents}, {"groups", groups}}}};
}

Json AttendanceTrafficStore::logs(const Json &fixture, const QUrl &url, QDate from, QDate to, LogShape shape) const {
    Json events = Json::array();
    // Days run from the newest back, so sorting inside each day is enough to put the whole log
    // newest first.
    for (QDate day = to; day >= from; day = day.addDays(-1)) {
        std::vector<Json> ofDay;
        for (const Json &agent : fixture["agents"]) {
            if (!agentChosen(agent, url))
                continue;
            const std::string name =
                agent.value("name", "").empty() ? agent.value("email", "") : agent.value("name", "");
            // An event is a list read by position: time, status, pause reason, duration. Its id is
            // a running number given before the sort, so ids are unique within one answer but
            // depend on the range and filters and need not follow the order shown.
            for (const Json &event : agent["events"])
                ofDay.push_back(
                    {{"id", int64_t(events.size() + ofDay.size() + 1)},
                     {"event_time", day.toString(Qt::ISODate).toStdString() + " " + event[0].get<std::string>()},
                     {"agent_name", name},
                     {"status", event[1]},
                     {"pause_reason", event[2]},
                     {"duration", event[3]}});
        }
        // Comparing text puts later times first as long as the fixture writes its times with
        // leading zeros.
        std::sort(ofDay.begin(), ofDay.end(), [](const Json &a, const Json &b) {
            return a["event_time"].get<std::string>() > b["event_time"].get<std::string>();
        });
        for (Json &event : ofDay)
            events.push_back(std::move(event));
    }
    // This shape returns all events and ignores "page" and "per_page".
    if (shape == LogShape::bareList)
        return Json{{"success", true}, {"data", events}};
    const QString perPageText = queryText(url, "per_page");
    // Text that is not a number reads as 0 and is raised to 1, which also protects the division
    // below.
    const int64_t perPage = std::max<int64_t>(1, perPageText.isEmpty() ? 15 : perPageText.toLongLong());
    const int64_t total = int64_t(events.size());
    // Rounds up: 31 events at 15 per page make 3 pages. An empty log still has 1.
    const int64_t lastPage = std::max<int64_t>(1, (total + perPage - 1) / perPage);
    // An absent page reads as 0 and becomes 1. One page past the last is allowed and comes back
    // empty; higher numbers are pulled down to it.
    const int64_t page =
        std::clamp<int64_t>(queryText(url, "page").toLongLong(), 1, std::max<int64_t>(1, lastPage + 1));
    Json slice = Json::array();
    // Page 3 of 31 events at 15 covers index 30 alone, as the end is limited to the total.
    for (int64_t i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
        slice.push_back(events[size_t(i)]);
    const Json paged{
        {"current_page", page}, {"data", slice}, {"per_page", perPage}, {"total", total}, {"last_page", lastPage}};
    if (shape == LogShape::twoLevels)
        return Json{{"success", true}, {"data", paged}};
    // Here an absent range is echoed as an empty string, whereas route() puts null into the other
    // reports.
    return Json{{"success", true},
                {"data", {{"data", paged}, {"filters", {{"daterange", queryText(url, "daterange").toStdString()}}}}}};
}

Json AttendanceTrafficStore::traffic(const Json &fixture, QDate from, QDate to, bool outbound) const {
    const Json &profile = fixture["traffic"];
    // Each name list grows in step with its counter list, because trafficSeries() pairs them by
    // index.
    std::vector<std::pair<std::string, std::string>> hourNames, dayNames, monthNames;
    std::vector<TrafficCounts> hours, days, months;
    TrafficCounts total;
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        TrafficCounts ofDay;
        for (int hour = 0; hour < 24; ++hour) {
            const TrafficCounts counts = hourCounts(profile, day, hour);
            // Hour 9 of 5 March 2026 is labelled "03-05 09" and named "2026-03-05 09:00".
            hourNames.push_back({QStringLiteral("%1 %2")
                                     .arg(day.toString(QStringLiteral("MM-dd")))
                                     .arg(hour, 2, 10, QLatin1Char('0'))
                                     .toStdString(),
                                 QStringLiteral("%1 %2:00")
                                     .arg(day.toString(Qt::ISODate))
                                     .arg(hour, 2, 10, QLatin1Char('0'))
                                     .toStdString()});
            hours.push_back(counts);
            ofDay.add(counts);
        }
        dayNames.push_back(
            {day.toString(QStringLiteral("MMM dd")).toStdString(), day.toString(Qt::ISODate).toStdString()});
        days.push_back(ofDay);
        const std::string month = day.toString(QStringLiteral("MMM yyyy")).toStdString();
        // Days come in order, so a month begins where the label differs from the last one. A month
        // sums only its days inside the range, not the full calendar month.
        if (monthNames.empty() || monthNames.back().first != month) {
            monthNames.push_back({month, day.toString(QStringLiteral("MMMM yyyy")).toStdString()});
            // The empty counter must exist before months.back() is used below.
            months.emplace_back();
        }
        months.back().add(ofDay);
        total.add(ofDay);
    }
    Json data{{"months", trafficSeries(monthNames, months, "month", outbound)},
              {"days", trafficSeries(dayNames, days, "day", outbound)},
              {"hours", trafficSeries(hourNames, hours, "hourse", outbound)}};
    // Percentages here are numbers with one decimal, not text as in the rows: 6 of 9 is 666.67,
    // rounded to 667, then 66.7. A total of zero gives 0.0 instead of a division by zero.
    if (outbound)
        data["summary"] = {
            {"total_answered", total.outAnswered},
            {"total_unanswered", total.unanswered},
            {"total_busy", total.busy},
            {"total_failed", total.failed},
            {"total_calls", total.placed},
            {"success_rate",
             total.placed ? std::round(double(total.outAnswered) * 1000.0 / double(total.placed)) / 10.0 : 0.0}};
    else
        data["summary"] = {
            {"total_answered", total.answered},
            {"total_missed", total.missed},
            {"total_calls", total.offered},
            {"missed_percentage",
             total.offered ? std::round(double(total.missed) * 1000.0 / double(total.offered)) / 10.0 : 0.0}};
    return data;
}
