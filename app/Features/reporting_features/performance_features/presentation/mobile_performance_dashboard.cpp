/*
 * Builds a scrollable phone view of call performance, for outbound or inbound calls as chosen at
 * construction. The helpers in mobile_performance turn the cubit's state into plain totals,
 * segments, agent rows and daily rows, with missing figures already replaced, and the dashboard
 * turns those into a hero, filter chips, tiles and cards. The widgets hold no figures of their
 * own: render() builds the whole content anew from the state. Chips, sheets and pulls only call
 * the cubit, and their effect comes back through its state.
 */
#include "Features/reporting_features/performance_features/presentation/mobile_performance_dashboard.h"

#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/performance_features/presentation/performance_look.h"
#include "Features/reporting_features/shared/presentation/mobile_filter_sheet.h"
#include "Features/reporting_features/shared/presentation/report_cards.h"
#include "core/utils/run_detached.h"
#include "core/widgets/symbol_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include <algorithm>

namespace mobile_performance {

namespace {

// Members of an unnamed namespace are visible in the namespace around it, so the dashboard code
// further down can still name these as mobile_performance::perfBlue and so on.
const QColor perfGreen(0x22, 0xC5, 0x5E);
const QColor perfAmber(0xF5, 0x9E, 0x0B);
const QColor perfRed(0xEF, 0x44, 0x44);
const QColor perfYellow(0xFB, 0xBF, 0x24);
const QColor perfBlue(0x3B, 0x82, 0xF6);
const QColor perfIndigo(0x63, 0x66, 0xF1);

// Replaces only an absent text. A text that is present but empty is returned as it is, without the
// dash.
QString textOr(const std::optional<QString> &text, const QString &fallback = QStringLiteral("—")) {
    return text ? *text : fallback;
}

} // namespace

// Reads the figures of one direction into a common shape, so that the hero, the tiles and the
// breakdown need not know which answer they came from. Without an answer the totals are returned
// as constructed. Fields that only the other direction has, such as dropped for outbound or busy
// for inbound, are left untouched.
PerfTotals PerfTotals::of(const DisplayPerformanceState &state, bool outbound) {
    using performance_look::wholeNumber;
    PerfTotals totals;
    if (outbound) {
        const auto &data = state.outPerformanceData;
        // Three levels can be missing on their own: the answer, its data and the totals in it.
        // Each has to be tested before the dereference below.
        if (!data || !data->data || !data->data->totals)
            return totals;
        const performance::OutPerformanceTotal &t = *data->data->totals;
        totals.total = t.totalCalls.value_or(0);
        totals.answered = wholeNumber(t.answeredCalls);
        totals.noAnswer = wholeNumber(t.noAnswerCalls);
        totals.busy = wholeNumber(t.busyCalls);
        totals.failed = wholeNumber(t.failedCalls);
        totals.agents = t.agentCount.value_or(0);
        totals.average = textOr(t.avgDuration);
        // Without a talk time the average duration set on the line above stands in, so the order
        // of these two lines matters. If both are missing, the dash from textOr is shown.
        totals.talk = t.avgTalkTime ? *t.avgTalkTime : totals.average;
    } else {
        // report() gives a pointer that may be null, which is tested before any figure is read.
        const performance::Report *report = state.report();
        if (!report)
            return totals;
        totals.total = report->overallTotalCalls.value_or(0);
        totals.answered = report->overallAnsweredCalls.value_or(0);
        totals.dropped = report->overallDroppedCalls.value_or(0);
        totals.failover = report->overallFailoverCalls.value_or(0);
        // Inbound has no agent count to read here, so the entries of the agents map are counted. A
        // missing map counts as no agents.
        totals.agents = report->agents ? report->agents->size() : 0;
        totals.average = textOr(report->averageCallTime);
        totals.talk = textOr(report->overallTalkTime);
    }
    // The answered share as a fraction, not per cent: 45 answered of 60 calls give 0.75. The test
    // keeps a period without calls from dividing by zero and gives 0 instead.
    totals.rate = totals.total != 0 ? double(totals.answered) / double(totals.total) : 0;
    return totals;
}

// Takes the fraction from PerfTotals::rate. The limits are inclusive and tested from the highest
// down, so the order of the tests must stay: 0.85 is excellent, 0.84 healthy, 0.64 needs attention
// and 0.39 low. The rate 0 that of() gives for a period without calls reaches the last text.
QString headline(double rate) {
    if (rate >= 0.85)
        return QStringLiteral("Excellent performance");
    if (rate >= 0.65)
        return QStringLiteral("Healthy performance");
    if (rate >= 0.40)
        return QStringLiteral("Needs attention");
    if (rate > 0)
        return QStringLiteral("Low performance");
    return QStringLiteral("No activity yet");
}

QColor gaugeColour(double rate) { return rate >= 0.70 ? perfGreen : rate >= 0.40 ? perfAmber : perfRed; }

// The order here is the order of the legend, of the bar's parts and of the lines below the bar, as
// distributionCard walks this one list for all three. Segments with a count of zero stay in the
// list.
QList<Segment> segments(const PerfTotals &totals, bool outbound) {
    if (outbound)
        return {{QStringLiteral("Answered"), totals.answered, perfGreen},
                {QStringLiteral("No-answer"), totals.noAnswer, perfAmber},
                {QStringLiteral("Busy"), totals.busy, perfYellow},
                {QStringLiteral("Failed"), totals.failed, perfRed}};
    return {{QStringLiteral("Answered"), totals.answered, perfGreen},
            {QStringLiteral("Dropped"), totals.dropped, perfRed},
            {QStringLiteral("Failover"), totals.failover, perfAmber}};
}

// Gives each segment a weight of at least 1, so that an outcome without calls still has a part in
// the bar. Counts of 90, 10 and 0 become weights 90, 10 and 1. The weights serve the drawing only:
// the percentages are worked out from the real counts.
QList<compact_report::BarPart> breakdownParts(const QList<Segment> &segments) {
    QList<compact_report::BarPart> parts;
    for (const Segment &segment : segments)
        parts << compact_report::BarPart{double(std::max<int64_t>(segment.count, 1)), segment.colour};
    return parts;
}

// Both directions end in the same row type, sorted by total calls with the highest first. A
// missing answer or list gives an empty result, which leaderboard() shows as a placeholder. For
// outbound the name falls back to the extension and then to the word Agent.
QList<AgentRowData> agentRows(const DisplayPerformanceState &state, bool outbound) {
    QList<AgentRowData> rows;
    if (outbound) {
        const auto &data = state.outPerformanceData;
        if (data && data->data && data->data->agentRows)
            for (const performance::OutPerformanceDatum &row : *data->data->agentRows)
                rows << AgentRowData{row.agentName ? *row.agentName : textOr(row.agentExt, QStringLiteral("Agent")),
                                     row.totalCalls.value_or(0), performance_look::wholeNumber(row.answeredCalls),
                                     textOr(row.avgTalkTime)};
    } else if (const performance::Report *report = state.report(); report && report->agents) {
        // The map key is the agent's name. Inbound entries supply one call count, which fills both
        // the total and the answered field, so the bar is full for an agent with calls and empty
        // for one without.
        for (const auto &[name, agent] : report->agents->entries())
            rows << AgentRowData{name, agent.agentCalls.value_or(0), agent.agentCalls.value_or(0),
                                 secondsToHm(agent.agentTalkTime)};
    }
    // The stable sort keeps agents with equal totals in the order of the answer, so they do not
    // swap places between two renders of the same data.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const AgentRowData &a, const AgentRowData &b) { return a.total > b.total; });
    return rows;
}

// Reads the outbound answer only, as the daily card is shown only for outbound. The result is
// empty until there is data.
QList<DateAgg> dailyActivity(const DisplayPerformanceState &state) {
    QList<DateAgg> groups;
    if (!state.outPerformanceData || !state.outPerformanceData->data)
        return groups;
    // The days come summed with the answer, in ascending order; newest first here.
    const QList<performance::OutPerformanceDay> &days = state.outPerformanceData->data->days;
    for (auto day = days.crbegin(); day != days.crend(); ++day)
        groups << DateAgg{day->date, day->total, day->answered, day->failed};
    return groups;
}

// Cuts off the seconds rather than rounding: 3725 becomes "1h 2m", 3599 becomes "59m" and 59
// becomes "0m". Missing, zero and negative values give the dash, so the dash does not tell them
// apart.
QString secondsToHm(std::optional<int64_t> seconds) {
    if (!seconds || *seconds <= 0)
        return QStringLiteral("—");
    const int64_t hours = *seconds / 3600;
    const int64_t minutes = (*seconds % 3600) / 60;
    if (hours == 0)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}

// Only the first ten characters are parsed, so a time after the date does no harm: "2024-03-05
// 10:00:00" gives "Tue, Mar 5". A text that is no ISO date comes back whole. The locale is fixed
// to English to match the other texts, whatever the system uses.
QString formatDate(const QString &date) {
    QDate read = QDate::fromString(date.left(10), Qt::ISODate);
    if (!read.isValid())
        return date;
    return QLocale(QLocale::English).toString(read, QStringLiteral("ddd, MMM d"));
}

} // namespace mobile_performance

