/*
 * Shows one direction of the traffic report as a phone-sized scrolling page. The free functions
 * turn the bloc's state into totals, labels, chart series and breakdown rows; the dashboard lays
 * these out as a hero, a filter strip, number tiles, a bar chart and a breakdown list. User
 * actions go out as bloc events and the page is redrawn from the bloc's state, except for the
 * hour, day or month choice, which is kept in the widget and needs no request. CompactTrafficBars
 * paints the chart from the labels and series it was given.
 */
#include "Features/reporting_features/traffic_display/presentation/mobile_traffic_dashboard.h"

#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/reporting_features/shared/presentation/compact_report_parts.h"
#include "Features/reporting_features/shared/presentation/mobile_filter_sheet.h"
#include "Features/reporting_features/shared/presentation/report_cards.h"
#include "core/utils/run_detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile_traffic {

namespace {

const QColor compactTrafficGreen(0x22, 0xC5, 0x5E);
const QColor compactTrafficAmber(0xF5, 0x9E, 0x0B);
const QColor compactTrafficRed(0xEF, 0x44, 0x44);
const QColor compactTrafficYellow(0xFB, 0xBF, 0x24);

// An unknown period falls back to days. The result points into the optional passed in, so it is
// good only while that state is alive and unchanged.
template <typename Block>
const Block *periodOf(const std::optional<Block> &hours, const std::optional<Block> &days,
                      const std::optional<Block> &months, const QString &period) {
    const std::optional<Block> &chosen = period == u"hours" ? hours : period == u"months" ? months : days;
    return chosen ? &*chosen : nullptr;
}

// Null stands for three cases alike: no answer yet, an answer without data, and data without this
// period's block.
const traffic::TimeData *inPeriod(const DisplayTrafficState &state, const QString &period) {
    if (!state.inTrafficData || !state.inTrafficData->data)
        return nullptr;
    const auto &d = *state.inTrafficData->data;
    return periodOf(d.hours, d.days, d.months, period);
}

const traffic::OutTrafficPeriod *outPeriod(const DisplayTrafficState &state, const QString &period) {
    if (!state.outTrafficData || !state.outTrafficData->data)
        return nullptr;
    const auto &d = *state.outTrafficData->data;
    return periodOf(d.hours, d.days, d.months, period);
}

// Absent counts become an empty list, so the chart code has one kind of "nothing" to test for.
traffic::Counts countsOr(const std::optional<traffic::Counts> &counts) { return counts.value_or(traffic::Counts{}); }

} // namespace

// Fills just the members that belong to the asked direction; the others keep their defaults.
// Missing summaries and missing numbers count as 0, so the tiles can be drawn before the first
// answer.
TrafficTotals TrafficTotals::of(const DisplayTrafficState &state, bool outbound) {
    TrafficTotals totals;
    if (outbound) {
        if (state.outTrafficData && state.outTrafficData->data && state.outTrafficData->data->summary) {
            const auto &s = *state.outTrafficData->data->summary;
            totals.total = s.totalCalls.value_or(0);
            totals.answered = s.totalAnswered.value_or(0);
            totals.busy = s.totalBusy.value_or(0);
            totals.failed = s.totalFailed.value_or(0);
        }
    } else if (state.inTrafficData && state.inTrafficData->data && state.inTrafficData->data->summary) {
        const auto &s = *state.inTrafficData->data->summary;
        totals.total = s.totalCalls.value_or(0);
        totals.answered = s.totalAnswered.value_or(0);
        totals.missed = s.totalMissed.value_or(0);
        totals.missedPercent = s.missedPercentage.value_or(0);
    }
    // Worked out from the counts rather than taken from the server's own percentage: 45 answered
    // of 60 gives 0.75. With no calls it is 0, which avoids dividing by zero.
    totals.rate = totals.total != 0 ? double(totals.answered) / double(totals.total) : 0;
    return totals;
}

// Takes a share from 0 to 1, not a percentage. The tests run from the top down, so the first bound
// reached decides. Colour and headline change at different points: 0.72 is green and 0.68 amber,
// yet both read "Healthy traffic". Exactly 0, which is also the rate without calls, takes the last
// line.
TrafficGrade trafficGrade(double r) {
    if (r >= 0.85)
        return {compactTrafficGreen, QStringLiteral("Excellent performance")};
    if (r >= 0.7)
        return {compactTrafficGreen, QStringLiteral("Healthy traffic")};
    if (r >= 0.65)
        return {compactTrafficAmber, QStringLiteral("Healthy traffic")};
    if (r >= 0.4)
        return {compactTrafficAmber, QStringLiteral("Needs attention")};
    if (r > 0)
        return {compactTrafficRed, QStringLiteral("Low performance")};
    return {compactTrafficRed, QStringLiteral("No activity yet")};
}

