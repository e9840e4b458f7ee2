/*
 * Draws the filter bar of a performance page and runs the picker dialog behind its agent and queue
 * chips. State comes in through render(), which hands each chip a label, an active flag and a
 * clear action; taps and clear marks go out as detached cubit calls and leave the chips' labels
 * alone until the next render(). The date chip opens a shared date panel, while the others open
 * PerformanceOptionDialog, which loads its options once and rebuilds its rows in showList() after
 * the load, a search edit or a tap. Cubit calls and dialogs can outlast the widget that began
 * them, so callbacks hold a QPointer and test it before use.
 */
#include "Features/reporting_features/performance_features/presentation/performance_filters.h"

#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/performance_features/presentation/performance_look.h"
#include "Features/reporting_features/shared/presentation/report_paint.h"
#include "core/utils/run_detached.h"
#include "core/widgets/line_icon.h"
#include "core/widgets/modal_barrier.h"
#include "core/widgets/overlay_layer.h"
#include "core/widgets/progress_animation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

using namespace std::chrono_literals;
namespace look = performance_look;

namespace {

// Mixes each channel, alpha included, in a straight line: t = 0 gives from and t = 1 gives to. An
// alpha going from 1 to 0.15 is 0.575 at t = 0.5. Nothing is clamped here, so t has to stay within
// 0 to 1.
QColor blendedColour(const QColor &from, const QColor &to, qreal t) {
    return QColor::fromRgbF(
        from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
        from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// Shared by sizeHint() and paintEvent(), so the width is measured with the same face and pixel
// size that is drawn. A change made in only one of those places would cut labels short.
QFont chipFont(const QWidget *widget, bool bold) {
    QFont font = widget->font();
    font.setPixelSize(13);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return font;
}

} // namespace

PerformanceFilterChip::PerformanceFilterChip(const char *icon, ClearMark mark, QWidget *parent)
    : QWidget(parent), icon_(icon), mark_(mark), hover_(new ProgressAnimation(200ms, this)),
      activation_(new ProgressAnimation(200ms, this)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(36);
    // update() is overloaded, so qOverload picks the version without arguments. The signal only
    // asks for a repaint; paintEvent() reads the current progress from the animation itself.
    connect(hover_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(activation_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Stores the new look and starts the colour change when the active flag flips. This overload hides
// QWidget::show() for calls made on a chip, so showing the widget itself needs the qualified base
// name.
void PerformanceFilterChip::show(const QString &label, bool active, std::function<void()> clear) {
    // Has to be read before clear_ is replaced. Two std::function objects can't be compared, so
    // only gaining or losing the action counts as a visible change; a new action of the same
    // presence is stored without a repaint.
    const bool hadClear = bool(clear_);
    clear_ = active ? std::move(clear) : std::function<void()>();
    const bool changed = label != label_ || active != active_ || hadClear != bool(clear_);
    // Compared while active_ still holds the old value; after the assignment below, the flip would
    // go unnoticed and the chip would not animate.
    if (active != active_)
        activation_->animateTo(active);
    label_ = label;
    active_ = active;
    if (changed) {
        // The label and the end mark both feed sizeHint(), so the layout has to ask for the width
        // again; update() alone would repaint the chip at its old size.
        updateGeometry();
        update();
    }
}

// Measures the label in the bold face even when idle, so turning active does not make the text
// outgrow the chip. A 70 px label gives 14 + 16 + 8 + 70 + 8 + 20 + 10 = 146 px with an end mark
// and 126 px without.
QSize PerformanceFilterChip::sizeHint() const {
    const int text = QFontMetrics(chipFont(this, true)).horizontalAdvance(label_);
    const bool endMark = clear_ || mark_ == ClearMark::redDisc;
    return QSize(14 + 16 + 8 + text + 8 + (endMark ? 20 : 0) + 10, 36);
}

// A 20 px square, 10 px in from the trailing edge and centred vertically: x = 116, y = 8 in a chip
// 146 px wide. visualRect mirrors it on a right-to-left page, and painting and hit testing both
// use it, so mark and click target stay together.
QRect PerformanceFilterChip::clearArea() const {
    const QRect box(width() - 30, (height() - 20) / 2, 20, 20);
    return QStyle::visualRect(layoutDirection(), rect(), box);
}

namespace {

// A chip's icon from the shared cache of drawn icons: drawn from its outline at every paint, the three chips' icons
// took a fifth of painting a report page.
void paintChipIcon(QPainter &painter, const QRect &box, const char *outline, const QColor &colour, qreal stroke,
                   qreal ratio) {
    // Only the box's width sets the icon size, so callers pass square boxes; another shape would
    // stretch the pixmap.
    painter.drawPixmap(box, line_icon::pixmap(outline, box.width(), colour, ratio, stroke));
}

} // namespace

void PerformanceFilterChip::paintEvent(QPaintEvent *) {
    const ReportPalette palette = ReportPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two animations are layered: hover shades the idle fill first, then activation blends
    // that result towards the accent. At on = 1 the hover part has no weight left, so an active
    // chip's fill does not react to the pointer.
    const qreal on = activation_->curved(QEasingCurve::OutCubic);
    const QColor idleFill = blendedColour(palette.cardBg, reportAlpha(palette.border, 0.5), hover_->value());
    const QColor fill = blendedColour(idleFill, reportAlpha(look::accent, 0.15), on);
    const QColor edge = blendedColour(palette.border, reportAlpha(look::accent, 0.5), on);
    // Inset by half of the widest pen, 1.5 px, so the outline falls inside the widget and is not
    // cut at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(edge, active_ ? 1.5 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor iconColour = blendedColour(palette.textSecondary, look::accent, on);
    // The outbound chip writes an idle label in the secondary colour, the inbound one in the primary.
    const QColor idleText = mark_ == ClearMark::accentCross ? palette.textSecondary : palette.textPrimary;
    const QColor textColour = blendedColour(idleText, look::accent, on);
    // The 16 px icon sits at y = 10, the middle of the 36 px height. Positions here are written
    // for left-to-right and mirrored by visualRect.
    const QRect iconBox = QStyle::visualRect(layoutDirection(), rect(), QRect(14, 10, 16, 16));
    paintChipIcon(painter, iconBox, icon_, iconColour, 2, devicePixelRatioF());
    const QFont font = chipFont(this, active_);
    painter.setFont(font);
    // Labels are English dates and names: kept in their own order on a right-to-left page.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setPen(textColour);
    const bool endMark = clear_ || mark_ == ClearMark::redDisc;
    // Text starts at 38, after the 14 px margin, 16 px icon and 8 px gap. With an end mark it
    // stops 34 px short: 10 px margin, 20 px mark and 4 px gap. A chip of 146 px so leaves 74 px
    // for a 70 px label; a narrower one elides it.
    const QRect textBox =
        QStyle::visualRect(layoutDirection(), rect(), QRect(38, 0, width() - 38 - (endMark ? 34 : 14), height()));
    painter.drawText(textBox, QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter),
                     QFontMetrics(font).elidedText(label_, Qt::ElideRight, textBox.width()));
    const QRect end = clearArea();
    // An accentCross chip without a clear action draws nothing at its end, which is why sizeHint()
    // and the text box reserve room only for a clear action or the redDisc style.
    if (clear_) {
        if (mark_ == ClearMark::redDisc) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(reportAlpha(look::red, 0.15));
            painter.drawEllipse(end);
            paintChipIcon(painter, end.adjusted(5, 5, -5, -5), report_icon::close, look::red, 2.4, devicePixelRatioF());
        } else {
            paintChipIcon(painter, end.adjusted(3, 3, -3, -3), report_icon::close, look::accent, 2.4,
                          devicePixelRatioF());
        }
    } else if (mark_ == ClearMark::redDisc) {
        paintChipIcon(painter, end.adjusted(3, 3, -3, -3), report_icon::chevronDown, iconColour, 2,
                      devicePixelRatioF());
    }
}

// Acts on release, and only if the pointer is still over the chip, so dragging off cancels the
// click. The clear mark is tested first; its target grows by 4 px a side to 28 px square, and a
// hit there does not also run the tap.
void PerformanceFilterChip::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (clear_ && clearArea().adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
        // Runs a copy, because clearing can lead to a new render() and so to show() replacing
        // clear_, which would destroy the function while it is still running. The tap below is
        // copied for the same reason.
        std::function<void()> clear = clear_;
        clear();
    } else if (tap_) {
        std::function<void()> tap = tap_;
        tap();
    }
}

void PerformanceFilterChip::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    hover_->forward();
}

void PerformanceFilterChip::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    hover_->reverse();
}