namespace {

// The same colour value as perfIndigo above, used for the chips, card headers, avatars and the
// filter sheet.
const QColor perfAccent(0x63, 0x66, 0xF1);

// Percentage of count in sum, rounded halves away from zero.
QString perfShare(int64_t count, int64_t sum) {
    // An empty sum gives 0% instead of a division by zero. Each share is rounded by itself, so the
    // shares of a card need not add up to 100: three equal counts show 33% each.
    return QString::number(compact_report::roundedPercent(sum > 0 ? double(count) / double(sum) : 0)) +
           QLatin1Char('%');
}

// One list entry for the agent, queue and daily cards: the title with the trailing widgets at its
// right, and below it a bar with an optional icon and footnote. fill is a fraction from 0 to 1, as
// perfRatio returns it. The bar is green whatever the fill.
QWidget *perfRow(QWidget *parent, const QString &title, QList<QWidget *> trailing, double fill,
                 const QString &footnote = {}, std::optional<SymbolIcon> footnoteIcon = std::nullopt) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("perfListRow"));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    QLabel *name = compact_report::text(title, 13, true, false, row);
    name->setObjectName(QStringLiteral("perfRowTitle"));
    // The stretch gives the spare width to the title, which pushes the trailing widgets to the
    // right edge.
    top->addWidget(name, 1);
    for (QWidget *part : trailing) {
        // The row takes over the trailing widgets here, so callers may create them without a
        // parent or with the card as parent. They are then deleted together with the row.
        part->setParent(row);
        top->addWidget(part);
    }
    column->addLayout(top);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(compact_report::CompactBar::fill(fill, QColor(0x22, 0xC5, 0x5E), 6, row), 1);
    if (footnoteIcon)
        bottom->addWidget(symbol_icon::label(*footnoteIcon, 12, QColor(0x9C, 0xA3, 0xAF), row));
    if (!footnote.isEmpty())
        bottom->addWidget(compact_report::text(footnote, 11, false, true, row));
    column->addLayout(bottom);
    return row;
}

