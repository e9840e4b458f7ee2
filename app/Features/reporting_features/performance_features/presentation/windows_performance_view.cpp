#include "Features/reporting_features/performance_features/presentation/windows_performance_view.h"

#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/layout/presentation/workspace_look.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/performance_features/presentation/performance_texts.h"
#include "core/theme/active_theme.h"
#include "core/utils/run_detached.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVariantAnimation>

namespace {

const QColor performanceAccent(0x5F, 0xB1, 0x41);

WorkspaceLook performanceLook() { return WorkspaceLook::of(ActiveTheme::of()); }

QString colourText(const QColor &colour) { return colour.name(QColor::HexArgb); }

QString countText(const std::optional<int64_t> &count) {
    return count ? QLocale().toString(*count) : QStringLiteral("–");
}

QString countText(const std::optional<QString> &count) { return count ? *count : QStringLiteral("–"); }

QString percentText(double value) { return QString::number(value, 'f', 1) + QStringLiteral(" %"); }

// A figure with its caption in a bordered card.
QWidget *figureTile(const QString &caption, const QString &value, QWidget *parent) {
    const WorkspaceLook look = performanceLook();
    auto *tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("performanceFigure"));
    tile->setStyleSheet(
        QStringLiteral("QFrame#performanceFigure { background: %1; border: 1px solid %2; border-radius: "
                       "12px; }")
            .arg(colourText(look.panel), colourText(look.border)));
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(18, 14, 18, 14);
    auto *captionLabel = new QLabel(caption.toUpper(), tile);
    captionLabel->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 11px; font-weight: 600; }").arg(look.mutedText.name()));
    auto *valueLabel = new QLabel(value, tile);
    valueLabel->setObjectName(QStringLiteral("performanceFigureValue"));
    valueLabel->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 24px; font-weight: 700; }").arg(look.text.name()));
    crm_page::alignToStart(captionLabel);
    crm_page::alignToStart(valueLabel);
    layout->addWidget(captionLabel);
    layout->addWidget(valueLabel);
    return tile;
}

// A filter pill: the accent while active, with a clear mark when clear is given.
QWidget *filterChip(const QString &label, bool active, std::function<void()> open, std::function<void()> clear,
                    QWidget *parent) {
    const WorkspaceLook look = performanceLook();
    auto *chip = new QWidget(parent);
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *button = new QPushButton(label, chip);
    button->setObjectName(QStringLiteral("performanceChip"));
    button->setCursor(Qt::PointingHandCursor);
    QColor fill = performanceAccent;
    fill.setAlphaF(0.15);
    QColor edge = performanceAccent;
    edge.setAlphaF(0.5);
    button->setStyleSheet(
        active ? QStringLiteral("QPushButton { background: %1; border: 1.5px solid %2; border-radius: 12px; color: %3; "
                                "font-weight: 600; padding: 4px 14px; min-height: 20px; }")
                     .arg(colourText(fill), colourText(edge), performanceAccent.name())
               : QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; color: %3; "
                                "padding: 4px 14px; min-height: 20px; } QPushButton:hover { background: %4; }")
                     .arg(colourText(look.panel), colourText(look.border), look.text.name(), colourText(look.hover)));
    if (open)
        QObject::connect(button, &QPushButton::clicked, chip, std::move(open));
    else
        button->setCursor(Qt::ArrowCursor);
    layout->addWidget(button);
    if (active && clear) {
        auto *clearButton = new QPushButton(QStringLiteral("✕"), chip);
        clearButton->setObjectName(QStringLiteral("performanceChipClear"));
        clearButton->setFixedSize(22, 22);
        clearButton->setCursor(Qt::PointingHandCursor);
        clearButton->setStyleSheet(QStringLiteral("QPushButton { background: rgba(211, 47, 47, 38); color: #D32F2F; "
                                                  "border: none; border-radius: 11px; font-size: 11px; }"));
        QObject::connect(clearButton, &QPushButton::clicked, chip, std::move(clear));
        layout->addWidget(clearButton);
    }
    return chip;
}

