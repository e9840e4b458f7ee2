#include "Features/reporting_features/performance_features/presentation/windows_performance_view.h"
#include "Features/reporting_features/shared/presentation/report_layout.h"

#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/layout/presentation/workspace_look.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/performance_features/presentation/inbound_performance_report.h"
#include "Features/reporting_features/performance_features/presentation/outbound_performance_report.h"
#include "Features/reporting_features/performance_features/presentation/performance_filters.h"
#include "Features/reporting_features/performance_features/presentation/performance_look.h"
#include "Features/reporting_features/performance_features/presentation/performance_report_parts.h"
#include "Features/reporting_features/shared/presentation/report_cards.h"
#include "core/theme/active_theme.h"
#include "core/utils/off_thread.h"
#include "core/utils/run_detached.h"
#include "core/widgets/line_icon.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace look = performance_look;
using performance_parts::reportLabel;

namespace {

QString accentButtonStyle() {
    return QStringLiteral("QPushButton { color: white; border: none; border-radius: 10px; padding: 9px 18px; "
                          "font-weight: 600; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, "
                          "stop:1 %2); }")
        .arg(look::accent.name(), reportAlpha(look::accent, 0.7).name(QColor::HexArgb));
}

bool outboundHasFigures(const performance::OutPerformanceData &data) {
    return data.totals || !data.agentRows.value_or(QList<performance::OutPerformanceDatum>{}).isEmpty();
}

} // namespace

PerformanceReportView::PerformanceReportView(DisplayPerformanceCubit *cubit, Report report, QWidget *parent)
    : QWidget(parent), cubit_(cubit), report_(report), wash_([this](QPainter &painter, QSize size) {
          QLinearGradient wash(0, 0, 0, size.height());
          wash.setColorAt(0, washTop_);
          wash.setColorAt(1, washBottom_);
          painter.fillRect(QRect(QPoint(), size), wash);
      }) {
    const bool inbound = report == Report::inbound;
    setObjectName(inbound ? QStringLiteral("WindowsPerformanceView") : QStringLiteral("WindowsOutPerformanceView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 0);
    layout->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(32, 0, 32, 0);
    header->setSpacing(14);
    badge_ = new QLabel(this);
    badge_->setFixedSize(46, 46);
    badge_->setAlignment(Qt::AlignCenter);
    header->addWidget(badge_);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLabel(
        inbound ? QStringLiteral("Inbound Performance Analytics") : QStringLiteral("Outbound Performance"), this);
    title_->setObjectName(QStringLiteral("performanceTitle"));
    subtitle_ = new QLabel(inbound ? QStringLiteral("Live insights into agent, queue and service level metrics")
                                   : QStringLiteral("Connect rate, talk time and per-agent outbound activity"),
                           this);
    for (QLabel *label : {title_, subtitle_}) {
        label->setTextFormat(Qt::PlainText);
        crm_page::alignToStart(label);
        titles->addWidget(label);
    }
    header->addLayout(titles, 1);
    refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
    refresh_->setObjectName(QStringLiteral("performanceRefresh"));
    refresh_->setCursor(Qt::PointingHandCursor);
    refresh_->setIcon(QIcon(line_icon::pixmap(report_icon::refresh, 16, Qt::white, devicePixelRatioF(), 2.2)));
    refresh_->setStyleSheet(accentButtonStyle());
    header->addWidget(refresh_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    filterBar_ = new PerformanceFilterBar(cubit, !inbound, this);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(32, 0, 32, 0);
    barRow->addWidget(filterBar_);
    layout->addLayout(barRow);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("performanceProgress"));
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; } QProgressBar::chunk { "
                                            "background: %2; }")
                                 .arg(reportAlpha(look::accent, 0.2).name(QColor::HexArgb), look::accent.name()));
    progress_->hide();

    bodyHost_ = new QVBoxLayout;
    bodyHost_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bodyHost_, 1);

    connect(refresh_, &QPushButton::clicked, this, [this] { refresh(); });
    if (cubit_)
        connect(cubit_, &CubitBase::stateChanged, this, [this] { render(); });
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, [this] {
        restyle();
        renderBody(true);
    });
    restyle();
    render();

    fadeInReportPage(this);
}

