/*
 * Shows the desktop traffic page for one direction. build() creates the fixed frame of header,
 * filter row and cards, and render() fills it from the bloc's state and the chosen period, so
 * build() has to run first. User actions go to the bloc as events, and its stateChanged signal
 * leads back to render(); only the period is kept in the view itself. The chart and table are
 * replaced only when the state, the period or the wide layout differs from what was last shown.
 * For them the answer is first reduced to a PeriodView, which hides the differences between
 * inbound and outbound data.
 */
#include "Features/reporting_features/traffic_display/presentation/windows_traffic_view.h"
#include "Features/reporting_features/shared/presentation/report_layout.h"

#include "Features/crm_features/shared/logic/date_range_draft.h"
#include "Features/crm_features/shared/presentation/crm_icons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/layout/presentation/workspace_look.h"
#include "Features/reporting_features/traffic_display/logic/display_traffic_bloc.h"
#include "Features/reporting_features/traffic_display/presentation/traffic_bar_chart.h"
#include "Features/reporting_features/traffic_display/presentation/traffic_screen.h"
#include "core/theme/active_theme.h"
#include "core/utils/run_detached.h"
#include "core/widgets/symbol_icon.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>

namespace traffic_page {
namespace {

// Two style sheets below repeat these colours by value: the clear button uses trafficRed as 239,
// 68, 68 and the active date field uses trafficBlue as 59, 130, 246. Change them together.
const QColor trafficBlue(0x3B, 0x82, 0xF6);
const QColor trafficGreen(0x10, 0xB9, 0x81);
const QColor trafficRed(0xEF, 0x44, 0x44);
const QColor trafficPink(0xEC, 0x48, 0x99);
const QColor trafficOrange(0xF9, 0x73, 0x16);
const QColor trafficAmber(0xF5, 0x9E, 0x0B);

// Looked up on each call, so a page rebuilt after a theme change takes the new colours.
WorkspaceLook trafficLook() { return WorkspaceLook::of(ActiveTheme::of()); }

// Keeps the alpha, which the plain colour name would drop: 59, 130, 246 with alpha 24 becomes
// #183b82f6.
QString trafficArgb(const QColor &colour) { return colour.name(QColor::HexArgb); }

QLabel *trafficLabel(const QString &text, const QColor &colour, int pixels, bool bold, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Labels also carry texts from the answer, such as period names. Plain text shows any markup
    // in them literally instead of letting QLabel detect rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; background: "
                                        "transparent; }")
                             .arg(trafficArgb(colour))
                             .arg(pixels)
                             .arg(bold ? 700 : 400));
    // The page's texts are English in both languages; QLabel would keep them on the left, so they are
    // set to the start side, as every page's texts are, and the page reads right to left in Arabic.
    crm_page::alignToStart(label);
    return label;
}

// The style is bound to the object name because QLabel is itself a QFrame: a rule for QFrame alone
// would draw the border around each label inside too. Callers cast the layout back to QVBoxLayout,
// so its type must stay. An empty title adds no label, which leaves the first layout position free
// for the caller's own widget.
QFrame *trafficPanel(const QString &title, QWidget *parent) {
    const WorkspaceLook look = trafficLook();
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("trafficCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#trafficCard { background: %1; border: 1px solid %2; border-radius: "
                                        "14px; }")
                             .arg(trafficArgb(look.panel), trafficArgb(look.border)));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    if (!title.isEmpty())
        layout->addWidget(trafficLabel(title, look.text, 15, true, frame));
    return frame;
}

// A missing count reads "0", the same as a real zero.
QString trafficCountText(const std::optional<int64_t> &count) { return QString::number(count.value_or(0)); }

// One direction's answer, reduced to what the page draws.
struct PeriodView {
    bool present = false;  // the series exists
    bool hasChart = false; // it has chart data
    QStringList labels;
    QList<BarSeries> series;
    // Each row needs all four cells, as figures() reads columns 0 to 3 without checking the
    // length.
    QList<QStringList> rows; // period, offered, answered, missed or failed
};

