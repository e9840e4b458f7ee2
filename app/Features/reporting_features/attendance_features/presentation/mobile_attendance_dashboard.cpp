/*
 * Shows the attendance summary as one scrolling column: hero, filters, error banner, figures, a
 * swipeable set of top performers and a ranked list of agents. Each state change queues a full
 * rebuild of that column from the cubit's current state. What must outlive a rebuild, the carousel
 * page and the opened cards, is therefore kept in the dashboard and not in the widgets. Filter
 * chips and sheets only call the cubit, whose next state brings the result back through the same
 * rebuild.
 */
#include "Features/reporting_features/attendance_features/presentation/mobile_attendance_dashboard.h"

#include "Features/crm_features/shared/logic/date_range_draft.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/reporting_features/attendance_features/logic/windows_attendance_cubit.h"
#include "Features/reporting_features/attendance_features/presentation/attendance_figures.h"
#include "Features/reporting_features/shared/presentation/compact_report_parts.h"
#include "Features/reporting_features/shared/presentation/mobile_filter_sheet.h"
#include "Features/reporting_features/shared/presentation/report_cards.h"
#include "core/utils/run_detached.h"
#include "core/widgets/symbol_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

namespace mobile_attendance {

// The lower bounds are inclusive: 0.5 is already "Solid productivity" and 0.49 is "Needs
// attention". Zero gets slate and its own text instead of red, so an idle agent is not shown as a
// poor one.
AttendanceGrade attendanceGrade(double p) {
    if (p >= 0.75)
        return {attendance_figures::emerald, QStringLiteral("Excellent productivity")};
    if (p >= 0.5)
        return {attendance_figures::blue, QStringLiteral("Solid productivity")};
    if (p >= 0.25)
        return {attendance_figures::amber, QStringLiteral("Needs attention")};
    if (p > 0)
        return {attendance_figures::red, QStringLiteral("Low productivity")};
    return {attendance_figures::slate, QStringLiteral("No activity yet")};
}

// Adds up the three kinds of time only; the rows' own total is not taken into account here.
AttendanceTotals AttendanceTotals::of(const QList<attendance::AgentAttendanceSummary> &rows) {
    AttendanceTotals totals;
    for (const auto &row : rows) {
        totals.offline += row.offline;
        totals.reachable += row.reachable;
        totals.pause += row.pause;
    }
    return totals;
}

// 30 seconds of a sum of 120 give 0.25. Without recorded time the share is 0, which avoids a
// division by zero, and the clamp keeps the result usable as a fill fraction.
double AttendanceTotals::share(int64_t part) const {
    return sum() > 0 ? std::clamp(double(part) / double(sum()), 0.0, 1.0) : 0.0;
}

// Orders by productivity, then by reachable time, then by name without regard to case. Two agents
// at 0.8 are thus split by who was reachable longer. The list is taken by value, so the state's
// own order is untouched, and full ties keep their incoming order.
QList<attendance::AgentAttendanceSummary> ranked(QList<attendance::AgentAttendanceSummary> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        if (a.productivity() != b.productivity())
            return a.productivity() > b.productivity();
        if (a.reachable != b.reachable)
            return a.reachable > b.reachable;
        return a.name.toLower() < b.name.toLower();
    });
    return rows;
}

// From the fourth place on the colour is invalid, and callers test isValid() to tell a medal from
// a plain rank.
QColor medal(int rank) {
    switch (rank) {
    case 1:
        return {0xFF, 0xC1, 0x07};
    case 2:
        return {0xB0, 0xBE, 0xC5};
    case 3:
        return {0xCD, 0x7F, 0x32};
    default:
        return {};
    }
}

// When nobody has any productivity, the first row leads only by the tie rules, so it gets no
// crown.
bool isChampion(int rank, double productivity) { return rank == 1 && productivity > 0; }

// A range of one day, or one without an end, shows a single date. 3 to 5 March 2025 reads "Mon,
// Mar 3 → Wed, Mar 5". Day and month names are English whatever the system locale, matching the
// page's fixed English texts.
QString formatRange(const std::optional<QDate> &from, const std::optional<QDate> &to) {
    if (!from)
        return QStringLiteral("Today · live snapshot");
    const QLocale english(QLocale::English);
    const QString pattern = QStringLiteral("ddd, MMM d");
    QString text = english.toString(*from, pattern);
    if (to && *to != *from)
        text += QStringLiteral(" → ") + english.toString(*to, pattern);
    return text;
}

QString shownName(const attendance::AgentAttendanceSummary &row) { return row.name.isEmpty() ? row.email : row.name; }

} // namespace mobile_attendance

