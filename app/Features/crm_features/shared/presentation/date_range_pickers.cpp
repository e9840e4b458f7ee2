/*
 * Builds the date-range panel's switch and two cards, which are drawn by hand. The switch takes
 * its looks from one animated value between 0 and 1. Both cards share a painter for the dimmed
 * backdrop and box, and a helper for the button row. A card keeps the choice in its own members or
 * editor and reports it through a callback, only on confirmation. Either button then hides the
 * card and schedules its deletion, so a pointer to a card must not be kept past that point.
 */
#include "Features/crm_features/shared/presentation/date_range_pickers.h"

#include "core/theme/active_theme.h"
#include "core/widgets/progress_animation.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Day and month names stay English whatever the language of the rest of the window.
const QLocale englishNames(QLocale::English, QLocale::UnitedStates);

// The box is not a widget: its outline comes from the bounds of the card's children, so it follows
// their size. This relies on the layouts centring their column; children stretched over the whole
// card would push the box out to its edges.
void paintCard(QWidget *card) {
    const ThemeData &theme = ActiveTheme::of(card);
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor scrim(Qt::black);
    scrim.setAlphaF(0.35);
    // The panel under the card has round corners of 24.
    QPainterPath panel;
    panel.addRoundedRect(QRectF(card->rect()), 24, 24);
    painter.fillPath(panel, scrim);
    const QRectF box = card->childrenRect().adjusted(-16, -16, 16, 16);
    painter.setBrush(theme.colorScheme.surface);
    QColor border = theme.colorScheme.primary;
    border.setAlphaF(0.18);
    painter.setPen(QPen(border, 1));
    painter.drawRoundedRect(box, 20, 20);
}

// The returned row has no parent yet; the caller must add it to a layout, which then owns it. The
// buttons already belong to the card.
QHBoxLayout *cardButtons(QWidget *card, const std::function<void()> &cancel, const QString &confirmText,
                         const std::function<void()> &confirm) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), card);
    auto *confirmButton = new QPushButton(confirmText, card);
    cancelButton->setObjectName(QStringLiteral("rangeCardCancel"));
    confirmButton->setObjectName(QStringLiteral("rangeCardConfirm"));
    // With the card as context object, the connections end when it is destroyed, so callbacks that
    // capture the card cannot outlive it.
    QObject::connect(cancelButton, &QPushButton::clicked, card, cancel);
    QObject::connect(confirmButton, &QPushButton::clicked, card, confirm);
    row->addWidget(cancelButton);
    row->addWidget(confirmButton);
    return row;
}

} // namespace