// A null series returns the default view with present still false. A series without chart data
// sets present but not hasChart, and its rows are still taken, so the table can be filled while
// the chart shows a note.
PeriodView inboundPeriod(const traffic::TimeData *time) {
    PeriodView view;
    if (!time)
        return view;
    view.present = true;
    view.labels = time->labels.value_or(QStringList());
    if (time->chartData) {
        view.hasChart = true;
        view.series = {
            {QStringLiteral("Answered"), time->chartData->answered.value_or(traffic::Counts()), trafficGreen},
            {QStringLiteral("Missed"), time->chartData->missed.value_or(traffic::Counts()), trafficRed}};
    }
    // The period's name is the first field that is set, in the order month, day, hourse. A field
    // that is set but empty still wins over the later ones.
    for (const traffic::PeriodData &row : time->data.value_or(QList<traffic::PeriodData>()))
        view.rows << QStringList{row.month.value_or(row.day.value_or(row.hourse.value_or(QString()))),
                                 trafficCountText(row.offered), trafficCountText(row.answord),
                                 trafficCountText(row.missed)};
    return view;
}

// Works as inboundPeriod() does, with two differences: a row's own label goes before month, day
// and hourse, and the fourth cell holds failed instead of missed. A row's unanswered and busy
// counts have no cell; the chart's series show those kinds.
PeriodView outboundPeriod(const traffic::OutTrafficPeriod *period) {
    PeriodView view;
    if (!period)
        return view;
    view.present = true;
    view.labels = period->labels.value_or(QStringList());
    if (const auto &chart = period->chartData) {
        view.hasChart = true;
        view.series = {{QStringLiteral("Answered"), chart->answered.value_or(traffic::Counts()), trafficGreen},
                       {QStringLiteral("Unanswered"), chart->unanswered.value_or(traffic::Counts()), trafficOrange},
                       {QStringLiteral("Busy"), chart->busy.value_or(traffic::Counts()), trafficAmber},
                       {QStringLiteral("Failed"), chart->failed.value_or(traffic::Counts()), trafficRed}};
    }
    for (const traffic::OutTrafficItem &row : period->data.value_or(QList<traffic::OutTrafficItem>()))
        view.rows << QStringList{
            row.label.value_or(row.month.value_or(row.day.value_or(row.hourse.value_or(QString())))),
            trafficCountText(row.offered), trafficCountText(row.answord), trafficCountText(row.failed)};
    return view;
}

template <typename Series>
const Series *seriesOf(const std::optional<Series> &months, const std::optional<Series> &days,
                       const std::optional<Series> &hours, const QString &period) {
    // A value other than "months" or "hours" falls back to days. This has to be a reference: the
    // returned pointer goes into the caller's optional, and into a local copy it would dangle. The
    // pointer holds only as long as that data does.
    const std::optional<Series> &chosen = period == QLatin1String("months")  ? months
                                          : period == QLatin1String("hours") ? hours
                                                                             : days;
    return chosen ? &*chosen : nullptr;
}

} // namespace
} // namespace traffic_page