namespace {

const QColor attendanceAccent(0x8B, 0x5C, 0xF6);
const char *const attendancePauseIcon =
    R"(<rect x="6" y="5" width="4" height="14" rx="1"/><rect x="14" y="5" width="4" height="14" rx="1"/>)";
const char *const attendanceOfflineIcon = R"(<circle cx="12" cy="12" r="9"/><path d="M6 6l12 12"/>)";

// A radius of half the side makes the square label a circle: side 36 gives a radius of 18 and a
// text size of 12.
QLabel *attendanceAvatar(const QString &letters, const QColor &colour, int side, QWidget *parent) {
    QLabel *avatar = compact_report::text(letters, side / 3, true, false, parent);
    avatar->setFixedSize(side, side);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: %2px; }")
                              .arg(colour.name())
                              .arg(side / 2));
    return avatar;
}

// Shared by the performer pages and the opened leaderboard cards, so both show the same three rows
// with times to the second.
void addKindRows(QVBoxLayout *column, const attendance::AgentAttendanceSummary &row, QWidget *parent) {
    column->addWidget(compact_report::breakdownRow(report_icon::activity, QStringLiteral("Reachable"),
                                                   attendance_figures::fmtHms(row.reachable), attendance_figures::blue,
                                                   parent));
    column->addWidget(compact_report::breakdownRow(attendancePauseIcon, QStringLiteral("Pause"),
                                                   attendance_figures::fmtHms(row.pause), attendance_figures::amber,
                                                   parent));
    column->addWidget(compact_report::breakdownRow(attendanceOfflineIcon, QStringLiteral("Offline"),
                                                   attendance_figures::fmtHms(row.offline), attendance_figures::slate,
                                                   parent));
}

// A rounded card whose border and tint follow its look; a tap anywhere runs tapped.
class AttendanceCardShell : public QWidget {
public:
    AttendanceCardShell(QColor border, qreal borderWidth, QColor tint, std::function<void()> tapped, QWidget *parent)
        : QWidget(parent), border_(border), width_(borderWidth), tint_(tint), tapped_(std::move(tapped)) {
        // An empty callback makes a plain card: no hand cursor, and a release does nothing.
        if (tapped_)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // The palette is read at each paint, so a repaint after a theme change uses the new
        // colours.
        const ReportPalette palette = ReportPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An invalid colour means the caller has no wish of its own, and the palette's border or
        // card background is used.
        painter.setPen(QPen(border_.isValid() ? border_ : palette.border, width_));
        painter.setBrush(tint_.isValid() ? tint_ : (palette.dark ? QColor(0x1E, 0x29, 0x3B) : QColor(Qt::white)));
        // The one-pixel inset leaves room for the outline, which is drawn centred on the edge and
        // would otherwise be cut by the widget's bounds.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Acts on release inside the card, so a press that is dragged off it can still be
        // abandoned.
        if (tapped_ && rect().contains(event->position().toPoint()))
            tapped_();
    }

private:
    QColor border_;
    qreal width_;
    QColor tint_;
    std::function<void()> tapped_;
};

// The rank over the avatar's corner: a medal for the first three, else the number in a plain circle.
class AttendanceRankBadge : public QWidget {
public:
    AttendanceRankBadge(int rank, QWidget *parent) : QWidget(parent), rank_(rank) {
        setFixedSize(22, 22);
        setObjectName(QStringLiteral("rankBadge"));
        // The badge is painted and holds no text widget, so its rank is also given as an
        // accessible name: "medal 2" for second place, "4" for fourth.
        setAccessibleName(mobile_attendance::medal(rank).isValid() ? QStringLiteral("medal %1").arg(rank)
                                                                   : QString::number(rank));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const ReportPalette palette = ReportPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The medal variant returns early, so the number is painted only when there is no medal.
        if (const QColor colour = mobile_attendance::medal(rank_); colour.isValid()) {
            QLinearGradient shine(circle.topLeft(), circle.bottomRight());
            shine.setColorAt(0, colour.lighter(125));
            shine.setColorAt(1, colour.darker(115));
            painter.setPen(QPen(Qt::white, 1.5));
            painter.setBrush(shine);
            painter.drawEllipse(circle);
            paintReportIcon(painter, circle.adjusted(4, 4, -4, -4), report_icon::award, Qt::white, 2);
            return;
        }
        painter.setPen(QPen(palette.border, 1));
        painter.setBrush(palette.dark ? QColor(0x33, 0x41, 0x55) : QColor(0xF1, 0xF5, 0xF9));
        painter.drawEllipse(circle);
        painter.setFont(reportFont(this, 10, true));
        painter.setPen(palette.textPrimary);
        painter.drawText(circle, Qt::AlignCenter, QString::number(rank_));
    }

private:
    int rank_;
};