// Builds the fixed parts and wires the taps. Chips have no label yet and Clear All has not been
// hidden, so render() has to run before the bar shows the real filter state.
PerformanceFilterBar::PerformanceFilterBar(DisplayPerformanceCubit *cubit, bool outbound, QWidget *parent)
    : QWidget(parent), cubit_(cubit), outbound_(outbound), badge_(new QLabel(this)),
      caption_(new QLabel(QStringLiteral("Filters"), this)), divider_(new QWidget(this)),
      clearAll_(new QPushButton(QStringLiteral("Clear All"), this)) {
    setObjectName(QStringLiteral("performanceFilterBar"));
    const auto mark =
        outbound ? PerformanceFilterChip::ClearMark::accentCross : PerformanceFilterChip::ClearMark::redDisc;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    badge_->setFixedSize(36, 36);
    badge_->setAlignment(Qt::AlignCenter);
    divider_->setFixedSize(1, 24);
    row->addWidget(badge_);
    row->addWidget(caption_);
    row->addWidget(divider_);
    // Created without a parent because the scroll area takes ownership in setWidget() below.
    // Holding the chips in their own widget lets them scroll sideways on a narrow page while the
    // badge, caption and Clear All stay in place.
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(12);
    date_ = new PerformanceFilterChip(report_icon::calendar, mark, chips);
    agent_ = new PerformanceFilterChip(report_icon::user, mark, chips);
    date_->setObjectName(QStringLiteral("dateChip"));
    agent_->setObjectName(QStringLiteral("agentChip"));
    chipRow->addWidget(date_);
    chipRow->addWidget(agent_);
    // On the outbound page queue_ stays null, so queueChip() returns null there and code touching
    // the queue chip has to test it, as render() does.
    if (!outbound) {
        queue_ = new PerformanceFilterChip(report_icon::layers, mark, chips);
        queue_->setObjectName(QStringLiteral("queueChip"));
        chipRow->addWidget(queue_);
        queue_->setTap([this] { chooseOption(true); });
    }
    chipRow->addStretch(1);
    auto *scroller = new QScrollArea(this);
    scroller->setWidget(chips);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setFixedHeight(40);
    scroller->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    row->addWidget(scroller, 1);
    clearAll_->setObjectName(QStringLiteral("clearAllFilters"));
    clearAll_->setCursor(Qt::PointingHandCursor);
    clearAll_->setIcon(QIcon(line_icon::pixmap(report_icon::close, 14, look::red, devicePixelRatioF(), 2.4)));
    clearAll_->setStyleSheet(QStringLiteral("QPushButton { color: #D32F2F; background: transparent; border: none; "
                                            "font-weight: 600; padding: 6px 10px; } QPushButton:hover { background: "
                                            "rgba(211, 47, 47, 25); border-radius: 8px; }"));
    row->addWidget(clearAll_);
    date_->setTap([this] { chooseDates(); });
    agent_->setTap([this] { chooseOption(false); });
    connect(clearAll_, &QPushButton::clicked, this, [this] {
        if (cubit_)
            runDetached(cubit_->clearAllFilters());
    });
    restyle();
}

