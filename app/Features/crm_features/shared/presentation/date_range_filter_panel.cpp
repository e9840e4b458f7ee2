/*
 * Builds the date range panel and keeps its labels in step with a draft that holds the chosen
 * start, end and time-of-day choice. Presets, the calendar card, the time picker cards and the
 * switch change the draft and then call refresh, which rewrites the texts from it. The range
 * leaves the panel only when apply passes the draft's result to the config's callback. Closing is
 * merely requested through a signal, which the owner acts on. Colours, icons and style sheets are
 * handled apart from the draft in restyle, which runs at construction and again on palette or
 * direction changes.
 */
#include "Features/crm_features/shared/presentation/date_range_filter_panel.h"

#include "Features/crm_features/shared/presentation/date_range_pickers.h"
#include "core/theme/active_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/line_icon.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/wrap_layout.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Preset = DateRangeDraft::Preset;

// Fixes day names, month names and AM/PM to US English whatever the system locale is, like the
// panel's own fixed captions.
const QLocale englishText(QLocale::English, QLocale::UnitedStates);

namespace outline {
// These are the inner shapes of an SVG drawing, without the enclosing element. Widgets store their
// addresses as numbers in a property, so each has to remain a string that lives as long as the
// program.
const char *const filter = R"(<path d="M4 5h16l-6 7.5V19l-4 2v-8.5z"/>)";
const char *const calendar =
    R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 9.5h17M8 3v4M16 3v4"/>)";
const char *const calendarDay =
    R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 9.5h17M8 3v4M16 3v4M11 13h2v2h-2z"/>)";
const char *const history = R"(<path d="M4 12a8 8 0 1 0 2.4-5.7M4 4v5h5M12 8v4l3 2"/>)";
const char *const week =
    R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 9.5h17M8 3v4M16 3v4M7 14h10"/>)";
const char *const month =
    R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 9.5h17M8 3v4M16 3v4M7 13h10M7 16.5h6"/>)";
const char *const infinity = R"(<path d="M8 8.5a3.5 3.5 0 1 0 0 7c3 0 5-7 8-7a3.5 3.5 0 1 1 0 7c-3 0-5-7-8-7z"/>)";
const char *const edit = R"(<path d="M4 20h4L19 9l-4-4L4 16zM13.5 6.5l4 4"/>)";
const char *const arrowForward = R"(<path d="M5 12h14M13 6l6 6-6 6"/>)";
const char *const arrowBack = R"(<path d="M19 12H5M11 6l-6 6 6 6"/>)";
const char *const clock = R"(<circle cx="12" cy="12" r="8.5"/><path d="M12 7.5V12l3 2"/>)";
const char *const check = R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
const char *const close = R"(<path d="M6 6l12 12M18 6L6 18"/>)";
} // namespace outline

// The switch has no default case, which lets the compiler warn when a new preset is not handled;
// the calendar shape after it serves only values outside the listed ones.
const char *presetOutline(Preset preset) {
    switch (preset) {
    case Preset::today:
        return outline::calendarDay;
    case Preset::yesterday:
        return outline::history;
    case Preset::last7:
    case Preset::last30:
        return outline::week;
    case Preset::thisMonth:
        return outline::month;
    case Preset::allTime:
        return outline::infinity;
    }
    return outline::calendar;
}

// Chips are created and appended to presets_ in this order, while presetButton uses the enum's
// numeric value as the index. The order here therefore has to match the enum's declaration.
constexpr Preset allPresets[] = {Preset::today,  Preset::yesterday, Preset::last7,
                                 Preset::last30, Preset::thisMonth, Preset::allTime};

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

QString hexArgb(const QColor &color) { return color.name(QColor::HexArgb); }

// Returns an empty label of fixed size that only remembers its shape. The picture is drawn in
// restyle, so a new icon must also be added to iconLabels_ or be handled there by name, or it
// stays blank.
QLabel *iconLabel(QWidget *parent, const char *shape, int size) {
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setProperty("outline", QVariant::fromValue<quintptr>(quintptr(shape)));
    return label;
}

