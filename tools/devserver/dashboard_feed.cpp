/*
 * Produces the dashboard body for each request from a tenant's seeded answer, scenario and request
 * count. load stores the seeds and setScenario picks the behaviour; next then counts the request
 * and returns a custom body, a generated one, a seed moved on by live, or the seed itself. live
 * works out the movement from the count on a fresh copy, so no answer depends on the one before
 * and the seed stays as loaded.
 */
#include "dashboard_feed.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <stdexcept>

namespace {

using FeedJson = DashboardFeed::Json;

// Shared by the channel that live adds and by liveCallKey, so the key names that very row.
const char *const liveCaller = "+962790000777";
const char *const liveExtension = "1001";
const char *const liveLine = "9";

// For example, 3725 seconds give "01:02:05".
std::string clockText(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// Parts that cannot be read stay 0, so an empty duration counts as 0 seconds.
int secondsOf(const std::string &clock) {
    int h = 0, m = 0, s = 0;
    std::sscanf(clock.c_str(), "%d:%d:%d", &h, &m, &s);
    return h * 3600 + m * 60 + s;
}

} // namespace

void DashboardFeed::load(const QString &fixturesDir) {
    const QDir dir(fixturesDir + QStringLiteral("/dashboard"));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read dashboard fixture " + name.toStdString());
        // chopped(5) takes ".json" off; the rest must be spelled as the tenant names passed to
        // next, as its case is kept. Only the seed is replaced, so a scenario already set and its
        // count stay.
        tenants_[name.chopped(5).toStdString()].seeded = Json::parse(file.readAll().toStdString());
    }
}

void DashboardFeed::setScenario(const QString &tenant, const std::string &scenario, Json body) {
    Tenant &entry = tenants_[tenant.toStdString()];
    entry.scenario = scenario;
    entry.custom = std::move(body);
    // Starting the count again makes "live" begin at step 1 each time it is set.
    entry.requests = 0;
}

DashboardFeed::Json DashboardFeed::next(const QString &tenant) {
    Tenant &entry = tenants_[tenant.toStdString()];
    // Counted before the answer is made, so the first live request is step 1, an odd one, and
    // already has the extra call.
    ++entry.requests;
    if (entry.scenario == "custom")
        return entry.custom;
    if (entry.scenario == "large")
        return largeAnswer();
    if (entry.scenario == "live")
        return live(entry);
    return entry.seeded.is_null() ? Json{{"status", true}, {"data", nullptr}} : entry.seeded;
}

std::string DashboardFeed::liveCallKey() { return std::string(liveCaller) + "|" + liveExtension + "|" + liveLine; }

DashboardFeed::Json DashboardFeed::live(const Tenant &tenant) const {
    // A tenant without a seed gets a small generated answer of 8 agents and 3 channels to move on.
    Json answer = tenant.seeded.is_null() ? largeAnswer(8, 3) : tenant.seeded;
    Json &data = answer["data"];
    const int step = tenant.requests;
    Json &channels = data["channels"]["channels"];
    // Only calls that are up grow older, by 20 seconds a request from their seeded time:
    // "00:01:00" becomes "00:02:00" at step 3.
    for (Json &channel : channels) {
        if (channel.value("status", "") == "Up")
            channel["duration"] = clockText(secondsOf(channel.value("duration", "")) + 20 * step);
    }
    const bool extraCall = step % 2 == 1;
    if (extraCall)
        channels.push_back({{"context", "from-queue"},
                            {"extension", liveExtension},
                            {"duration", "00:00:03"},
                            {"status", "Up"},
                            {"CallerIDNum", liveCaller},
                            {"lineNumber", liveLine},
                            {"direction", "inbound"}});
    // This comes after the last use of channels: adding a missing counter to the ordered_json
    // object can move its members and leave that reference dangling.
    data["channels"]["count_active_inbound"] = data["channels"].value("count_active_inbound", 0) + (extraCall ? 1 : 0);
    data["channels"]["count_agents_on_call"] = data["channels"].value("count_agents_on_call", 0) + (extraCall ? 1 : 0);
    // The first agent is busy exactly while the extra call is there. If the seed holds no agents,
    // or not as an object, this is skipped.
    Json &agents = data["offered_completed_missed"]["agents"];
    if (agents.is_object() && !agents.empty())
        agents.begin().value()["status"]["status"] = extraCall ? "busy" : "avail";
    Json &report = data["report"];
    // Both totals rise by the step, so the difference between them stays as seeded.
    report["overall_total_calls"] = report.value("overall_total_calls", 0) + step;
    report["overall_answered_calls"] = report.value("overall_answered_calls", 0) + step;
    return answer;
}