// Style sheets carry fixed colour text, so they are built again from the current palette and
// badgeActive_. The flag must be up to date before this call.
void PerformanceFilterBar::restyle() {
    const ReportPalette palette = ReportPalette::current();
    caption_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-weight: 700; font-size: 14px; }").arg(palette.textPrimary.name()));
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(palette.border.name(QColor::HexArgb)));
    const QColor fill = badgeActive_ ? reportAlpha(look::accent, 0.15) : palette.surfaceBg;
    badge_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 10px; }").arg(fill.name(QColor::HexArgb)));
    QPixmap icon = line_icon::pixmap(report_icon::filter, 18, badgeActive_ ? look::accent : palette.textSecondary,
                                     devicePixelRatioF(), 2);
    // The canvas grows by 8 logical px a side: an 18 px icon gets 26, or 52 device px at ratio 2,
    // and is drawn at (4, 4) to stay centred. The dot spans 17 to 25 across and its 2 px ring
    // reaches 26, exactly the canvas edge.
    if (badgeDot()) {
        // The green dot on the top right corner, ringed in the card colour.
        QPixmap marked(icon.size() + QSize(int(8 * icon.devicePixelRatio()), int(8 * icon.devicePixelRatio())));
        // Set before the painter opens, so the coordinates below are logical pixels and the same
        // numbers work at each screen scale.
        marked.setDevicePixelRatio(icon.devicePixelRatio());
        marked.fill(Qt::transparent);
        QPainter painter(&marked);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(QPointF(4, 4), icon);
        painter.setPen(QPen(palette.cardBg, 2));
        painter.setBrush(look::green);
        painter.drawEllipse(QRectF(17, 1, 8, 8));
        icon = marked;
    }
    badge_->setPixmap(icon);
}