// Gives texts such as "Mon, Jan 5, 2026"; displayTime gives "9:05 AM", with no leading zero on the
// hour.
QString displayDate(const QDateTime &time) { return englishText.toString(time, QStringLiteral("ddd, MMM d, yyyy")); }
QString displayTime(const QDateTime &time) { return englishText.toString(time, QStringLiteral("h:mm AP")); }

} // namespace

QString DateRangeFilterPanel::presetLabel(Preset preset) {
    switch (preset) {
    case Preset::today:
        return QStringLiteral("Today");
    case Preset::yesterday:
        return QStringLiteral("Yesterday");
    case Preset::last7:
        return QStringLiteral("Last 7 days");
    case Preset::last30:
        return QStringLiteral("Last 30 days");
    case Preset::thisMonth:
        return QStringLiteral("This month");
    case Preset::allTime:
        return QStringLiteral("All time");
    }
    return {};
}

// The draft is initialised from config_ and not from the parameter, which has been moved from by
// then, so config_ has to be declared before draft_ in the class.
DateRangeFilterPanel::DateRangeFilterPanel(DateRangePanelConfig config, QWidget *parent)
    : QWidget(parent), config_(std::move(config)),
      draft_(config_.initialStartDate, config_.initialEndDate, config_.maxDate, Clock::instance().now()),
      timeAnim_(new ProgressAnimation(std::chrono::milliseconds(320), this)) {
    setObjectName(QStringLiteral("dateRangeFilterPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selector also reaches the body inside the viewport; without it the body could paint its
    // own background over that of the card.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new QWidget(scroll);
    body_ = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, config_.isDesktop ? 24 : 12, 24, 24);
    column->setSpacing(16);
    if (!config_.isDesktop) {
        auto *grabber = new QWidget(body);
        grabber->setObjectName(QStringLiteral("sheetGrabber"));
        grabber->setFixedSize(44, 5);
        column->addWidget(grabber, 0, Qt::AlignHCenter);
    }
    column->addWidget(buildHeader());
    column->addWidget(buildPresetChips());
    column->addWidget(buildRangeSummary());
    column->addWidget(buildTimeToggle());
    column->addWidget(buildTimeEditors());
    column->addWidget(buildActions());
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // The value is set before the signal is connected, so the opening state is applied by the one
    // direct call below and the editors do not slide in when the panel opens. That call, restyle
    // and refresh use widgets made by the build methods, so they must stay after them.
    timeAnim_->setValue(draft_.includeTime() ? 1 : 0);
    connect(timeAnim_, &ProgressAnimation::valueChanged, this, &DateRangeFilterPanel::followTimeAnimation);
    followTimeAnimation();
    restyle();
    refresh();
}

QWidget *DateRangeFilterPanel::buildHeader() {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *badge = new QLabel(header);
    // restyle finds this label by its name to paint the badge, so the name must be changed in both
    // places together.
    badge->setObjectName(QStringLiteral("filterBadge"));
    badge->setFixedSize(40, 40);
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(config_.title, header);
    subtitle_ = new QLabel(QStringLiteral("Pick a date range • time is optional"), header);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    close_ = new QPushButton(header);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setFixedSize(36, 36);
    close_->setCursor(Qt::PointingHandCursor);
    connect(close_, &QPushButton::clicked, this, &DateRangeFilterPanel::cancel);
    row->addWidget(close_, 0, Qt::AlignTop);
    return header;
}

QWidget *DateRangeFilterPanel::buildPresetChips() {
    auto *chips = new QWidget(this);
    QLayout *layout = nullptr;
    // The dialog wraps the chips into centred rows, which makes the body's height depend on its
    // width; sizeHint takes that into account. The sheet keeps them in a single row.
    if (config_.isDesktop) {
        layout = new WrapLayout(8, 8, chips, WrapLayout::RowAlignment::centre);
    } else {
        layout = new QHBoxLayout(chips);
        layout->setSpacing(8);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    for (const Preset preset : allPresets) {
        auto *chip = new QPushButton(presetLabel(preset), chips);
        chip->setObjectName(QStringLiteral("presetChip"));
        // The pointer is stored as an integer because the property system has no use for a raw
        // character pointer here; restyle casts it back.
        chip->setProperty("outline", QVariant::fromValue<quintptr>(quintptr(presetOutline(preset))));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, preset] { applyPreset(preset); });
        layout->addWidget(chip);
        presets_ << chip;
    }
    if (config_.isDesktop)
        return chips;
    // The sheet shows the chips in one row that scrolls sideways.
    auto *scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidget(chips);
    // Only a first height, taken before the chips have their style sheet. restyle sets it again
    // once padding and font weight are known.
    scroller->setFixedHeight(chips->sizeHint().height());
    return scroller;
}

