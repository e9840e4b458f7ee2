/*
 * Turns an outbound answer into a connect-rate gauge with indicators, four key figures, an outcome
 * donut, daily bars and a ranked agent table. The gauge, cards and grid are made once by build;
 * setData then runs one show method per section, and each derives its own figures from the answer.
 * The donut, bars and table can give way to a placeholder: showFiguresOrNone learns whether there
 * is content and whether the chart exists, and gets one callback that clears the pointers and one
 * that builds the chart. The member pointers are therefore the record of which sections currently
 * hold a chart, and must be cleared whenever the chart goes.
 */
#include "Features/reporting_features/performance_features/presentation/outbound_performance_report.h"

#include "Features/reporting_features/performance_features/presentation/performance_look.h"
#include "Features/reporting_features/performance_features/presentation/performance_report_parts.h"
#include "Features/reporting_features/shared/presentation/report_cards.h"
#include "Features/reporting_features/shared/presentation/report_charts.h"
#include "Features/reporting_features/shared/presentation/report_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace look = performance_look;
using namespace performance;

namespace {

const QColor outAnswered{0x10, 0xB9, 0x81};
const QColor outNoAnswer{0xF5, 0x9E, 0x0B};
const QColor outBusy{0xEC, 0x48, 0x99};
const QColor outFailed{0xD3, 0x2F, 0x2F};

// A grade may come without a valid colour; the secondary text colour then stands in, so gauge and
// table bars still get a usable one.
QColor outGradeColour(double rate) {
    const look::Grade grade = look::outboundGrade(rate);
    return grade.colour.isValid() ? grade.colour : ReportPalette::current().textSecondary;
}

// Times are shown as the text received, with no conversion; only an absent one becomes "00:00:00".
QString outTime(const OptText &text) { return text.value_or(QStringLiteral("00:00:00")); }

} // namespace

OutboundPerformanceReport::OutboundPerformanceReport(const OutPerformanceData &data, QWidget *parent)
    : QWidget(parent) {
    // build must come first, since setData writes into its widgets. The donut, bars and table are
    // still null at this point, so setData has them built only for sections that have content.
    build();
    setData(data);
}

OutboundPerformanceReport::OutboundPerformanceReport(QWidget *parent) : QWidget(parent) {
    build();
    // Default totals make the figures read zero and "00:00:00". The three chart methods are called
    // directly, so their pointers are set and the first setData can fill existing charts.
    showTotals(OutPerformanceTotal{});
    chartOutcomes();
    chartDays();
    tableAgents();
}

void OutboundPerformanceReport::build() {
    setObjectName(QStringLiteral("outboundReport"));
    RingChart::Style gaugeStyle;
    gaugeStyle.inset = 14;
    gaugeStyle.stroke = 14;
    gaugeStyle.roundCaps = true;
    gaugeStyle.sweepGradient = true;
    gauge_ = new RingChart(gaugeStyle);
    gauge_->setObjectName(QStringLiteral("connectRateGauge"));
    hero_ = performance_parts::heroCard(gauge_, 7, nullptr);
    kpis_ = performance_parts::kpiRow(4, nullptr);

    // The cards are made without a parent and handed to the grid and the report column below. The
    // chart methods later use them as parents, so they must exist before any of those run.
    outcomeCard_ = new ReportSectionCard(report_icon::pieChart, QStringLiteral("Outcome Breakdown"),
                                         QStringLiteral("How dialed calls ended"), look::accent);
    dailyCard_ = new ReportSectionCard(report_icon::barChart, QStringLiteral("Daily Activity"),
                                       QStringLiteral("Calls per day (answered vs. attempted)"), look::accent);
    // Each pair names a card by its index in the grid's list, with its weight: side puts outcomes
    // and days in one row at 4 to 6, stacked gives each a row of its own.
    const ResponsiveReportGrid::Arrangement side{{{{0, 4}, {1, 6}}}, false};
    const ResponsiveReportGrid::Arrangement stacked{{{{0, 1}}, {{1, 1}}}, false};
    // The function returns an index into the arrangement list, so the order {stacked, side}
    // matters: a width of 899 gives 0, stacked, and 900 gives 1, side by side.
    auto *main = new ResponsiveReportGrid(
        {outcomeCard_, dailyCard_}, {stacked, side}, [](int width) { return mainSideBySide(width) ? 1 : 0; }, 20);
    main->setObjectName(QStringLiteral("outboundMainGrid"));
    leaderboardCard_ = new ReportSectionCard(report_icon::award, QStringLiteral("Agent Leaderboard"),
                                             QStringLiteral("Ranked by total outbound calls"), look::accent);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(performance_parts::reportColumn({hero_.card, kpis_.row, main, leaderboardCard_}, this));
}

