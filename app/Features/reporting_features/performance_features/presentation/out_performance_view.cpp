/*
 * Shows the outbound performance figures as one scrolling column: a spinner, an error with Retry,
 * a "no data" line, or a summary card followed by one card per agent. The column is built again
 * from the cubit's current state after each state change, so no figures are kept between renders.
 * Control runs from the cubit's signal through a queued call to render, which hands a builder to
 * the scroll's rebuild. Counts and durations that arrive as optional text pass through two small
 * formatters, so an absent value still shows as zero. The only request the view sends back is the
 * reload behind Retry.
 */
#include "Features/reporting_features/performance_features/presentation/out_performance_view.h"

#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/shared/presentation/compact_report_parts.h"
#include "Features/reporting_features/shared/presentation/report_cards.h"
#include "core/utils/run_detached.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QString outPerformanceDuration(const std::optional<QString> &seconds) {
    if (!seconds || seconds->isEmpty())
        return QStringLiteral("0s");
    bool read = false;
    const qlonglong value = seconds->toLongLong(&read);
    // Text such as "00:01:05" or "12.5" does not parse as a whole number and is shown as received.
    if (!read)
        return *seconds;
    // Integer division gives the minutes and the remainder the seconds: "3725" gives 62 and 5, so
    // "62m 5s", while "45" gives 0 minutes and falls into the seconds-only form below.
    const qlonglong minutes = value / 60;
    const qlonglong rest = value % 60;
    if (minutes <= 0)
        return QStringLiteral("%1s").arg(rest);
    return QStringLiteral("%1m %2s").arg(minutes).arg(rest);
}

namespace {

const QColor outAccent(0x5F, 0xB1, 0x41);

// The value in bold over its label, centred.
QWidget *outStatistic(const QString &value, const QString &label, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("outStatistic"));
    // Value and label are two separate labels, so the box carries both as one accessible name,
    // such as "Busy Calls: 12".
    box->setAccessibleName(label + QStringLiteral(": ") + value);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    for (QLabel *line :
         {compact_report::text(value, 15, true, false, box), compact_report::text(label, 11, false, true, box)}) {
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
    }
    return box;
}

QWidget *outStatisticRow(const QList<std::pair<QString, QString>> &items, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // The pairs hold the label first, while outStatistic takes the value first. Equal stretch
    // gives the items equal shares of the row, and a lone item, such as the average duration, gets
    // the full width.
    for (const auto &[label, value] : items)
        line->addWidget(outStatistic(value, label, row), 1);
    return row;
}

// Only an absent value becomes "0"; text that is present, even empty, is shown unchanged.
QString outCountText(const std::optional<QString> &value) { return value.value_or(QStringLiteral("0")); }

} // namespace

OutPerformanceView::OutPerformanceView(DisplayPerformanceCubit *cubit, QWidget *parent)
    : QWidget(parent), cubit_(cubit), scroll_(compact_report::CompactDashboardScroll::filling(this, {})) {
    setObjectName(QStringLiteral("OutPerformanceView"));
    // Rebuilt on a later turn: a change may come from a part of the view being rebuilt.
    connect(
        cubit_, &CubitBase::stateChanged, this, [this] { render(); }, Qt::QueuedConnection);
    // The signal reports later changes only, so the state already held is drawn here. scroll_ must
    // exist by now, which the initialiser list ensures.
    render();
}