// The layout must exist before build(), which adds the page to it. The state signal is connected
// before the first event is sent, so changes that event causes are seen, and the closing render()
// fills the page even if none has come yet.
WindowsTrafficView::WindowsTrafficView(bool initialOutbound, QWidget *parent)
    : QWidget(parent), bloc_(TrafficScreen::takeTrafficBloc()), outbound_(initialOutbound) {
    using namespace traffic_page;
    setObjectName(QStringLiteral("WindowsTrafficView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    connect(bloc_.get(), &CubitBase::stateChanged, this, [this] { render(); });
    // Colours are written into style sheets when the widgets are made, so a new theme needs new
    // widgets. The bloc's state and the chosen period live outside them and survive the rebuild.
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, [this] {
        build();
        render();
    });
    bloc_->add(ChangeTrafficTypeEvent{outbound_});
    render();

    fadeInReportPage(this);
}

// The destructor's body runs before the members are destroyed, so the bloc is closed while it and
// the view's members still exist.
WindowsTrafficView::~WindowsTrafficView() { bloc_->close(); }

// Replaces the whole page and points the widget members at the new one. Texts, checked buttons and
// visibility are left to render(), which must follow each call.
void WindowsTrafficView::build() {
    using namespace traffic_page;
    if (content_)
        content_->deleteLater();
    // Forgetting the shown state makes the next renderContent() build the figures anew; otherwise
    // it could find nothing changed and leave the new page empty.
    shownState_.reset();
    const WorkspaceLook look = trafficLook();
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("trafficContent"));
    content_->setStyleSheet(QStringLiteral("QWidget#trafficContent { background: %1; }").arg(trafficArgb(look.page)));
    auto *page = new QVBoxLayout(content_);
    page->setContentsMargins(28, 24, 28, 16);
    page->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = trafficLabel(QString(), look.text, 22, true, content_);
    title_->setObjectName(QStringLiteral("trafficTitle"));
    titles->addWidget(title_);
    titles->addWidget(trafficLabel(outbound_ ? QStringLiteral("Monitor outbound call traffic and distribution")
                                             : QStringLiteral("Monitor inbound call traffic and distribution"),
                                   look.mutedText, 13, false, content_));
    header->addLayout(titles, 1);
    toggle_ = new QWidget(content_);
    toggle_->setObjectName(QStringLiteral("trafficPeriodToggle"));
    auto *toggle = new QHBoxLayout(toggle_);
    toggle->setContentsMargins(0, 0, 0, 0);
    toggle->setSpacing(4);
    // The old pointers belong to the page being deleted, and renderHeader() goes through this
    // list.
    periodButtons_.clear();
    for (const auto &[label, value] :
         {std::pair{"Hours", "hours"}, std::pair{"Days", "days"}, std::pair{"Months", "months"}}) {
        auto *button = new QPushButton(QString::fromLatin1(label), toggle_);
        // The name carries the period's value: renderHeader() checks the button whose name ends
        // with period_, so "trafficPeriod_days" matches "days". The values must also be those
        // seriesOf() compares with.
        button->setObjectName(QStringLiteral("trafficPeriod_") + QString::fromLatin1(value));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; color: %3; padding: "
                "6px 14px; } QPushButton:checked { background: %4; border-color: %4; color: white; "
                "font-weight: 600; }")
                .arg(trafficArgb(look.panel), trafficArgb(look.border), trafficArgb(look.text),
                     trafficArgb(trafficBlue)));
        const QString period = QString::fromLatin1(value);
        // A click on the button already checked would uncheck it, as the buttons share no group.
        // choosePeriod() renders even when the period is unchanged, and renderHeader() then checks
        // it again.
        connect(button, &QPushButton::clicked, this, [this, period] { choosePeriod(period); });
        toggle->addWidget(button);
        periodButtons_ << button;
    }
    header->addWidget(toggle_, 0, Qt::AlignTop);
    QPushButton *refresh = crm_page::textButton(QStringLiteral("Refresh"), content_);
    refresh->setObjectName(QStringLiteral("trafficRefresh"));
    connect(refresh, &QPushButton::clicked, this, [this] { refreshData(); });
    header->addSpacing(8);
    header->addWidget(refresh, 0, Qt::AlignTop);
    page->addLayout(header);

    auto *filters = new QWidget(content_);
    filters->setObjectName(QStringLiteral("trafficFilterBar"));
    // The direction is not fixed here: renderHeader() turns this row into a column when the view
    // is narrow.
    filterBox_ = new QBoxLayout(QBoxLayout::LeftToRight, filters);
    filterBox_->setContentsMargins(0, 0, 0, 0);
    filterBox_->setSpacing(14);
    auto *picker = new QWidget(filters);
    auto *pickerLayout = new QHBoxLayout(picker);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(6);
    dateField_ = new QPushButton(picker);
    dateField_->setObjectName(QStringLiteral("trafficDateField"));
    dateField_->setIcon(crmIconSet(CrmIcon::calendar, 16, trafficBlue));
    dateField_->setCursor(Qt::PointingHandCursor);
    dateField_->setFixedHeight(48);
    connect(dateField_, &QPushButton::clicked, this, [this] { chooseDates(); });
    pickerLayout->addWidget(dateField_, 1);
    dateClear_ = new QPushButton(picker);
    dateClear_->setObjectName(QStringLiteral("trafficDateClear"));
    dateClear_->setIcon(symbol_icon::icon(SymbolIcon::close, trafficRed, dateClear_, 14));
    dateClear_->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(SymbolIcon::close)));
    dateClear_->setFixedSize(28, 28);
    dateClear_->setCursor(Qt::PointingHandCursor);
    dateClear_->setStyleSheet(QStringLiteral("QPushButton { background: rgba(239, 68, 68, 38); color: #EF4444; border: "
                                             "none; border-radius: 14px; }"));
    // Sends the filter event without dates, whereas chooseDates() sends it with both.
    connect(dateClear_, &QPushButton::clicked, this, [this] { bloc_->add(ApplyFiltersEvent{}); });
    pickerLayout->addWidget(dateClear_);
    filterBox_->addWidget(picker, 2);
    auto *cardsBox = new QWidget(filters);
    auto *cardsLayout = new QHBoxLayout(cardsBox);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    cardsLayout->setSpacing(12);
    // The order is a contract with renderCards(), which fills the cards by position: the third
    // outbound card takes the busy total, the third inbound card the missed total. Reordering one
    // list alone would put figures under the wrong captions.
    const QList<std::tuple<QString, QColor, CrmIcon>> cardKinds =
        outbound_
            ? QList<std::tuple<QString, QColor, CrmIcon>>{{QStringLiteral("Total Calls"), trafficBlue, CrmIcon::phone},
                                                          {QStringLiteral("Answered"), trafficGreen, CrmIcon::check},
                                                          {QStringLiteral("Busy"), trafficOrange, CrmIcon::status},
                                                          {QStringLiteral("Failed"), trafficRed, CrmIcon::alert}}
            : QList<std::tuple<QString, QColor, CrmIcon>>{
                  {QStringLiteral("Total Calls"), trafficBlue, CrmIcon::phone},
                  {QStringLiteral("Answered"), trafficGreen, CrmIcon::check},
                  {QStringLiteral("Missed"), trafficRed, CrmIcon::close},
                  {QStringLiteral("Missed %"), trafficPink, CrmIcon::classification}};
    cardValues_.clear();
    cards_.clear();
    for (const auto &[label, colour, icon] : cardKinds) {
        // No title is passed, so the icon badge becomes the first item of the card's layout, where
        // renderHeader() looks for it to hide it.
        QFrame *summary = trafficPanel(QString(), cardsBox);
        summary->setObjectName(QStringLiteral("trafficCard"));
        auto *layout = static_cast<QVBoxLayout *>(summary->layout());
        layout->setSpacing(2);
        layout->setContentsMargins(14, 10, 14, 10);
        layout->addWidget(crm_page::iconBadge(icon, colour, 26, summary), 0, Qt::AlignLeading);
        QLabel *value = trafficLabel(QStringLiteral("0"), look.text, 22, true, summary);
        value->setObjectName(QStringLiteral("trafficCardValue"));
        // The number's own width is ignored, so a long count does not widen its card and the four
        // keep equal shares of the row.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(value);
        layout->addWidget(trafficLabel(label, look.mutedText, 12, false, summary));
        cardsLayout->addWidget(summary, 1);
        cardValues_ << value;
        cards_ << summary;
    }
    filterBox_->addWidget(cardsBox, 5);
    page->addWidget(filters);

    contentHost_ = new QVBoxLayout;
    contentHost_->setContentsMargins(0, 8, 0, 0);
    // The previous view was a child of the old page and goes with it. Left set, the pointer would
    // make renderContent() call deleteLater() on a widget that may already be gone.
    contentView_ = nullptr;
    page->addLayout(contentHost_, 1);
    layout()->addWidget(content_);
}