QWidget *DateRangeFilterPanel::buildRangeSummary() {
    summary_ = new QWidget(this);
    summary_->setObjectName(QStringLiteral("rangeSummary"));
    summary_->setAttribute(Qt::WA_StyledBackground);
    summary_->setCursor(Qt::PointingHandCursor);
    // A plain widget has no clicked signal, so eventFilter turns a left-button release on the
    // summary into opening the calendar.
    summary_->installEventFilter(this);
    auto *column = new QVBoxLayout(summary_);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    // emplaceBack returns the stored element, so one expression both registers the label for
    // repainting in restyle and places it in the row.
    heading->addWidget(iconLabels_.emplaceBack(iconLabel(summary_, outline::calendar, 18)));
    auto *caption = new QLabel(QStringLiteral("DATE RANGE"), summary_);
    caption->setObjectName(QStringLiteral("summaryHeading"));
    heading->addWidget(caption);
    heading->addStretch();
    heading->addWidget(iconLabels_.emplaceBack(iconLabel(summary_, outline::edit, 18)));
    column->addLayout(heading);

    // Builds one end of the range and stores its two value labels through the reference
    // parameters, so that refresh can fill them later. They have no text until then.
    auto bubble = [this](const QString &label, QLabel *&date, QLabel *&time) {
        auto *box = new QWidget(summary_);
        box->setObjectName(QStringLiteral("rangeBubble"));
        box->setAttribute(Qt::WA_StyledBackground);
        // Mouse events pass through the bubble and its labels to the summary, whose filter handles
        // the click.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(12, 10, 12, 10);
        lines->setSpacing(2);
        auto *name = new QLabel(label, box);
        name->setObjectName(QStringLiteral("bubbleLabel"));
        date = new QLabel(box);
        date->setObjectName(QStringLiteral("bubbleDate"));
        time = new QLabel(box);
        time->setObjectName(QStringLiteral("bubbleTime"));
        lines->addWidget(name);
        lines->addWidget(date);
        lines->addWidget(time);
        return box;
    };
    auto *ends = new QHBoxLayout;
    ends->setSpacing(10);
    ends->addWidget(bubble(QStringLiteral("From"), fromDate_, fromTime_), 1);
    QLabel *arrow = iconLabel(summary_, outline::arrowForward, 20);
    // The name marks this icon in restyle, which turns the arrow round in a right-to-left window
    // and paints it muted instead of in the primary colour.
    arrow->setObjectName(QStringLiteral("rangeArrow"));
    ends->addWidget(iconLabels_.emplaceBack(arrow));
    ends->addWidget(bubble(QStringLiteral("To"), toDate_, toTime_), 1);
    column->addLayout(ends);
    return summary_;
}