// Gives 0 for an empty whole and holds the result between 0 and 1, so counts that disagree, such
// as 12 answered of 10, fill the bar and do not overrun it.
double perfRatio(int64_t part, int64_t whole) {
    return whole > 0 ? std::clamp(double(part) / double(whole), 0.0, 1.0) : 0;
}

} // namespace

// The pull callback uses scroll_, the very member being initialised, so it must not be called
// before the initialiser has finished. It hands the reload task to endPullAfter, unlike refresh(),
// which starts the same reload without anything waiting for it. The cubit is used through a plain
// pointer here and must outlive the dashboard.
MobilePerformanceDashboard::MobilePerformanceDashboard(DisplayPerformanceCubit *cubit, bool outbound, QWidget *parent)
    : QWidget(parent), cubit_(cubit), outbound_(outbound),
      scroll_(compact_report::CompactDashboardScroll::filling(
          this, [this] { scroll_->endPullAfter(outbound_ ? cubit_->reloadOutbound() : cubit_->reloadInbound()); })) {
    setObjectName(QStringLiteral("MobilePerformanceDashboard"));
    compact_report::followHolder(
        this, cubit_, [this] { render(); }, [this] { return newFailure(); });
    // Draws the state as it is now, so the page has content before the cubit reports any change.
    render();
    // The cubit has one mode for both directions and may still be in the other one. The switch is
    // left until after the first frame, and it is made only if the mode differs, so a cubit
    // already in the right mode is not asked again.
    compact_report::afterFirstFrame(this, [this] {
        if (outbound_ && !cubit_->state().isOutPerformance)
            cubit_->switchToOutPerformance();
        else if (!outbound_ && cubit_->state().isOutPerformance)
            cubit_->switchToInPerformance();
    });
}