// The active range as day/month/year - day/month/year; a restored range is read from its text.
QString rangeLabel(const DisplayPerformanceState &state) {
    if (!state.hasDateFilter)
        return {};
    std::optional<QDateTime> from = state.fromDate;
    std::optional<QDateTime> to = state.toDate;
    const QStringList ends = state.activeDateRange().value_or(QString()).split(QStringLiteral(" - "));
    if ((!from || !to) && ends.size() == 2) {
        from = QDateTime::fromString(ends[0], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        to = QDateTime::fromString(ends[1], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (!from || !to || !from->isValid() || !to->isValid())
        return {};
    return from->toString(QStringLiteral("d/M/yyyy")) + QStringLiteral(" - ") +
           to->toString(QStringLiteral("d/M/yyyy"));
}

// The chosen agent's name; a restored choice is looked up in the agent options.
std::optional<QString> agentLabel(const DisplayPerformanceState &state) {
    if (state.selectedAgentName)
        return state.selectedAgentName;
    const std::optional<QString> id = state.activeUserExt();
    if (id && state.agentUserList && state.agentUserList->agents)
        for (const AgentUser &agent : *state.agentUserList->agents)
            if (agent.id && QString::number(*agent.id) == *id)
                return agent.name;
    return std::nullopt;
}

// The same for the queue.
std::optional<QString> queueLabel(const DisplayPerformanceState &state) {
    if (state.selectedQueueName)
        return state.selectedQueueName;
    const std::optional<QString> id = state.activeGroupExt();
    if (id && state.groupsList && state.groupsList->groups)
        for (const Group &group : *state.groupsList->groups)
            if (group.id && QString::number(*group.id) == *id)
                return group.name;
    return std::nullopt;
}

void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

PerformanceReportView::PerformanceReportView(DisplayPerformanceCubit *cubit, Report report, QWidget *parent)
    : QWidget(parent), cubit_(cubit), report_(report) {
    setObjectName(report == Report::inbound ? QStringLiteral("WindowsPerformanceView")
                                            : QStringLiteral("WindowsOutPerformanceView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("performanceTitle"));
    subtitle_ = new QLabel(this);
    crm_page::alignToStart(title_);
    crm_page::alignToStart(subtitle_);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    header_ = header;
    layout->addLayout(header);

    filterBar_ = new QWidget(this);
    filterBar_->setObjectName(QStringLiteral("performanceFilterBar"));
    new QHBoxLayout(filterBar_);
    filterBar_->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(filterBar_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("performanceProgress"));
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    layout->addWidget(progress_);

    bodyHost_ = new QVBoxLayout;
    layout->addLayout(bodyHost_, 1);

    if (cubit_)
        connect(cubit_, &CubitBase::stateChanged, this, [this] { render(); });
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, [this] {
        body_ = Body::none;
        render();
    });
    render();

    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0);
    setGraphicsEffect(fade);
    auto *fadeIn = new QVariantAnimation(this);
    fadeIn->setDuration(600);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setEasingCurve(QEasingCurve::OutCubic);
    connect(fadeIn, &QVariantAnimation::valueChanged, fade,
            [fade](const QVariant &value) { fade->setOpacity(value.toDouble()); });
    connect(fadeIn, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}

void PerformanceReportView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) {
        body_ = Body::none;
        render();
    }
}

QString PerformanceReportView::text(const char *key, const char *english) const {
    return performanceText(this, key, english);
}

void PerformanceReportView::reload() {
    if (!cubit_)
        return;
    runDetached(report_ == Report::inbound ? cubit_->reloadInbound() : cubit_->reloadOutbound());
}

void PerformanceReportView::render() {
    const WorkspaceLook look = performanceLook();
    const bool inbound = report_ == Report::inbound;
    title_->setText(inbound ? text("performance_inbound_title", "Inbound Performance")
                            : text("performance_outbound_title", "Outbound Performance"));
    subtitle_->setText(
        inbound ? text("performance_inbound_subtitle", "Answer rate, service level and per-agent queue activity")
                : text("performance_outbound_subtitle", "Connect rate, talk time and per-agent outbound activity"));
    title_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 22px; font-weight: 700; }").arg(look.text.name()));
    subtitle_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
    // Rebuilt so that it takes the colours of the theme in effect.
    if (refresh_)
        refresh_->deleteLater();
    refresh_ = crm_page::textButton(text("performance_refresh", "Refresh"), this);
    refresh_->setObjectName(QStringLiteral("performanceRefresh"));
    connect(refresh_, &QPushButton::clicked, this, [this] { reload(); });
    header_->addWidget(refresh_, 0, Qt::AlignTop);
    setStyleSheet(QStringLiteral("PerformanceReportView { background: %1; }").arg(look.page.name()));
    renderFilters();
    renderBody();
}

void PerformanceReportView::renderFilters() {
    QLayout *bar = filterBar_->layout();
    clearLayout(bar);
    if (!cubit_)
        return;
    const DisplayPerformanceState &state = cubit_->state();
    const WorkspaceLook look = performanceLook();
    auto *caption = new QLabel(text("performance_filters", "Filters"), filterBar_);
    caption->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; }").arg(look.mutedText.name()));
    bar->addWidget(caption);
    QPointer<DisplayPerformanceCubit> cubit = cubit_;
    const QString range = rangeLabel(state);
    bar->addWidget(filterChip(
        range.isEmpty() ? text("performance_date_range", "Date Range") : range, state.hasDateFilter,
        [this] { chooseDates(); },
        [cubit] {
            if (cubit)
                runDetached(cubit->clearDateFilter());
        },
        filterBar_));
    // Agent and queue are chosen in their pickers; the bar shows the choice and clears it.
    if (state.hasAgentFilter)
        bar->addWidget(filterChip(
            agentLabel(state).value_or(text("performance_agent", "Agent")), true, {},
            [cubit] {
                if (cubit)
                    runDetached(cubit->clearAgentFilter());
            },
            filterBar_));
    if (report_ == Report::inbound && state.hasQueueFilter)
        bar->addWidget(filterChip(
            queueLabel(state).value_or(text("performance_queue", "Queue")), true, {},
            [cubit] {
                if (cubit)
                    runDetached(cubit->clearQueueFilter());
            },
            filterBar_));
    const bool anyActive =
        state.hasDateFilter || state.hasAgentFilter || (report_ == Report::inbound && state.hasQueueFilter);
    if (anyActive) {
        QPushButton *clearAll = crm_page::textButton(text("performance_clear_all", "Clear All"), filterBar_);
        clearAll->setObjectName(QStringLiteral("performanceClearAll"));
        connect(clearAll, &QPushButton::clicked, this, [cubit] {
            if (cubit)
                runDetached(cubit->clearAllFilters());
        });
        bar->addWidget(clearAll);
    }
    static_cast<QHBoxLayout *>(bar)->addStretch(1);
}