void OutboundPerformanceReport::setData(const OutPerformanceData &data) {
    // Absent totals are replaced by default ones, so the figures go back to zero instead of
    // keeping those of the previous answer.
    const OutPerformanceTotal totals = data.totals.value_or(OutPerformanceTotal{});
    showTotals(totals);
    showOutcomes(totals);
    showDays(data);
    showLeaderboard(data);
}

void OutboundPerformanceReport::showTotals(const OutPerformanceTotal &totals) {
    const ReportPalette palette = ReportPalette::current();
    // The total is already a number, while the outcome counts are text that has to be read as
    // whole numbers before any arithmetic.
    const int64_t total = totals.totalCalls.value_or(0);
    const int64_t answered = look::wholeNumber(totals.answeredCalls);
    const int64_t noAnswer = look::wholeNumber(totals.noAnswerCalls);
    const int64_t busy = look::wholeNumber(totals.busyCalls);
    const int64_t failed = look::wholeNumber(totals.failedCalls);
    // With no calls the rate is 0, which avoids a division by zero. For 200 calls with 50 answered
    // it is 50 / 200 * 100 = 25.
    const double rate = total < 1 ? 0 : double(answered) / double(total) * 100.0;
    // Measured against all dialed calls, like the connect rate: 90 unanswered, 40 busy and 20
    // failed out of 200 give 75. The two rates need not add up to 100, as the total is a separate
    // figure and not the sum of the outcomes.
    const double failRate = total < 1 ? 0 : double(noAnswer + busy + failed) / double(total) * 100.0;
    const look::Grade grade = look::outboundGrade(rate);
    const QColor gradeColour = outGradeColour(rate);

    gauge_->setTrack(palette.border);
    gauge_->setCentre({look::percentText(rate, 1), QStringLiteral("Connect rate"), grade.text, gradeColour, 30});
    // The gauge takes a fraction, so a rate of 25 is passed as 0.25, while the centre text above
    // uses the percentage.
    gauge_->setProgress(rate / 100.0, gradeColour, 900);
    hero_.show(QStringLiteral("%1 of %2 calls connected").arg(answered).arg(total),
               {{report_icon::phoneOut, QStringLiteral("Total calls"), QString::number(total),
                 QStringLiteral("Dialed in range"), QColor(0x3B, 0x82, 0xF6)},
                {report_icon::check, QStringLiteral("Connected"), QString::number(answered),
                 QStringLiteral("Calls answered"), QColor(0x10, 0xB9, 0x81)},
                {report_icon::clock, QStringLiteral("Avg duration"), outTime(totals.avgDuration),
                 QStringLiteral("Per dialed call"), QColor(0x8B, 0x5C, 0xF6)},
                {report_icon::activity, QStringLiteral("Avg talk"), outTime(totals.avgTalkTime),
                 QStringLiteral("Per connected call"), QColor(0xEC, 0x48, 0x99)},
                {report_icon::clock, QStringLiteral("Total talk"), outTime(totals.totalTalkTime),
                 QStringLiteral("Cumulative talk time"), QColor(0x63, 0x66, 0xF1)},
                {report_icon::users, QStringLiteral("Agents"), QString::number(totals.agentCount.value_or(0)),
                 QStringLiteral("Active agents"), QColor(0xF5, 0x9E, 0x0B)},
                {report_icon::alert, QStringLiteral("Fail rate"), look::percentText(failRate, 1),
                 QStringLiteral("No-answer + busy + failed"), look::failRateColour(failRate)}});

    // Derives the card's second colour by darkening the first, so each key figure below names just
    // one colour.
    auto kpi = [](const char *icon, const char *title, const QString &value, const char *caption,
                  const QColor &colour) {
        return KpiCard::Content{icon,   QString::fromUtf8(title), value,     QString::fromUtf8(caption),
                                colour, colour.darker(135),       QString(), true};
    };
    // build made the row for four cards, so this list has to supply four contents, in display
    // order.
    kpis_.show(
        {kpi(report_icon::phoneOut, "Total Calls", QString::number(total), "Dialed in range", QColor(0x3B, 0x82, 0xF6)),
         kpi(report_icon::check, "Answered", QString::number(answered), "Calls connected", QColor(0x10, 0xB9, 0x81)),
         kpi(report_icon::pieChart, "Connect Rate", look::percentText(rate, 1), "Answered / dialed",
             QColor(0x8B, 0x5C, 0xF6)),
         kpi(report_icon::clock, "Avg Talk", outTime(totals.avgTalkTime), "Per connected call",
             QColor(0xEC, 0x48, 0x99))});
}