RangeSwitch::RangeSwitch(QWidget *parent)
    : QAbstractButton(parent), knob_(new ProgressAnimation(std::chrono::milliseconds(160), this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(knob_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Reached through setChecked(): the knob jumps straight to its place. A user's click goes through
// nextCheckState() instead, where it slides.
void RangeSwitch::checkStateSet() { knob_->setValue(isChecked() ? 1 : 0); }

void RangeSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    // The base call has to come first, because isChecked() must already give the new state the
    // knob slides to.
    knob_->animateTo(isChecked());
}

void RangeSwitch::paintEvent(QPaintEvent *) {
    const ColorScheme &colors = ActiveTheme::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal on = knob_->value();
    QColor off = colors.outline;
    off.setAlphaF(0.45);
    const QColor track = QColor::fromRgbF(off.redF() + (colors.primary.redF() - off.redF()) * on,
                                          off.greenF() + (colors.primary.greenF() - off.greenF()) * on,
                                          off.blueF() + (colors.primary.blueF() - off.blueF()) * on);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // A gap of 3 stays on each side. At 46 by 26 the knob is 20 wide and travels 20, so its left
    // edge runs from 3 to 23, or from 23 to 3 in right-to-left layouts.
    const qreal diameter = height() - 6;
    // The knob travels towards the end edge, which is the left one in right-to-left layouts.
    qreal travel = (width() - diameter - 6) * on;
    if (layoutDirection() == Qt::RightToLeft)
        travel = (width() - diameter - 6) - travel;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(3 + travel, 3, diameter, diameter));
}

RangeCalendarCard::RangeCalendarCard(QDate first, QDate last, QDate rangeStart, QDate rangeEnd, Chosen onChosen,
                                     QWidget *parent)
    : QWidget(parent), calendar_(new QCalendarWidget(this)), rangeStart_(rangeStart), rangeEnd_(rangeEnd),
      onChosen_(std::move(onChosen)) {
    setObjectName(QStringLiteral("rangeCalendarCard"));
    calendar_->setLocale(englishNames);
    calendar_->setFirstDayOfWeek(Qt::Sunday);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(false);
    calendar_->setDateRange(first, last);
    // Opens the calendar at the end of the range. Setting the date in code does not emit clicked,
    // so pick() is not triggered.
    calendar_->setSelectedDate(rangeEnd);
    calendar_->setMinimumSize(340, 280);
    connect(calendar_, &QCalendarWidget::clicked, this, &RangeCalendarCard::pick);

    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    // The painted box reaches 16 beyond the children, so margins of 36 leave at least 20 of
    // backdrop around it.
    layout->setContentsMargins(36, 36, 36, 36);
    auto *column = new QVBoxLayout;
    auto *hint = new QLabel(QStringLiteral("Select the first and the last day"), this);
    column->addWidget(hint);
    column->addWidget(calendar_);
    column->addLayout(cardButtons(
        this, [this] { cancel(); }, QStringLiteral("Save"), [this] { save(); }));
    layout->addLayout(column);
    showRange();
}

// Keeps the start no later than the end by swapping when needed: clicking the 20th gives 20 to 20,
// then the 5th gives 5 to 20. A third click begins a new range. Saving after a single click
// therefore yields a one-day range.
void RangeCalendarCard::pick(QDate day) {
    if (!pickingEnd_) {
        rangeStart_ = day;
        rangeEnd_ = day;
    } else if (day < rangeStart_) {
        rangeEnd_ = rangeStart_;
        rangeStart_ = day;
    } else {
        rangeEnd_ = day;
    }
    pickingEnd_ = !pickingEnd_;
    showRange();
}

void RangeCalendarCard::showRange() {
    // A null date clears the formats of all days; without this, days of the previous range would
    // stay coloured.
    calendar_->setDateTextFormat(QDate(), QTextCharFormat());
    // These colours are stored in the calendar, unlike those in paintCard(), which are read at
    // each paint. A theme change reaches them only when this method runs again.
    const ThemeData &theme = ActiveTheme::of(this);
    QTextCharFormat inRange;
    QColor tint = theme.colorScheme.primary;
    tint.setAlphaF(0.22);
    inRange.setBackground(tint);
    QTextCharFormat ends;
    ends.setBackground(theme.colorScheme.primary);
    ends.setForeground(theme.colorScheme.onPrimary);
    // For the 5th to the 8th, the 5th and 8th get the solid colour and the 6th and 7th the tint.
    // An invalid start colours nothing.
    for (QDate day = rangeStart_; day.isValid() && day <= rangeEnd_; day = day.addDays(1))
        calendar_->setDateTextFormat(day, day == rangeStart_ || day == rangeEnd_ ? ends : inRange);
}

void RangeCalendarCard::save() {
    // The callback and both days are copied first and the callback runs last, so it finds the card
    // already hidden and needs none of its members. deleteLater() rather than delete matters here,
    // since the call usually comes from a click on the card's own button.
    const Chosen chosen = onChosen_;
    const QDate first = rangeStart_;
    const QDate last = rangeEnd_;
    deleteLater();
    hide();
    if (chosen)
        chosen(first, last);
}

void RangeCalendarCard::cancel() {
    deleteLater();
    hide();
}

void RangeCalendarCard::paintEvent(QPaintEvent *) { paintCard(this); }

TimePickerCard::TimePickerCard(const QString &title, QTime time, Chosen onChosen, QWidget *parent)
    : QWidget(parent), editor_(new QTimeEdit(time, this)), onChosen_(std::move(onChosen)) {
    setObjectName(QStringLiteral("timePickerCard"));
    // Always the 12-hour clock, whatever the system's preference.
    editor_->setLocale(englishNames);
    // A time of 13:05 reads 1:05 PM; the English locale supplies the AM and PM texts.
    editor_->setDisplayFormat(QStringLiteral("h:mm AP"));
    editor_->setMinimumWidth(200);
    QFont large = editor_->font();
    large.setPixelSize(22);
    editor_->setFont(large);

    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel(title, this));
    column->addWidget(editor_);
    column->addLayout(cardButtons(
        this, [this] { cancel(); }, QStringLiteral("OK"), [this] { confirm(); }));
    layout->addLayout(column);
}

// Follows the same order as RangeCalendarCard::save(): read the editor, close the card, then
// report the time. An empty callback just closes it.
void TimePickerCard::confirm() {
    const Chosen chosen = onChosen_;
    const QTime time = editor_->time();
    deleteLater();
    hide();
    if (chosen)
        chosen(time);
}

void TimePickerCard::cancel() {
    deleteLater();
    hide();
}

void TimePickerCard::paintEvent(QPaintEvent *) { paintCard(this); }
