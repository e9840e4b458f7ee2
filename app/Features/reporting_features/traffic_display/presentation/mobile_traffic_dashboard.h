#pragma once

#include "Features/reporting_features/shared/presentation/report_paint.h"
#include "Features/reporting_features/traffic_display/logic/display_traffic_bloc.h"
#include "Features/reporting_features/traffic_display/presentation/traffic_bar_chart.h"

#include <QWidget>

namespace compact_report {
class CompactDashboardScroll;
}

// The figures of the compact traffic dashboard.
namespace mobile_traffic {

struct TrafficTotals {
    int64_t total = 0;
    int64_t answered = 0;
    int64_t missed = 0;
    int64_t busy = 0;
    int64_t failed = 0;
    int64_t missedPercent = 0;
    double rate = 0;
    static TrafficTotals of(const DisplayTrafficState &state, bool outbound);
};

struct TrafficGrade {
    QColor colour;
    QString headline;
};
TrafficGrade trafficGrade(double rate);
// "hour", "day" or "month" for the period.
QString periodNoun(const QString &period);
QStringList labels(const DisplayTrafficState &state, bool outbound, const QString &period);
QList<BarSeries> series(const DisplayTrafficState &state, bool outbound, const QString &period);
// Up to 10 characters whole; longer ones cut to 10 and "…".
QString shortLabel(const QString &label);

struct BreakdownEntry {
    QString label;
    int64_t offered = 0;
    int64_t answered = 0;
    int64_t third = 0; // missed inbound, failed outbound
};
// The period's rows, most offered first; at most 8.
QList<BreakdownEntry> breakdown(const DisplayTrafficState &state, bool outbound, const QString &period);

} // namespace mobile_traffic

// Grouped bars, 12 px each, up to 160 px high, with each group's short label under it.
class CompactTrafficBars : public PaintedReportPiece {
    Q_OBJECT
public:
    CompactTrafficBars(const QStringList &labels, const QList<BarSeries> &series, QWidget *parent);
    // Bar heights in px, per group, in series order.
    QList<QList<int>> barHeights() const;

protected:
    void paintPicture(QPainter &painter, QSize size) override;

private:
    QStringList labels_;
    QList<BarSeries> series_;
};

// The compact body of the traffic page for one direction: the answer rate, the date chip with the period
// switch, four figures, the calls per hour, day or month, and the busiest periods. The period only chooses
// what is shown.
class MobileTrafficDashboard : public QWidget {
    Q_OBJECT
public:
    MobileTrafficDashboard(DisplayTrafficBloc *bloc, bool outbound, QWidget *parent);
    QString period() const { return period_; }
    void setPeriod(const QString &period);
    void openDateRange();
    void refresh();

private:
    void render();
    QWidget *filterStrip(QWidget *parent);
    QWidget *chartCard(QWidget *parent);
    QWidget *breakdownCard(QWidget *parent);

    DisplayTrafficBloc *bloc_;
    bool outbound_;
    QString period_ = QStringLiteral("days");
    compact_report::CompactDashboardScroll *scroll_;
};