QWidget *attendanceErrorBanner(const QString &message, QWidget *parent) {
    auto *banner = new QLabel(parent);
    banner->setObjectName(QStringLiteral("attendanceErrorBanner"));
    // Failure texts can contain anything an answer or exception held, so markup in them must show
    // as text and not be rendered.
    banner->setTextFormat(Qt::PlainText);
    banner->setText(message);
    banner->setWordWrap(true);
    // The warning mark sits in the padding at the start, drawn from its outline.
    banner->setStyleSheet(QStringLiteral("QLabel { color: #B91C1C; background: rgba(239,68,68,0.12); border: 1px solid "
                                         "rgba(239,68,68,0.4); border-radius: 12px; padding: 10px 12px; "
                                         "padding-%1: 34px; }")
                              .arg(banner->isRightToLeft() ? QStringLiteral("right") : QStringLiteral("left")));
    QLabel *mark = symbol_icon::label(SymbolIcon::warning, 16, QColor(0xB9, 0x1C, 0x1C), banner);
    // The mark is a child lying on the banner; mouse events pass through it to the banner below.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->move(banner->isRightToLeft() ? 0 : 12, 12);
    return banner;
}

} // namespace

// A row of pages, each narrower than the viewport, moved by dragging. The constructor puts the
// pages into one strip and turns scroll positions into page numbers. Their sizes and the snap
// points depend on the viewport and are set in resizeEvent. The callback runs only when the
// nearest page changes.
CompactCarousel::CompactCarousel(const QList<QWidget *> &pages, int current, std::function<void(int)> turned,
                                 QWidget *parent)
    : QScrollArea(parent), pages_(pages), current_(current), turned_(std::move(turned)) {
    setObjectName(QStringLiteral("compactCarousel"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // Pages run from the left whatever the reading direction; each page itself reads as the view does.
    const Qt::LayoutDirection reading = parent ? parent->layoutDirection() : layoutDirection();
    // Scroll value 0 must mean page 0, because the page positions, the snap points and the page
    // number are all counted from the left.
    setLayoutDirection(Qt::LeftToRight);
    auto *strip = new QWidget(this);
    strip->setAutoFillBackground(false);
    for (QWidget *page : pages_) {
        // The strip takes over the pages, and setWidget below hands the strip to the scroll area,
        // so they are all deleted with the carousel.
        page->setParent(strip);
        page->setLayoutDirection(reading);
    }
    setWidget(strip);
    // The left-button gesture makes the strip follow a mouse drag as well as a finger.
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport());
    QScrollerProperties drag = scroller->scrollerProperties();
    // Movement is meant to be sideways only, so the strip must not bounce up or down during a
    // slanted drag.
    drag.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                         QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    drag.setScrollMetric(QScrollerProperties::SnapTime, 0.22);
    scroller->setScrollerProperties(drag);
    // The value changes many times during one drag. Rounding picks the nearest page: with pages
    // 234 wide, 100 is still page 0 and 130 is page 1. A viewport without width counts as page 0,
    // which avoids dividing by zero.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const int page =
            pageWidth() > 0 ? std::clamp(int(std::lround(double(value) / pageWidth())), 0, std::max(0, pageCount() - 1))
                            : 0;
        if (page == current_)
            return;
        // Stored before the callback, so code it runs already finds the new page here.
        current_ = page;
        if (turned_)
            turned_(page);
    });
}

// The scroll bar outlives this class's members, since the base class destroys it afterwards. A
// late value change would otherwise run the handler on members already gone.
CompactCarousel::~CompactCarousel() { horizontalScrollBar()->disconnect(this); }

// Less than the full width, so the edge of the next page shows that there is more: a viewport of
// 300 gives pages of 234 and leaves 66 for the neighbour.
int CompactCarousel::pageWidth() const { return int(viewport()->width() * 0.78); }