// The layout depends on the width at three points: 700 px for title and period buttons, 800 px for
// the filter row, and contentWide() for the figures. Rendering at each resize is affordable
// because renderContent() returns early when its part is unchanged.
void WindowsTrafficView::resizeEvent(QResizeEvent *event) {
    using namespace traffic_page;
    QWidget::resizeEvent(event);
    render();
}

void WindowsTrafficView::render() {
    using namespace traffic_page;
    renderHeader();
    renderCards();
    renderContent();
}

// The two limits apply separately. At 750 px the full title and the period buttons remain, but the
// filter row is already stacked and the card icons are hidden. Below 700 px the buttons go too,
// while period_ keeps its value.
void WindowsTrafficView::renderHeader() {
    using namespace traffic_page;
    const bool narrow = width() < 700;
    title_->setText(outbound_ ? (narrow ? QStringLiteral("Outbound") : QStringLiteral("Outbound Traffic"))
                              : (narrow ? QStringLiteral("Inbound") : QStringLiteral("Inbound Traffic")));
    toggle_->setVisible(!narrow);
    for (QPushButton *button : periodButtons_)
        button->setChecked(button->objectName().endsWith(period_));
    const bool stacked = width() < 800;
    filterBox_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Relies on build() adding the icon badge to each card first.
    for (QWidget *summary : cards_)
        summary->layout()->itemAt(0)->widget()->setVisible(!stacked);
}