bool PerformanceReportView::progressShown() const { return !progress_->isHidden(); }

bool PerformanceReportView::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    // The layout has placed the content by now (it handles these events first).
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        placeProgress();
    return handled;
}

// The bar lies in the middle of the gap between the filters and the content. In the layout it would push the
// content down and back each time a request starts and ends: the whole report laid out and painted again.
void PerformanceReportView::placeProgress() {
    const int gap = layout()->spacing();
    const int top = bodyHost_->geometry().top() - (gap + progress_->height()) / 2;
    progress_->setGeometry(0, std::max(0, top), width(), progress_->height());
    progress_->raise();
}

void PerformanceReportView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        renderBody(true);
}

void PerformanceReportView::paintEvent(QPaintEvent *event) {
    const WorkspaceLook workspace = WorkspaceLook::of(ActiveTheme::of());
    QColor tinted = workspace.page;
    tinted = QColor::fromRgbF(tinted.redF() * 0.97f + look::accent.redF() * 0.03f,
                              tinted.greenF() * 0.97f + look::accent.greenF() * 0.03f,
                              tinted.blueF() * 0.97f + look::accent.blueF() * 0.03f);
    if (washTop_ != workspace.page || washBottom_ != tinted) {
        washTop_ = workspace.page;
        washBottom_ = tinted;
        wash_.invalidate();
        wash_.setOpaque(washTop_.alpha() == 255 && washBottom_.alpha() == 255);
    }
    // The wash spans the page: a gradient fill of that size costs more than a report's own widgets, so it is
    // painted once per size and theme and copied after.
    QPainter painter(this);
    painter.drawPixmap(
        event->rect(), wash_.at(size(), devicePixelRatioF()),
        QRectF(event->rect().topLeft() * devicePixelRatioF(), event->rect().size() * devicePixelRatioF()));
    // A report is on its way and the loading view is on screen: the widgets are built in a later turn. Not while
    // the page fades in: any change under the fade paints the whole page again through it.
    const bool unbuilt = !figures_ || (figures_->isHidden() && bodyHost_->indexOf(figures_) < 0);
    if (body_ == Body::loading && unbuilt && !preparing_ && !graphicsEffect()) {
        preparing_ = true;
        QMetaObject::invokeMethod(
            this, [this] { prepareFigures(); }, Qt::QueuedConnection);
    }
}

// Building the report's widgets, laying them out and painting them the first time took 25 ms on the outbound
// page, in the turn its first answer arrived. They are built before it, empty, in one turn; laid out at the size
// they will show in, off screen, in the next; and their pictures are painted ahead a few at a time in the turns
// after that (their shared backgrounds and glyphs are then ready too). The answer's turn fills them in, shows
// them and paints what changed. Each of these turns costs a part of what that one turn cost.
void PerformanceReportView::prepareFigures() {
    if (figures_) { // built before the page was hidden, not laid out yet
        layOutFigures();
        return;
    }
    if (body_ != Body::loading) {
        preparing_ = false;
        return;
    }
    figures_ = report_ == Report::inbound ? static_cast<QWidget *>(new InboundPerformanceReport(this))
                                          : new OutboundPerformanceReport(this);
    figures_->hide();
    // Out of the layout until it is laid out: that must not move the loading view.
    figures_->setGeometry(bodyHost_->geometry());
    QMetaObject::invokeMethod(
        this, [this] { layOutFigures(); }, Qt::QueuedConnection);
}

void PerformanceReportView::layOutFigures() {
    // Not on a hidden page: Qt would show it for a moment to lay it out, beside what its parent shows instead.
    if (!figures_ || !figures_->isHidden() || bodyHost_->indexOf(figures_) >= 0 || !isVisible()) {
        preparing_ = false;
        return;
    }
    // Qt lays out a hidden widget, polished, before it renders it; one pixel of it is painted.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    figures_->render(&pixel, QPoint(), QRegion(0, 0, 1, 1));
    bodyHost_->addWidget(figures_);
    for (PaintedReportPiece *piece : figures_->findChildren<PaintedReportPiece *>())
        if (piece->isVisibleTo(figures_) &&
            figures_->rect().intersects(piece->geometry().translated(piece->parentWidget()->mapTo(figures_, QPoint()))))
            unpainted_ << piece;
    QMetaObject::invokeMethod(
        this, [this] { paintFiguresAhead(); }, Qt::QueuedConnection);
}