void OutboundPerformanceReport::chartOutcomes() {
    RingChart::Style style;
    style.inset = 10;
    style.stroke = 18;
    style.gapRadians = 0.01;
    // Donut and legend share one parent widget, so deleting it deletes both; this is why their
    // pointers are set and cleared together.
    auto *breakdown = new QWidget(outcomeCard_);
    donut_ = new RingChart(style, breakdown);
    donut_->setObjectName(QStringLiteral("outcomeDonut"));
    donut_->setFixedSize(170, 170);
    donut_->setTrack(ReportPalette::current().border);
    legend_ = new ReportLegend(ReportLegend::Swatch::dot, breakdown);
    legend_->setObjectName(QStringLiteral("outcomeLegend"));
    auto *row = new QHBoxLayout(breakdown);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->addWidget(donut_);
    row->addWidget(legend_, 1, Qt::AlignVCenter);
    outcomeCard_->content()->addWidget(breakdown);
    // The stretch takes up spare height, so the breakdown stays at the top when the card is taller
    // than its content, as it can be beside the daily card.
    outcomeCard_->content()->addStretch(1);
}

void OutboundPerformanceReport::showOutcomes(const OutPerformanceTotal &totals) {
    // One list feeds both the donut and the legend, which keeps their order and colours matched.
    const QList<std::pair<QString, RingSegment>> outcomes{
        {QStringLiteral("Answered"), {double(look::wholeNumber(totals.answeredCalls)), outAnswered}},
        {QStringLiteral("No Answer"), {double(look::wholeNumber(totals.noAnswerCalls)), outNoAnswer}},
        {QStringLiteral("Busy"), {double(look::wholeNumber(totals.busyCalls)), outBusy}},
        {QStringLiteral("Failed"), {double(look::wholeNumber(totals.failedCalls)), outFailed}}};
    // The shares and the centre figure rest on the sum of the four outcomes, not on the reported
    // total: counts of 50, 90, 40 and 20 show 200 calls even if the total says 210. Four zero
    // counts are treated as no data.
    int64_t sum = 0;
    for (const auto &outcome : outcomes)
        sum += int64_t(outcome.second.value);
    // Run when the chart is given up: the pointers would otherwise refer to widgets that are gone,
    // and null is what makes a later call build the chart again.
    auto forget = [this] {
        donut_ = nullptr;
        legend_ = nullptr;
    };
    // On false the card has no chart and the pointers may be null, so nothing below may run. On
    // true both are expected to be set, either from before or by chartOutcomes.
    if (!performance_parts::showFiguresOrNone(
            outcomeCard_, sum != 0, donut_ != nullptr, forget, [this] { chartOutcomes(); },
            QStringLiteral("No outcome data")))
        return;
    QList<RingSegment> segments;
    QList<LegendEntry> legend;
    for (const auto &[label, segment] : outcomes) {
        segments << segment;
        legend << LegendEntry{segment.colour, label, look::countWithShare(int64_t(segment.value), sum, 0)};
    }
    donut_->setSegments(segments, double(sum));
    donut_->setCentre({QString::number(sum), QStringLiteral("calls"), QString(), QColor(), 28});
    legend_->setEntries(legend);
}

void OutboundPerformanceReport::chartDays() {
    bars_ = new BarStrip(dailyCard_);
    bars_->setObjectName(QStringLiteral("dailyBars"));
    dailyCard_->content()->addWidget(bars_);
}

void OutboundPerformanceReport::showDays(const OutPerformanceData &data) {
    const QList<OutPerformanceDay> &days = data.days;
    // The test is whether there are days at all, so days with zero calls still get a chart and not
    // the placeholder.
    if (!performance_parts::showFiguresOrNone(
            dailyCard_, !days.isEmpty(), bars_ != nullptr, [this] { bars_ = nullptr; }, [this] { chartDays(); },
            QStringLiteral("No daily data")))
        return;
    // The scale comes from every day received, including those before the days drawn below.
    int64_t busiest = 0;
    for (const OutPerformanceDay &day : days)
        busiest = std::max(busiest, day.total);
    QList<BarStripItem> items;
    // Draws the last 14 entries in the order received, without sorting. With 20 days it starts at
    // index 6; with 5 days the signed subtraction gives -9, which is raised to 0.
    for (qsizetype i = std::max<qsizetype>(0, days.size() - 14); i < days.size(); ++i) {
        const OutPerformanceDay &day = days[i];
        items << BarStripItem{look::shortDate(day.date),
                              day.date + QStringLiteral("\nTotal: ") + QString::number(day.total) +
                                  QStringLiteral("\nAnswered: ") + QString::number(day.answered),
                              double(day.total), double(day.answered)};
    }
    // When no day has calls, a maximum of 1 keeps the scale above zero.
    bars_->setItems(items, busiest == 0 ? 1 : double(busiest), look::accent);
}

