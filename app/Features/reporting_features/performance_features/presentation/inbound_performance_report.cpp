/*
 * Shows one inbound report as a column of cards: a ring gauge with key figures, a row of four KPI
 * cards, a grid with service level, call flow and top agents, and a queue table. build() runs
 * once, from the constructor, and makes the cards; setData() can then run again and again and
 * passes the report to the show functions, which make a card's inner widget when it is needed and
 * update it afterwards. The call flow and agent widgets paint themselves, copying a shared picture
 * of their fixed parts and drawing the figures over it.
 */
#include "Features/reporting_features/performance_features/presentation/inbound_performance_report.h"

#include "Features/reporting_features/performance_features/logic/performance_service.h"
#include "Features/reporting_features/performance_features/presentation/performance_look.h"
#include "Features/reporting_features/performance_features/presentation/performance_report_parts.h"
#include "Features/reporting_features/shared/presentation/report_cards.h"
#include "Features/reporting_features/shared/presentation/report_charts.h"
#include "Features/reporting_features/shared/presentation/report_layout.h"
#include "core/widgets/line_icon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace look = performance_look;
using namespace performance;

// Both limits are exclusive: a width of 1100 still gives twoRows, and 700 gives stacked.
InboundPerformanceReport::Arrangement InboundPerformanceReport::arrangementFor(int width) {
    return width > 1100 ? Arrangement::oneRow : width > 700 ? Arrangement::twoRows : Arrangement::stacked;
}

// The percentage of calls in the first two buckets, 0-5s and 6-10s, shown as "SL (≤10s)". Counts
// of 30, 10 and 10 with the rest at 0 give 40 / 50 = 80. The base is the sum of the buckets, not
// the report's total calls, so the two figures can rest on different numbers.
double InboundPerformanceReport::serviceLevelShare(const QList<std::pair<QString, int64_t>> &buckets) {
    int64_t sum = 0;
    for (const auto &bucket : buckets)
        sum += bucket.second;
    // The size check covers the empty list of a report without a service level and keeps the two
    // index reads below in range; the sum check covers buckets that are all 0, where the division
    // would have no base.
    if (buckets.size() < 2 || sum < 1)
        return 0;
    return double(buckets[0].second + buckets[1].second) / double(sum) * 100.0;
}

const QList<QColor> &InboundPerformanceReport::serviceLevelColours() {
    // A ninth colour, so that the slowest bucket never takes the colour of the fastest.
    static const QList<QColor> colours{QColor(0x4C, 0xAF, 0x50), QColor(0x8B, 0xC3, 0x4A), QColor(0xFF, 0xC1, 0x07),
                                       QColor(0xFF, 0x98, 0x00), QColor(0xFF, 0x57, 0x22), QColor(0xF4, 0x43, 0x36),
                                       QColor(0xE9, 0x1E, 0x63), QColor(0x9C, 0x27, 0xB0), QColor(0x60, 0x7D, 0x8B)};
    return colours;
}

InboundPerformanceReport::InboundPerformanceReport(const PerformanceData &data, QWidget *parent) : QWidget(parent) {
    build();
    setData(data);
}

// Starts from an empty report rather than from none, because setData() dereferences data.report.
// Until real data is set, the cards show zeros or their no-data texts.
InboundPerformanceReport::InboundPerformanceReport(QWidget *parent) : QWidget(parent) {
    build();
    PerformanceData none;
    none.report = Report{};
    setData(none);
}

