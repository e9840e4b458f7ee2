#pragma once

#include "Features/reporting_features/performance_features/data/performance_models.h"

#include <QWidget>

// The figures of an outbound answer: the overview with the connect-rate gauge and live indicators, four key
// figures, the outcome breakdown beside the daily activity (from 900 px; else above it) and the agent
// leaderboard, in a scrolling column.
class OutboundPerformanceReport : public QWidget {
    Q_OBJECT
public:
    OutboundPerformanceReport(const performance::OutPerformanceData &data, QWidget *parent = nullptr);

    static bool mainSideBySide(int width) { return width >= 900; }

private:
    QWidget *outcomeCard(const performance::OutPerformanceTotal &totals);
    QWidget *dailyCard(const performance::OutPerformanceData &data);
    QWidget *leaderboardCard(const performance::OutPerformanceData &data);
};