// Returns the failure to announce for the present state, or nothing. The load failure of this
// direction is remembered in shownFailure_, so further state changes with the same text do not
// announce it again. A loading state in between clears that memory: the same text after a second
// load counts as new.
std::optional<QString> MobilePerformanceDashboard::newFailure() {
    const DisplayPerformanceState &state = cubit_->state();
    // A failed report load is kept in its own member, not in `error`: read only `error`, it was never shown.
    const std::optional<QString> &failure = outbound_ ? state.outboundError : state.inboundError;
    if (state.isLoading) {
        // A new load runs: the failure it may end in is a new one, even with the same text.
        shownFailure_.reset();
        return state.error;
    }
    // The comparison must come before the assignment below. In the other order the two would be
    // equal and no failure would count as fresh.
    const bool fresh = failure && failure != shownFailure_;
    shownFailure_ = failure;
    // state.error takes precedence over a load failure and is returned without a comparison with
    // what was shown before.
    if (state.error)
        return state.error;
    return fresh ? failure : std::nullopt;
}

void MobilePerformanceDashboard::refresh() {
    // The report again with the filters in effect.
    runDetached(outbound_ ? cubit_->reloadOutbound() : cubit_->reloadInbound());
}

// Searches the whole widget tree below the dashboard. render() creates new chips, so ask again
// after a state change instead of keeping these pointers.
QList<MobileFilterChip *> MobilePerformanceDashboard::chips() const { return findChildren<MobileFilterChip *>(); }