// Falls back to "day" for an unknown period, in line with periodOf, so the caption matches the
// block shown.
QString periodNoun(const QString &period) {
    return period == u"hours"    ? QStringLiteral("hour")
           : period == u"months" ? QStringLiteral("month")
                                 : QStringLiteral("day");
}

// An empty list stands for a missing block and for missing labels alike; chartCard then shows its
// placeholder.
QStringList labels(const DisplayTrafficState &state, bool outbound, const QString &period) {
    if (outbound) {
        const auto *block = outPeriod(state, period);
        return block && block->labels ? *block->labels : QStringList{};
    }
    const auto *block = inPeriod(state, period);
    return block && block->labels ? *block->labels : QStringList{};
}

// The number of series depends on the direction alone, four for outbound and two for inbound, even
// with no data; the value lists are then empty. A caller must therefore look at the values, not at
// the number of series.
QList<BarSeries> series(const DisplayTrafficState &state, bool outbound, const QString &period) {
    if (outbound) {
        const auto *block = outPeriod(state, period);
        const traffic::OutTrafficChartData chart =
            block && block->chartData ? *block->chartData : traffic::OutTrafficChartData{};
        // The colours set here are used for both the bars and the legend, which keeps the two in
        // step.
        return {{QStringLiteral("Answered"), countsOr(chart.answered), compactTrafficGreen},
                {QStringLiteral("Unanswered"), countsOr(chart.unanswered), compactTrafficAmber},
                {QStringLiteral("Busy"), countsOr(chart.busy), compactTrafficYellow},
                {QStringLiteral("Failed"), countsOr(chart.failed), compactTrafficRed}};
    }
    const auto *block = inPeriod(state, period);
    const traffic::ChartData chart = block && block->chartData ? *block->chartData : traffic::ChartData{};
    return {{QStringLiteral("Answered"), countsOr(chart.answered), compactTrafficGreen},
            {QStringLiteral("Missed"), countsOr(chart.missed), compactTrafficRed}};
}

// Ten characters fit unchanged; "2024-01-05 10:00" has sixteen and becomes "2024-01-05…".
QString shortLabel(const QString &label) { return label.size() <= 10 ? label : label.left(10) + QStringLiteral("…"); }

// Gives at most eight rows, busiest first by offered calls. The member named third holds failed
// calls for outbound and missed calls for inbound, so its caption has to be chosen by direction as
// well.
QList<BreakdownEntry> breakdown(const DisplayTrafficState &state, bool outbound, const QString &period) {
    QList<BreakdownEntry> rows;
    const QString none = QStringLiteral("—");
    if (outbound) {
        // The row's name is the first text present among label, month, day and hourse, with a dash
        // if there is none. Presence is what counts: an empty label is still taken.
        if (const auto *block = outPeriod(state, period); block && block->data)
            for (const traffic::OutTrafficItem &item : *block->data)
                rows << BreakdownEntry{item.label   ? *item.label
                                       : item.month ? *item.month
                                       : item.day   ? *item.day
                                                    : item.hourse.value_or(none),
                                       item.offered.value_or(0), item.answord.value_or(0), item.failed.value_or(0)};
    } else if (const auto *block = inPeriod(state, period); block && block->data) {
        // Inbound rows have no label, so the search for a name starts at month.
        for (const traffic::PeriodData &item : *block->data)
            rows << BreakdownEntry{item.month ? *item.month
                                   : item.day ? *item.day
                                              : item.hourse.value_or(none),
                                   item.offered.value_or(0), item.answord.value_or(0), item.missed.value_or(0)};
    }
    // Stable, so rows with equal offered counts keep the order of the answer and do not swap
    // places between redraws.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BreakdownEntry &a, const BreakdownEntry &b) { return a.offered > b.offered; });
    // Cut after sorting, so the rows kept are the largest ones; a shorter list comes back whole.
    return rows.mid(0, 8);
}

} // namespace mobile_traffic

namespace {

const QColor compactTrafficPink(0xEC, 0x48, 0x99);
// Holds four bar slots of 14 pixels, the most that series returns. A fifth series would spill into
// the neighbouring group.
constexpr int trafficGroupWidth = 56;

} // namespace

