#pragma once

#include "Features/reporting_features/performance_features/logic/display_performance_state.h"
#include "Features/reporting_features/shared/presentation/compact_report_parts.h"

#include <QCoroTask>
#include <QWidget>

class DisplayPerformanceCubit;

// The figures of the compact performance dashboard, derived from a state on every build.
namespace mobile_performance {

struct PerfTotals {
    int64_t total = 0;
    int64_t answered = 0;
    int64_t dropped = 0;
    int64_t failover = 0;
    int64_t noAnswer = 0;
    int64_t busy = 0;
    int64_t failed = 0;
    int64_t agents = 0;
    QString average = QStringLiteral("—");
    QString talk = QStringLiteral("—");
    double rate = 0;

    static PerfTotals of(const DisplayPerformanceState &state, bool outbound);
};

struct Segment {
    QString label;
    int64_t count = 0;
    QColor colour;
};

struct AgentRowData {
    QString name;
    int64_t total = 0;
    int64_t answered = 0;
    QString talk;
};

struct DateAgg {
    QString date;
    int64_t total = 0;
    int64_t answered = 0;
    int64_t failed = 0;
};

QString headline(double rate);
QColor gaugeColour(double rate);
QList<Segment> segments(const PerfTotals &totals, bool outbound);
// The bar's parts: each segment weighs its count, but never less than 1, so an empty one stays a sliver.
QList<compact_report::BarPart> breakdownParts(const QList<Segment> &segments);
// Rows sorted by total calls, highest first; ties keep the order received.
QList<AgentRowData> agentRows(const DisplayPerformanceState &state, bool outbound);
// Per call date, recent first.
QList<DateAgg> dailyActivity(const DisplayPerformanceState &state);
// "—" unless above 0; "45m", "1h 5m".
QString secondsToHm(std::optional<int64_t> seconds);
// "Tue, Mar 5", or the text itself when it is not a date.
QString formatDate(const QString &date);

} // namespace mobile_performance

// The compact body of the performance page: a coloured head with the answer rate, the filter strip, four key
// figures, the outcome breakdown, the top agents and the queues (inbound) or the daily activity (outbound). It
// reads the page's state holder and changes filters only through it.
class MobilePerformanceDashboard : public QWidget {
    Q_OBJECT
public:
    MobilePerformanceDashboard(DisplayPerformanceCubit *cubit, bool outbound, QWidget *parent);
    bool isOutbound() const { return outbound_; }
    // The filter strip's chips, in order.
    QList<class MobileFilterChip *> chips() const;
    void openAgentSheet();
    void openQueueSheet();
    void openDateRange();
    void refresh();

private:
    using Clear = QCoro::Task<void> (DisplayPerformanceCubit::*)();
    using Pick = QCoro::Task<void> (DisplayPerformanceCubit::*)(QString, std::optional<QString>);
    void openPicker(const QString &title, const QList<struct MobileFilterOption> &options,
                    const std::optional<QString> &current, Clear clear, Pick pick);
    void render();
    QWidget *filterStrip(QWidget *parent);
    QWidget *distributionCard(const mobile_performance::PerfTotals &totals, QWidget *parent);
    QWidget *leaderboard(QWidget *parent);
    QWidget *queuesCard(QWidget *parent);
    QWidget *dailyCard(QWidget *parent);
    // The text for the snack bar after a state change: the state's one-snapshot error, else this report's
    // failure once it has settled, shown once per failed load.
    std::optional<QString> newFailure();

    DisplayPerformanceCubit *cubit_;
    bool outbound_;
    compact_report::CompactDashboardScroll *scroll_;
    std::optional<QString> shownFailure_;
};