// Collects the totals once and builds the hero, the filter strip, the tiles and the three cards
// from them and the state. Everything is created anew, so nothing set on an earlier widget carries
// over; what has to last belongs in the cubit or in a member of the dashboard.
void MobilePerformanceDashboard::render() {
    const DisplayPerformanceState &state = cubit_->state();
    const mobile_performance::PerfTotals totals = mobile_performance::PerfTotals::of(state, outbound_);
    // The lambda captures the local state and totals by reference, so it is only valid while
    // render() runs. Callbacks that live longer, such as the hero's refresh, capture just the
    // dashboard.
    scroll_->rebuild([&](QVBoxLayout *column, QWidget *content) {
        compact_report::HeroContent hero;
        hero.title = outbound_ ? QStringLiteral("Outbound Performance") : QStringLiteral("Inbound Performance");
        hero.range = state.hasDateFilter ? compact_report::rangeText(state.fromDate, state.toDate)
                                         : QStringLiteral("Showing all available data");
        hero.ring = totals.rate;
        hero.ringColour = mobile_performance::gaugeColour(totals.rate);
        hero.ringCaption = QStringLiteral("answer rate");
        hero.loading = state.isLoading;
        hero.headline = mobile_performance::headline(totals.rate);
        hero.summary = QString::number(totals.total) + QStringLiteral(" total calls");
        // The agent part is left out when the count is zero, so the summary then reads only "120
        // total calls", for example.
        if (totals.agents >= 1)
            hero.summary += QStringLiteral(" • ") + QString::number(totals.agents) + QStringLiteral(" agents");
        hero.stats = {{report_icon::check, QStringLiteral("Answered"), QString::number(totals.answered)},
                      {report_icon::clock, QStringLiteral("Avg talk"), totals.talk}};
        hero.from = QColor(0x4F, 0x46, 0xE5);
        hero.to = QColor(0x7C, 0x3A, 0xED);
        column->addWidget(new compact_report::CompactReportHero(
            hero, [this] { refresh(); }, content));
        auto *body = new QVBoxLayout;
        body->setContentsMargins(14, 0, 14, 0);
        body->setSpacing(18);
        column->addLayout(body);
        body->addWidget(filterStrip(content));
        // The tiles are the same for both directions but for the third: outbound shows failed
        // calls and inbound shows dropped calls, as of() fills only the one that belongs to the
        // direction.
        const QList<compact_report::KpiContent> tiles = {
            {QStringLiteral("Total calls"), QString::number(totals.total), report_icon::phoneIn,
             mobile_performance::perfBlue},
            {QStringLiteral("Answered"), QString::number(totals.answered), report_icon::check,
             mobile_performance::perfGreen},
            outbound_ ? compact_report::KpiContent{QStringLiteral("Failed"), QString::number(totals.failed),
                                                   report_icon::close, mobile_performance::perfRed}
                      : compact_report::KpiContent{QStringLiteral("Dropped"), QString::number(totals.dropped),
                                                   report_icon::trendDown, mobile_performance::perfRed},
            {QStringLiteral("Avg call"), totals.average, report_icon::clock, mobile_performance::perfIndigo}};
        body->addWidget(new compact_report::CompactKpiGrid(tiles, 1.9, content));
        body->addWidget(distributionCard(totals, content));
        body->addWidget(leaderboard(content));
        // The last card depends on the direction, because the daily figures come with the outbound
        // answer and the queue results with the inbound report.
        body->addWidget(outbound_ ? dailyCard(content) : queuesCard(content));
    });
}

// Builds the chips for date, agent and queue from the state's filters, then a clear chip if any of
// them is set. A chip does not change its own look on a click: the action goes to the cubit, and
// the next render() draws the new state.
QWidget *MobilePerformanceDashboard::filterStrip(QWidget *parent) {
    const DisplayPerformanceState &state = cubit_->state();
    // chipStrip fills in this pointer. The chips are created as children of the widget that
    // carries the row, while the scroll area around it is what goes into the page.
    QHBoxLayout *row = nullptr;
    QWidget *scroll = compact_report::chipStrip(QStringLiteral("perfFilterStrip"), &row, parent);
    QWidget *strip = row->parentWidget();
    // One helper for all the chips. The action is a template parameter because each lambda has its
    // own type, and with the dashboard as context the connection ends when the dashboard is
    // destroyed.
    const auto chip = [&](const QString &label, const char *icon, bool active, bool danger, auto action) {
        auto *button = new MobileFilterChip(label, {icon, perfAccent, active, danger}, strip);
        connect(button, &QAbstractButton::clicked, this, action);
        row->addWidget(button);
    };
    // The label needs both the flag and the value, since the value is dereferenced; with either
    // missing the neutral text is used. A range without an end date is passed on as it is.
    chip(state.hasDateFilter && state.fromDate ? mobileFilterShortRange(*state.fromDate, state.toDate)
                                               : QStringLiteral("All time"),
         report_icon::calendar, state.hasDateFilter, false, [this] { openDateRange(); });
    chip(state.hasAgentFilter && state.selectedAgentName ? *state.selectedAgentName : QStringLiteral("All agents"),
         report_icon::user, state.hasAgentFilter, false, [this] { openAgentSheet(); });
    chip(state.hasQueueFilter && state.selectedQueueName ? *state.selectedQueueName : QStringLiteral("All queues"),
         report_icon::layers, state.hasQueueFilter, false, [this] { openQueueSheet(); });
    if (state.hasDateFilter || state.hasAgentFilter || state.hasQueueFilter)
        chip(QStringLiteral("Clear"), report_icon::close, true, true,
             [this] { runDetached(cubit_->clearAllFilters()); });
    row->addStretch(1);
    return scroll;
}