// Updates the existing widgets in place, so it can run at each render. The cards read the summary
// whatever the loading or error state; without one they show zeros.
void WindowsTrafficView::renderCards() {
    using namespace traffic_page;
    const DisplayTrafficState &state = bloc_->state();
    const WorkspaceLook look = trafficLook();
    const bool active = state.hasDateFilter;
    // With a filter on, a side without a date reads "N/A". The filter flag decides between range
    // and prompt, not the dates themselves.
    dateField_->setText(
        active ? (state.fromDate ? state.fromDate->toString(QStringLiteral("d/M/yyyy")) : QStringLiteral("N/A")) +
                     QStringLiteral(" - ") +
                     (state.toDate ? state.toDate->toString(QStringLiteral("d/M/yyyy")) : QStringLiteral("N/A"))
               : QStringLiteral("Select date range"));
    dateField_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 10px; "
                       "color: %4; padding: 0 12px; text-align: %5; font-size: 13px; }")
            .arg(trafficArgb(active ? QColor(59, 130, 246, 24) : look.panel))
            .arg(active ? 2 : 1)
            .arg(trafficArgb(active ? trafficBlue : look.border), trafficArgb(look.text),
                 isRightToLeft() ? QStringLiteral("right") : QStringLiteral("left")));
    dateClear_->setVisible(active);
    QStringList values;
    if (outbound_) {
        // The answer, its data and its summary can each be absent. The empty summary used then has
        // no counts, which trafficCountText() turns into "0".
        const traffic::OutTrafficSummary summary =
            state.outTrafficData && state.outTrafficData->data && state.outTrafficData->data->summary
                ? *state.outTrafficData->data->summary
                : traffic::OutTrafficSummary{};
        values = {trafficCountText(summary.totalCalls), trafficCountText(summary.totalAnswered),
                  trafficCountText(summary.totalBusy), trafficCountText(summary.totalFailed)};
    } else {
        const traffic::Summary summary =
            state.inTrafficData && state.inTrafficData->data && state.inTrafficData->data->summary
                ? *state.inTrafficData->data->summary
                : traffic::Summary{};
        values = {trafficCountText(summary.totalCalls), trafficCountText(summary.totalAnswered),
                  trafficCountText(summary.totalMissed), trafficCountText(summary.missedPercentage) + QLatin1Char('%')};
    }
    // Both branches above give four values, one for each card from build(). A card added there
    // without a value here would read past the end of the list.
    for (qsizetype i = 0; i < cardValues_.size(); ++i)
        cardValues_[i]->setText(values[i]);
}

