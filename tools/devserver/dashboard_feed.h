#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <map>
#include <string>

// The "/ccDashboard" answer of every tenant, seeded from fixtures/dashboard/<tenant>.json. A tenant's
// scenario decides what each request sees:
// - "fixture": the seeded answer, the same every time;
// - "live": the seeded answer moving on with every request: call durations and counters advance, one agent
//   changes state, and an extra call appears on every second request and has ended by the next;
// - "large": 1,000 agents and 200 live channels, for measuring;
// - "custom": the answer body given with the scenario, as it is (for type faults).
class DashboardFeed {
public:
    using Json = nlohmann::ordered_json;

    // Throws std::runtime_error when a fixture cannot be read.
    void load(const QString &fixturesDir);
    // Unknown scenario names fall back to "fixture"; body is used by "custom" only.
    void setScenario(const QString &tenant, const std::string &scenario, Json body = nullptr);
    // The body of the next answer; counts the request.
    Json next(const QString &tenant);

    // The large answer on its own, for benchmarks.
    static Json largeAnswer(int agents = 1000, int channels = 200);
    // The key of the call that "live" adds every second request: callerNumber|extension|lineNumber.
    static std::string liveCallKey();

private:
    struct Tenant {
        Json seeded = nullptr;
        std::string scenario = "fixture";
        Json custom = nullptr;
        int requests = 0;
    };
    Json live(const Tenant &tenant) const;

    std::map<std::string, Tenant> tenants_;
};