// The width grows with the labels, not with the values: 24 labels make 1344 pixels. The size is
// fixed so that the surrounding scroll area scrolls the chart rather than squeezing it.
CompactTrafficBars::CompactTrafficBars(const QStringList &labels, const QList<BarSeries> &series, QWidget *parent)
    : PaintedReportPiece(parent), labels_(labels), series_(series) {
    setObjectName(QStringLiteral("compactTrafficBars"));
    setFixedSize(int(labels.size()) * trafficGroupWidth, 190);
}

// Gives one group per label with one height per series, in pixels from 4 to 160. With a largest
// value of 200, a count of 50 gets 40 and a count of 0 gets 4. The painter uses these same
// numbers, so scaling is decided here alone.
QList<QList<int>> CompactTrafficBars::barHeights() const {
    int64_t top = 0;
    // One maximum over all series keeps bars of different colours comparable. Values beyond the
    // last label count towards it as well, though no bar is drawn for them.
    for (const BarSeries &one : series_)
        for (int64_t value : one.values)
            top = std::max(top, value);
    QList<QList<int>> heights;
    for (int i = 0; i < labels_.size(); ++i) {
        QList<int> group;
        for (const BarSeries &one : series_) {
            // A list shorter than the labels reads as 0 from there on instead of running out of
            // range.
            const double value = double(one.values.value(i, 0));
            // The floor of 4 keeps a zero visible as a stub, and the test on top avoids dividing
            // by zero when all counts are 0.
            group << (top > 0 ? std::max(4, int(value / double(top) * 160)) : 4);
        }
        heights << group;
    }
    return heights;
}

void CompactTrafficBars::paintPicture(QPainter &painter, QSize size) {
    const ReportPalette palette = ReportPalette::current();
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QList<int>> heights = barHeights();
    // Baseline of the bars: the tallest, 160 high, starts at 4, and the labels fill 168 to 188 of
    // the 190 pixel height.
    const qreal base = 164;
    for (int i = 0; i < heights.size(); ++i) {
        const qreal groupLeft = i * trafficGroupWidth;
        const qreal groupWidth = heights[i].size() * 14.0;
        // Centres the group. Two series take 28 of the 56 pixels, so the first 12 pixel bar starts
        // at 15 and the second ends at 41, leaving 15 on both sides.
        qreal x = groupLeft + (trafficGroupWidth - groupWidth) / 2 + 1;
        for (int s = 0; s < heights[i].size(); ++s) {
            QPainterPath bar;
            // Bars follow the labels: the time axis runs with the reading direction.
            const QRectF rect = reportVisualRect(this, QRectF(x, base - heights[i][s], 12, heights[i][s]));
            // The shape reaches 4 pixels below the baseline so that its lower rounded corners fall
            // outside the clip; the bar ends up round on top and flat at the bottom.
            bar.addRoundedRect(rect.adjusted(0, 0, 0, 4), 4, 4);
            painter.save();
            // Needs the surrounding save and restore: a clip left in place would cut off the label
            // and the next bars.
            painter.setClipRect(QRectF(rect.left(), rect.top(), 12, heights[i][s]));
            painter.fillPath(bar, series_[s].colour);
            painter.restore();
            x += 14;
        }
        painter.setFont(reportFont(this, 11, false));
        painter.setPen(palette.textSecondary);
        painter.drawText(reportVisualRect(this, QRectF(groupLeft, base + 4, trafficGroupWidth, 20)), Qt::AlignCenter,
                         mobile_traffic::shortLabel(labels_[i]));
    }
    Q_UNUSED(size);
}

// Neither copies nor takes over the bloc in the code here; the raw pointer must stay valid for as
// long as the dashboard uses it. The pull handler captures this and reads scroll_ when it runs, so
// it must not run before scroll_ has been set.
MobileTrafficDashboard::MobileTrafficDashboard(DisplayTrafficBloc *bloc, bool outbound, QWidget *parent)
    : QWidget(parent), bloc_(bloc), outbound_(outbound),
      scroll_(compact_report::CompactDashboardScroll::filling(this, [this] {
          refresh();
          // The pull indicator is released as soon as the request is sent; from then on the hero's
          // loading flag shows the progress.
          scroll_->endPullNow();
      })) {
    setObjectName(QStringLiteral("MobileTrafficDashboard"));
    compact_report::followHolder(
        this, bloc_, [this] { render(); }, [this] { return bloc_->state().error; });
    // Draws the state the bloc already holds, so there is a page to see before the first load
    // begins.
    render();
    // The type event is used rather than a plain load because it also records the direction in the
    // state. A later ApplyFiltersEvent takes its direction from there, so without this an outbound
    // page would filter inbound data.
    compact_report::afterFirstFrame(this, [this] { bloc_->add(ChangeTrafficTypeEvent{outbound_}); });
}