QWidget *DateRangeFilterPanel::buildTimeToggle() {
    auto *toggle = new QWidget(this);
    auto *row = new QHBoxLayout(toggle);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(12);
    row->addWidget(iconLabels_.emplaceBack(iconLabel(toggle, outline::clock, 22)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(QStringLiteral("Include time of day"), toggle);
    name->setObjectName(QStringLiteral("toggleTitle"));
    toggleCaption_ = new QLabel(toggle);
    toggleCaption_->setObjectName(QStringLiteral("toggleCaption"));
    texts->addWidget(name);
    texts->addWidget(toggleCaption_);
    row->addLayout(texts, 1);
    switch_ = new RangeSwitch(toggle);
    // Checked before the signal is connected, so the initial state does not run through
    // setIncludeTime.
    switch_->setChecked(draft_.includeTime());
    connect(switch_, &QAbstractButton::toggled, this, &DateRangeFilterPanel::setIncludeTime);
    row->addWidget(switch_);
    return toggle;
}

QWidget *DateRangeFilterPanel::buildTimeEditors() {
    timeEditors_ = new QWidget(this);
    auto *row = new QHBoxLayout(timeEditors_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    startTime_ = new QPushButton(timeEditors_);
    endTime_ = new QPushButton(timeEditors_);
    for (QPushButton *editor : {startTime_, endTime_}) {
        editor->setObjectName(QStringLiteral("timeEditor"));
        editor->setCursor(Qt::PointingHandCursor);
        editor->setMinimumHeight(56);
        row->addWidget(editor, 1);
    }
    connect(startTime_, &QPushButton::clicked, this, [this] { pickTime(true); });
    connect(endTime_, &QPushButton::clicked, this, [this] { pickTime(false); });
    // followTimeAnimation casts the widget's effect to this type without checking it, so the two
    // have to change together. The widget owns the effect.
    timeEditors_->setGraphicsEffect(new QGraphicsOpacityEffect(timeEditors_));
    return timeEditors_;
}

QWidget *DateRangeFilterPanel::buildActions() {
    auto *actions = new QWidget(this);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(12);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), actions);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // The check and the text are laid out inside: a styled button places its own icon and text apart in a
    // right-to-left window.
    apply_ = new QPushButton(actions);
    apply_->setObjectName(QStringLiteral("applyButton"));
    // The button itself has no text, as its caption is a separate label, so assistive tools need
    // the name given here.
    apply_->setAccessibleName(QStringLiteral("Apply filter"));
    auto *content = new QHBoxLayout(apply_);
    content->setContentsMargins(16, 0, 16, 0);
    content->setSpacing(8);
    content->addStretch();
    QLabel *check = iconLabel(apply_, outline::check, 18);
    check->setObjectName(QStringLiteral("applyCheck"));
    auto *applyText = new QLabel(QStringLiteral("Apply filter"), apply_);
    applyText->setObjectName(QStringLiteral("applyText"));
    for (QLabel *part : {check, applyText}) {
        // Keeps the inner labels from taking clicks and hover that belong to the button.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->addWidget(part);
    }
    content->addStretch();
    for (QPushButton *button : {cancel_, apply_}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(44);
    }
    connect(cancel_, &QPushButton::clicked, this, &DateRangeFilterPanel::cancel);
    connect(apply_, &QPushButton::clicked, this, &DateRangeFilterPanel::apply);
    // The stretch factors give Apply about twice the width of Cancel.
    row->addWidget(cancel_, 1);
    row->addWidget(apply_, 2);
    return actions;
}

// The clock is read at each click, not when the panel opens, so "Today" chosen after midnight in a
// panel left open refers to the new day.
void DateRangeFilterPanel::applyPreset(Preset preset) {
    draft_.applyPreset(preset, Clock::instance().now());
    refresh();
}

// Covers the panel with the calendar and returns the card, which is a child of the panel. Days
// past the last selectable one are cut back for display only: with a last day of May 15, an end of
// May 20 is shown as May 15. The draft keeps May 20 until the agent picks days in the card.
RangeCalendarCard *DateRangeFilterPanel::openCalendar() {
    const QDateTime lastDay = draft_.calendarLastDay(Clock::instance().now());
    const QDate start = std::min(draft_.start().date(), lastDay.date());
    const QDate end = std::min(draft_.end().date(), lastDay.date());
    auto *card = new RangeCalendarCard(
        DateRangeDraft::firstCalendarDay(), lastDay.date(), start, end,
        [self = QPointer<DateRangeFilterPanel>(this)](QDate first, QDate last) {
            if (!self)
                return;
            self->draft_.setDays(first, last);
            self->refresh();
        },
        this);
    cover(card);
    return card;
}

// Serves both the switch and direct calls. Called with true while the switch is off, it checks the
// switch, whose toggled signal enters this method again; that inner call updates the draft, starts
// the animation and refreshes. Back in the outer call the draft already matches, so it returns and
// the work is done once.
void DateRangeFilterPanel::setIncludeTime(bool include) {
    if (switch_->isChecked() != include)
        switch_->setChecked(include); // comes back here through toggled
    if (draft_.includeTime() == include)
        return;
    draft_.setIncludeTime(include);
    timeAnim_->animateTo(include);
    refresh();
}

// Opens the time picker for the start when startEnd is true and for the end otherwise. Only the
// hour and minute picked are passed on to the draft, and the returned card is a child of the
// panel.
TimePickerCard *DateRangeFilterPanel::pickTime(bool startEnd) {
    const QDateTime &current = startEnd ? draft_.start() : draft_.end();
    auto *card = new TimePickerCard(
        startEnd ? QStringLiteral("Start time") : QStringLiteral("End time"), current.time(),
        [self = QPointer<DateRangeFilterPanel>(this), startEnd](QTime time) {
            if (!self)
                return;
            if (startEnd)
                self->draft_.setStartTime(time.hour(), time.minute());
            else
                self->draft_.setEndTime(time.hour(), time.minute());
            self->refresh();
        },
        this);
    cover(card);
    return card;
}

// Hands over the range at most once: the flag is set before the callback, so a second click, or a
// call made from inside the callback, returns early. The callback runs before closing is
// requested, and the panel must outlive it, because the signal is emitted afterwards.
void DateRangeFilterPanel::apply() {
    if (applied_)
        return;
    applied_ = true;
    const auto [start, end] = draft_.result();
    if (config_.onApply)
        config_.onApply(start, end);
    Q_EMIT closeRequested();
}

void DateRangeFilterPanel::cancel() { Q_EMIT closeRequested(); }

// Reads the labels and not the draft, so it answers what refresh last displayed: "Mon, Jan 5, 2026
// 9:05 AM" with times included, the date alone without them.
QString DateRangeFilterPanel::fromText() const {
    return draft_.includeTime() ? fromDate_->text() + QLatin1Char(' ') + fromTime_->text() : fromDate_->text();
}

QString DateRangeFilterPanel::toText() const {
    return draft_.includeTime() ? toDate_->text() + QLatin1Char(' ') + toTime_->text() : toDate_->text();
}

// Asks for visibility relative to the panel, so the answer is right even while the panel itself is
// not on screen.
bool DateRangeFilterPanel::timeEditorsShown() const { return timeEditors_->isVisibleTo(this); }

QPushButton *DateRangeFilterPanel::presetButton(Preset preset) const { return presets_.at(int(preset)); }

// Must follow every change of the draft, as nothing else updates these texts. The two time buttons
// are filled even while hidden, so they already show the right times when they slide in.
void DateRangeFilterPanel::refresh() {
    fromDate_->setText(displayDate(draft_.start()));
    toDate_->setText(displayDate(draft_.end()));
    fromTime_->setText(displayTime(draft_.start()));
    toTime_->setText(displayTime(draft_.end()));
    fromTime_->setVisible(draft_.includeTime());
    toTime_->setVisible(draft_.includeTime());
    toggleCaption_->setText(draft_.includeTime() ? QStringLiteral("Filtering by exact time window")
                                                 : QStringLiteral("Optional — full day will be used"));
    startTime_->setText(QStringLiteral("Start time\n") + displayTime(draft_.start()));
    endTime_->setText(QStringLiteral("End time\n") + displayTime(draft_.end()));
}

// Applies one step of the slide to the editors' height limit, opacity and visibility. With a
// natural height of 56 and a progress of 0.875 the limit is 49. The size hint ignores the maximum
// height set here, so the natural height stays the same from step to step.
void DateRangeFilterPanel::followTimeAnimation() {
    const qreal shown = timeAnim_->curved(QEasingCurve::OutCubic);
    const int natural = timeEditors_->sizeHint().height();
    timeEditors_->setMaximumHeight(int(natural * shown));
    static_cast<QGraphicsOpacityEffect *>(timeEditors_->graphicsEffect())->setOpacity(shown);
    // At zero the editors are hidden and not just flattened, so they also give up their spacing in
    // the column and cannot take the keyboard focus.
    timeEditors_->setVisible(shown > 0);
    updateGeometry();
    // The card answers this by having its own size hint read again, which lets it grow or shrink
    // along with the editors.
    Q_EMIT contentResized();
}

// Measures the body's layout, because a scroll area's own hint is capped and would not tell the
// full content height. Activating the layout first brings pending changes of its children into the
// result. The height is taken at a width of 560, since the wrapped chips need more rows when there
// is less width.
QSize DateRangeFilterPanel::sizeHint() const {
    constexpr int width = 560;
    QLayout *layout = body_->layout();
    layout->activate();
    return {width, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height()};
}

// The card lies outside the panel's layout, so it is sized by hand here and again in resizeEvent.
// It is raised above the scroll area, its sibling, and given the focus so that keys do not go to
// the controls beneath.
void DateRangeFilterPanel::cover(QWidget *card) {
    card->setGeometry(rect());
    card->show();
    card->raise();
    card->setFocus();
}

void DateRangeFilterPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Open cards are not kept in members but recognised by object name, so another kind of
    // covering card has to be added to this test to follow the panel's size.
    for (QObject *child : children()) {
        if (auto *card = qobject_cast<QWidget *>(child);
            card && (card->objectName() == QLatin1String("rangeCalendarCard") ||
                     card->objectName() == QLatin1String("timePickerCard")))
            card->setGeometry(rect());
    }
}