// Offers the agents of the loaded list, after a first option without a value that stands for no
// filter. Agents without an id are left out, because the id as text is what a pick passes on. The
// label falls back from name to email to the word Agent.
void MobilePerformanceDashboard::openAgentSheet() {
    const DisplayPerformanceState &state = cubit_->state();
    QList<MobileFilterOption> options{{std::nullopt, QStringLiteral("All agents"), {}}};
    if (state.agentUserList && state.agentUserList->agents)
        for (const AgentUser &agent : *state.agentUserList->agents)
            if (agent.id)
                options << MobileFilterOption{QString::number(*agent.id),
                                              agent.name ? *agent.name : agent.email.value_or(QStringLiteral("Agent")),
                                              agent.email};
    openPicker(QStringLiteral("Pick agent"), options, state.currentFilter ? state.currentFilter->userExt : std::nullopt,
               &DisplayPerformanceCubit::clearAgentFilter, &DisplayPerformanceCubit::filterByAgent);
}

// Works as openAgentSheet does, with the group's id also shown as the second text. Before the
// groups have loaded the sheet offers only the option for all queues.
void MobilePerformanceDashboard::openQueueSheet() {
    const DisplayPerformanceState &state = cubit_->state();
    QList<MobileFilterOption> options{{std::nullopt, QStringLiteral("All queues"), {}}};
    if (state.groupsList && state.groupsList->groups)
        for (const Group &group : *state.groupsList->groups)
            if (group.id)
                options << MobileFilterOption{QString::number(*group.id), group.name.value_or(QStringLiteral("Queue")),
                                              QString::number(*group.id)};
    openPicker(QStringLiteral("Pick queue"), options,
               state.currentFilter ? state.currentFilter->groupExt : std::nullopt,
               &DisplayPerformanceCubit::clearQueueFilter, &DisplayPerformanceCubit::filterByGroup);
}

// Shared by both sheets. The callers pass the cubit's methods as member pointers, clear for the
// option without a value and pick for the others, so the sheet needs to know nothing about agents
// or queues.
void MobilePerformanceDashboard::openPicker(const QString &title, const QList<MobileFilterOption> &options,
                                            const std::optional<QString> &current, Clear clear, Pick pick) {
    // The sheet runs detached and may answer after the dashboard is gone, hence the guarded
    // pointer. For the same reason the lambda holds its own copy of the options, as the caller's
    // list ends with the caller.
    QPointer<MobilePerformanceDashboard> self(this);
    // No value clears the filter; a value filters with the label of the first option that has it.
    auto picked = [self, options, clear, pick](const std::optional<QString> &value) {
        if (!self)
            return;
        if (!value) {
            runDetached((self->cubit_->*clear)());
            return;
        }
        // The option without a value cannot match here, as value is known to be set. If no option
        // has the value, the filter is still applied, but without a label.
        const auto first = std::find_if(options.begin(), options.end(),
                                        [&](const MobileFilterOption &option) { return option.value == value; });
        runDetached((self->cubit_->*pick)(*value, first != options.end() ? std::optional(first->label) : std::nullopt));
    };
    runDetached(showMobileFilterSheet(
        this, {title, options, current, perfAccent, ReportPalette::current().dark, std::move(picked)}));
}

// Opens the date panel with the range in effect and sends the chosen range to the cubit. Note the
// order of the arguments: the end date goes before the start date.
void MobilePerformanceDashboard::openDateRange() {
    const DisplayPerformanceState &state = cubit_->state();
    const auto panelText = [](const std::optional<QDateTime> &date) {
        return date ? std::optional(compact_report::panelDateText(*date)) : std::nullopt;
    };
    QPointer<MobilePerformanceDashboard> self(this);
    auto apply = [self](const QString &start, const QString &end) {
        if (!self)
            return;
        const auto from = compact_report::readPanelDate(start);
        const auto to = compact_report::readPanelDate(end);
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        // Both dates must be readable to be rewritten in the common format, in which 9:30 on 5
        // March 2024 is "2024-03-05 09:30:00". If one of them is not, both go to the cubit as the
        // panel gave them, so the two ends do not mix formats.
        if (from && to)
            runDetached(self->cubit_->filterByDateRange(from->toString(format), to->toString(format)));
        else
            runDetached(self->cubit_->filterByDateRange(start, end));
    };
    runDetached(DateRangeFilter::showMobile(this, panelText(state.toDate), panelText(state.fromDate),
                                            QDateTime::currentDateTime(), std::move(apply),
                                            QStringLiteral("Filter performance")));
}