void OutPerformanceView::render() {
    const DisplayPerformanceState &state = cubit_->state();
    const auto &data = state.outPerformanceData;
    const bool hasData = data.has_value();
    // Points into the cubit's state instead of copying it, and is null when either the answer or
    // the data inside it is absent.
    const performance::OutPerformanceData *body = hasData && data->data ? &*data->data : nullptr;
    // The failure of the outbound report, or of the latest operation.
    const std::optional<QString> error = state.outboundError ? state.outboundError : state.error;
    // The builder captures render's locals by reference, so it has to run before render returns.
    // The Retry handler is called later and therefore captures only this.
    scroll_->rebuild([&](QVBoxLayout *column, QWidget *content) {
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        // Tested before the error, so a first load that is being retried shows the spinner even
        // while an earlier error is still in the state. With data present both tests fail and the
        // figures are drawn.
        if (state.isLoading && !hasData) {
            column->addStretch(1);
            column->addWidget(crm_page::spinner(36, outAccent, content), 0, Qt::AlignHCenter);
            column->addStretch(1);
            return;
        }
        if (error && !hasData) {
            // Retry keeps the filters in effect, as the page's own Retry does.
            column->addWidget(crm_page::errorView(
                                  QString(), *error, [this] { runDetached(cubit_->reloadOutbound()); }, content),
                              1);
            return;
        }
        // An absent answer, an absent list and an empty list all end here, so totals that come
        // without agent rows are not shown either.
        if (!body || !body->agentRows || body->agentRows->isEmpty()) {
            QLabel *none =
                compact_report::text(QStringLiteral("No out performance data available"), 15, false, true, content);
            none->setObjectName(QStringLiteral("outNoData"));
            none->setAlignment(Qt::AlignCenter);
            column->addStretch(1);
            column->addWidget(none);
            column->addStretch(1);
            return;
        }
        // Totals are optional on their own: without them the summary is left out and the agent
        // cards still follow.
        if (const auto &totals = body->totals) {
            auto *summary = new ReportSectionCard(report_icon::barChart, QStringLiteral("Out Performance Summary"),
                                                  QString(), outAccent, content);
            summary->setObjectName(QStringLiteral("outSummary"));
            summary->content()->addWidget(
                outStatisticRow({{QStringLiteral("Total Agents"), QString::number(totals->agentCount.value_or(0))},
                                 {QStringLiteral("Total Calls"), QString::number(totals->totalCalls.value_or(0))},
                                 {QStringLiteral("Answered Calls"), outCountText(totals->answeredCalls)}},
                                summary));
            summary->content()->addWidget(
                outStatisticRow({{QStringLiteral("Failed Calls"), outCountText(totals->failedCalls)},
                                 {QStringLiteral("No Answer"), outCountText(totals->noAnswerCalls)},
                                 {QStringLiteral("Busy Calls"), outCountText(totals->busyCalls)}},
                                summary));
            summary->content()->addWidget(outStatisticRow(
                {{QStringLiteral("Average Duration"), outPerformanceDuration(totals->avgDuration)}}, summary));
            column->addWidget(summary);
            column->addSpacing(24);
        }
        column->addWidget(compact_report::text(QStringLiteral("Agent Performance"), 17, true, false, content));
        column->addSpacing(10);
        // One card per row, in the order received. The dereference relies on the early return
        // above for an absent list.
        for (const performance::OutPerformanceDatum &row : *body->agentRows) {
            auto *card = new ReportSectionCard(nullptr, QString(), QString(), outAccent, content);
            card->setObjectName(QStringLiteral("outAgentCard"));
            auto *head = new QHBoxLayout;
            head->setSpacing(10);
            // An absent and an empty name both give the avatar letter "U"; otherwise it is the
            // first character in upper case, so "maria" gives "M".
            const QString name = row.agentName.value_or(QString());
            QLabel *avatar = compact_report::text(name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper(), 16,
                                                  true, false, card);
            avatar->setFixedSize(40, 40);
            avatar->setAlignment(Qt::AlignCenter);
            // A radius of 20 is half the fixed 40 px side, which turns the square label into a
            // circle; change the two together.
            avatar->setStyleSheet(
                QStringLiteral("QLabel { color: white; background: %1; border-radius: 20px; }").arg(outAccent.name()));
            head->addWidget(avatar);
            auto *names = new QVBoxLayout;
            names->setSpacing(2);
            QLabel *title =
                compact_report::text(row.agentName.value_or(QStringLiteral("Unknown User")), 14, true, false, card);
            title->setObjectName(QStringLiteral("outAgentName"));
            names->addWidget(title);
            names->addWidget(compact_report::text(
                QStringLiteral("Extension: ") + row.agentExt.value_or(QStringLiteral("N/A")), 12, false, true, card));
            head->addLayout(names, 1);
            head->addWidget(compact_report::text(QStringLiteral("Total: %1 calls").arg(row.totalCalls.value_or(0)), 13,
                                                 true, false, card));
            card->content()->addLayout(head);
            auto *divider = new QFrame(card);
            divider->setFixedHeight(1);
            // HexArgb writes the colour as #AARRGGBB, which keeps the border colour's
            // transparency; the default name() would drop it.
            divider->setStyleSheet(
                QStringLiteral("background: %1;").arg(ReportPalette::current().border.name(QColor::HexArgb)));
            card->content()->addWidget(divider);
            card->content()->addWidget(outStatisticRow({{QStringLiteral("Answered"), outCountText(row.answeredCalls)},
                                                        {QStringLiteral("Failed"), outCountText(row.failedCalls)},
                                                        {QStringLiteral("No Answer"), outCountText(row.noAnswerCalls)},
                                                        {QStringLiteral("Busy"), outCountText(row.busyCalls)}},
                                                       card));
            card->content()->addWidget(
                outStatisticRow({{QStringLiteral("Average Duration"), outPerformanceDuration(row.avgDuration)}}, card));
            // The date line is added only for a row that has a call date, so other cards end with
            // the average duration.
            if (row.callDate)
                card->content()->addWidget(
                    compact_report::text(QStringLiteral("Date: ") + *row.callDate, 12, false, true, card));
            column->addWidget(card);
            column->addSpacing(12);
        }
    });
}