// Swaps the area under the cards for a loading, error, empty or figures view.
void WindowsTrafficView::renderContent() {
    using namespace traffic_page;
    const DisplayTrafficState &state = bloc_->state();
    // A resize that does not cross the wide limit stops here. Without this check each resize event
    // would rebuild chart and table and lose their scroll positions. A copy of the state is kept
    // for the comparison, since the bloc's own changes.
    if (shownState_ && *shownState_ == state && shownPeriod_ == period_ && shownWide_ == contentWide())
        return;
    shownState_ = std::make_unique<DisplayTrafficState>(state);
    shownPeriod_ = period_;
    shownWide_ = contentWide();
    if (contentView_)
        contentView_->deleteLater();
    const bool hasData = outbound_ ? state.outTrafficData && state.outTrafficData->data
                                   : state.inTrafficData && state.inTrafficData->data;
    // The order sets the priority: loading hides figures already held, and an error hides them as
    // well. The figures come last, so figures() can count on the answer's data being there.
    if (state.isLoading) {
        contentView_ = crm_page::loadingView(QStringLiteral("Loading traffic data..."), trafficBlue, content_);
    } else if (state.error) {
        contentView_ = crm_page::errorView(
            QStringLiteral("Failed to load traffic data"), *state.error, [this] { refreshData(); }, content_);
        // Both lookups are used without a null check, so errorView() has to provide children with
        // these names. The error text is set to plain so that markup in it is shown literally.
        contentView_->findChild<QAbstractButton *>(QStringLiteral("retryButton"))->setText(QStringLiteral("Try Again"));
        contentView_->findChild<QLabel *>(QStringLiteral("errorDetail"))->setTextFormat(Qt::PlainText);
    } else if (!hasData) {
        contentView_ = crm_page::messageView(outbound_ ? QStringLiteral("No outbound traffic data available")
                                                       : QStringLiteral("No inbound traffic data available"),
                                             content_);
    } else {
        contentView_ = figures();
    }
    // Gives a name only to a view that has none; the figures keep "trafficFigures".
    contentView_->setObjectName(contentView_->objectName().isEmpty() ? QStringLiteral("trafficContentView")
                                                                     : contentView_->objectName());
    contentHost_->addWidget(contentView_);
}

// Needs the current direction's answer and its data, which it dereferences unchecked;
// renderContent() calls it only after finding both. The data is copied into the PeriodView, so the
// widgets keep no pointer into the bloc's state.
QWidget *WindowsTrafficView::figures() {
    using namespace traffic_page;
    const DisplayTrafficState &state = bloc_->state();
    PeriodView view;
    if (outbound_) {
        const traffic::OutTrafficData &data = *state.outTrafficData->data;
        view = outboundPeriod(seriesOf(data.months, data.days, data.hours, period_));
    } else {
        const traffic::TrafficData &data = *state.inTrafficData->data;
        view = inboundPeriod(seriesOf(data.months, data.days, data.hours, period_));
    }
    const WorkspaceLook look = trafficLook();
    auto *scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("trafficFigures"));
    // The content follows the width of the viewport and scrolls only up and down. A chart with
    // many groups scrolls sideways inside its own BarChart.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("trafficFiguresInner"));
    inner->setStyleSheet(QStringLiteral("QWidget#trafficFiguresInner { background: %1; }").arg(trafficArgb(look.page)));
    const bool wide = contentWide();
    auto *box = new QBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, inner);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(16);

    QFrame *chartCard = trafficPanel(QStringLiteral("Call Distribution"), inner);
    auto *chartLayout = static_cast<QVBoxLayout *>(chartCard->layout());
    // A missing series or missing chart data gives the first note. Chart data without labels gives
    // the second, as there would be no group to draw.
    if (!view.present || !view.hasChart || view.labels.isEmpty()) {
        QLabel *note = trafficLabel(!view.present || !view.hasChart ? QStringLiteral("No chart data available")
                                                                    : QStringLiteral("No data to display"),
                                    look.mutedText, 13, false, chartCard);
        note->setObjectName(QStringLiteral("trafficChartNote"));
        note->setAlignment(Qt::AlignCenter);
        note->setFixedHeight(300);
        chartLayout->addWidget(note);
    } else {
        auto *chart = new BarChart(chartCard);
        chart->setData(view.labels, view.series);
        // Matches BarChart with a legend of one line: 22 px of legend, 6 px of spacing and 272 px
        // of scroll area. The note above has the same height, so the card does not jump when data
        // arrives.
        chart->setFixedHeight(300);
        chartLayout->addWidget(chart);
    }
    // Side by side, the chart and the table share the width 3 to 2. The top alignment keeps the
    // shorter card from being stretched to the height of the other.
    box->addWidget(chartCard, 3, Qt::AlignTop);

    QFrame *tableCard = trafficPanel(view.rows.isEmpty() ? QString() : QStringLiteral("Traffic Details"), inner);
    auto *tableLayout = static_cast<QVBoxLayout *>(tableCard->layout());
    if (view.rows.isEmpty()) {
        QLabel *note = trafficLabel(QStringLiteral("No data available"), look.mutedText, 13, false, tableCard);
        note->setObjectName(QStringLiteral("trafficTableNote"));
        note->setAlignment(Qt::AlignCenter);
        tableLayout->addWidget(note);
    } else {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(8);
        const QStringList heads{QStringLiteral("Period"), QStringLiteral("Offered"), QStringLiteral("Answered"),
                                outbound_ ? QStringLiteral("Failed") : QStringLiteral("Missed")};
        // Matched by position with the headings and with the cells of PeriodView::rows.
        const QList<QColor> colours{look.text, look.text, trafficGreen, trafficRed};
        for (int column = 0; column < heads.size(); ++column) {
            grid->addWidget(trafficLabel(heads[column], look.mutedText, 12, true, tableCard), 0, column);
            grid->setColumnStretch(column, column == 0 ? 2 : 1);
        }
        // Shows the first ten rows in the order of the answer: of 24 hours, rows 0 to 9 appear.
        // Grid row 0 holds the headings, so data row 0 goes to grid row 1.
        for (int row = 0; row < std::min<int>(10, int(view.rows.size())); ++row)
            for (int column = 0; column < 4; ++column) {
                QLabel *cell = trafficLabel(view.rows[row][column], colours[column], 13, column > 1, tableCard);
                cell->setObjectName(column == 0 ? QStringLiteral("trafficRowPeriod") : QStringLiteral("trafficCell"));
                grid->addWidget(cell, row + 1, column);
            }
        tableLayout->addLayout(grid);
    }
    box->addWidget(tableCard, 2, Qt::AlignTop);
    // In a column the stretch takes the spare height and keeps the cards together at the top. In a
    // row it would take a share of the width instead.
    if (!wide)
        box->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// Reads the page's side margins from its layout, so content_ must exist. With 28 px on each side