DashboardFeed::Json DashboardFeed::largeAnswer(int agentCount, int channelCount) {
    static const char *const states[] = {"avail", "busy", "paused", "offline", "ringing"};
    Json agents = Json::object();
    for (int i = 0; i < agentCount; ++i) {
        const std::string extension = std::to_string(2000 + i);
        agents["agent_" + extension] = {{"agent_name", "Agent " + std::to_string(i + 1)},
                                        {"extension", extension},
                                        {"acd_calls", i % 37},
                                        {"aban_calls", i % 5},
                                        {"status", {{"status", states[i % 5]}, {"time", 30 * (i % 40)}}},
                                        {"time", clockText(i * 13 % 3600)},
                                        {"queue_id", std::to_string(500 + i % 12)}};
    }
    Json channels = Json::array();
    // The factor 5 spreads the calls: with 1,000 agents and 200 channels they sit on extensions
    // 2000, 2005 and so on up to 2995, one call each. max keeps the remainder defined when there
    // are no agents.
    for (int i = 0; i < channelCount; ++i)
        channels.push_back({{"context", "from-queue"},
                            {"extension", std::to_string(2000 + i * 5 % std::max(agentCount, 1))},
                            {"duration", clockText(i * 17 % 5400)},
                            {"status", i % 7 == 0 ? "Ringing" : "Up"},
                            {"CallerIDNum", "+9627" + std::to_string(90000000 + i)},
                            {"lineNumber", std::to_string(i + 1)},
                            {"direction", i % 3 == 0 ? "outbound" : "inbound"}});
    // Ids 500 to 511, the same range the agents' queue_id falls in; there the id is a string and
    // here a number.
    Json queues = Json::array();
    for (int q = 0; q < 12; ++q)
        queues.push_back({{"calls_waiting", q % 4},
                          {"active_calls", channelCount / 12},
                          {"acd_calls", 300 + q},
                          {"aht", 180},
                          {"ringtime", 8},
                          {"queue_id", 500 + q},
                          {"oldest_call_waiting_time", "00:01:10"},
                          {"calls_within_sl", "250"},
                          {"service_level", "88%"},
                          {"abandoned_calls", "12"},
                          {"answered_calls", "290"}});
    // The channel counts come from channelCount by whole division: 200 gives 133 inbound and 66
    // outbound. The report's figures are fixed and agree with each other: 8,704 answered and 416
    // missed make 9,120, and 1,500,000 seconds over 8,704 calls is 172, or "00:02:52".
    return {{"status", true},
            {"data",
             {{"channels",
               {{"count_active_inbound", channelCount * 2 / 3},
                {"count_active_outbound", channelCount / 3},
                {"count_agents_on_call", channelCount},
                {"count_waiting", 17},
                {"channels", std::move(channels)}}},
              {"contacts", Json::array()},
              {"offered_completed_missed",
               {{"queues", std::move(queues)}, {"agents", std::move(agents)}, {"queues_count", 12}}},
              {"paused_agents", false},
              {"total_agents", agentCount},
              {"report",
               {{"overall_total_calls", 9120},
                {"overall_answered_calls", 8704},
                {"overall_missed_calls", 416},
                {"overall_ring_time", 80000},
                {"overall_talk_time", 1500000},
                {"average_ring_time", "00:00:09"},
                {"average_talk_time", "00:02:52"}}},
              {"out_performance_total",
               {{"total_calls", 2210},
                {"answered_calls", "1630"},
                {"no_answered_calls", "580"},
                {"average_billsec", "00:02:01"}}}}},
            {"message", "Dashboard data"},
            {"errors", Json::array()}};
}