void PerformanceReportView::chooseDates() {
    if (!cubit_)
        return;
    const DisplayPerformanceState &state = cubit_->state();
    auto panelText = [](const std::optional<QDateTime> &date) -> std::optional<QString> {
        return date ? std::optional<QString>(date->toString(QStringLiteral("yyyy-M-d HH:mm:ss"))) : std::nullopt;
    };
    QPointer<DisplayPerformanceCubit> cubit = cubit_;
    const QString title = report_ == Report::inbound
                              ? text("performance_inbound_date_title", "Filter inbound performance")
                              : text("performance_outbound_date_title", "Filter outbound performance");
    runDetached(DateRangeFilter::showDesktop(
        this,
        [cubit](const QString &start, const QString &end) {
            if (cubit)
                runDetached(cubit->filterByDateRange(PerformanceService::filterDateText(start),
                                                     PerformanceService::filterDateText(end)));
        },
        title, panelText(state.fromDate), panelText(state.toDate), QDateTime::currentDateTime()));
}

void PerformanceReportView::renderBody() {
    if (!cubit_)
        return;
    const DisplayPerformanceState &state = cubit_->state();
    const bool inbound = report_ == Report::inbound;
    const bool hasAnswer = inbound ? state.performanceData.has_value() : state.outPerformanceData.has_value();
    const std::optional<QString> &failure = inbound ? state.inboundError : state.outboundError;
    Body next = Body::figures;
    if (!hasAnswer)
        next = failure ? Body::error : Body::loading;
    else if (inbound ? !state.report()
                     : !state.outPerformanceData->data || (!state.outPerformanceData->data->totals &&
                                                           state.outPerformanceData->data->agentRows
                                                               .value_or(QList<performance::OutPerformanceDatum>{})
                                                               .isEmpty()))
        next = Body::empty;
    progress_->setVisible(state.isLoading && hasAnswer);
    if (next == body_ && next != Body::figures && (next != Body::error || failure == shownFailure_))
        return;
    body_ = next;
    shownFailure_ = failure;
    if (bodyView_)
        bodyView_->deleteLater();
    switch (next) {
    case Body::loading:
        bodyView_ =
            crm_page::loadingView(inbound ? text("performance_inbound_loading", "Loading performance…")
                                          : text("performance_outbound_loading", "Loading outbound performance…"),
                                  this);
        break;
    case Body::error:
        bodyView_ = crm_page::errorView(
            text("performance_failed", "Failed to load"), failure.value_or(QString()), [this] { reload(); }, this);
        break;
    case Body::empty:
        bodyView_ = crm_page::messageView(
            inbound ? text("performance_inbound_empty", "No performance data")
                    : text("performance_outbound_empty", "No outbound performance data") + QLatin1Char('\n') +
                          text("performance_outbound_empty_hint", "Try adjusting your date range or agent filter."),
            this);
        break;
    case Body::figures:
    case Body::none:
        bodyView_ = figuresView();
        break;
    }
    bodyHost_->addWidget(bodyView_);
}

