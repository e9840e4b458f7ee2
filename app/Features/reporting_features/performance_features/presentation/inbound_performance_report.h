#pragma once

#include "Features/reporting_features/performance_features/data/performance_models.h"
#include "Features/reporting_features/performance_features/presentation/performance_report_parts.h"
#include "Features/reporting_features/shared/presentation/report_paint.h"

#include <QWidget>

class InboundCallFlow;
class InboundTopAgents;
class ReportLegend;
class ReportSectionCard;
class ReportTable;
class RingChart;

// The figures of an inbound report: the overview with the answer-rate gauge and live indicators, four key
// figures, the service-level, call-flow and top-agent cards arranged by the width, and the queue table.
class InboundPerformanceReport : public QWidget {
    Q_OBJECT
public:
    // data holds a report.
    InboundPerformanceReport(const performance::PerformanceData &data, QWidget *parent = nullptr);
    // The widgets before the answer: those of a report without figures. Not to be shown before setData.
    explicit InboundPerformanceReport(QWidget *parent = nullptr);

    // Another answer (holding a report) in the same widgets: figures change in place, and only a section whose
    // content changes kind (a chart where its placeholder was, or back) is built anew. A widget that shows the
    // same is not repainted.
    void setData(const performance::PerformanceData &data);

    enum class Arrangement { stacked, twoRows, oneRow };
    static Arrangement arrangementFor(int width);
    // Answered within ten seconds, in per cent of all the buckets.
    static double serviceLevelShare(const QList<std::pair<QString, int64_t>> &buckets);
    // The ring's colours: nine, one for each bucket.
    static const QList<QColor> &serviceLevelColours();

private:
    void build();
    void showServiceLevel(const performance::Report &report);
    void showCallFlow(const performance::Report &report);
    void showLeaderboard(const performance::PerformanceData &data);
    void showQueues(const performance::Report &report);

    RingChart *gauge_;
    performance_parts::HeroCard hero_;
    performance_parts::KpiRow kpis_;
    ReportSectionCard *serviceLevelCard_;
    ReportSectionCard *callFlowCard_;
    ReportSectionCard *topAgentsCard_;
    ReportSectionCard *queueCard_;
    RingChart *serviceLevelRing_ = nullptr; // with its legend, while there are answered calls in the buckets
    ReportLegend *serviceLevelLegend_ = nullptr;
    InboundCallFlow *callFlow_ = nullptr;
    InboundTopAgents *topAgents_ = nullptr; // while there are agents
    ReportTable *queueTable_ = nullptr;     // while there are queues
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
    void setContent(const QList<Tile> &tiles, const QList<Bar> &bars);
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
        friend bool operator==(const Item &, const Item &) = default;
    };

    InboundTopAgents(QList<Item> items, QWidget *parent);
    void setItems(const QList<Item> &items);
    const QList<Item> &items() const { return items_; }

protected:
    void paintPicture(QPainter &painter, QSize size) override;

private:
    QList<Item> items_;
};