// Shows the segments three times from one list: as a legend with shares, as a bar and as lines
// with count and share. The list keeps the colours and the order the same in all three.
QWidget *MobilePerformanceDashboard::distributionCard(const mobile_performance::PerfTotals &totals, QWidget *parent) {
    auto *card = new ReportSectionCard(report_icon::pieChart, QStringLiteral("Call breakdown"),
                                       outbound_ ? QStringLiteral("Outcome distribution of outbound calls")
                                                 : QStringLiteral("Outcome distribution of inbound calls"),
                                       perfAccent, parent);
    card->setObjectName(QStringLiteral("perfBreakdownCard"));
    const QList<mobile_performance::Segment> parts = mobile_performance::segments(totals, outbound_);
    // The shares are taken of the segments' own sum and not of the total calls, which may include
    // calls outside these outcomes. Counts of 30, 10 and 0 give 75%, 25% and 0%.
    int64_t sum = 0;
    for (const mobile_performance::Segment &segment : parts)
        sum += segment.count;
    // The early return is needed for the bar too: breakdownParts would turn counts that are all
    // zero into equal parts and show a distribution where there is none.
    if (sum == 0) {
        card->content()->addWidget(reportPlaceholder(QStringLiteral("No call data"), nullptr, card));
        return card;
    }
    QList<std::pair<QColor, QString>> legend;
    for (const mobile_performance::Segment &segment : parts)
        legend << std::pair{segment.colour, segment.label + QStringLiteral("  ") + perfShare(segment.count, sum)};
    card->content()->addWidget(compact_report::legend(legend, card));
    auto *bar = new compact_report::CompactBar(mobile_performance::breakdownParts(parts), 0, 14, card);
    bar->setObjectName(QStringLiteral("perfBreakdownBar"));
    card->content()->addWidget(bar);
    for (const mobile_performance::Segment &segment : parts) {
        auto *line = new QHBoxLayout;
        auto *square = new QLabel(card);
        square->setFixedSize(10, 10);
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(segment.colour.name()));
        line->addWidget(square);
        line->addWidget(compact_report::text(segment.label, 13, false, false, card), 1);
        line->addWidget(compact_report::text(QString::number(segment.count), 13, true, false, card));
        QLabel *share = compact_report::text(perfShare(segment.count, sum), 12, true, false, card);
        share->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(segment.colour.name()));
        // A fixed width with trailing alignment lines up the percentages and counts of the
        // separate rows, which share no grid.
        share->setFixedWidth(44);
        share->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        line->addWidget(share);
        card->content()->addLayout(line);
    }
    return card;
}

// Lists at most eight agents, while the subtitle counts all of them. agentRows() has already
// sorted the rows, so the first eight are the busiest.
QWidget *MobilePerformanceDashboard::leaderboard(QWidget *parent) {
    const QList<mobile_performance::AgentRowData> rows = mobile_performance::agentRows(cubit_->state(), outbound_);
    auto *card = new ReportSectionCard(report_icon::award, QStringLiteral("Top agents"),
                                       rows.isEmpty() ? QStringLiteral("No agent activity yet")
                                                      : QString::number(rows.size()) +
                                                            QStringLiteral(" agents · sorted by total calls"),
                                       perfAccent, parent);
    card->setObjectName(QStringLiteral("perfLeaderboard"));
    if (rows.isEmpty())
        card->content()->addWidget(reportPlaceholder(QStringLiteral("No agents in this period"), nullptr, card));
    for (const mobile_performance::AgentRowData &row : rows.mid(0, 8)) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        QLabel *avatar = compact_report::text(compact_report::initials(row.name), 13, true, false, card);
        avatar->setFixedSize(36, 36);
        avatar->setAlignment(Qt::AlignCenter);
        // The radius is half of the fixed size of 36, which makes the square a circle; change both
        // together.
        avatar->setStyleSheet(
            QStringLiteral("QLabel { color: white; background: %1; border-radius: 18px; }").arg(perfAccent.name()));
        line->addWidget(avatar);
        // The calls label is made without a parent, as perfRow adopts it. The row gets the
        // stretch, so the avatar keeps its size.
        line->addWidget(perfRow(card, row.name,
                                {compact_report::text(QString::number(row.total) + QStringLiteral(" calls"), 12, true,
                                                      true, nullptr)},
                                perfRatio(row.answered, row.total), row.talk, SymbolIcon::timer),
                        1);
        card->content()->addLayout(line);
    }
    return card;
}