void OutboundPerformanceReport::tableAgents() {
    const Qt::Alignment end = Qt::AlignRight;
    // showLeaderboard fills its cells by position, so these ten columns and the ten cells of each
    // row must be changed together.
    const QList<ReportColumn> columns{{QStringLiteral("#"), 0, 32, Qt::AlignHCenter},
                                      {QStringLiteral("AGENT"), 4, 0, Qt::AlignLeft},
                                      {QStringLiteral("TOTAL"), 1, 0, end},
                                      {QStringLiteral("ANS"), 1, 0, end},
                                      {QStringLiteral("NO ANS"), 1, 0, end},
                                      {QStringLiteral("BUSY"), 1, 0, end},
                                      {QStringLiteral("FAIL"), 1, 0, end},
                                      {QStringLiteral("AVG DUR"), 2, 0, end},
                                      {QStringLiteral("TOTAL TALK"), 2, 0, end},
                                      {QStringLiteral("CONNECT"), 3, 0, Qt::AlignLeft}};
    table_ = new ReportTable(leaderboardCard_);
    table_->setObjectName(QStringLiteral("agentLeaderboard"));
    ReportTable::Look tableLook;
    tableLook.rowHeight = 56;
    table_->setColumns(columns, tableLook);
    leaderboardCard_->content()->addWidget(table_);
}

void OutboundPerformanceReport::showLeaderboard(const OutPerformanceData &data) {
    const ReportPalette palette = ReportPalette::current();
    // A copy, so that sorting leaves the caller's answer untouched; an absent list counts as an
    // empty one.
    QList<OutPerformanceDatum> agents = data.agentRows.value_or(QList<OutPerformanceDatum>{});
    if (!performance_parts::showFiguresOrNone(
            leaderboardCard_, !agents.isEmpty(), table_ != nullptr, [this] { table_ = nullptr; },
            [this] { tableAgents(); }, QStringLiteral("No per-agent data")))
        return;
    // Highest total first, with a missing total counting as 0. The stable sort keeps ties in the
    // order received: totals 40, 55, 40 rank the 55 first, then the two 40s as 2 and 3.
    std::stable_sort(agents.begin(), agents.end(), [](const OutPerformanceDatum &a, const OutPerformanceDatum &b) {
        return a.totalCalls.value_or(0) > b.totalCalls.value_or(0);
    });
    QList<ReportTable::Row> rows;
    rows.reserve(agents.size());
    for (qsizetype i = 0; i < agents.size(); ++i) {
        const OutPerformanceDatum &agent = agents[i];
        const int rank = int(i) + 1;
        const QColor medal = rank <= 3 ? look::medalColour(rank) : look::accent;
        const QString name = agent.agentName.value_or(QString());
        const int64_t total = agent.totalCalls.value_or(0);
        const int64_t answered = look::wholeNumber(agent.answeredCalls);
        // The agent's own total is the base, not the report's: 8 answered of 32 gives 25. An agent
        // without calls gets 0.
        const double rate = total < 1 ? 0 : double(answered) / double(total) * 100.0;
        ReportCell badge{ReportCell::Kind::rankBadge, QString::number(rank), {}, {}, medal};
        // An absent name shows as "Unknown" with the initial "?"; the initial is "?" for an empty
        // name too, since left(1) would give nothing.
        ReportCell avatar{ReportCell::Kind::avatar, agent.agentName.value_or(QStringLiteral("Unknown")),
                          QStringLiteral("Ext. ") + agent.agentExt.value_or(QStringLiteral("—")),
                          name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), look::accent};
        auto text = [](const QString &value, const QColor &colour = QColor()) {
            return ReportCell{ReportCell::Kind::text, value, {}, {}, colour};
        };
        // The label keeps the rate as computed, rounded to a whole number, while the bar's fill is
        // limited to 0 to 1: 12 answered of 10 would read "120%" beside a full bar.
        ReportCell connect{ReportCell::Kind::bar,
                           QString::number(rate, 'f', 0) + QLatin1Char('%'),
                           {},
                           {},
                           outGradeColour(rate),
                           std::clamp(rate / 100.0, 0.0, 1.0)};
        // Cells follow the column order set in tableAgents. Answered is shown from the number read
        // for the rate; the other outcomes are shown as the text received, or "0" when absent.
        rows << ReportTable::Row{badge,
                                 avatar,
                                 text(QString::number(total)),
                                 text(QString::number(answered), outAnswered),
                                 text(agent.noAnswerCalls.value_or(QStringLiteral("0")), outNoAnswer),
                                 text(agent.busyCalls.value_or(QStringLiteral("0")), outBusy),
                                 text(agent.failedCalls.value_or(QStringLiteral("0")), outFailed),
                                 text(outTime(agent.avgDuration), palette.textSecondary),
                                 text(outTime(agent.totalTalkTime), palette.textSecondary),
                                 connect};
    }
    table_->setRows(rows);
}
