#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>

// The performance reports and their agent and queue choices of every tenant that has
// fixtures/performance/<tenant>.json: per-day rows of each agent (inbound per queue, outbound), summed over
// the rows that "daterange" ("yyyy-MM-dd HH:mm:ss - yyyy-MM-dd HH:mm:ss", one-digit months too), "user_ext"
// and "group_ext" select. Each tenant answers in one of the server's two shapes: sections (the default) or
// the older nested report; the older shape also writes the choice ids as reals and the agents under "users".
class PerformanceStore {
public:
    using Json = nlohmann::ordered_json;
    enum class Shape { sections, nested };

    struct Reply {
        int status = 200;
        QByteArray body;
    };

    // Throws std::runtime_error when a fixture cannot be read.
    void load(const QString &fixturesDir);
    void setShape(const QString &tenant, Shape shape) { shapes_[tenant] = shape; }
    // Replaces tenant's rows with a made-up company of that many agents and queues, one inbound and one
    // outbound row per agent and day for days days up to 2026-11-30, the same on every run.
    void generate(const QString &tenant, int agents, int queues, int days);
    // The answer of a performance path; none for a path these reports do not serve.
    std::optional<Reply> route(const QString &tenant, const QUrl &url) const;

private:
    struct Selection;

    Json inbound(const Json &fixture, const Selection &selection, Shape shape) const;
    Json outbound(const Json &fixture, const Selection &selection, Shape shape) const;

    std::map<QString, Json> tenants_;
    std::map<QString, Shape> shapes_;
};
