#pragma once

#include "Features/reporting_features/performance_features/data/performance_models.h"
#include "Features/reporting_features/performance_features/presentation/performance_report_parts.h"

#include <QWidget>

class BarStrip;
class ReportLegend;
class ReportSectionCard;
class ReportTable;
class RingChart;

// The figures of an outbound answer: the overview with the connect-rate gauge and live indicators, four key
// figures, the outcome breakdown beside the daily activity (from 900 px; else above it) and the agent
// leaderboard, in a scrolling column.
class OutboundPerformanceReport : public QWidget {
    Q_OBJECT
public:
    OutboundPerformanceReport(const performance::OutPerformanceData &data, QWidget *parent = nullptr);
    // The widgets before the answer: the overview and key figures of an empty one, and every section in its
    // chart form with nothing in it. Not to be shown before setData.
    explicit OutboundPerformanceReport(QWidget *parent = nullptr);

    // Another answer in the same widgets: figures change in place, and only a section whose content changes kind
    // (a chart where its placeholder was, or back) is built anew. A widget that shows the same is not repainted.
    void setData(const performance::OutPerformanceData &data);

    static bool mainSideBySide(int width) { return width >= 900; }

private:
    void build();
    void showTotals(const performance::OutPerformanceTotal &totals);
    void chartOutcomes();
    void chartDays();
    void tableAgents();
    void showOutcomes(const performance::OutPerformanceTotal &totals);
    void showDays(const performance::OutPerformanceData &data);
    void showLeaderboard(const performance::OutPerformanceData &data);

    RingChart *gauge_;
    performance_parts::HeroCard hero_;
    performance_parts::KpiRow kpis_;
    ReportSectionCard *outcomeCard_;
    ReportSectionCard *dailyCard_;
    ReportSectionCard *leaderboardCard_;
    RingChart *donut_ = nullptr; // with the legend, while there are outcomes
    ReportLegend *legend_ = nullptr;
    BarStrip *bars_ = nullptr;     // while there are days
    ReportTable *table_ = nullptr; // while there are agents
};
