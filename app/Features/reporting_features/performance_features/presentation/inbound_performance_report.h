#pragma once

#include "Features/reporting_features/performance_features/data/performance_models.h"
#include "Features/reporting_features/shared/presentation/report_paint.h"

#include <QWidget>

// The figures of an inbound report: the overview with the answer-rate gauge and live indicators, four key
// figures, the service-level, call-flow and top-agent cards arranged by the width, and the queue table.
class InboundPerformanceReport : public QWidget {
    Q_OBJECT
public:
    // data holds a report.
    InboundPerformanceReport(const performance::PerformanceData &data, QWidget *parent = nullptr);

    enum class Arrangement { stacked, twoRows, oneRow };
    static Arrangement arrangementFor(int width);
    // Answered within ten seconds, in per cent of all the buckets.
    static double serviceLevelShare(const QList<std::pair<QString, int64_t>> &buckets);
    // The ring's colours: nine, one for each bucket.
    static const QList<QColor> &serviceLevelColours();

private:
    QWidget *serviceLevelCard(const performance::Report &report);
    QWidget *callFlowCard(const performance::Report &report);
    QWidget *leaderboardCard(const performance::PerformanceData &data);
    QWidget *queueCard(const performance::Report &report);
};

// The call-flow metrics: four tinted tiles in two rows, then the answered and dropped shares of all calls.
class InboundCallFlow : public PaintedReportPiece {
    Q_OBJECT
public:
    struct Tile {
        QString label;
        QString value;
        QColor colour;
        const char *icon = nullptr;
        friend bool operator==(const Tile &, const Tile &) = default;
    };
    struct Bar {
        QString label;
        int64_t count = 0;
        int64_t total = 0;
        QColor colour;
        friend bool operator==(const Bar &, const Bar &) = default;
    };

    InboundCallFlow(QList<Tile> tiles, QList<Bar> bars, QWidget *parent);
    const QList<Tile> &tiles() const { return tiles_; }
    const QList<Bar> &bars() const { return bars_; }

protected:
    void paintPicture(QPainter &painter, QSize size) override;

private:
    QList<Tile> tiles_;
    QList<Bar> bars_;
};

// The six busiest agents, the first three with medals.
class InboundTopAgents : public PaintedReportPiece {
    Q_OBJECT
public:
    struct Item {
        int rank = 0;
        QString name;
        QString talk;
        int64_t calls = 0;
        QColor medal; // invalid from rank 4
    };

    InboundTopAgents(QList<Item> items, QWidget *parent);
    const QList<Item> &items() const { return items_; }

protected:
    void paintPicture(QPainter &painter, QSize size) override;

private:
    QList<Item> items_;
};