// Brings chips, Clear All and badge in line with one state. It can be called repeatedly, since
// chips repaint only on a visible change and the badge is restyled only when it flips.
void PerformanceFilterBar::render(const DisplayPerformanceState &state) {
    QPointer<DisplayPerformanceCubit> cubit = cubit_;
    // Turns a cubit member function into a chip's clear action. The chip keeps the closure after
    // render() returns, so it captures a QPointer and does nothing once the cubit is gone.
    auto clearWith = [cubit](QCoro::Task<void> (DisplayPerformanceCubit::*clear)()) {
        return [cubit, clear] {
            if (cubit)
                runDetached((cubit.data()->*clear)());
        };
    };
    // Flag and text arrive separately, so both are needed for a specific label. A date filter that
    // is on without a range still shows the active chip with its clear mark, but under the plain
    // \"Date Range\" caption; agent and queue names work alike.
    const std::optional<QString> range = state.currentFilter ? state.currentFilter->dateRange : std::nullopt;
    date_->show(state.hasDateFilter && range ? look::dateRangeLabel(*range) : QStringLiteral("Date Range"),
                state.hasDateFilter, clearWith(&DisplayPerformanceCubit::clearDateFilter));
    agent_->show(state.hasAgentFilter && state.selectedAgentName ? *state.selectedAgentName : QStringLiteral("Agent"),
                 state.hasAgentFilter, clearWith(&DisplayPerformanceCubit::clearAgentFilter));
    if (queue_)
        queue_->show(state.hasQueueFilter && state.selectedQueueName ? *state.selectedQueueName
                                                                     : QStringLiteral("Queue"),
                     state.hasQueueFilter, clearWith(&DisplayPerformanceCubit::clearQueueFilter));
    // The queue flag is ignored on the outbound page, which has no queue chip. With only
    // hasQueueFilter set, the inbound bar shows Clear All and the outbound one does not.
    const bool active = state.hasDateFilter || state.hasAgentFilter || (!outbound_ && state.hasQueueFilter);
    clearAll_->setVisible(active);
    if (active != badgeActive_) {
        badgeActive_ = active;
        restyle();
    }
}

void PerformanceFilterBar::paintEvent(QPaintEvent *) {
    const ReportPalette palette = ReportPalette::current();
    QPainter painter(this);
    paintReportFrame(painter, this, 14, palette.cardBg, palette.border);
}

// Opens the date panel filled with the state's current dates. Dates pass through panelDateText on
// the way in, and the picked ends through filterDateText on the way to the cubit.
void PerformanceFilterBar::chooseDates() {
    if (!cubit_)
        return;
    const DisplayPerformanceState &state = cubit_->state();
    // The panel's callback runs later, when the bar may already be gone, so it captures this
    // guarded pointer and not the bar.
    QPointer<DisplayPerformanceCubit> cubit = cubit_;
    const QString title =
        outbound_ ? QStringLiteral("Filter outbound performance") : QStringLiteral("Filter performance");
    runDetached(DateRangeFilter::showDesktop(
        this,
        [cubit](const QString &start, const QString &end) {
            if (cubit)
                runDetached(cubit->filterByDateRange(PerformanceService::filterDateText(start),
                                                     PerformanceService::filterDateText(end)));
        },
        title, look::panelDateText(state.fromDate), look::panelDateText(state.toDate), QDateTime::currentDateTime()));
}