// Lays out everything that depends on the width: page positions, strip length, snap points and the
// scroll offset.
void CompactCarousel::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    const int page = pageWidth();
    const int height = viewport()->height();
    QList<qreal> snaps;
    for (int i = 0; i < pages_.size(); ++i) {
        // Four pixels are left free on each side, so neighbouring cards stand 8 apart while the
        // snap points stay exact multiples of the page width.
        pages_[i]->setGeometry(i * page + 4, 0, page - 8, height);
        snaps << i * page;
    }
    // The extra room at the end lets the last page reach the left edge. Three pages of 234 in a
    // viewport of 300 need 702 + 66 = 768, so the largest offset is 468, which is where page 2
    // starts.
    widget()->resize(std::max(viewport()->width(), int(pages_.size()) * page + (viewport()->width() - page)), height);
    QScroller::scroller(viewport())->setSnapPositionsX(snaps);
    // The offset is in pixels, so the page needs a new one when the width changes: page 2 lies at
    // 468 for pages of 234 and at 624 for pages of 312.
    const int keep = current_;
    horizontalScrollBar()->setValue(keep * page);
}

// An index past either end goes to the nearest page. At least one page is needed, since std::clamp
// must not get an upper bound below its lower one; performers() builds no carousel for an empty
// list.
void CompactCarousel::goToPage(int page) {
    QScroller::scroller(viewport())->scrollTo(QPointF(std::clamp(page, 0, pageCount() - 1) * pageWidth(), 0), 220);
}

// Creating the cubit already starts the first load. The pull-down callback reads scroll_ only when
// a pull happens, by which time the member is set, and hands over the refresh task so that the
// pull can end with it.
MobileAttendanceDashboard::MobileAttendanceDashboard(QWidget *parent)
    : QWidget(parent), cubit_(std::make_unique<WindowsAttendanceCubit>()),
      scroll_(
          compact_report::CompactDashboardScroll::filling(this, [this] { scroll_->endPullAfter(cubit_->refresh()); })) {
    setObjectName(QStringLiteral("MobileAttendanceDashboard"));
    // Rebuilt on a later turn: a change may come from a part of the view being rebuilt.
    connect(
        cubit_.get(), &CubitBase::stateChanged, this, [this] { render(); }, Qt::QueuedConnection);
    // Called directly because the cubit published its starting state while it was being built,
    // before the connection above existed.
    render();
}

// Closed before the members go, so a load that is still waiting ends at its isClosed() check and
// publishes nothing to a view being taken down.
MobileAttendanceDashboard::~MobileAttendanceDashboard() { cubit_->close(); }

// Looked up on each call, since a rebuild replaces the carousel. The result is null while there
// are no performers to show.
CompactCarousel *MobileAttendanceDashboard::carousel() const { return findChild<CompactCarousel *>(); }