// Makes the parts that stay for the life of the widget. The contents of the four section cards are
// left to the show functions. setData() uses the gauge, the hero and the cards without checking
// them, so build() has to come first in each constructor.
void InboundPerformanceReport::build() {
    setObjectName(QStringLiteral("inboundReport"));
    RingChart::Style gaugeStyle;
    gaugeStyle.inset = 7;
    gaugeStyle.stroke = 14;
    gauge_ = new RingChart(gaugeStyle);
    gauge_->setObjectName(QStringLiteral("answerRateGauge"));
    hero_ = performance_parts::heroCard(gauge_, 6, nullptr);
    kpis_ = performance_parts::kpiRow(4, nullptr);

    serviceLevelCard_ = new ReportSectionCard(report_icon::clock, QStringLiteral("Service Level"),
                                              QStringLiteral("Response time distribution"), look::accent);
    serviceLevelCard_->setObjectName(QStringLiteral("serviceLevelCard"));
    callFlowCard_ = new ReportSectionCard(report_icon::activity, QStringLiteral("Call Flow Metrics"),
                                          QStringLiteral("Time and performance metrics"), look::accent);
    topAgentsCard_ = new ReportSectionCard(report_icon::award, QStringLiteral("Top Agents"), QString(), look::accent);
    topAgentsCard_->setObjectName(QStringLiteral("topAgentsCard"));
    queueCard_ =
        new ReportSectionCard(report_icon::layers, QStringLiteral("Queue Performance"), QString(), look::accent);
    queueCard_->setObjectName(QStringLiteral("queueCard"));

    // The first number of each pair is a card's position in the list given to the grid below: 0
    // service level, 1 call flow, 2 top agents. Reordering that list means renumbering here.
    const ResponsiveReportGrid::Arrangement stacked{{{{0, 1}}, {{1, 1}}, {{2, 1}}}, false};
    const ResponsiveReportGrid::Arrangement twoRows{{{{0, 1}, {1, 1}}, {{2, 1}}}, false};
    const ResponsiveReportGrid::Arrangement oneRow{{{{0, 3}, {1, 3}, {2, 2}}}, true};
    // The enum value is cast to a number to pick one of the three arrangements, so the list order
    // stacked, twoRows, oneRow has to match the order of the enum.
    auto *analysis = new ResponsiveReportGrid(
        {serviceLevelCard_, callFlowCard_, topAgentsCard_}, {stacked, twoRows, oneRow},
        [](int width) { return int(arrangementFor(width)); }, 20);
    analysis->setObjectName(QStringLiteral("inboundAnalysisGrid"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(performance_parts::reportColumn({hero_.card, kpis_.row, analysis, queueCard_}, this));
}

// data.report must hold a report. Each call works out all figures afresh, with a missing count
// taken as 0, so nothing of the previous report carries over.
void InboundPerformanceReport::setData(const PerformanceData &data) {
    const Report &report = *data.report;
    const ReportPalette palette = ReportPalette::current();
    const int64_t total = report.overallTotalCalls.value_or(0);
    const int64_t answered = report.overallAnsweredCalls.value_or(0);
    const int64_t dropped = report.overallDroppedCalls.value_or(0);
    const int64_t failover = report.overallFailoverCalls.value_or(0);
    const double rate = PerformanceService::getAnswerRatePercentage(&report);
    // Guarded like the answer rate: without calls the result is 0 instead of a division by zero. 6
    // dropped of 48 calls give 12.5.
    const double dropRate = total < 1 ? 0 : double(dropped) / double(total) * 100.0;
    const double share = serviceLevelShare(PerformanceService::getServiceLevelData(&report));
    const look::Grade grade = look::inboundGrade(rate);
    // A grade without a valid colour falls back to the secondary text colour, because an invalid
    // QColor would paint as black. The track, the centre text and the ring all take this one
    // colour.
    const QColor gradeColour = grade.colour.isValid() ? grade.colour : palette.textSecondary;
    auto timeText = [](const OptText &text) { return text.value_or(QStringLiteral("00:00:00")); };

    gauge_->setTrack(reportAlpha(gradeColour, 0.12));
    gauge_->setCentre({look::percentText(rate, 1), QStringLiteral("Answer rate"), grade.text, gradeColour, 30});
    // The ring takes a fraction while the rate is a percentage, so 75 is passed as 0.75.
    gauge_->setProgress(rate / 100.0, gradeColour, 900);
    hero_.show(QStringLiteral("%1 of %2 calls answered").arg(answered).arg(total),
               {
                   {report_icon::zap, QStringLiteral("SL (≤10s)"), QString::number(share, 'f', 0) + QLatin1Char('%'),
                    QStringLiteral("Answered within 10 seconds"), QColor(0x10, 0xB9, 0x81)},
                   {report_icon::clock, QStringLiteral("Avg ring"), timeText(report.averageRingTime),
                    QStringLiteral("Time before pickup"), QColor(0x63, 0x66, 0xF1)},
                   {report_icon::activity, QStringLiteral("Avg talk"), timeText(report.averageCallTime),
                    QStringLiteral("Talk duration / call"), QColor(0x8B, 0x5C, 0xF6)},
                   {report_icon::clock, QStringLiteral("Total talk"), timeText(report.overallTalkTime),
                    QStringLiteral("Cumulative talk time"), QColor(0xEC, 0x48, 0x99)},
                   {report_icon::trendDown, QStringLiteral("Drop rate"), look::percentText(dropRate, 1),
                    QString::number(dropped) + QStringLiteral(" dropped calls"), look::dropRateColour(dropRate)},
                   {report_icon::layers, QStringLiteral("Failover"), QString::number(failover),
                    QStringLiteral("Routed to backup"), QColor(0xF5, 0x9E, 0x0B)},
               });

    // The share of all calls for the answered and dropped cards: 45 of 60 is passed on as 75.
    // Without calls it gives an empty text, as there is no base to take a share of.
    auto share1 = [total](int64_t count) {
        return total < 1 ? QString() : look::percentText(double(count) / double(total) * 100.0, 1);
    };
    // Two limits make three bands: 80 and above is Excellent, 60 up to 80 Good, and 59.9 already
    // Needs Attention. The two colours and the text repeat the same tests, and the closing flag is
    // set for the upper two bands, so a limit has to be changed in all of these places.
    const bool good = rate >= 60;
    const QList<KpiCard::Content> cards{{report_icon::phoneIn, QStringLiteral("Total Calls"), QString::number(total),
                                         QStringLiteral("Inbound calls received"), QColor(0x66, 0x7E, 0xEA),
                                         QColor(0x76, 0x4B, 0xA2), QString(), true},
                                        {report_icon::check, QStringLiteral("Answered"), QString::number(answered),
                                         QStringLiteral("Successfully handled"), QColor(0x11, 0x99, 0x8E),
                                         QColor(0x38, 0xEF, 0x7D), share1(answered), true},
                                        {report_icon::trendDown, QStringLiteral("Dropped"), QString::number(dropped),
                                         QStringLiteral("Missed or abandoned"), QColor(0xEB, 0x33, 0x49),
                                         QColor(0xF4, 0x5C, 0x43), share1(dropped), false},
                                        {report_icon::pieChart, QStringLiteral("Answer Rate"),
                                         look::percentText(rate, 1), QStringLiteral("Service level indicator"),
                                         rate >= 80 ? QColor(0x56, 0xAB, 0x2F)
                                         : good     ? QColor(0xF7, 0x97, 0x1E)
                                                    : QColor(0xCB, 0x2D, 0x3E),
                                         rate >= 80 ? QColor(0xA8, 0xE0, 0x63)
                                         : good     ? QColor(0xFF, 0xD2, 0x00)
                                                    : QColor(0xEF, 0x47, 0x3A),
                                         rate >= 80 ? QStringLiteral("Excellent")
                                         : good     ? QStringLiteral("Good")
                                                    : QStringLiteral("Needs Attention"),
                                         good}};
    kpis_.show(cards);

    showServiceLevel(report);
    showCallFlow(report);
    // Takes the whole data rather than the report, because the agents' display names come from
    // data.options.
    showLeaderboard(data);
    showQueues(report);
}

// Draws the ring and its legend from the buckets that have calls. The two widgets are made and
// forgotten as a pair, so serviceLevelRing_ alone tells whether both exist.
void InboundPerformanceReport::showServiceLevel(const Report &report) {
    const QList<std::pair<QString, int64_t>> buckets = PerformanceService::getServiceLevelData(&report);
    int64_t sum = 0;
    for (const auto &bucket : buckets)
        sum += bucket.second;
    // Both pointers are cleared together. The next call with figures then reports the ring as not
    // built, and a new pair is made instead of the old pointers being used again.
    auto forget = [this] {
        serviceLevelRing_ = nullptr;
        serviceLevelLegend_ = nullptr;
    };
    auto build = [this] {
        RingChart::Style style;
        style.inset = 15;
        style.stroke = 20;
        serviceLevelRing_ = new RingChart(style, serviceLevelCard_);
        serviceLevelRing_->setObjectName(QStringLiteral("serviceLevelRing"));
        serviceLevelRing_->setFixedSize(180, 180);
        serviceLevelRing_->setTrack(ReportPalette::current().border);
        serviceLevelLegend_ = new ReportLegend(ReportLegend::Swatch::square, serviceLevelCard_);
        serviceLevelLegend_->setObjectName(QStringLiteral("serviceLevelLegend"));
        serviceLevelCard_->content()->addWidget(serviceLevelRing_, 0, Qt::AlignHCenter);
        serviceLevelCard_->content()->addSpacing(24);
        serviceLevelCard_->content()->addWidget(serviceLevelLegend_);
        serviceLevelCard_->content()->addStretch(1);
    };
    // A report with a service level yields its buckets even when the counts are all 0, so an empty
    // list alone would miss that case and the sum is tested as well. Past this return both widgets
    // exist and can be filled.
    if (!performance_parts::showFiguresOrNone(serviceLevelCard_, !buckets.isEmpty() && sum != 0,
                                              serviceLevelRing_ != nullptr, forget, build,
                                              QStringLiteral("No service level data"), report_icon::clock))
        return;
    QList<RingSegment> segments;
    QList<LegendEntry> legend;
    const QList<QColor> &colours = serviceLevelColours();
    for (const auto &[label, count] : buckets) {
        // An empty bucket gets neither a segment nor a legend line. The colour goes by the number
        // of lines so far, not by the bucket: when 0-5s is empty and 6-10s has calls, 6-10s takes
        // the first colour. Segment and legend line are added in the same step, so their colours
        // agree.
        if (count <= 0)
            continue;
        const QColor colour = colours[legend.size() % colours.size()];
        segments << RingSegment{double(count), colour};
        legend << LegendEntry{colour, label, look::countWithShare(count, sum, 1)};
    }
    serviceLevelRing_->setSegments(segments, double(sum));
    serviceLevelRing_->setCentre({QString::number(sum), QStringLiteral("Total"), QString(), QColor(), 30});
    serviceLevelLegend_->setEntries(legend);
}

// Unlike the other section cards, this one has no no-data state: tiles and bars are built for any
// report, with 0 and "0:00" for missing values. The widget is therefore made once and kept.
void InboundPerformanceReport::showCallFlow(const Report &report) {
    auto timeText = [](const OptText &text) { return text.value_or(QStringLiteral("0:00")); };
    const int64_t total = report.overallTotalCalls.value_or(0);
    const QList<InboundCallFlow::Tile> tiles{{QStringLiteral("Avg Ring Time"), timeText(report.averageRingTime),
                                              QColor(0x9C, 0x27, 0xB0), report_icon::clock},
                                             {QStringLiteral("Avg Call Time"), timeText(report.averageCallTime),
                                              QColor(0x3F, 0x51, 0xB5), report_icon::phoneIn},
                                             {QStringLiteral("Total Talk Time"), timeText(report.overallTalkTime),
                                              QColor(0x00, 0x96, 0x88), report_icon::activity},
                                             {QStringLiteral("Failover Calls"),
                                              QString::number(report.overallFailoverCalls.value_or(0)),
                                              QColor(0xFF, 0x57, 0x22), report_icon::layers}};
    const QList<InboundCallFlow::Bar> bars{
        {QStringLiteral("Answered"), report.overallAnsweredCalls.value_or(0), total, look::green},
        {QStringLiteral("Dropped"), report.overallDroppedCalls.value_or(0), total, look::red}};
    // An existing widget only gets new contents. Going on from here would add a second widget and
    // a second stretch to the card with each report.
    if (callFlow_) {
        callFlow_->setContent(tiles, bars);
        return;
    }
    callFlow_ = new InboundCallFlow(tiles, bars, callFlowCard_);
    callFlow_->setObjectName(QStringLiteral("callFlow"));
    callFlowCard_->content()->addWidget(callFlow_);
    callFlowCard_->content()->addStretch(1);
}

// Lists up to six agents with the highest call counts, while the subtitle counts all agents of the
// report: with 14 agents the card says "14 agents active" above six rows.
void InboundPerformanceReport::showLeaderboard(const PerformanceData &data) {
    const QList<std::pair<QString, Agent>> agents = PerformanceService::getAgentsByPerformance(&*data.report);
    topAgentsCard_->setSubtitle(QString::number(agents.size()) + QStringLiteral(" agents active"));
    QList<InboundTopAgents::Item> items;
    // Points into data, so it is good only during this call. Both the options and their agent map
    // may be missing; then, or when the map lacks an agent, the agent's key is shown as the name.
    const OrderedMap<QString> *names = data.options && data.options->agents ? &*data.options->agents : nullptr;
    for (qsizetype i = 0; i < std::min<qsizetype>(6, agents.size()); ++i) {
        const auto &[key, agent] = agents[i];
        const QString *display = names ? names->find(key) : nullptr;
        // Ranks start at 1 and follow the sorted position, so agents with equal counts still get
        // different ranks. The rank alone picks the medal colour.
        const int rank = int(i) + 1;
        const QColor medal = look::medalColour(rank);
        items << InboundTopAgents::Item{rank, display ? *display : key,
                                        look::talkTimeText(agent.agentTalkTime.value_or(0)),
                                        agent.agentCalls.value_or(0), medal};
    }
    // Takes items by reference, and they are local to this function, so this lambda must run
    // within the call below and must not be kept for later.
    auto build = [this, &items] {
        topAgents_ = new InboundTopAgents(items, topAgentsCard_);
        topAgents_->setObjectName(QStringLiteral("topAgents"));
        topAgentsCard_->content()->addWidget(topAgents_);
        topAgentsCard_->content()->addStretch(1);
    };
    // setItems() also runs right after a build. The new widget already holds the same items, so
    // that call finds them equal and returns without a repaint.
    if (performance_parts::showFiguresOrNone(
            topAgentsCard_, !items.isEmpty(), topAgents_ != nullptr, [this] { topAgents_ = nullptr; }, build,
            QStringLiteral("No agent data available"), report_icon::users))
        topAgents_->setItems(items);
}

// Shows one row per queue, in the order of the report. The columns and the look are set when the
// table is built; a later report replaces only the rows.
void InboundPerformanceReport::showQueues(const Report &report) {
    const QList<QueueResult> queues = PerformanceService::getQueueResults(&report);
    queueCard_->setSubtitle(QString::number(queues.size()) + QStringLiteral(" queues monitored"));
    auto build = [this] {
        const QList<ReportColumn> columns{{QStringLiteral("Queue Name"), 3, 0, Qt::AlignLeft},
                                          {QStringLiteral("Total Calls"), 2, 0, Qt::AlignHCenter},
                                          {QStringLiteral("Answered"), 2, 0, Qt::AlignHCenter},
                                          {QStringLiteral("Dropped"), 2, 0, Qt::AlignHCenter},
                                          {QStringLiteral("Answer Rate"), 2, 0, Qt::AlignHCenter}};
        queueTable_ = new ReportTable(queueCard_);
        queueTable_->setObjectName(QStringLiteral("queueTable"));
        ReportTable::Look tableLook;
        tableLook.rowHeight = 48;
        tableLook.headerFill = reportAlpha(look::accent, 0.08);
        tableLook.headerText = look::accent;
        tableLook.stripes = true;
        queueTable_->setColumns(columns, tableLook);
        queueCard_->content()->addWidget(queueTable_);
    };
    if (!performance_parts::showFiguresOrNone(
            queueCard_, !queues.isEmpty(), queueTable_ != nullptr, [this] { queueTable_ = nullptr; }, build,
            QStringLiteral("No queue data available"), report_icon::layers))
        return;
    QList<ReportTable::Row> rows;
    for (const QueueResult &queue : queues) {
        const int64_t total = queue.overallTotalCallsForQueue.value_or(0);
        const int64_t answered = queue.overallAnsweredCallsForQueue.value_or(0);
        // The colour is chosen from the rate's text, not from a second calculation, so the dot and
        // the pill match the number the user reads. The percent sign is added later, for display
        // only, and is not part of what the colour is chosen from.
        const QString rate = look::queueRateText(answered, total);
        const QColor colour = look::queueRateColour(rate);
        // The cells have to follow the order of the columns set in build: name, total, answered,
        // dropped, rate. A queue without a name is shown as "Unknown", and a missing count as 0.
        rows << ReportTable::Row{
            {ReportCell::Kind::dotText, queue.queueName.value_or(QStringLiteral("Unknown")), {}, {}, colour},
            {ReportCell::Kind::text, QString::number(total), {}, {}, QColor()},
            {ReportCell::Kind::text, QString::number(answered), {}, {}, look::green},
            {ReportCell::Kind::text, QString::number(queue.overallDroppedCallsForQueue.value_or(0)), {}, {}, look::red},
            {ReportCell::Kind::pill, rate + QLatin1Char('%'), {}, {}, colour}};
    }
    queueTable_->setRows(rows);
}

InboundCallFlow::InboundCallFlow(QList<Tile> tiles, QList<Bar> bars, QWidget *parent)
    : PaintedReportPiece(parent), tiles_(std::move(tiles)), bars_(std::move(bars)) {
    // Two rows of tiles 78 high with a gap of 12, then 28 for the heading and 48 for each bar. The
    // tile part is fixed at two rows, so a fifth tile would have no room. setContent() repeats
    // this sum, and both have to change together.
    setFixedHeight(2 * 78 + 12 + 28 + int(bars_.size()) * 48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Equal contents return early, so loading an unchanged report costs no repaint. Otherwise the
// fields and the height are replaced before refresh(), because painting reads them.
void InboundCallFlow::setContent(const QList<Tile> &tiles, const QList<Bar> &bars) {
    if (tiles == tiles_ && bars == bars_)
        return;
    tiles_ = tiles;
    bars_ = bars;
    setFixedHeight(2 * 78 + 12 + 28 + int(bars_.size()) * 48);
    refresh();
}

// Paints in two passes over the same coordinates: first the shared picture with the fixed parts,
// then the values, bar texts and fills. The positions are written out in both passes, so moving a
// tile or a bar means changing both.
void InboundCallFlow::paintPicture(QPainter &painter, QSize size) {
    const ReportPalette palette = ReportPalette::current();
    const qreal half = (size.width() - 12) / 2.0;
    // Alignments are turned to suit the layout direction here, and boxes that do not span the full
    // width go through reportVisualRect(). Text and boxes thus change sides together in a
    // right-to-left layout.
    const Qt::Alignment start = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
    const Qt::Alignment end = QStyle::visualAlignment(layoutDirection(), Qt::AlignRight | Qt::AlignVCenter);
    // The tiles with their icons and labels, the heading and the bars' tracks are the same for every report (in one
    // theme, direction and font): painted once and copied, so new figures cost their texts and bars (large antialiased
    // fills are what a repaint costs).
    QString key = QStringLiteral("inboundCallFlow/%1/%2/%3").arg(palette.dark).arg(layoutDirection()).arg(font().key());
    // Whatever the shared layer draws from a tile or a bar has to be in the key, or a picture made
    // for other contents would be copied. An icon is told apart by its address. Tile values, bar
    // labels and counts stay out because they are painted afterwards, so new figures still find
    // the same picture.
    for (const Tile &tile : tiles_)
        key += QStringLiteral("/%1/%2/%3")
                   .arg(tile.label, tile.colour.name(QColor::HexArgb))
                   .arg(reinterpret_cast<quintptr>(tile.icon));
    for (const Bar &bar : bars_)
        key += QLatin1Char('/') + bar.colour.name(QColor::HexArgb);
    painter.drawPixmap(
        0, 0, sharedPicture(key, size, painter.device()->devicePixelRatioF(), [&](QPainter &layer, QSize) {
            layer.setRenderHint(QPainter::Antialiasing);
            layer.setRenderHint(QPainter::TextAntialiasing);
            for (int i = 0; i < tiles_.size(); ++i) {
                const Tile &tile = tiles_[i];
                // i % 2 is the column and i / 2 the row; 90 is the tile height of 78 plus the gap
                // of 12. At a width of 412, half is 200, so the tile with i = 3 starts at x 212
                // and y 90.
                const QRectF box = reportVisualRect(this, QRectF((i % 2) * (half + 12), (i / 2) * 90, half, 78));
                layer.setPen(QPen(reportAlpha(tile.colour, 0.25), 1));
                layer.setBrush(reportAlpha(tile.colour, 0.08));
                // Half a pixel inwards on each side, so that the outline, 1 wide, lies inside the
                // tile instead of across its edge.
                layer.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
                const QRectF icon =
                    reportVisualRect(this, QRectF((i % 2) * (half + 12) + 12, (i / 2) * 90 + 12, 16, 16));
                if (tile.icon)
                    line_icon::paint(layer, icon, tile.icon, tile.colour, 2);
                const QFont label = reportFont(this, 11, false);
                layer.setFont(label);
                layer.setPen(palette.textSecondary);
                // The label starts at 34, which is 6 past the icon that runs from 12 to 28, and
                // its width stops 10 short of the tile's far edge. A longer label ends in an
                // ellipsis instead of running into the next tile.
                const QRectF labelBox =
                    reportVisualRect(this, QRectF((i % 2) * (half + 12) + 34, (i / 2) * 90 + 8, half - 44, 24));
                layer.drawText(labelBox, start,
                               QFontMetricsF(label).elidedText(tile.label, Qt::ElideRight, labelBox.width()));
            }
            layer.setFont(reportFont(this, 13, true));
            layer.setPen(palette.textPrimary);
            layer.drawText(QRectF(0, 2 * 90 + 4, size.width(), 22), start, QStringLiteral("Call Distribution"));
            // The first bar starts at 214, below the heading at 184. Each bar has its texts in the
            // top 20 and its track, 8 high, 24 below its top. The second pass starts from the same
            // sum, so that the fills land on these tracks.
            qreal top = 2 * 90 + 4 + 30;
            for (const Bar &bar : bars_) {
                layer.setPen(Qt::NoPen);
                layer.setBrush(reportAlpha(bar.colour, 0.15));
                layer.drawRoundedRect(QRectF(0, top + 24, size.width(), 8), 4, 4);
                top += 48;
            }
        }));
    // The values change with the report, so they are drawn on top of the copied picture and not
    // into it. They sit 36 below the tile's top, under the icon and label row, and are shortened
    // when too wide.
    for (int i = 0; i < tiles_.size(); ++i) {
        const Tile &tile = tiles_[i];
        const QFont value = reportFont(this, 20, true);
        painter.setFont(value);
        painter.setPen(tile.colour);
        const QRectF valueBox =
            reportVisualRect(this, QRectF((i % 2) * (half + 12) + 12, (i / 2) * 90 + 36, half - 24, 32));
        painter.drawText(valueBox, start,
                         QFontMetricsF(value).elidedText(tile.value, Qt::ElideRight, valueBox.width()));
    }
    qreal top = 2 * 90 + 4 + 30;
    for (const Bar &bar : bars_) {
        // A total below 1 gives a fraction of 0, so there is no division by zero and no fill, and
        // only the pale track shows.
        const double fraction = bar.total < 1 ? 0 : double(bar.count) / double(bar.total);
        painter.setFont(reportFont(this, 12, false));
        painter.setPen(palette.textSecondary);
        painter.drawText(QRectF(0, top, size.width(), 20), start, bar.label);
        painter.setFont(reportFont(this, 12, true));
        painter.setPen(palette.textPrimary);
        painter.drawText(QRectF(0, top, size.width(), 20), end, look::countWithShare(bar.count, bar.total, 1));
        if (fraction > 0) {
            // 30 of 40 calls on a width of 400 fill 300. A count above the total is held to the
            // full width, so the fill cannot run out of its track. Mirroring the box lets the fill
            // grow from the right in a right-to-left layout.
            const QRectF fill = reportVisualRect(this, QRectF(0, top + 24, size.width() * std::min(1.0, fraction), 8));
            QLinearGradient shade(fill.topLeft(), fill.topRight());
            shade.setColorAt(0, bar.colour);
            shade.setColorAt(1, reportAlpha(bar.colour, 0.7));
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade);
            painter.drawRoundedRect(fill, 4, 4);
        }
        top += 48;
    }
}

InboundTopAgents::InboundTopAgents(QList<Item> items, QWidget *parent)
    : PaintedReportPiece(parent), items_(std::move(items)) {
    // The list is painted: assistive technology reads what it shows here, an agent a line.
    QStringList lines;
    for (const Item &item : items_)
        lines << QStringLiteral("%1. %2, %3").arg(item.rank).arg(item.name, item.talk);
    setAccessibleDescription(lines.join(u'\n'));
    // Each agent takes 66: a box of 58 and a gap of 8. paintPicture() steps by the same 66 in both
    // of its loops.
    setFixedHeight(int(items_.size()) * 66);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Comparing first saves a repaint when a report brings the same agents with the same figures. The
// height is set again because the number of agents can change from one report to the next.
void InboundTopAgents::setItems(const QList<Item> &items) {
    if (items == items_)
        return;
    items_ = items;
    setFixedHeight(int(items_.size()) * 66);
    refresh();
}

// The boxes and badges come from the shared picture; the call pills, names and talk times are
// drawn over it. Both loops place row i at i * 66, so a new row height has to go into both and
// into the two height settings.
void InboundTopAgents::paintPicture(QPainter &painter, QSize size) {
    const ReportPalette palette = ReportPalette::current();
    const Qt::Alignment start = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
    // The rows' boxes and rank badges follow the ranks only: painted once and copied (see InboundCallFlow).
    QString key =
        QStringLiteral("inboundTopAgents/%1/%2/%3").arg(palette.dark).arg(layoutDirection()).arg(font().key());
    // Rank and medal colour are the only fields of an item that the layer reads, so a change of
    // name, talk time or calls still finds the same picture. Each row adds its part to the key, so
    // lists of different lengths do not share a picture.
    for (const Item &item : items_)
        key += QStringLiteral("/%1:%2").arg(item.rank).arg(item.medal.name(QColor::HexArgb));
    painter.drawPixmap(
        0, 0, sharedPicture(key, size, painter.device()->devicePixelRatioF(), [&](QPainter &layer, QSize) {
            layer.setRenderHint(QPainter::Antialiasing);
            layer.setRenderHint(QPainter::TextAntialiasing);
            for (int i = 0; i < items_.size(); ++i) {
                const Item &item = items_[i];
                const qreal top = i * 66;
                const QRectF box(0.5, top + 0.5, size.width() - 1, 58);
                // A valid medal colour is the switch for the whole row: it gives a tinted box and
                // an award icon on a shaded badge. An invalid one gives a plain box and a grey
                // badge with the rank as a number, such as "#5" for rank 5.
                const bool medal = item.medal.isValid();
                layer.setPen(QPen(medal ? reportAlpha(item.medal, 0.3) : palette.border, 1));
                layer.setBrush(medal ? reportAlpha(item.medal, 0.08) : reportAlpha(palette.surfaceBg, 0.5));
                layer.drawRoundedRect(box, 12, 12);
                // The badge of 32 is centred in the box of 58: (58 - 32) / 2 = 13 above and below.
                const QRectF badge = reportVisualRect(this, QRectF(12, top + 13, 32, 32));
                layer.setPen(Qt::NoPen);
                if (medal) {
                    QLinearGradient fill(badge.topLeft(), badge.bottomRight());
                    fill.setColorAt(0, item.medal);
                    fill.setColorAt(1, reportAlpha(item.medal, 0.7));
                    layer.setBrush(fill);
                    layer.drawRoundedRect(badge, 10, 10);
                    line_icon::paint(layer, badge.adjusted(7, 7, -7, -7), report_icon::award,
                                     item.rank == 1 ? QColor(0x79, 0x55, 0x48) : QColor(Qt::white), 2);
                } else {
                    layer.setBrush(palette.border);
                    layer.drawRoundedRect(badge, 10, 10);
                    layer.setFont(reportFont(this, 12, true));
                    layer.setPen(palette.textSecondary);
                    layer.drawText(badge, Qt::AlignCenter, QStringLiteral("#") + QString::number(item.rank));
                }
            }
        }));
    for (int i = 0; i < items_.size(); ++i) {
        const Item &item = items_[i];
        const qreal top = i * 66;
        const QString calls = QString::number(item.calls) + QStringLiteral(" calls");
        const QFont pillFont = reportFont(this, 12, true);
        // The pill is as wide as its text plus 10 on each side. It is measured before the name is
        // drawn, because the name and talk time get the width that is left.
        const qreal pillWidth = QFontMetricsF(pillFont).horizontalAdvance(calls) + 20;
        const QRectF pill = reportVisualRect(this, QRectF(size.width() - 12 - pillWidth, top + 17, pillWidth, 24));
        // The pen is cleared in each row, since the texts of the row before have set one that
        // would outline this pill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(reportAlpha(look::accent, 0.1));
        painter.drawRoundedRect(pill, 12, 12);
        painter.setFont(pillFont);
        painter.setPen(look::accent);
        painter.drawText(pill, Qt::AlignCenter, calls);
        // The text starts at 56, which is 12 past the badge ending at 44. The 24 covers the pill's
        // margin of 12 at the edge and a gap of 12 before it. A width of 400 with a pill of 70
        // leaves 400 - 56 - 70 - 24 = 250, and a longer name ends in an ellipsis.
        const qreal textWidth = size.width() - 56 - pillWidth - 24;
        const QFont name = reportFont(this, 14, true);
        painter.setFont(name);
        painter.setPen(palette.textPrimary);
        painter.drawText(reportVisualRect(this, QRectF(56, top + 9, textWidth, 22)), start,
                         QFontMetricsF(name).elidedText(item.name, Qt::ElideRight, textWidth));
        painter.setFont(reportFont(this, 11, false));
        painter.setPen(palette.textSecondary);
        painter.drawText(reportVisualRect(this, QRectF(56, top + 31, textWidth, 18)), start, item.talk);
    }
}