// the view has to be wider than 1056 px: 1056 still stacks the cards, 1057 sets them side by side.
bool WindowsTrafficView::contentWide() const {
    using namespace traffic_page;
    const QMargins margins = content_->layout()->contentsMargins();
    return width() - margins.left() - margins.right() > 1000;
}

// Serves the refresh button and the error view's retry. It repeats the request for the shown
// direction with the dates in the state, so a filter stays in force.
void WindowsTrafficView::refreshData() {
    using namespace traffic_page;
    const DisplayTrafficState &state = bloc_->state();
    if (outbound_)
        bloc_->add(LoadOutTrafficData{state.fromDate, state.toDate});
    else
        bloc_->add(LoadInTrafficData{state.fromDate, state.toDate});
}

// Sends no request: months, days and hours are parts of the same answer. The render finds period_
// different from shownPeriod_ and rebuilds the figures.
void WindowsTrafficView::choosePeriod(const QString &period) {
    using namespace traffic_page;
    period_ = period;
    render();
}

void WindowsTrafficView::chooseDates() {
    using namespace traffic_page;
    const DisplayTrafficState &state = bloc_->state();
    const QString apiFormat = QStringLiteral("yyyy-M-d HH:mm:ss");
    // Turns the state's dates into text for the picker and leaves an unset date unset.
    auto panelText = [&apiFormat](const std::optional<QDateTime> &date) {
        return date ? std::optional<QString>(date->toString(apiFormat)) : std::nullopt;
    };
    // The picker's callback can run after this view is gone, for example when the page is left
    // while the picker is open. The guarded pointer is then null and the choice is dropped.
    QPointer<WindowsTrafficView> self(this);
    runDetached(DateRangeFilter::showDesktop(
        this,
        [self](const QString &start, const QString &end) {
            // Wall-clock times, valid on a day whose daylight saving starts at midnight.
            const std::optional<QDateTime> from = DateRangeDraft::tryParse(start);
            const std::optional<QDateTime> to = DateRangeDraft::tryParse(end);
            // Both ends must parse; if either fails, no event is sent and the current filter
            // stays.
            if (self && from && to)
                self->bloc_->add(ApplyFiltersEvent{from, to});
        },
        QStringLiteral("Filter traffic"), panelText(state.fromDate), panelText(state.toDate),
        QDateTime::currentDateTime()));
}