// Sends the stored dates along, since the load events do not look them up themselves; leaving them
// out would load all dates while the filter still showed as set.
void MobileTrafficDashboard::refresh() {
    const DisplayTrafficState &state = bloc_->state();
    if (outbound_)
        bloc_->add(LoadOutTrafficData{state.fromDate, state.toDate});
    else
        bloc_->add(LoadInTrafficData{state.fromDate, state.toDate});
}

// Needs no request: one answer carries hours, days and months together, so a redraw is enough.
void MobileTrafficDashboard::setPeriod(const QString &period) {
    period_ = period;
    render();
}

void MobileTrafficDashboard::openDateRange() {
    const DisplayTrafficState &state = bloc_->state();
    const auto panelText = [](const std::optional<QDateTime> &date) {
        return date ? std::optional(compact_report::panelDateText(*date)) : std::nullopt;
    };
    // The panel calls back later, when the dashboard may already be gone; the weak pointer turns
    // that case into no action.
    QPointer<MobileTrafficDashboard> self(this);
    auto apply = [self](const QString &start, const QString &end) {
        const auto from = compact_report::readPanelDate(start);
        const auto to = compact_report::readPanelDate(end);
        // Both ends must be readable. If either fails, no event is sent and the earlier filter
        // stays.
        if (self && from && to)
            self->bloc_->add(ApplyFiltersEvent{from, to});
    };
    runDetached(DateRangeFilter::showMobile(this, panelText(state.toDate), panelText(state.fromDate),
                                            QDateTime::currentDateTime(), std::move(apply),
                                            QStringLiteral("Filter traffic")));
}

// Rebuilds the whole page from the current state, with no partial updates. Anything that must
// outlast a redraw therefore belongs in the bloc's state or, like period_, in a member.
void MobileTrafficDashboard::render() {
    const DisplayTrafficState &state = bloc_->state();
    const mobile_traffic::TrafficTotals totals = mobile_traffic::TrafficTotals::of(state, outbound_);
    // The builder captures by reference, including the local totals, so it has to run before
    // render returns.
    scroll_->rebuild([&](QVBoxLayout *column, QWidget *content) {
        compact_report::HeroContent hero;
        hero.title = outbound_ ? QStringLiteral("Outbound Traffic") : QStringLiteral("Inbound Traffic");
        hero.range = compact_report::rangeText(state.fromDate, state.toDate);
        // Ring, ring colour and headline all come from the same rate, so they cannot disagree.
        hero.ring = totals.rate;
        hero.ringColour = mobile_traffic::trafficGrade(totals.rate).colour;
        hero.ringCaption = outbound_ ? QStringLiteral("success") : QStringLiteral("answered");
        hero.loading = state.isLoading;
        hero.headline = mobile_traffic::trafficGrade(totals.rate).headline;
        hero.summary = QString::number(totals.total) + QStringLiteral(" total calls");
        hero.stats = {{report_icon::check, QStringLiteral("Answered"), QString::number(totals.answered)},
                      outbound_ ? compact_report::MiniStat{report_icon::close, QStringLiteral("Failed"),
                                                           QString::number(totals.failed)}
                                : compact_report::MiniStat{report_icon::trendDown, QStringLiteral("Missed"),
                                                           QString::number(totals.missed)}};
        hero.from = QColor(0xDB, 0x27, 0x77);
        hero.to = QColor(0xF4, 0x72, 0xB6);
        column->addWidget(new compact_report::CompactReportHero(
            hero, [this] { refresh(); }, content));
        auto *body = new QVBoxLayout;
        body->setContentsMargins(14, 0, 14, 0);
        body->setSpacing(18);
        column->addLayout(body);
        body->addWidget(filterStrip(content));
        const QColor blue(0x3B, 0x82, 0xF6);
        QList<compact_report::KpiContent> tiles = {
            {QStringLiteral("Total"), QString::number(totals.total), report_icon::phoneIn, blue},
            {QStringLiteral("Answered"), QString::number(totals.answered), report_icon::check,
             QColor(0x22, 0xC5, 0x5E)}};
        // Two tiles are added in either case, so both directions fill the grid with four.
        if (outbound_)
            tiles << compact_report::KpiContent{QStringLiteral("Busy"), QString::number(totals.busy),
                                                report_icon::clock, QColor(0xF5, 0x9E, 0x0B)}
                  << compact_report::KpiContent{QStringLiteral("Failed"), QString::number(totals.failed),
                                                report_icon::close, QColor(0xEF, 0x44, 0x44)};
        else
            tiles << compact_report::KpiContent{QStringLiteral("Missed"), QString::number(totals.missed),
                                                report_icon::trendDown, QColor(0xEF, 0x44, 0x44)}
                  << compact_report::KpiContent{QStringLiteral("Missed %"),
                                                QString::number(totals.missedPercent) + QLatin1Char('%'),
                                                report_icon::pieChart, compactTrafficPink};
        body->addWidget(new compact_report::CompactKpiGrid(tiles, 1.9, content));
        body->addWidget(chartCard(content));
        body->addWidget(breakdownCard(content));
    });
}