// Builds the whole column from the current state. Totals and ranking are worked out once up front,
// so the hero, the grid, the bar and both agent lists agree with each other.
void MobileAttendanceDashboard::render() {
    const WindowsAttendanceState &state = cubit_->state();
    const mobile_attendance::AttendanceTotals totals = mobile_attendance::AttendanceTotals::of(state.summary);
    const double productivity = totals.share(totals.reachable);
    const QList<attendance::AgentAttendanceSummary> rows = mobile_attendance::ranked(state.summary);
    scroll_->rebuild([&](QVBoxLayout *column, QWidget *content) {
        compact_report::HeroContent hero;
        hero.title = QStringLiteral("Attendance");
        hero.range = mobile_attendance::formatRange(state.fromDate, state.toDate);
        hero.ring = productivity;
        hero.ringColour = mobile_attendance::attendanceGrade(productivity).colour;
        hero.ringCaption = QStringLiteral("productivity");
        hero.loading = state.isSummaryLoading;
        // A failed summary has no figures: the banner says why and the hero's refresh retries, rather than
        // zeros standing in for the team.
        const bool hasFigures = !state.summaryFailure;
        if (hasFigures) {
            hero.headline = mobile_attendance::attendanceGrade(productivity).headline;
            hero.summary = QString::number(state.summary.size()) + QStringLiteral(" agents tracked");
            hero.stats = {
                {report_icon::activity, QStringLiteral("Reachable"), attendance_figures::fmtHm(totals.reachable)},
                {attendancePauseIcon, QStringLiteral("Pause"), attendance_figures::fmtHm(totals.pause)}};
        }
        hero.from = QColor(0x7C, 0x3A, 0xED);
        hero.to = QColor(0xA8, 0x55, 0xF7);
        // The button's refresh runs detached, because a click handler cannot wait for a coroutine.
        column->addWidget(new compact_report::CompactReportHero(
            hero, [this] { runDetached(cubit_->refresh()); }, content));
        auto *body = new QVBoxLayout;
        body->setContentsMargins(14, 0, 14, 0);
        body->setSpacing(16);
        column->addLayout(body);
        body->addWidget(filterStrip(content));
        // The failure kept until its part loads again: the one-snapshot error can be gone by the
        // time the deferred rebuild runs.
        if (const std::optional<QString> failure = state.summaryFailure ? state.summaryFailure : state.logsFailure)
            body->addWidget(attendanceErrorBanner(*failure, content));
        // Everything below is computed from the summary, so a failed one ends the column here. A
        // failure of the logs alone shows the banner and still leaves the figures in place.
        if (!hasFigures)
            return;
        // A quarter of the time gives "25.0% of tracked".
        const auto share = [&](int64_t part) {
            return attendance_figures::percent(totals.share(part), 1) + QStringLiteral(" of tracked");
        };
        // The agent count comes without a share, because it is a number of people and not a part
        // of the tracked time.
        body->addWidget(new compact_report::CompactKpiGrid(
            {{QStringLiteral("AGENTS"), QString::number(state.summary.size()), report_icon::users,
              attendance_figures::violet},
             {QStringLiteral("REACHABLE"), attendance_figures::fmtHm(totals.reachable), report_icon::activity,
              attendance_figures::blue, productivity, share(totals.reachable)},
             {QStringLiteral("PAUSE"), attendance_figures::fmtHm(totals.pause), attendancePauseIcon,
              attendance_figures::amber, totals.share(totals.pause), share(totals.pause)},
             {QStringLiteral("OFFLINE"), attendance_figures::fmtHm(totals.offline), attendanceOfflineIcon,
              attendance_figures::slate, totals.share(totals.offline), share(totals.offline)}},
            1.25, content));
        auto *distribution =
            new ReportSectionCard(report_icon::pieChart, QStringLiteral("Time distribution"),
                                  QStringLiteral("How the team spent their tracked time"), attendanceAccent, content);
        distribution->setObjectName(QStringLiteral("attendanceDistribution"));
        // Shares become whole thousandths that weigh the parts against each other: 0.25 gives 250.
        // Kinds without time are left out of the bar, while the legend below names all three.
        QList<compact_report::BarPart> parts;
        for (const auto &[seconds, colour] :
             {std::pair{totals.reachable, attendance_figures::blue}, std::pair{totals.pause, attendance_figures::amber},
              std::pair{totals.offline, attendance_figures::slate}})
            if (totals.share(seconds) > 0)
                parts << compact_report::BarPart{double(std::lround(totals.share(seconds) * 1000)), colour};
        distribution->content()->addWidget(new compact_report::CompactBar(parts, 0, 14, distribution));
        distribution->content()->addWidget(compact_report::legend(
            {{attendance_figures::blue, QStringLiteral("Reachable  ") + attendance_figures::fmtHm(totals.reachable)},
             {attendance_figures::amber, QStringLiteral("Pause  ") + attendance_figures::fmtHm(totals.pause)},
             {attendance_figures::slate, QStringLiteral("Offline  ") + attendance_figures::fmtHm(totals.offline)}},
            distribution));
        body->addWidget(distribution);
        body->addWidget(performers(rows, content));
        body->addWidget(leaderboard(rows, content));
    });
}

// Builds the row of filter chips from the state. Their labels show the current choice, so a pick
// becomes visible through the rebuild that follows the cubit's next state.
QWidget *MobileAttendanceDashboard::filterStrip(QWidget *parent) {
    const WindowsAttendanceState &state = cubit_->state();
    QHBoxLayout *row = nullptr;
    QWidget *scroll = compact_report::chipStrip(QStringLiteral("attendanceFilterStrip"), &row, parent);
    // Chips must be children of the inner strip that carries the layout, not of the scroll area
    // returned to the caller.
    QWidget *strip = row->parentWidget();
    const auto chip = [&](const QString &label, const char *icon, bool active, bool danger, auto action) {
        auto *button = new MobileFilterChip(label, {icon, attendanceAccent, active, danger}, strip);
        connect(button, &QAbstractButton::clicked, this, action);
        row->addWidget(button);
    };
    // The choices come with the summary, so a selected id may be absent from the list. It is then
    // shown by number, as in "Agent #12", which keeps the active filter recognisable.
    const auto labelOf = [](const auto &list, std::optional<int64_t> id, const QString &all, const QString &prefix) {
        if (!id)
            return all;
        for (const auto &entry : list)
            if (entry.id == *id)
                return entry.name;
        return prefix + QString::number(*id);
    };
    // The range label works on date-times while the state holds plain days, so each day is given
    // as its midnight on the wall clock.
    const auto dayOf = [](const std::optional<QDate> &day) {
        return day ? std::optional(DateRangeDraft::wallClock(*day, QTime(0, 0))) : std::nullopt;
    };
    chip(state.fromDate ? mobileFilterShortRange(*dayOf(state.fromDate), dayOf(state.toDate)) : QStringLiteral("Today"),
         report_icon::calendar, state.fromDate.has_value(), false, [this] { openDateRange(); });
    chip(labelOf(state.agents, state.selectedAgentId, QStringLiteral("All agents"), QStringLiteral("Agent #")),
         report_icon::user, state.selectedAgentId.has_value(), false, [this] { openAgentSheet(); });
    chip(labelOf(state.groups, state.selectedGroupId, QStringLiteral("All groups"), QStringLiteral("Group #")),
         report_icon::layers, state.selectedGroupId.has_value(), false, [this] { openGroupSheet(); });
    if (state.selectedAgentId || state.selectedGroupId || state.fromDate)
        chip(QStringLiteral("Clear"), report_icon::close, true, true, [this] { runDetached(cubit_->clearFilters()); });
    // Takes up the spare width, so that a few chips stay together at the start.
    row->addStretch(1);
    return scroll;
}