// Opens the picker with the value now in force preselected: groupExt for a queue, userExt for an
// agent, nothing without a filter. The queue flag is tested before outbound_, and only the inbound
// bar ever passes true.
void PerformanceFilterBar::chooseOption(bool queue) {
    if (!cubit_)
        return;
    const std::optional<PerformanceFilter> &filter = cubit_->state().currentFilter;
    const std::optional<QString> current = filter ? (queue ? filter->groupExt : filter->userExt) : std::nullopt;
    const auto kind = queue       ? PerformanceOptionDialog::Kind::inboundQueue
                      : outbound_ ? PerformanceOptionDialog::Kind::outboundAgent
                                  : PerformanceOptionDialog::Kind::inboundAgent;
    PerformanceOptionDialog::open(this, cubit_, kind, current);
}

namespace performance_picker {

// One option of the picker: a letter badge, the name and a second line; highlighted when chosen.
class OptionRow : public QWidget {
public:
    // The name given here is the text on display, and it is also what shownNames(), highlighted()
    // and choose() report or match.
    OptionRow(QString name, QString mark, QString detail, bool chosen, std::function<void()> tap, QWidget *parent)
        : QWidget(parent), name_(std::move(name)), mark_(std::move(mark)), detail_(std::move(detail)), chosen_(chosen),
          tap_(std::move(tap)) {
        setFixedHeight(60);
        setCursor(Qt::PointingHandCursor);
    }
    const QString &name() const { return name_; }
    bool chosen() const { return chosen_; }
    // Runs the same action as a mouse click, which lets choose() select a row without an event.
    void tap() { tap_(); }

protected:
    void paintEvent(QPaintEvent *) override {
        const ReportPalette palette = ReportPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 3, -1, -3);
        painter.setPen(QPen(chosen_ ? look::accent : palette.border, chosen_ ? 2 : 1));
        painter.setBrush(chosen_ ? reportAlpha(look::accent, 0.1) : Qt::transparent);
        painter.drawRoundedRect(box, 10, 10);
        // The 32 px badge is centred in the 60 px row, (60 - 32) / 2 = 14, and mirrored on a
        // right-to-left page like the texts and the check mark.
        const QRect badge = QStyle::visualRect(layoutDirection(), rect(), QRect(12, 14, 32, 32));
        painter.setPen(Qt::NoPen);
        painter.setBrush(chosen_ ? look::accent : reportAlpha(look::accent, 0.15));
        painter.drawEllipse(badge);
        QFont font = this->font();
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(chosen_ ? Qt::white : look::accent);
        painter.drawText(badge, Qt::AlignCenter, mark_);
        // Text begins at 56 and 40 px are kept free at the end for the check mark, chosen or not,
        // so picking a row does not change where its name is elided. A row 448 px wide leaves 352
        // px.
        const int textWidth = width() - 56 - 40;
        const Qt::Alignment start = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(palette.textPrimary);
        painter.drawText(QStyle::visualRect(layoutDirection(), rect(), QRect(56, 10, textWidth, 22)), start,
                         QFontMetrics(font).elidedText(name_, Qt::ElideRight, textWidth));
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(palette.textSecondary);
        painter.drawText(QStyle::visualRect(layoutDirection(), rect(), QRect(56, 31, textWidth, 18)), start,
                         QFontMetrics(font).elidedText(detail_, Qt::ElideRight, textWidth));
        if (chosen_)
            line_icon::paint(painter, QStyle::visualRect(layoutDirection(), rect(), QRect(width() - 36, 20, 20, 20)),
                             report_icon::check, look::accent, 2.6);
    }
    // The action runs inside the row's own handler, so it must not delete the row at once; the one
    // built in showList() is queued for that reason.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            tap_();
    }

private:
    QString name_;
    QString mark_;
    QString detail_;
    bool chosen_;
    std::function<void()> tap_;
};

} // namespace performance_picker

using performance_picker::OptionRow;