QWidget *PerformanceReportView::figuresView() {
    return report_ == Report::inbound ? inboundFigures() : outboundFigures();
}

QWidget *PerformanceReportView::inboundFigures() {
    const performance::Report &report = *cubit_->state().report();
    auto *view = new QWidget(this);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tiles = new QGridLayout;
    tiles->setSpacing(14);
    tiles->addWidget(
        figureTile(text("performance_total_calls", "Total Calls"), countText(report.overallTotalCalls), view), 0, 0);
    tiles->addWidget(figureTile(text("performance_answered", "Answered"), countText(report.overallAnsweredCalls), view),
                     0, 1);
    tiles->addWidget(figureTile(text("performance_answer_rate", "Answer Rate"),
                                percentText(cubit_->getAnswerRatePercentage()), view),
                     0, 2);
    tiles->addWidget(figureTile(text("performance_agents", "Agents"),
                                QLocale().toString(qsizetype(report.agents ? report.agents->size() : 0)), view),
                     0, 3);
    layout->addLayout(tiles);
    const WorkspaceLook look = performanceLook();
    const auto agents = cubit_->getAgentsByPerformance();
    for (qsizetype i = 0; i < std::min<qsizetype>(agents.size(), 6); ++i) {
        auto *row = new QLabel(
            QStringLiteral("%1   ·   %2").arg(agents[i].first, countText(agents[i].second.agentCalls)), view);
        row->setObjectName(QStringLiteral("performanceAgentRow"));
        row->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 14px; padding: 6px 2px; border-bottom: 1px solid %2; }")
                .arg(look.text.name(), colourText(look.border)));
        crm_page::alignToStart(row);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    return view;
}

QWidget *PerformanceReportView::outboundFigures() {
    const performance::OutPerformanceData &data = *cubit_->state().outPerformanceData->data;
    const performance::OutPerformanceTotal totals = data.totals.value_or(performance::OutPerformanceTotal{});
    const double total = double(totals.totalCalls.value_or(0));
    const double answered = totals.answeredCalls.value_or(QStringLiteral("0")).toDouble();
    const double connectRate = total < 1 ? 0 : answered / total * 100.0;
    auto *view = new QWidget(this);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tiles = new QGridLayout;
    tiles->setSpacing(14);
    tiles->addWidget(figureTile(text("performance_total_calls", "Total Calls"), countText(totals.totalCalls), view), 0,
                     0);
    tiles->addWidget(figureTile(text("performance_answered", "Answered"), countText(totals.answeredCalls), view), 0, 1);
    tiles->addWidget(figureTile(text("performance_connect_rate", "Connect Rate"), percentText(connectRate), view), 0,
                     2);
    tiles->addWidget(figureTile(text("performance_avg_talk", "Avg Talk"), countText(totals.avgTalkTime), view), 0, 3);
    layout->addLayout(tiles);
    layout->addStretch(1);
    return view;
}