// Offers the agents as text options. Ids travel through the sheet as strings and are turned back
// into numbers on a pick, with nullopt standing for "All agents" both ways.
void MobileAttendanceDashboard::openAgentSheet() {
    const WindowsAttendanceState &state = cubit_->state();
    MobileFilterSheetConfig config{QStringLiteral("Select agent"),
                                   {{std::nullopt, QStringLiteral("All agents"), {}}},
                                   state.selectedAgentId ? std::optional(QString::number(*state.selectedAgentId))
                                                         : std::nullopt,
                                   attendanceAccent,
                                   ReportPalette::current().dark,
                                   {}};
    for (const attendance::AttendanceAgent &agent : state.agents)
        config.options << MobileFilterOption{QString::number(agent.id), agent.name, QString()};
    // The sheet runs on its own and can answer after the dashboard is gone, so the callback holds
    // a guarded pointer and not this.
    QPointer<MobileAttendanceDashboard> self(this);
    config.onPick = [self](const std::optional<QString> &value) {
        if (self)
            runDetached(self->cubit_->setAgent(value ? std::optional(value->toLongLong()) : std::nullopt));
    };
    runDetached(showMobileFilterSheet(this, std::move(config)));
}

// Works as openAgentSheet() does, with group ids. The other filters stay as they are, since
// setGroup changes only the group.
void MobileAttendanceDashboard::openGroupSheet() {
    const WindowsAttendanceState &state = cubit_->state();
    MobileFilterSheetConfig config{QStringLiteral("Select group"),
                                   {{std::nullopt, QStringLiteral("All groups"), {}}},
                                   state.selectedGroupId ? std::optional(QString::number(*state.selectedGroupId))
                                                         : std::nullopt,
                                   attendanceAccent,
                                   ReportPalette::current().dark,
                                   {}};
    for (const attendance::AttendanceGroup &group : state.groups)
        config.options << MobileFilterOption{QString::number(group.id), group.name, std::nullopt};
    QPointer<MobileAttendanceDashboard> self(this);
    config.onPick = [self](const std::optional<QString> &value) {
        if (self)
            runDetached(self->cubit_->setGroup(value ? std::optional(value->toLongLong()) : std::nullopt));
    };
    runDetached(showMobileFilterSheet(this, std::move(config)));
}

// Opens the date panel with the current range and hands the chosen days to the cubit. The panel
// speaks in texts, so the dates are written with panelDateText and read back with readPanelDate.
void MobileAttendanceDashboard::openDateRange() {
    const WindowsAttendanceState &state = cubit_->state();
    // The state has days only, so the caller supplies the time: midnight for the start and
    // 23:59:59 for the end. An unset day stays unset.
    const auto panelText = [](const std::optional<QDate> &day, QTime time) {
        return day ? std::optional(compact_report::panelDateText(DateRangeDraft::wallClock(*day, time))) : std::nullopt;
    };
    QPointer<MobileAttendanceDashboard> self(this);
    auto apply = [self](const QString &start, const QString &end) {
        const auto from = compact_report::readPanelDate(start);
        const auto to = compact_report::readPanelDate(end);
        // Both ends must be readable, else the current range stays. The time of day is dropped
        // here, because the cubit counts whole days.
        if (self && from && to)
            runDetached(self->cubit_->setDateRange(from->date(), to->date()));
    };
    // The end of the range comes before the start in this call, so the two must not be swapped
    // into their usual order.
    runDetached(DateRangeFilter::showMobile(this, panelText(state.toDate, QTime(23, 59, 59)),
                                            panelText(state.fromDate, QTime(0, 0)), QDateTime::currentDateTime(),
                                            std::move(apply), QStringLiteral("Filter attendance")));
}

