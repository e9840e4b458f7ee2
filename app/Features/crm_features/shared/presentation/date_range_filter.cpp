/*
 * Opens the date range panel inside a modal card and suspends the caller until that card has
 * closed. Both public entry points only pack their arguments into a config, whose first field
 * picks the dialog or the sheet form, and pass it to show. There the card is created, placed on
 * the window's barrier and awaited through its completer. The card may delete itself before the
 * caller resumes, so the coroutine and the queued completion each hold their own copy of that
 * completer.
 */
#include "Features/crm_features/shared/presentation/date_range_filter.h"

#include "core/theme/active_theme.h"
#include "core/widgets/modal_barrier.h"
#include "core/widgets/overlay_layer.h"

#include <QCoreApplication>
#include <QVBoxLayout>

QCoro::Task<void> DateRangeFilter::showDesktop(QWidget *context, OnApply onApply, QString title,
                                               std::optional<QString> initialStartDate,
                                               std::optional<QString> initialEndDate,
                                               std::optional<QDateTime> maxDate) {
    DateRangePanelConfig config{true,
                                std::move(title),
                                std::move(initialStartDate),
                                std::move(initialEndDate),
                                std::move(maxDate),
                                std::move(onApply)};
    QCoro::Task<void> shown = show(context, std::move(config));
    co_await std::move(shown);
}

// The end date comes before the start date in this parameter list, the reverse of showDesktop,
// while the config takes the start first. Both have the same type, so swapped arguments would
// still compile.
QCoro::Task<void> DateRangeFilter::showMobile(QWidget *context, std::optional<QString> initialEndDate,
                                              std::optional<QString> initialStartDate, std::optional<QDateTime> maxDate,
                                              OnApply onApply, QString title) {
    DateRangePanelConfig config{false,
                                std::move(title),
                                std::move(initialStartDate),
                                std::move(initialEndDate),
                                std::move(maxDate),
                                std::move(onApply)};
    QCoro::Task<void> shown = show(context, std::move(config));
    co_await std::move(shown);
}

DateRangeFilterDialog *DateRangeFilter::openDialog(const QWidget *context) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        return nullptr;
    // A closed card remains a child of the host until its deferred deletion runs, so only a
    // visible one counts as open.
    for (DateRangeFilterDialog *dialog : host->findChildren<DateRangeFilterDialog *>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

QCoro::Task<void> DateRangeFilter::show(QWidget *context, DateRangePanelConfig config) {
    // Without a host window the task completes at once and onApply is never called, which a caller
    // cannot tell from a cancelled dialog.
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        co_return;
    // Read before config is moved into the dialog, because the placement below still needs it.
    const bool desktop = config.isDesktop;
    auto *dialog = new DateRangeFilterDialog(host, std::move(config));
    Completer<bool> closed = dialog->closed();
    ModalBarrier::Options options;
    options.accessibleName = QStringLiteral("Close");
    options.placement = desktop ? ModalBarrier::Placement::centred : ModalBarrier::Placement::bottomSheet;
    ModalBarrier::open(dialog, context, options);
    // Nothing of this opening is touched once it has closed: the card and its barrier delete themselves.
    co_await closed;
}

DateRangeFilterDialog::DateRangeFilterDialog(QWidget *host, DateRangePanelConfig config)
    : QDialog(host), host_(host), isDesktop_(config.isDesktop),
      panel_(new DateRangeFilterPanel(std::move(config), this)) {
    setObjectName(QStringLiteral("dateRangeFilterDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    const ColorScheme &colors = ActiveTheme::of(host).colorScheme;
    QColor border = colors.primary;
    border.setAlphaF(isDesktop_ ? 0.18 : 0.15);
    if (isDesktop_) {
        ModalBarrier::styleCard(this, colors.surface, border, 24);
        setMaximumWidth(560);
    } else {
        // The sheet runs off the bottom edge: only its top corners are round, and only its top has a border.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("QDialog#dateRangeFilterDialog { background: %1; border: none; border-top: 1px "
                                     "solid %2; border-top-left-radius: 28px; border-top-right-radius: 28px; }")
                          .arg(colors.surface.name(), border.name(QColor::HexArgb)));
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(panel_);
    // The time editors sliding in or out change the height the card asks for.
    connect(panel_, &DateRangeFilterPanel::contentResized, this, [this] { updateGeometry(); });
    // Apply ends here as well, so the dialog's result code does not tell an applied range from a
    // cancelled one; only onApply does.
    connect(panel_, &DateRangeFilterPanel::closeRequested, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, &DateRangeFilterDialog::completeLater);
}

// Covers a card destroyed without finished, for example together with its host: the opener would
// otherwise wait forever.
DateRangeFilterDialog::~DateRangeFilterDialog() { completeLater(); }

// In a window 1000 high, content of 900 gets 860 as a dialog and stays 900 as a sheet, whose limit
// is 920. The 48 pixel margin decides only in low windows: at 300 high it allows 252, less than
// the 258 of the 86 % rule.
QSize DateRangeFilterDialog::sizeHint() const {
    const QSize content = panel_->sizeHint();
    const QSize room = host_ ? host_->size() : content;
    if (!isDesktop_)
        return {room.width(), std::min(content.height(), int(room.height() * 0.92))};
    // At most 560 wide and 86 % of the window high; the panel scrolls inside when its content is taller.
    return {std::min(content.width(), 560),
            std::min({content.height(), int(room.height() * 0.86), room.height() - 48})};
}

void DateRangeFilterDialog::completeLater() {
    if (closed_.isCompleted())
        return;
    // The opener resumes on a later turn of the event loop, never inside the panel's own handlers.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [closed = closed_]() mutable { closed.complete(true); }, Qt::QueuedConnection);
}