// Made anew with each render, so the chips take their look from the state at that moment and need
// no updating of their own.
QWidget *MobileTrafficDashboard::filterStrip(QWidget *parent) {
    const DisplayTrafficState &state = bloc_->state();
    QHBoxLayout *row = nullptr;
    QWidget *scroll = compact_report::chipStrip(QStringLiteral("trafficFilterStrip"), &row, parent);
    // chipStrip hands the row back through its pointer argument, so this has to follow that call.
    // The chips take the row's widget as parent rather than the outer scroll widget.
    QWidget *strip = row->parentWidget();
    auto *date = new MobileFilterChip(state.hasDateFilter && state.fromDate
                                          ? mobileFilterShortRange(*state.fromDate, state.toDate)
                                          : QStringLiteral("All time"),
                                      {report_icon::calendar, compactTrafficPink, state.hasDateFilter, false}, strip);
    connect(date, &QAbstractButton::clicked, this, [this] { openDateRange(); });
    row->addWidget(date);
    const bool dark = ReportPalette::current().dark;
    auto *segment = new QWidget(strip);
    segment->setObjectName(QStringLiteral("periodSegment"));
    segment->setStyleSheet(QStringLiteral("#periodSegment { background: %1; border-radius: 16px; }")
                               .arg(dark ? QStringLiteral("#1E293B") : QStringLiteral("#F1F5F9")));
    auto *segments = new QHBoxLayout(segment);
    segments->setContentsMargins(3, 3, 3, 3);
    segments->setSpacing(2);
    for (const QString &period : {QStringLiteral("hours"), QStringLiteral("days"), QStringLiteral("months")}) {
        // Checked state and style are both set from this comparison; the click handler merely
        // changes period_ and lets the redraw move the highlight.
        const bool selected = period == period_;
        auto *item = new QPushButton(period.left(1).toUpper() + period.mid(1), segment);
        item->setObjectName(QStringLiteral("periodItem"));
        item->setCheckable(true);
        item->setChecked(selected);
        item->setCursor(Qt::PointingHandCursor);
        item->setStyleSheet(
            selected
                ? QStringLiteral("QPushButton { color: white; border: none; border-radius: 13px; padding: 4px 12px;"
                                 " font-weight: 700; background: qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                                 " stop:0 #EC4899, stop:1 #DB2777); }")
                : QStringLiteral("QPushButton { color: %1; border: none; border-radius: 13px; padding: 4px 12px;"
                                 " background: transparent; }")
                      .arg(ReportPalette::current().textSecondary.name()));
        // The period is captured by value because the loop variable is a reference that ends with
        // the loop. Using this as the context also drops the queued call if the dashboard is
        // destroyed first.
        connect(item, &QAbstractButton::clicked, this, [this, period] {
            // Rebuilt later, not inside the button's own handler.
            QMetaObject::invokeMethod(
                this, [this, period] { setPeriod(period); }, Qt::QueuedConnection);
        });
        segments->addWidget(item);
    }
    row->addWidget(segment);
    if (state.hasDateFilter) {
        auto *clear =
            new MobileFilterChip(QStringLiteral("Clear"), {report_icon::close, compactTrafficPink, true, true}, strip);
        // Goes straight to the bloc without opening the panel. With both ends missing, the
        // request's range text becomes "null - null".
        connect(clear, &QAbstractButton::clicked, this, [this] { bloc_->add(ApplyFiltersEvent{}); });
        row->addWidget(clear);
    }
    // Takes up the spare width, so the chips stay together at the leading edge.
    row->addStretch(1);
    return scroll;
}

QWidget *MobileTrafficDashboard::chartCard(QWidget *parent) {
    const DisplayTrafficState &state = bloc_->state();
    auto *card =
        new ReportSectionCard(report_icon::barChart, QStringLiteral("Call distribution"),
                              QStringLiteral("Per ") + mobile_traffic::periodNoun(period_), compactTrafficPink, parent);
    card->setObjectName(QStringLiteral("trafficChartCard"));
    auto *area = new QWidget(card);
    // The height is the same for chart and placeholder, so the cards below do not jump when data
    // arrives.
    area->setFixedHeight(240);
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    card->content()->addWidget(area);
    const QStringList names = mobile_traffic::labels(state, outbound_, period_);
    const QList<BarSeries> sets = mobile_traffic::series(state, outbound_, period_);
    // Tests for missing values, not for zeros: a list of zeros still draws a chart of stubs.
    // Labels are required too, since the chart's width and its groups come from them.
    const bool empty = std::all_of(sets.begin(), sets.end(), [](const BarSeries &one) { return one.values.isEmpty(); });
    if (names.isEmpty() || empty) {
        column->addWidget(reportPlaceholder(QStringLiteral("No chart data"), nullptr, area));
        return card;
    }
    QList<std::pair<QColor, QString>> legend;
    // Follows the order of the series, which is also the order of the bars within a group.
    for (const BarSeries &one : sets)
        legend << std::pair{one.colour, one.name};
    column->addWidget(compact_report::legend(legend, area));
    auto *scroll = new QScrollArea(area);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both scroll bars are hidden; a wide chart is moved by the drag gesture set up below.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of the chart. The widget keeps its own fixed size, because
    // resizing it to the area is off by default.
    scroll->setWidget(new CompactTrafficBars(names, sets, scroll));
    // The left button gesture lets a mouse drag scroll the chart in the same way as a finger.
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    column->addWidget(scroll, 1);
    return card;
}

// Uses the same period_ as the chart, so both cards change together. The rows come already sorted
// and cut, and are laid out in the order given.
QWidget *MobileTrafficDashboard::breakdownCard(QWidget *parent) {
    auto *card = new ReportSectionCard(report_icon::layers, QStringLiteral("Period breakdown"),
                                       QStringLiteral("Top entries by activity"), compactTrafficPink, parent);
    card->setObjectName(QStringLiteral("trafficBreakdown"));
    const QList<mobile_traffic::BreakdownEntry> rows = mobile_traffic::breakdown(bloc_->state(), outbound_, period_);
    if (rows.isEmpty())
        card->content()->addWidget(reportPlaceholder(QStringLiteral("No detail data"), nullptr, card));
    for (const mobile_traffic::BreakdownEntry &row : rows) {
        auto *tile = new QWidget(card);
        tile->setObjectName(QStringLiteral("trafficBreakdownTile"));
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(6);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        // The stretch gives the name all the width left over, which pushes the three counts to the
        // far end.
        line->addWidget(compact_report::text(row.label, 13, true, false, tile), 1);
        line->addWidget(
            compact_report::pillCount(QStringLiteral("Offered"), row.offered, QColor(0x3B, 0x82, 0xF6), tile));
        line->addWidget(compact_report::pillCount(QStringLiteral("Ans"), row.answered, QColor(0x22, 0xC5, 0x5E), tile));
        // The caption follows the direction because row.third holds failed calls for outbound and
        // missed calls for inbound.
        line->addWidget(compact_report::pillCount(outbound_ ? QStringLiteral("Fail") : QStringLiteral("Miss"),
                                                  row.third, QColor(0xEF, 0x44, 0x44), tile));
        column->addLayout(line);
        // Share of offered calls that were answered: 30 of 40 fills 0.75 of the bar. A row without
        // offered calls gets an empty bar instead of a division by zero.
        column->addWidget(compact_report::CompactBar::fill(
            row.offered > 0 ? double(row.answered) / double(row.offered) : 0, QColor(0x22, 0xC5, 0x5E), 6, tile));
        card->content()->addWidget(tile);
    }
    return card;
}