// Builds the card with up to six leading agents, one carousel page each, and a row of dots below
// it. The rows must arrive ranked: the first six are taken as they come, and each page's rank is
// its position plus one.
QWidget *MobileAttendanceDashboard::performers(const QList<attendance::AgentAttendanceSummary> &rows, QWidget *parent) {
    const QList<attendance::AgentAttendanceSummary> top = rows.mid(0, 6);
    auto *card = new ReportSectionCard(report_icon::award, QStringLiteral("Top performers"),
                                       top.isEmpty() ? QStringLiteral("No agent data in this range")
                                                     : QStringLiteral("Ranked by productivity · swipe to explore"),
                                       attendanceAccent, parent);
    card->setObjectName(QStringLiteral("attendancePerformers"));
    if (top.isEmpty())
        return card;
    // The page is remembered across rebuilds, but the list can shrink: page 4 of a former six does
    // not exist among three, so the carousel starts again at the first.
    if (carouselPage_ >= top.size())
        carouselPage_ = 0;
    QList<QWidget *> pages;
    for (int i = 0; i < top.size(); ++i) {
        const auto &row = top[i];
        const mobile_attendance::AttendanceGrade look = mobile_attendance::attendanceGrade(row.productivity());
        // Created without a parent, because the carousel adopts the pages when it is built further
        // down.
        auto *page = new AttendanceCardShell(reportAlpha(look.colour, 0.4), 1, {}, {}, nullptr);
        page->setObjectName(QStringLiteral("performerCard"));
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(12, 12, 12, 10);
        column->setSpacing(4);
        auto *head = new QHBoxLayout;
        head->addWidget(
            attendanceAvatar(compact_report::initials(mobile_attendance::shownName(row)), look.colour, 36, page));
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(compact_report::text(mobile_attendance::shownName(row), 13, true, false, page));
        names->addWidget(compact_report::text(QStringLiteral("Rank #%1").arg(i + 1), 11, false, true, page));
        head->addLayout(names, 1);
        QLabel *pill = compact_report::text(attendance_figures::percent(row.productivity(), 0), 12, true, false, page);
        // The background is the grade colour at 15 % opacity. It is written with its alpha, as
        // #AARRGGBB, since the plain name() would lose it.
        pill->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 8px; }")
                .arg(look.colour.name(), reportAlpha(look.colour, 0.15).name(QColor::HexArgb)));
        head->addWidget(pill);
        column->addLayout(head);
        addKindRows(column, row, page);
        pages << page;
    }
    auto *dots = new QWidget(card);
    dots->setObjectName(QStringLiteral("carouselDots"));
    auto *dotRow = new QHBoxLayout(dots);
    dotRow->setContentsMargins(0, 0, 0, 0);
    dotRow->setSpacing(6);
    dotRow->addStretch(1);
    QList<QLabel *> marks;
    for (int i = 0; i < top.size(); ++i) {
        auto *dot = new QLabel(dots);
        marks << dot;
        dotRow->addWidget(dot);
    }
    dotRow->addStretch(1);
    // The lambda keeps its own copy of the list of dots, so it still works after this function has
    // returned. The dots belong to the same card as the carousel and are replaced together with
    // it.
    const auto paintDots = [marks](int current) {
        for (int i = 0; i < marks.size(); ++i) {
            // The current dot is 18 wide and the others 6, so the position can be told by shape as
            // well as by colour.
            marks[i]->setFixedSize(i == current ? 18 : 6, 6);
            marks[i]->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                                        .arg(i == current ? attendanceAccent.name() : QStringLiteral("#94A3B8")));
        }
    };
    paintDots(carouselPage_);
    QPointer<MobileAttendanceDashboard> self(this);
    auto *carousel = new CompactCarousel(
        pages, carouselPage_,
        [self, paintDots](int page) {
            if (!self)
                return;
            // Stored so that the next rebuild opens on this page. Only the dots are repainted
            // here, because a full rebuild would replace the carousel in the middle of a drag.
            self->carouselPage_ = page;
            paintDots(page);
        },
        card);
    carousel->setFixedHeight(170);
    card->content()->addWidget(carousel);
    card->content()->addWidget(dots);
    return card;
}