// Builds the whole card first, then shows the loading state and starts the load. The selection in
// force is stored before any row exists, so the matching row is highlighted as soon as options
// arrive.
PerformanceOptionDialog::PerformanceOptionDialog(QWidget *host, DisplayPerformanceCubit *cubit, Kind kind,
                                                 std::optional<QString> current)
    : QDialog(host), cubit_(cubit), kind_(kind) {
    setObjectName(QStringLiteral("performanceOptionDialog"));
    // The dialog deletes itself when it ends, so a pointer returned by open() is good only until
    // then and load() has to guard itself across its wait.
    setAttribute(Qt::WA_DeleteOnClose);
    const bool outbound = kind == Kind::outboundAgent;
    const bool queue = kind == Kind::inboundQueue;
    // Inbound values are reduced to plain number text, because showList() compares them with
    // QString::number of an option's id: \" 042 \" becomes \"42\" and matches id 42, while \"abc\"
    // leaves nothing selected. The outbound value is kept as it came.
    if (outbound) {
        selectedValue_ = current;
    } else if (current) {
        bool read = false;
        const qlonglong id = current->trimmed().toLongLong(&read);
        if (read)
            selectedValue_ = QString::number(id);
    }
    const ReportPalette palette = ReportPalette::current();
    ModalBarrier::styleCard(this, palette.dark ? QColor(0x24, 0x24, 0x24) : QColor(Qt::white), palette.border);
    // sizeHint() returns this maximum, so these numbers set the card's natural size as well as its
    // limit.
    setMaximumSize(outbound ? 460 : 480, outbound ? 580 : 600);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);

    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("optionBand"));
    band->setStyleSheet(QStringLiteral("QFrame#optionBand { background: %1; border-top-left-radius: 16px; "
                                       "border-top-right-radius: 16px; }")
                            .arg(look::accent.name()));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(18, 14, 12, 14);
    auto *bandIcon = new QLabel(band);
    bandIcon->setPixmap(
        line_icon::pixmap(queue ? report_icon::layers : report_icon::user, 20, Qt::white, devicePixelRatioF(), 2));
    auto *title = new QLabel(queue ? QStringLiteral("Select Queue") : QStringLiteral("Select Agent"), band);
    title->setObjectName(QStringLiteral("optionTitle"));
    title->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 17px; font-weight: 700; }"));
    auto *closeButton = new QPushButton(band);
    closeButton->setObjectName(QStringLiteral("optionClose"));
    closeButton->setIcon(QIcon(line_icon::pixmap(report_icon::close, 16, Qt::white, devicePixelRatioF(), 2.4)));
    closeButton->setFixedSize(30, 30);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,40); border: none; "
                                              "border-radius: 15px; }"));
    bandRow->addWidget(bandIcon);
    bandRow->addWidget(title, 1);
    bandRow->addWidget(closeButton);
    column->addWidget(band);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("optionSearch"));
    search_->setPlaceholderText(queue      ? QStringLiteral("Search queues...")
                                : outbound ? QStringLiteral("Search agents…")
                                           : QStringLiteral("Search agents..."));
    search_->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: 1px solid %2; "
                                          "border-radius: 10px; padding: 8px 12px; font-size: 14px; }")
                               .arg(palette.textPrimary.name(), palette.border.name(QColor::HexArgb)));
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    auto *scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(16, 0, 16, 0);
    rowsLayout_->setSpacing(4);
    status_ = new QLabel(rows_);
    status_->setObjectName(QStringLiteral("optionStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    status_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 13px; padding: 24px; }").arg(palette.textSecondary.name()));
    spinner_ = crm_page::spinner(36, look::accent, rows_);
    // Spinner, status and stretch are the three lasting items of this layout. The stretch has to
    // stay last, because showList() inserts rows just before it.
    rowsLayout_->addWidget(spinner_, 0, Qt::AlignHCenter);
    rowsLayout_->addWidget(status_);
    rowsLayout_->addStretch(1);
    scroller->setWidget(rows_);
    column->addWidget(scroller, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 0, 16, 0);
    footer->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("optionCancel"));
    apply_ = new QPushButton(outbound ? QStringLiteral("Apply") : QStringLiteral("Apply Filter"), this);
    apply_->setObjectName(QStringLiteral("optionApply"));
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                                         "border-radius: 10px; padding: 8px 18px; font-weight: 600; }")
                              .arg(palette.textPrimary.name(), palette.border.name(QColor::HexArgb)));
    apply_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: "
                                         "10px; padding: 8px 18px; font-weight: 600; } QPushButton:disabled { "
                                         "background: %2; }")
                              .arg(look::accent.name(), reportAlpha(look::accent, 0.4).name(QColor::HexArgb)));
    for (QPushButton *button : {cancel, apply_})
        button->setCursor(Qt::PointingHandCursor);
    footer->addWidget(cancel);
    footer->addWidget(apply_);
    column->addLayout(footer);

    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(apply_, &QPushButton::clicked, this, [this] { applyChoice(); });
    // Outbound text is lowered here since keeps() compares it with lowered names. Inbound text
    // stays as typed: its comparison ignores case, and the \"No agents matching\" message repeats
    // it to the user.
    connect(search_, &QLineEdit::textChanged, this, [this, outbound](const QString &text) {
        searchText_ = outbound ? text.toLower() : text;
        showList();
    });
    // Shows the spinner and sets Apply before any answer is in. load() comes last because it ends
    // in showList(), which uses the widgets created above.
    showList();
    runDetached(load());
}