void PerformanceReportView::paintFiguresAhead() {
    // A few widgets a turn: a widget paints in well under a millisecond, and the turn stays short of a frame.
    QElapsedTimer turn;
    turn.start();
    while (!unpainted_.isEmpty() && figures_ && figures_->isHidden() && turn.elapsed() < 4) {
        if (const QPointer<PaintedReportPiece> piece = unpainted_.takeFirst())
            piece->paintAhead();
    }
    if (unpainted_.isEmpty() || !figures_ || !figures_->isHidden()) {
        unpainted_.clear();
        preparing_ = false;
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { paintFiguresAhead(); }, Qt::QueuedConnection);
}

void PerformanceReportView::restyle() {
    const ReportPalette palette = ReportPalette::current();
    title_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 22px; font-weight: 700; }").arg(palette.textPrimary.name()));
    subtitle_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(palette.textSecondary.name()));
    badge_->setStyleSheet(QStringLiteral("QLabel { border-radius: 14px; background: qlineargradient(x1:0, y1:0, "
                                         "x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                              .arg(look::accent.name(), reportAlpha(look::accent, 0.7).name(QColor::HexArgb)));
    badge_->setPixmap(line_icon::pixmap(report_ == Report::inbound ? report_icon::phoneIn : report_icon::phoneOut, 24,
                                        Qt::white, devicePixelRatioF(), 2));
    update();
}

// Retry: the report this page shows, with the filters its chips show.
void PerformanceReportView::retry() {
    if (!cubit_)
        return;
    runDetached(report_ == Report::inbound ? cubit_->reloadInbound() : cubit_->reloadOutbound());
}

// Refresh: the report the holder has active, the outbound one while it is switched to outbound.
void PerformanceReportView::refresh() {
    if (!cubit_)
        return;
    const bool outbound = report_ == Report::outbound || cubit_->state().isOutPerformance;
    runDetached(outbound ? cubit_->reloadOutbound() : cubit_->reloadInbound());
}

void PerformanceReportView::render() {
    if (!cubit_)
        return;
    filterBar_->render(cubit_->state());
    renderBody(false);
}

void PerformanceReportView::renderBody(bool rebuild) {
    if (!cubit_)
        return;
    const DisplayPerformanceState &state = cubit_->state();
    const bool inbound = report_ == Report::inbound;
    const bool hasAnswer = inbound ? state.performanceData.has_value() : state.outPerformanceData.has_value();
    const QString failure =
        (inbound ? state.inboundError : state.outboundError).value_or(state.error.value_or(QString()));
    Body next = Body::figures;
    if (!hasAnswer)
        next = state.isLoading || failure.isEmpty() ? Body::loading : Body::error;
    else if (inbound ? !state.report()
                     : !state.outPerformanceData->data || !outboundHasFigures(*state.outPerformanceData->data))
        next = Body::empty;
    const bool loadingOver = state.isLoading && hasAnswer;
    if (loadingOver != progressShown()) {
        if (loadingOver)
            placeProgress();
        progress_->setVisible(loadingOver);
    }
    const bool sameReport =
        inbound ? shownInbound_ == state.performanceData : shownOutbound_ == state.outPerformanceData;
    if (!rebuild && next == body_ && (next != Body::error || failure == shownFailure_) &&
        (next != Body::figures || sameReport))
        return;
    body_ = next;
    shownFailure_ = failure;
    // The report shown before may hold the last copy of its rows: they are freed on a worker.
    releaseOffThread(std::exchange(shownInbound_, inbound ? state.performanceData : std::nullopt));
    releaseOffThread(std::exchange(shownOutbound_, inbound ? std::nullopt : state.outPerformanceData));
    if (rebuild && figures_) {
        figures_->hide();
        figures_->deleteLater();
        figures_ = nullptr;
        unpainted_.clear();
    }
    if (stateView_) {
        // Hidden at once: a deferred delete would leave it laid out and painted beside the next view meanwhile.
        stateView_->hide();
        stateView_->deleteLater();
        stateView_ = nullptr;
    }
    if (next != Body::figures) {
        if (figures_)
            figures_->hide();
        stateView_ = stateView(next, failure);
        bodyHost_->addWidget(stateView_);
        stateView_->show();
        return;
    }
    if (figures_) {
        // The same widgets take the new values, so the change costs the widgets that show something else, not a
        // page built and painted anew.
        if (inbound)
            static_cast<InboundPerformanceReport *>(figures_)->setData(*state.performanceData->data);
        else
            static_cast<OutboundPerformanceReport *>(figures_)->setData(*state.outPerformanceData->data);
        if (bodyHost_->indexOf(figures_) < 0) // built ahead, and the answer came before it was painted
            bodyHost_->addWidget(figures_);
        figures_->show();
        return;
    }
    figures_ = inbound ? static_cast<QWidget *>(new InboundPerformanceReport(*state.performanceData->data, this))
                       : new OutboundPerformanceReport(*state.outPerformanceData->data, this);
    bodyHost_->addWidget(figures_);
    figures_->show();
}

QWidget *PerformanceReportView::stateView(Body body, const QString &failure) {
    const ReportPalette palette = ReportPalette::current();
    const bool inbound = report_ == Report::inbound;
    if (body == Body::loading)
        return crm_page::loadingView(inbound ? QStringLiteral("Loading performance data...")
                                             : QStringLiteral("Loading outbound performance…"),
                                     look::accent, this);
    auto *view = new QWidget(this);
    view->setObjectName(body == Body::error ? QStringLiteral("performanceError") : QStringLiteral("performanceEmpty"));
    auto *outer = new QVBoxLayout(view);
    outer->setContentsMargins(32, 16, 32, 32);
    auto *card = new ReportSectionCard(nullptr, QString(), QString(), QColor(), view);
    card->setMinimumWidth(380);
    card->setMaximumWidth(520);
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    QVBoxLayout *column = card->content();
    column->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    if (body == Body::error) {
        icon->setPixmap(line_icon::pixmap(report_icon::alert, 48, look::red, devicePixelRatioF(), 1.8));
        QLabel *title =
            reportLabel(inbound ? QStringLiteral("Failed to load performance data") : QStringLiteral("Failed to load"),
                        palette.textPrimary, 17, true, card);
        QLabel *detail = reportLabel(failure, palette.textSecondary, 13, false, card);
        detail->setObjectName(QStringLiteral("errorDetail"));
        detail->setWordWrap(true);
        if (!inbound)
            detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * 3 + 4);
        for (QLabel *label : {title, detail}) {
            label->setAlignment(Qt::AlignCenter);
            column->addWidget(label);
        }
        auto *button = new QPushButton(inbound ? QStringLiteral("Try Again") : QStringLiteral("Retry"), card);
        button->setObjectName(QStringLiteral("retryButton"));
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(QIcon(line_icon::pixmap(report_icon::refresh, 16, Qt::white, devicePixelRatioF(), 2.2)));
        button->setStyleSheet(accentButtonStyle());
        connect(button, &QPushButton::clicked, this, [this] { retry(); });
        column->addWidget(button, 0, Qt::AlignHCenter);
    } else {
        icon->setPixmap(line_icon::pixmap(report_icon::inbox, 48,
                                          inbound ? reportAlpha(palette.textSecondary, 0.5) : look::accent,
                                          devicePixelRatioF(), 1.8));
        QLabel *title = reportLabel(inbound ? QStringLiteral("No inbound performance data available")
                                            : QStringLiteral("No outbound performance data"),
                                    palette.textPrimary, 16, true, card);
        title->setObjectName(QStringLiteral("emptyTitle"));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        if (!inbound) {
            QLabel *hint = reportLabel(QStringLiteral("Try adjusting your date range or agent filter."),
                                       palette.textSecondary, 13, false, card);
            hint->setAlignment(Qt::AlignCenter);
            column->addWidget(hint);
        }
    }
    return view;
}