// Lists the first eight queues in the order of the report, without sorting, while the subtitle
// counts all. A missing report and a report without queues look the same.
QWidget *MobilePerformanceDashboard::queuesCard(QWidget *parent) {
    const performance::Report *report = cubit_->state().report();
    const QList<performance::QueueResult> queues =
        report && report->resultsForQueues ? *report->resultsForQueues : QList<performance::QueueResult>{};
    auto *card = new ReportSectionCard(report_icon::layers, QStringLiteral("Queue performance"),
                                       queues.isEmpty()
                                           ? QStringLiteral("No queue activity")
                                           : QString::number(queues.size()) + QStringLiteral(" queues in this period"),
                                       perfAccent, parent);
    card->setObjectName(QStringLiteral("perfQueues"));
    if (queues.isEmpty())
        card->content()->addWidget(reportPlaceholder(QStringLiteral("No queues to show"), nullptr, card));
    for (const performance::QueueResult &queue : queues.mid(0, 8)) {
        // A missing count is treated as zero. Without a total, perfRatio then leaves the bar
        // empty.
        const int64_t total = queue.overallTotalCallsForQueue.value_or(0);
        const int64_t answered = queue.overallAnsweredCallsForQueue.value_or(0);
        const QString name = queue.queueName ? *queue.queueName : queue.queueExt.value_or(QStringLiteral("Queue"));
        card->content()->addWidget(
            perfRow(card, name,
                    {compact_report::pillCount(QStringLiteral("Total"), total, mobile_performance::perfBlue, card),
                     compact_report::pillCount(QStringLiteral("Ans"), answered, mobile_performance::perfGreen, card),
                     compact_report::pillCount(QStringLiteral("Drop"), queue.overallDroppedCallsForQueue.value_or(0),
                                               mobile_performance::perfRed, card)},
                    perfRatio(answered, total)));
    }
    return card;
}

// Shows at most ten days. As dailyActivity() puts the newest first, these are the latest ten, and
// older days appear only in the count of the subtitle.
QWidget *MobilePerformanceDashboard::dailyCard(QWidget *parent) {
    const QList<mobile_performance::DateAgg> days = mobile_performance::dailyActivity(cubit_->state());
    auto *card = new ReportSectionCard(report_icon::calendar, QStringLiteral("Daily activity"),
                                       days.isEmpty() ? QStringLiteral("No daily rollup data")
                                                      : QString::number(days.size()) +
                                                            QStringLiteral(" days · sorted recent first"),
                                       perfAccent, parent);
    card->setObjectName(QStringLiteral("perfDaily"));
    if (days.isEmpty())
        card->content()->addWidget(reportPlaceholder(QStringLiteral("No daily data to show"), nullptr, card));
    for (const mobile_performance::DateAgg &day : days.mid(0, 10))
        card->content()->addWidget(perfRow(
            card, mobile_performance::formatDate(day.date),
            {compact_report::pillCount(QStringLiteral("Total"), day.total, mobile_performance::perfBlue, card),
             compact_report::pillCount(QStringLiteral("Ans"), day.answered, mobile_performance::perfGreen, card),
             compact_report::pillCount(QStringLiteral("Fail"), day.failed, mobile_performance::perfRed, card)},
            perfRatio(day.answered, day.total)));
    return card;
}