// Returns null, with nothing opened, when the context has no overlay host or the cubit is null;
// callers have to allow for that.
PerformanceOptionDialog *PerformanceOptionDialog::open(QWidget *context, DisplayPerformanceCubit *cubit, Kind kind,
                                                       std::optional<QString> current) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host || !cubit)
        return nullptr;
    auto *dialog = new PerformanceOptionDialog(host, cubit, kind, std::move(current));
    ModalBarrier::open(
        dialog, context,
        {0.5, true, kind == Kind::inboundQueue ? QStringLiteral("Select Queue") : QStringLiteral("Select Agent")});
    dialog->search_->setFocus(Qt::PopupFocusReason);
    return dialog;
}

// Fetches the options once and records success or failure for showList(). Results gather in
// locals, and members are written only after the check that the dialog still exists, because it
// can be closed and deleted during the wait.
QCoro::Task<void> PerformanceOptionDialog::load() {
    QPointer<PerformanceOptionDialog> self(this);
    QPointer<DisplayPerformanceCubit> cubit = cubit_;
    if (!cubit)
        co_return;
    QList<Option> options;
    bool failed = false;
    try {
        if (kind_ == Kind::inboundQueue) {
            const GroupsResponse groups = co_await cubit->getGroups();
            // An answer without a list counts as an empty one, so the picker reports that no
            // queues are available and not a failed load. Groups have no email to pass on.
            for (const Group &group : groups.groups.value_or(QList<Group>{}))
                options.append({group.id, group.name, std::nullopt});
        } else {
            const AgentUserResponse agents = co_await cubit->getAgentUsers();
            for (const AgentUser &agent : agents.agents.value_or(QList<AgentUser>{}))
                options.append({agent.id, agent.name, agent.email});
        }
    } catch (...) {
        // Catching here turns an error into a list state; the members stay untouched, since self
        // has not been checked yet at this point.
        failed = true;
    }
    if (!self)
        co_return;
    options_ = std::move(options);
    listState_ = failed ? ListState::failed : ListState::ready;
    showList();
}

// Decides whether an option passes the search. An outbound agent without a name is listed while
// the search is empty and drops out once text is typed, as its name counts as empty text.
bool PerformanceOptionDialog::keeps(const Option &option) const {
    if (kind_ == Kind::outboundAgent)
        return searchText_.isEmpty() || option.name.value_or(QString()).toLower().contains(searchText_);
    // An option without a name is never listed here.
    return option.name && option.name->contains(searchText_, Qt::CaseInsensitive);
}