bool DateRangeFilterPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == summary_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openCalendar();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A direction change needs a restyle too, since the range arrow and the side of the text labels
// depend on it.
void DateRangeFilterPanel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange)
        restyle();
}

// Draws icons for the current pixel ratio and rebuilds the style sheets from the active theme. It
// can run any number of times, but only once the build methods have created the widgets it looks
// up.
void DateRangeFilterPanel::restyle() {
    const ThemeData &theme = ActiveTheme::of(this);
    const ColorScheme &colors = theme.colorScheme;
    const QColor text = colors.onSurface;
    const QColor muted = withAlpha(text, 0.65);
    const QColor primary = colors.primary;
    const QString family = theme.fontFamily;
    const qreal dpr = devicePixelRatioF();

    title_->setFont(theme.textTheme.titleMedium.font(family));
    title_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(hexArgb(text)));
    subtitle_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(hexArgb(muted)));

    // Allocated in device pixels but painted in logical ones: at a ratio of 1.5 the pixmap is 60
    // pixels wide and the circle below is still drawn as 40. The 20 pixel icon is centred by its
    // offset of 10.
    QPixmap badge(QSize(40, 40) * dpr);
    badge.setDevicePixelRatio(dpr);
    badge.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter painter(&badge);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(primary);
        painter.drawEllipse(QRectF(0, 0, 40, 40));
        painter.drawPixmap(10, 10, line_icon::pixmap(outline::filter, 20, Qt::white, dpr, 2.0));
    }
    findChild<QLabel *>(QStringLiteral("filterBadge"))->setPixmap(badge);
    close_->setIcon(QIcon(line_icon::pixmap(outline::close, 18, muted, dpr, 2.0)));
    close_->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 18px; background: transparent; }"
                                         "QPushButton:hover { background: %1; }")
                              .arg(hexArgb(withAlpha(text, 0.08))));

    const QColor chipBackground = withAlpha(primary, theme.isDark() ? 0.16 : 0.08);
    for (QPushButton *chip : presets_) {
        const auto *shape = reinterpret_cast<const char *>(chip->property("outline").value<quintptr>());
        chip->setIcon(QIcon(line_icon::pixmap(shape, 16, primary, dpr, 2.0)));
        chip->setIconSize(QSize(16, 16));
        chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 16px;"
                                           " padding: 7px 14px; font-weight: 600; }"
                                           "QPushButton:hover { background: %3; }")
                                .arg(hexArgb(primary), hexArgb(chipBackground), hexArgb(withAlpha(primary, 0.24))));
    }

    if (!config_.isDesktop) {
        // The sheet's row of chips scrolls: it takes the size the styled chips need.
        QWidget *chips = presets_.constFirst()->parentWidget();
        // The scroll area does not resize its content, so the row must take its new size itself
        // after the chips are styled. Its parent is the viewport, whose parent in turn is the
        // scroll area.
        chips->adjustSize();
        if (auto *scroller = qobject_cast<QScrollArea *>(chips->parentWidget()->parentWidget()))
            scroller->setFixedHeight(chips->height());
    }

    const QColor card = withAlpha(primary, theme.isDark() ? 0.10 : 0.05);
    summary_->setStyleSheet(
        QStringLiteral("#rangeSummary { background: %1; border: 1px solid %2; border-radius: 18px; }"
                       "#rangeSummary:hover { border-color: %3; }"
                       "#summaryHeading { color: %4; font-size: 11px; font-weight: 700; letter-spacing: 1px; }"
                       "#rangeBubble { background: %5; border-radius: 14px; }"
                       "#bubbleLabel { color: %4; font-size: 11px; }"
                       "#bubbleDate { color: %6; font-size: 14px; font-weight: 600; }"
                       "#bubbleTime { color: %7; font-size: 13px; font-weight: 600; }")
            .arg(hexArgb(card), hexArgb(withAlpha(primary, 0.18)), hexArgb(withAlpha(primary, 0.45)), hexArgb(muted),
                 hexArgb(colors.surface), hexArgb(text), hexArgb(primary)));
    for (QLabel *icon : iconLabels_) {
        const char *shape = reinterpret_cast<const char *>(icon->property("outline").value<quintptr>());
        // The stored shape is overruled for the arrow, so that it points from the start towards
        // the end in both layout directions.
        if (icon->objectName() == QLatin1String("rangeArrow"))
            shape = layoutDirection() == Qt::RightToLeft ? outline::arrowBack : outline::arrowForward;
        icon->setPixmap(line_icon::pixmap(
            shape, icon->width(), icon->objectName() == QLatin1String("rangeArrow") ? muted : primary, dpr, 1.9));
    }
    findChild<QLabel *>(QStringLiteral("toggleTitle"))
        ->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(hexArgb(text)));
    toggleCaption_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(hexArgb(muted)));
    for (QPushButton *editor : {startTime_, endTime_})
        editor->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                                             " border-radius: 14px; padding: 8px 12px; font-weight: 600; }"
                                             "QPushButton:hover { border-color: %4; }")
                                  .arg(hexArgb(text), hexArgb(card), hexArgb(withAlpha(primary, 0.18)),
                                       hexArgb(withAlpha(primary, 0.5))));
    cancel_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                          " border-radius: 12px; font-weight: 600; padding: 0 16px; }"
                                          "QPushButton:hover { background: %3; }")
                               .arg(hexArgb(text), hexArgb(withAlpha(text, 0.25)), hexArgb(withAlpha(text, 0.06))));
    // The check is left out of iconLabels_ because icons there get the primary colour, which is
    // also this button's fill.
    findChild<QLabel *>(QStringLiteral("applyCheck"))
        ->setPixmap(line_icon::pixmap(outline::check, 18, colors.onPrimary, dpr, 2.2));
    findChild<QLabel *>(QStringLiteral("applyText"))
        ->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(hexArgb(colors.onPrimary)));
    apply_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 12px;"
                                         " font-weight: 700; padding: 0 16px; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(hexArgb(colors.onPrimary), hexArgb(primary), hexArgb(primary.lighter(110))));
    // English texts would keep to the left in a right-to-left window: each text label sits on its start side.
    const Qt::Alignment startSide =
        Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // Labels with a picture are skipped, which works only because all the icons above have been
    // set by now.
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->pixmap().isNull())
            label->setAlignment(Qt::AlignVCenter | startSide);
    }
    // Exists only in the sheet form, hence the check for null.
    if (auto *grabber = findChild<QWidget *>(QStringLiteral("sheetGrabber")))
        grabber->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 2px;").arg(hexArgb(withAlpha(text, 0.25))));
}