// Builds one card per agent, in the order given; rows must come from ranked() for the ranks and
// the champion to be right. A tap switches a card between its short form and one with the three
// time rows.
QWidget *MobileAttendanceDashboard::leaderboard(const QList<attendance::AgentAttendanceSummary> &rows,
                                                QWidget *parent) {
    auto *card = new ReportSectionCard(report_icon::users, QStringLiteral("Agent leaderboard"),
                                       rows.isEmpty()
                                           ? QStringLiteral("No agents matched the current filters")
                                           : QString::number(rows.size()) +
                                                 QStringLiteral(" agent(s) · ranked by productivity · tap for details"),
                                       attendanceAccent, parent);
    card->setObjectName(QStringLiteral("attendanceLeaderboard"));
    QPointer<MobileAttendanceDashboard> self(this);
    for (int i = 0; i < rows.size(); ++i) {
        const auto &row = rows[i];
        // Ranks count from 1. The rank is also the key in expanded_, so what stays open over a
        // reload is the place in the list, whichever agent then holds it.
        const int rank = i + 1;
        const double productivity = row.productivity();
        const mobile_attendance::AttendanceGrade look = mobile_attendance::attendanceGrade(productivity);
        const bool champion = mobile_attendance::isChampion(rank, productivity);
        const QColor gold = mobile_attendance::medal(1);
        // Only the champion has a border and tint of its own; the invalid colours of the others
        // make the shell fall back to the palette.
        auto *entry = new AttendanceCardShell(
            champion ? gold : QColor(), champion ? 1.4 : 1, champion ? reportAlpha(gold, 0.10) : QColor(),
            [self, rank] {
                if (!self)
                    return;
                // A tap opens or closes the card; rebuilt later, not inside its own handler.
                QMetaObject::invokeMethod(
                    self,
                    [self, rank] {
                        if (!self)
                            return;
                        // remove() reports whether the rank was in the set: if it was, the card
                        // has just been closed, and if not, it is opened.
                        if (!self->expanded_.remove(rank))
                            self->expanded_.insert(rank);
                        // Expanding changes no cubit state, so no state signal follows and the
                        // view has to be rebuilt from here.
                        self->render();
                    },
                    Qt::QueuedConnection);
            },
            card);
        entry->setObjectName(champion ? QStringLiteral("championCard") : QStringLiteral("leaderCard"));
        auto *column = new QVBoxLayout(entry);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto *head = new QHBoxLayout;
        head->setSpacing(10);
        QLabel *avatar =
            attendanceAvatar(compact_report::initials(mobile_attendance::shownName(row)), look.colour, 40, entry);
        // A child outside any layout stays at the avatar's top left corner; the avatar owns and
        // deletes it.
        new AttendanceRankBadge(rank, avatar);
        head->addWidget(avatar);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        auto *nameLine = new QHBoxLayout;
        nameLine->addWidget(compact_report::text(mobile_attendance::shownName(row), 14, true, false, entry), 1);
        if (champion) {
            nameLine->addWidget(symbol_icon::label(SymbolIcon::star, 14, QColor(0xF5, 0x9E, 0x0B), entry));
            QLabel *top = compact_report::text(QStringLiteral("TOP"), 10, true, false, entry);
            top->setObjectName(QStringLiteral("championChip"));
            top->setStyleSheet(
                QStringLiteral("QLabel { color: white; border-radius: 8px; padding: 1px 6px; background: "
                               "qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #FFC107, stop:1 #F97316); }"));
            nameLine->addWidget(top);
        }
        names->addLayout(nameLine);
        // The email is the shown name when an agent has no name, so a second line would only
        // repeat it.
        if (!row.email.isEmpty() && row.email != mobile_attendance::shownName(row))
            names->addWidget(compact_report::text(row.email, 11, false, true, entry));
        head->addLayout(names, 1);
        const bool open = expanded_.contains(rank);
        head->addWidget(symbol_icon::label(open ? SymbolIcon::chevronUp : SymbolIcon::chevronDown, 16,
                                           QColor(0x9C, 0xA3, 0xAF), entry));
        column->addLayout(head);
        auto *meter = new QHBoxLayout;
        // The bar has a minimum fill and the text does not: a productivity of 0.02 fills 6 % of
        // the bar and reads "2%".
        meter->addWidget(
            compact_report::CompactBar::fill(attendance_figures::meterFill(productivity), look.colour, 6, entry), 1);
        meter->addWidget(compact_report::text(attendance_figures::percent(productivity, 0), 12, true, false, entry));
        column->addLayout(meter);
        if (open)
            addKindRows(column, row, entry);
        card->content()->addWidget(entry);
    }
    return card;
}
