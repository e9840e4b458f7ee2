#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>

// The attendance report and the call-traffic distribution of every tenant with fixtures/attendance/<tenant>.json.
// Attendance: each agent repeats the fixture's working day on each of the last 14 days (today included); the
// summary sums those days inside "daterange", the log pages their events ("page", "per_page", 15 without).
// Traffic: one value per hour of the range (the 30 days up to today without one), shaped by the fixture's
// hourly profile, summed by day and by month.
class AttendanceTrafficStore {
public:
    using Json = nlohmann::ordered_json;
    // How the log page is wrapped: data.data.data (the default), data.data, or a bare list that is no page.
    enum class LogShape { threeLevels, twoLevels, bareList };

    struct Reply {
        int status = 200;
        QByteArray body;
    };

    // Throws std::runtime_error when a fixture cannot be read.
    void load(const QString &fixturesDir);
    void setLogShape(const QString &tenant, LogShape shape) { shapes_[tenant] = shape; }
    // The answer of an attendance or traffic path; none for a path these reports do not serve.
    std::optional<Reply> route(const QString &tenant, const QUrl &url, QDate today = QDate::currentDate()) const;

private:
    Json summary(const Json &fixture, const QUrl &url, QDate from, QDate to) const;
    Json logs(const Json &fixture, const QUrl &url, QDate from, QDate to, LogShape shape) const;
    Json traffic(const Json &fixture, QDate from, QDate to, bool outbound) const;

    std::map<QString, Json> tenants_;
    std::map<QString, LogShape> shapes_;
};