// Rebuilds the list from options_, searchText_, selectedValue_ and listState_, so a change to one
// of them needs a call here to show.
void PerformanceOptionDialog::showList() {
    // Deletes the rows immediately, which also takes them out of the layout. It must therefore not
    // run from within a row's own mouse handler.
    qDeleteAll(rowList_);
    rowList_.clear();
    const bool outbound = kind_ == Kind::outboundAgent;
    const bool queue = kind_ == Kind::inboundQueue;
    // Depends on the selection alone: with a filter already in force, Apply is enabled while
    // options still load, or while the search hides the chosen row.
    apply_->setEnabled(selectedValue_.has_value());
    QString status;
    int shown = 0;
    spinner_->setVisible(listState_ == ListState::loading);
    // Only the inbound pickers have a failure text. A failed outbound load goes on to the loop
    // with no options and ends at \"No agents\".
    if (listState_ == ListState::failed && !outbound) {
        status = queue ? QStringLiteral("Failed to load queues") : QStringLiteral("Failed to load agents");
    } else if (listState_ != ListState::loading) {
        for (const Option &option : options_) {
            if (!keeps(option))
                continue;
            const QString name = option.name.value_or(QString());
            const QString value = option.id ? QString::number(*option.id) : QString();
            // Matched by id text, not by name, so agents with the same name stay apart. An option
            // without an id is never highlighted.
            const bool chosen = option.id && selectedValue_ == value;
            // First letter of the name in upper case, so \"anna\" gives \"A\". For inbound kinds
            // the \"Q\" and \"A\" fallbacks serve names that are present but empty, since keeps()
            // drops missing ones.
            QString mark = name.isEmpty() ? (outbound ? QStringLiteral("?")
                                             : queue  ? QStringLiteral("Q")
                                                      : QStringLiteral("A"))
                                          : name.left(1).toUpper();
            QString detail = outbound ? option.email.value_or(QString())
                                      : QStringLiteral("ID: ") + (option.id ? value : QStringLiteral("N/A"));
            // Stays empty for an option without an id, so tapping such a row clears the selection
            // and disables Apply.
            const std::optional<QString> pickedValue = option.id ? std::optional<QString>(value) : std::nullopt;
            const std::optional<QString> pickedName = option.name;
            // Holds copies of the value and name, because the option and the row may be gone when
            // the queued part runs. With the dialog as context object, the call is dropped if the
            // dialog is deleted first.
            auto tap = [this, pickedValue, pickedName] {
                // Queued: the row goes away with the list it is in.
                QMetaObject::invokeMethod(
                    this,
                    [this, pickedValue, pickedName] {
                        selectedValue_ = pickedValue;
                        selectedName_ = pickedName;
                        showList();
                    },
                    Qt::QueuedConnection);
            };
            // \"Unknown\" is display text only: choose() finds the row by it, but the picked name
            // handed on to the cubit stays empty.
            auto *row = new OptionRow(outbound && !option.name ? QStringLiteral("Unknown") : name, mark, detail, chosen,
                                      tap, rows_);
            // Inserts just before the closing stretch, which keeps the options' order: with the
            // three lasting items the first row goes to index 2, and the next, at a count of four,
            // to index 3.
            rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
            rowList_ << row;
            ++shown;
        }
        if (shown == 0) {
            if (outbound)
                status = QStringLiteral("No agents");
            else if (!searchText_.isEmpty())
                status = (queue ? QStringLiteral("No queues matching \"") : QStringLiteral("No agents matching \"")) +
                         searchText_ + QLatin1Char('"');
            else
                status = queue ? QStringLiteral("No queues available") : QStringLiteral("No agents available");
        }
    }
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
}

QStringList PerformanceOptionDialog::shownNames() const {
    QStringList names;
    for (const OptionRow *row : rowList_)
        names << row->name();
    return names;
}

// isVisible() is also false while the dialog itself is hidden, so the text reads as empty then,
// even if a status has been set.
QString PerformanceOptionDialog::statusText() const { return status_->isVisible() ? status_->text() : QString(); }

// Looks at the rows on display, not at the selection: when the search hides the chosen option this
// is empty while selectedValue() still has its value.
std::optional<QString> PerformanceOptionDialog::highlighted() const {
    for (const OptionRow *row : rowList_)
        if (row->chosen())
            return row->name();
    return std::nullopt;
}

// Taps the first row with this name and returns whether there was one. The tap is queued, so
// selectedValue() and highlighted() change only after the event loop has run.
bool PerformanceOptionDialog::choose(const QString &name) {
    for (OptionRow *row : rowList_)
        if (row->name() == name) {
            row->tap();
            return true;
        }
    return false;
}

// Hands the choice to the cubit and closes without waiting for the result. The visibility test
// keeps a second trigger on an already closed card from applying the filter twice.
void PerformanceOptionDialog::applyChoice() {
    if (!selectedValue_ || !isVisible())
        return;
    if (cubit_) {
        // Both agent kinds share filterByAgent; only the queue picker filters by group.
        if (kind_ == Kind::inboundQueue)
            runDetached(cubit_->filterByGroup(*selectedValue_, selectedName_));
        else
            runDetached(cubit_->filterByAgent(*selectedValue_, selectedName_));
    }
    close();
}

// Hides QWidget::close() and ends through reject(), as applyChoice() does too, so the dialog's
// result code does not tell an applied choice from a cancelled one.
void PerformanceOptionDialog::close() { reject(); }

// The rows have no say in the size, so the card does not jump when options arrive or a search
// narrows them.
QSize PerformanceOptionDialog::sizeHint() const { return maximumSize(); }
