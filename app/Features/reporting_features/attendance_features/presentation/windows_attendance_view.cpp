/*
 * Builds the attendance page and keeps it in step with the state of a cubit that the page view
 * owns. The view creates the filter bar, figure cards, charts, breakdown and activity log in
 * build(), then render() hands the current state to each part's show(). User actions travel the
 * other way: clicks and selections start cubit calls, and the resulting stateChanged signal leads
 * back to render(). Colours are read while widgets are built, so a theme change discards the page
 * and needs build() followed by render(). The costlier parts remember what they last drew and skip
 * a redraw when nothing they display has changed.
 */
#include "Features/reporting_features/attendance_features/presentation/windows_attendance_view.h"

#include "Features/crm_features/shared/logic/date_range_draft.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_icons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/crm_features/shared/presentation/table_column_rule.h"
#include "Features/crm_features/shared/presentation/table_columns.h"
#include "Features/layout/presentation/workspace_look.h"
#include "Features/reporting_features/attendance_features/logic/windows_attendance_cubit.h"
#include "Features/reporting_features/attendance_features/presentation/attendance_charts.h"
#include "Features/reporting_features/attendance_features/presentation/attendance_figures.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/sideways_scroll_area.h"
#include "core/widgets/symbol_icon.h"
#include "core/widgets/wheel_safe_combo_box.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace attendance_page {

using namespace attendance_figures;
using attendance::AgentAttendanceSummary;

namespace {

// Reads the active theme at each call, so a widget built after a theme change gets the new
// colours. Widgets already built keep the strings they were styled with, which is why the view
// rebuilds them.
WorkspaceLook attendanceLook() { return WorkspaceLook::of(ActiveTheme::of()); }

QString attendanceArgb(const QColor &colour) { return colour.name(QColor::HexArgb); }

// Takes the colour by value, so the caller's colour keeps its own alpha. The alpha is a fraction
// from 0 to 1 and replaces the old one rather than multiplying it.
QColor attendanceTint(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// Server texts and figures: always plain text.
void styleAttendanceLabel(QLabel *label, const QColor &colour, int pixels, bool bold) {
    // With Qt's automatic text format, a name containing tags could be rendered as rich text.
    // Plain text shows such characters as they are.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; background: "
                                        "transparent; }")
                             .arg(attendanceArgb(colour))
                             .arg(pixels)
                             .arg(bold ? 700 : 400));
    crm_page::alignToStart(label);
}

// The parent owns the returned label. Callers that need another alignment, such as centred notes
// or right-aligned durations, set it after this call, because the styling sets one of its own.
QLabel *attendanceLabel(const QString &text, const QColor &colour, int pixels, bool bold, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    styleAttendanceLabel(label, colour, pixels, bold);
    return label;
}

QLabel *attendanceElided(const QString &text, const QColor &colour, int pixels, bool bold, QWidget *parent) {
    // One line cut with an ellipsis to the label's width; the whole text is the tooltip.
    auto *label = new ElidedLabel(text, parent, ElidedLabel::Tip::always);
    // With the horizontal policy set to Ignored the text's natural width no longer counts, so a
    // long name cannot push its row wider. The 20 px minimum keeps the label from shrinking to
    // nothing.
    label->setMinimumWidth(20);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    styleAttendanceLabel(label, colour, pixels, bold);
    return label;
}

// Enables or disables a widget and makes the disabled state visible by fading it. It can run on
// each render: setGraphicsEffect deletes the effect installed before, so repeated calls do not
// pile up effects.
void attendanceFadeDisabled(QWidget *widget, bool enabled, double opacity) {
    widget->setEnabled(enabled);
    if (enabled) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // The widget takes ownership of the effect. One effect serves one widget, so each call creates
    // its own instead of sharing it.
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

// Takes items off the front until takeAt returns null, which also makes an empty layout a harmless
// case. A stretch has no widget, so just its item is deleted.
void attendanceClearBox(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide(); // off the screen now, not under what replaces it until the deletion lands
            // Deferred deletion matters when the widget being removed is the one whose signal led
            // here, as a Retry button may be: its click handler can finish before the object goes.
            widget->deleteLater();
        }
        // takeAt passes ownership of the item to the caller. Deleting a widget's item does not
        // delete the widget, hence the separate deleteLater above.
        delete item;
    }
}

// The centred, muted line that stands in for content, used for loading and for empty lists. The
// alignment is set after attendanceLabel because that call has already aligned the text to the
// start.
QLabel *attendanceNote(const QString &text, QWidget *parent) {
    QLabel *label = attendanceLabel(text, attendanceLook().mutedText, 13, false, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("attendanceNote"));
    return label;
}

// A red line with the failure and Retry.
QWidget *attendanceErrorLine(const QString &text, std::function<void()> retry, QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("attendanceError"));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 8, 0, 8);
    auto *icon = new QLabel(line);
    // The pixmap is drawn for the screen's pixel ratio, so the 16 px icon stays sharp on a scaled
    // display.
    icon->setPixmap(crmIcon(CrmIcon::alert, 16, red, line->devicePixelRatioF()));
    layout->addWidget(icon);
    layout->addWidget(attendanceElided(text, red, 13, false, line), 1);
    auto *button = new WindowsSmallButton(CrmIcon::refresh, QStringLiteral("Retry"), false, red, line);
    button->setObjectName(QStringLiteral("attendanceRetry"));
    // The line is the connection's context, so the callback is disconnected when the line is
    // deleted. The function must not be empty: calling an empty std::function throws.
    QObject::connect(button, &QAbstractButton::clicked, line, std::move(retry));
    layout->addWidget(button);
    return line;
}

// Picks the icon for a log row's status chip. The switch has no default, so a compiler can warn
// when a new StatusKind is left out; until it is handled, such a kind gets the general status icon
// below.
CrmIcon attendanceStatusIcon(StatusKind kind) {
    switch (kind) {
    case StatusKind::pause:
        return CrmIcon::alert;
    case StatusKind::reachable:
        return CrmIcon::phone;
    case StatusKind::loggedOut:
        return CrmIcon::back;
    case StatusKind::loggedIn:
        return CrmIcon::check;
    case StatusKind::other:
        break;
    }
    return CrmIcon::status;
}

} // namespace

// A rounded panel with a title, a subtitle, an optional trailing part and a body.
class Panel : public QFrame {
public:
    Panel(const QString &title, const QString &subtitle, QWidget *parent) : QFrame(parent) {
        const WorkspaceLook look = attendanceLook();
        setObjectName(QStringLiteral("attendancePanel"));
        // The rule is bound to the object name because stylesheets reach child widgets and QLabel
        // is itself a QFrame. A bare QFrame rule would draw this border and background around the
        // labels inside too.
        setStyleSheet(QStringLiteral("QFrame#attendancePanel { background: %1; border: 1px solid %2; border-radius: "
                                     "14px; }")
                          .arg(attendanceArgb(look.panel), attendanceArgb(look.border)));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, 16, 18, 16);
        layout->setSpacing(12);
        header = new QHBoxLayout;
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(attendanceLabel(title, look.text, 15, true, this));
        subtitleLabel = attendanceLabel(subtitle, look.mutedText, 12, false, this);
        subtitleLabel->setObjectName(QStringLiteral("attendancePanelSubtitle"));
        titles->addWidget(subtitleLabel);
        // The titles take the spare width, so whatever is added to header afterwards sits at the
        // end side.
        header->addLayout(titles, 1);
        layout->addLayout(header);
        body = new QVBoxLayout;
        body->setSpacing(8);
        layout->addLayout(body, 1);
    }

    QHBoxLayout *header;
    QVBoxLayout *body;
    QLabel *subtitleLabel;
};

// The date range button, the agent and group lists and the Clear button. It stores no filter
// values of its own: a choice goes to the cubit, and show() later sets the controls from the state
// that comes back.
class FilterBar : public QWidget {
public:
    FilterBar(WindowsAttendanceCubit *cubit, std::function<void()> chooseDates, QWidget *parent)
        : QWidget(parent), cubit_(cubit) {
        setObjectName(QStringLiteral("attendanceFilterBar"));
        const WorkspaceLook look = attendanceLook();
        // One box style for the date button and both lists, so they line up. The 46 px content
        // height plus a 1 px border above and below gives 48 px, the fixed height given to the
        // Clear button.
        const QString field =
            QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px; color: %3; padding: 0 12px; "
                           "min-height: 46px; max-height: 46px; font-size: 13px;")
                .arg(attendanceArgb(look.panel), attendanceArgb(look.border), attendanceArgb(look.text));
        date_ = new QPushButton(this);
        date_->setObjectName(QStringLiteral("attendanceDateField"));
        date_->setIcon(crmIconSet(CrmIcon::calendar, 16, violet));
        date_->setCursor(Qt::PointingHandCursor);
        date_->setStyleSheet(QStringLiteral("QPushButton { %1 text-align: left; }").arg(field));
        connect(date_, &QPushButton::clicked, this, std::move(chooseDates));
        agents_ = dropDown(QStringLiteral("attendanceAgentField"), CrmIcon::person, field);
        groups_ = dropDown(QStringLiteral("attendanceGroupField"), CrmIcon::contacts, field);
        // activated fires for a choice made by the user, not for setCurrentIndex called from code.
        // Using currentIndexChanged here would risk turning each refill of the list into a new
        // request.
        connect(agents_, &QComboBox::activated, this, [this](int index) {
            if (cubit_)
                runDetached(cubit_->setAgent(idAt(agents_, index)));
        });
        connect(groups_, &QComboBox::activated, this, [this](int index) {
            if (cubit_)
                runDetached(cubit_->setGroup(idAt(groups_, index)));
        });
        clear_ = new WindowsSmallButton(CrmIcon::close, QStringLiteral("Clear"), false, violet, this);
        clear_->setObjectName(QStringLiteral("attendanceClear"));
        clear_->setFixedHeight(48);
        connect(clear_, &QAbstractButton::clicked, this, [this] {
            if (cubit_)
                runDetached(cubit_->clearFilters());
        });
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(0, 0, 0, 0);
        // Fills the grid before the first resize event arrives. wide_ already starts as true, so
        // it is the empty grid that lets this call past the early return in arrange().
        arrange(true);
    }

    // Reports the arrangement chosen by the last arrange(): true for one line, false for the date
    // field above the other three controls.
    bool isOneLine() const { return wide_; }

    // Brings the controls in line with the state. The name hides QWidget::show(), so visibility is
    // handled with setVisible(), as render() does for the cards and charts.
    void show(const WindowsAttendanceState &state) {
        // Both ends are needed before a range is shown; with one of them missing the button falls
        // back to its prompt.
        date_->setText(state.fromDate && state.toDate
                           // One left-to-right value, or the dates swap sides under an arrow still pointing right.
                           ? ltrIsolated(state.fromDate->toString(QStringLiteral("yyyy-MM-dd")) +
                                         QStringLiteral("  →  ") + state.toDate->toString(QStringLiteral("yyyy-MM-dd")))
                           : QStringLiteral("Select date range"));
        QList<std::pair<int64_t, QString>> agentChoices;
        for (const attendance::AttendanceAgent &agent : state.agents)
            agentChoices.push_back({agent.id, agent.name});
        QList<std::pair<int64_t, QString>> groupChoices;
        for (const attendance::AttendanceGroup &group : state.groups)
            groupChoices.push_back({group.id, group.name});
        fill(agents_, QStringLiteral("All agents"), agentChoices, state.selectedAgentId);
        fill(groups_, QStringLiteral("All groups"), groupChoices, state.selectedGroupId);
        // Clear is available as soon as an agent or a group is selected. The date range does not
        // count, so a page filtered by dates alone leaves the button faded.
        attendanceFadeDisabled(clear_, state.selectedAgentId || state.selectedGroupId, 0.5);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        // At 1000 px and above the controls share one line; at 999 px they take two. arrange()
        // returns early while the answer stays the same, so dragging the window edge does not
        // rebuild the grid at every pixel.
        arrange(width() >= 1000);
    }

private:
    // Creates a list with no entries; fill() adds them once a state arrives. The name is the
    // object name, not visible text.
    QComboBox *dropDown(const QString &name, CrmIcon icon, const QString &field) {
        auto *box = new WheelSafeComboBox(this);
        box->setObjectName(name);
        box->setStyleSheet(
            QStringLiteral("QComboBox { %1 } QComboBox::drop-down { border: none; width: 24px; }").arg(field));
        // The width follows a minimum of eight characters instead of the longest entry, so a long
        // agent or group name does not stretch the bar.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
        // The icon is stored on the box because fill() is static and needs it again whenever it
        // adds rows. It is kept as an int and cast back to CrmIcon there.
        box->setProperty("leadingIcon", int(icon));
        return box;
    }

    // Turns a row into a filter value. The first row, for all agents or groups, is added without
    // data, so it yields an invalid QVariant and hence nullopt, meaning no filter. Giving that row
    // data would make it filter by an id.
    static std::optional<int64_t> idAt(const QComboBox *box, int index) {
        const QVariant value = box->itemData(index);
        return value.isValid() ? std::optional<int64_t>(value.toLongLong()) : std::nullopt;
    }

    // Updates the list in place when its size is unchanged and rebuilds it otherwise. With three
    // choices the box should hold four rows; if it does, texts and ids are overwritten. When five
    // choices arrive, 4 differs from 6, so the box is cleared, the first row is added and the five
    // others are appended.
    static void fill(QComboBox *box, const QString &all, const QList<std::pair<int64_t, QString>> &choices,
                     std::optional<int64_t> selected) {
        // Clearing, adding and selecting rows all change the current index. Blocking the signals
        // until the function returns keeps listeners from taking these steps for a change of
        // selection.
        const QSignalBlocker quiet(box);
        const QIcon icon = crmIconSet(CrmIcon(box->property("leadingIcon").toInt()), 16, violet);
        if (box->count() != choices.size() + 1 || box->itemText(0) != all) {
            box->clear();
            box->addItem(icon, all);
        }
        for (qsizetype i = 0; i < choices.size(); ++i) {
            // Choices start at row 1 because row 0 stands for all. After a clear, row equals
            // count() at each step, so each choice goes through addItem.
            const int row = int(i) + 1;
            if (row < box->count()) {
                box->setItemText(row, firstStrongIsolated(choices[i].second));
                box->setItemData(row, QVariant::fromValue(qlonglong(choices[i].first)));
            } else {
                box->addItem(icon, firstStrongIsolated(choices[i].second),
                             QVariant::fromValue(qlonglong(choices[i].first)));
            }
        }
        // Row 0 stays current when nothing is selected or when the selected id is not among the
        // choices, for instance before the list has loaded. If an id occurred twice, the later row
        // would win.
        int current = 0;
        for (int row = 1; selected && row < box->count(); ++row)
            if (box->itemData(row).toLongLong() == *selected)
                current = row;
        box->setCurrentIndex(current);
    }

    // Moves the same four widgets between the two grid forms without recreating them, so their
    // contents and selection survive a resize.
    void arrange(bool wide) {
        if (wide == wide_ && grid_->count() > 0)
            return;
        wide_ = wide;
        // Each widget is taken out before it is added again, so that no old cell or column span
        // remains in the grid. removeWidget leaves the widget alive and still owned by the bar.
        for (QWidget *part : {static_cast<QWidget *>(date_), static_cast<QWidget *>(agents_),
                              static_cast<QWidget *>(groups_), static_cast<QWidget *>(clear_)})
            grid_->removeWidget(part);
        // Stretch factors belong to the grid, not to the widgets, and outlive their removal.
        // Without the reset, column 2 would keep its factor 2 from the wide form and give Clear
        // spare width in the narrow one.
        for (int column = 0; column < 4; ++column)
            grid_->setColumnStretch(column, 0);
        grid_->setHorizontalSpacing(wide ? 12 : 10);
        grid_->setVerticalSpacing(10);
        if (wide) {
            grid_->addWidget(date_, 0, 0);
            grid_->addWidget(agents_, 0, 1);
            grid_->addWidget(groups_, 0, 2);
            grid_->addWidget(clear_, 0, 3);
            // Spare width is shared 3 : 2 : 2 between the dates, agents and groups. Clear has no
            // stretch and stays at its own width.
            grid_->setColumnStretch(0, 3);
            grid_->setColumnStretch(1, 2);
            grid_->setColumnStretch(2, 2);
        } else {
            // The date field spans all three columns of the first line; the lists share the second
            // line equally, with Clear at its end.
            grid_->addWidget(date_, 0, 0, 1, 3);
            grid_->addWidget(agents_, 1, 0);
            grid_->addWidget(groups_, 1, 1);
            grid_->addWidget(clear_, 1, 2);
            grid_->setColumnStretch(0, 1);
            grid_->setColumnStretch(1, 1);
        }
    }

    // Not owned. The pointer becomes null when the cubit is destroyed, and the handlers check it
    // before each call.
    QPointer<WindowsAttendanceCubit> cubit_;
    QPushButton *date_;
    QComboBox *agents_;
    QComboBox *groups_;
    WindowsSmallButton *clear_;
    QGridLayout *grid_;
    // The form currently in the grid. Change it in arrange() alone, or the early return there
    // would compare against a form that was never laid out.
    bool wide_ = true;
};

// One figure with its icon, fixed label and caption. The value and caption start empty and are
// written by KpiRow::show(); the card does no calculation.
class KpiCard : public QFrame {
public:
    KpiCard(const QString &label, CrmIcon icon, const QColor &accent, QWidget *parent) : QFrame(parent) {
        const WorkspaceLook look = attendanceLook();
        setObjectName(QStringLiteral("attendanceKpi"));
        setStyleSheet(QStringLiteral("QFrame#attendanceKpi { background: %1; border: 1px solid %2; border-radius: "
                                     "14px; }")
                          .arg(attendanceArgb(look.panel), attendanceArgb(look.border)));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->addWidget(crm_page::iconBadge(icon, accent, 32, this));
        top->addStretch(1);
        auto *dot = new QLabel(this);
        dot->setFixedSize(8, 8);
        // A radius of 4 px on an 8 px square makes the mark a full circle.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(attendanceArgb(accent)));
        top->addWidget(dot, 0, Qt::AlignTop);
        layout->addLayout(top);
        value = attendanceLabel(QString(), look.text, 22, true, this);
        value->setObjectName(QStringLiteral("attendanceKpiValue"));
        layout->addWidget(value);
        layout->addWidget(attendanceLabel(label, look.text, 13, true, this));
        caption = attendanceLabel(QString(), look.mutedText, 11, false, this);
        caption->setObjectName(QStringLiteral("attendanceKpiCaption"));
        layout->addWidget(caption);
    }

    QLabel *value;
    QLabel *caption;
};

// Five cards placed by hand, without a layout, so that they keep equal widths and wrap into lines
// as the row narrows. The row sets its own fixed height to match the number of lines.
class KpiRow : public QWidget {
public:
    explicit KpiRow(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("attendanceKpiRow"));
        // The order is a contract with show(), which writes values and captions by index. Adding,
        // removing or moving a card means changing both lists there as well.
        cards_ = {new KpiCard(QStringLiteral("Active agents"), CrmIcon::contacts, violet, this),
                  new KpiCard(QStringLiteral("Total offline"), CrmIcon::person, slate, this),
                  new KpiCard(QStringLiteral("Reachable time"), CrmIcon::phone, blue, this),
                  new KpiCard(QStringLiteral("Pause time"), CrmIcon::alert, amber, this),
                  new KpiCard(QStringLiteral("Productivity"), CrmIcon::classification, pink, this)};
        // The width is not known yet, so the row starts one line high; the first resize event sets
        // the real height.
        setFixedHeight(cardHeight);
    }

    // Five cards on a line above 1100 px, otherwise two. Exactly 1100 px still gives two.
    int cardsPerLine() const { return width() > 1100 ? 5 : 2; }

    void show(const QList<AgentAttendanceSummary> &summary) {
        // The figures are summed over the whole list, so the shares describe the team's total time
        // and not an average of the agents' own percentages.
        const Aggregates sums = Aggregates::of(summary);
        // Both lists need one entry per card, in card order: a shorter list would be read past its
        // end in the loop below.
        const QStringList values{QString::number(summary.size()), fmtHm(sums.offline), fmtHm(sums.reachable),
                                 fmtHm(sums.pause), percent(sums.productivity(), 0)};
        const QStringList captions{QStringLiteral("in selected range"),
                                   QStringLiteral("avg ") + fmtHm(sums.avgLoggedIn(summary.size())) +
                                       QStringLiteral(" / agent"),
                                   percent(sums.productivity(), 1) + QStringLiteral(" of tracked time"),
                                   percent(sums.pauseShare(), 1) + QStringLiteral(" of tracked time"),
                                   QStringLiteral("reachable ÷ tracked time")};
        for (qsizetype i = 0; i < cards_.size(); ++i) {
            cards_[i]->value->setText(values[i]);
            cards_[i]->caption->setText(captions[i]);
        }
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        const int perLine = cardsPerLine();
        // The gaps are taken off before dividing, and the integer division drops any remainder. At
        // 1200 px the five cards get (1200 - 4 * 14) / 5 = 228 px each; at 800 px the two on a
        // line get (800 - 14) / 2 = 393 px.
        const int cardWidth = (width() - (perLine - 1) * gap) / perLine;
        for (qsizetype i = 0; i < cards_.size(); ++i) {
            const int line = int(i) / perLine;
            const int column = int(i) % perLine;
            const int x = column * (cardWidth + gap);
            // Positions are calculated from the left; visualRect mirrors them inside the row when
            // the layout runs right to left, so the first card starts on the right.
            cards_[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(),
                                                      QRect(x, line * (cardHeight + gap), cardWidth, cardHeight)));
        }
        // Rounds the line count up. Two cards per line give (5 + 1) / 2 = 3 lines and a height of
        // 3 * 132 + 2 * 14 = 424 px; five per line give one line of 132 px.
        const int lines = (int(cards_.size()) + perLine - 1) / perLine;
        // Changing the height from inside the resize event may cause another one. That settles at
        // once, because the line count depends on the width alone and the second pass arrives at
        // the same height.
        setFixedHeight(lines * cardHeight + (lines - 1) * gap);
    }

private:
    static constexpr int gap = 14;
    static constexpr int cardHeight = 132;
    QList<KpiCard *> cards_;
};

// The time distribution ring with its legend, next to a scrolling list of the top performers. The
// two panels stand side by side or one above the other depending on the width.
class ChartsRow : public QWidget {
public:
    explicit ChartsRow(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("attendanceCharts"));
        const WorkspaceLook look = attendanceLook();
        box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        box_->setContentsMargins(0, 0, 0, 0);
        box_->setSpacing(16);

        auto *donut = new Panel(QStringLiteral("Time distribution"),
                                QStringLiteral("How the team spent their tracked time"), this);
        donutBody_ = new QWidget(donut);
        // The ring area, the note that replaces it and the list beside it are all 240 px high, so
        // switching between data and no data does not move the page below.
        donutBody_->setFixedHeight(240);
        auto *donutLayout = new QHBoxLayout(donutBody_);
        donutLayout->setContentsMargins(0, 0, 0, 0);
        ring_ = new AttendanceRing(donutBody_);
        ring_->setObjectName(QStringLiteral("attendanceRing"));
        donutLayout->addWidget(ring_);
        auto *legend = new QVBoxLayout;
        legend->addStretch(1);
        // The order reachable, pause, offline is relied on in show(), which fills legendTimes_ by
        // index and passes the ring its sections in the same order with the same colours.
        for (const auto &[name, colour] :
             {std::pair{"Reachable", blue}, std::pair{"Pause", amber}, std::pair{"Offline", slate}}) {
            auto *line = new QHBoxLayout;
            auto *square = new QLabel(donutBody_);
            square->setFixedSize(10, 10);
            square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(attendanceArgb(colour)));
            line->addWidget(square);
            // The names are plain char literals, so fromLatin1 is enough for them; a name outside
            // Latin-1 would need another conversion.
            line->addWidget(attendanceLabel(QString::fromLatin1(name), look.mutedText, 12, false, donutBody_));
            line->addStretch(1);
            QLabel *time = attendanceLabel(QString(), look.text, 12, true, donutBody_);
            legendTimes_ << time;
            line->addWidget(time);
            legend->addLayout(line);
        }
        legend->addStretch(1);
        donutLayout->addLayout(legend, 1);
        // Added to the same body as the ring area. show() makes exactly one of the two visible.
        donutEmpty_ = attendanceNote(QStringLiteral("No data"), donut);
        donutEmpty_->setFixedHeight(240);
        donut->body->addWidget(donutBody_);
        donut->body->addWidget(donutEmpty_);

        // The subtitle is left empty here because it quotes the number of agents listed, known
        // when show() runs.
        top_ = new Panel(QStringLiteral("Top performers"), QString(), this);
        auto *scroll = new QScrollArea(top_);
        scroll->setFixedHeight(240);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto *list = new QWidget(scroll);
        list->setObjectName(QStringLiteral("attendanceTopList"));
        topList_ = new QVBoxLayout(list);
        topList_->setContentsMargins(0, 0, 4, 0);
        topList_->setSpacing(10);
        scroll->setWidget(list);
        top_->body->addWidget(scroll);

        // Spare space is shared 4 : 6 between the ring and the list while they stand side by side.
        box_->addWidget(donut, 4);
        box_->addWidget(top_, 6);
    }

    bool isSideBySide() const { return box_->direction() == QBoxLayout::LeftToRight; }

    void show(const QList<AgentAttendanceSummary> &summary) {
        // render() runs on each state change, including those that touch just the log or the
        // filters. Comparing with the summary last drawn avoids rebuilding the list, and with it
        // the scroll content, for nothing.
        if (shown_ && summary == *shown_)
            return;
        shown_ = summary;
        const Aggregates sums = Aggregates::of(summary);
        // A list of agents whose times are all zero counts as no data too, since the ring would
        // have nothing to divide.
        const bool any = sums.reachable + sums.pause + sums.offline > 0;
        donutBody_->setVisible(any);
        donutEmpty_->setVisible(!any);
        ring_->setSections(
            {{double(sums.reachable), blue}, {double(sums.pause), amber}, {double(sums.offline), slate}});
        legendTimes_[0]->setText(fmtHm(sums.reachable));
        legendTimes_[1]->setText(fmtHm(sums.pause));
        legendTimes_[2]->setText(fmtHm(sums.offline));

        const QList<AgentAttendanceSummary> best = topPerformers(summary);
        // Quotes the number of agents returned, so a short team shows its real count.
        top_->subtitleLabel->setText(QStringLiteral("Reachable vs pause time (top %1)").arg(best.size()));
        attendanceClearBox(topList_);
        QWidget *list = topList_->parentWidget();
        if (best.isEmpty()) {
            topList_->addWidget(attendanceNote(QStringLiteral("No data"), list), 1);
            return;
        }
        // Starting at 1 keeps the divisions below valid when all the listed agents have zero
        // reachable and pause time.
        int64_t scale = 1;
        // The longest reachable plus pause time in the list fills a whole bar, and the others are
        // drawn against it. If the largest total is 8000, an agent with 3000 reachable and 1000
        // paused gets parts of 0.375 and 0.125, half a bar in all.
        for (const AgentAttendanceSummary &agent : best)
            scale = std::max(scale, agent.reachable + agent.pause);
        const WorkspaceLook look = attendanceLook();
        for (const AgentAttendanceSummary &agent : best) {
            auto *entry = new QWidget(list);
            entry->setObjectName(QStringLiteral("attendanceTopEntry"));
            auto *layout = new QVBoxLayout(entry);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(4);
            auto *line = new QHBoxLayout;
            // An agent without a name is shown by email, isolated as left-to-right text so that
            // its punctuation stays in place in a right-to-left line.
            line->addWidget(attendanceElided(agent.name.isEmpty() ? ltrIsolated(agent.email) : agent.name, look.text,
                                             13, false, entry),
                            1);
            line->addWidget(attendanceLabel(percent(agent.productivity(), 0), violet, 12, true, entry));
            layout->addLayout(line);
            auto *bar = new ShareBar(10, attendanceTint(look.mutedText, 0.15), entry);
            bar->setParts(
                {{double(agent.reachable) / double(scale), blue}, {double(agent.pause) / double(scale), amber}});
            layout->addWidget(bar);
            topList_->addWidget(entry);
        }
        // Takes up the height left under a short list, so the entries stay together at the top. It
        // is removed with them on the next redraw.
        topList_->addStretch(1);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        // Side by side from 900 px. This is the row's own width, which is less than the window's
        // because of the page margins.
        box_->setDirection(width() >= 900 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    QBoxLayout *box_;
    QWidget *donutBody_;
    QLabel *donutEmpty_;
    AttendanceRing *ring_;
    // The legend's time labels, in the order reachable, pause, offline.
    QList<QLabel *> legendTimes_;
    Panel *top_;
    QVBoxLayout *topList_;
    // Empty until the first show(). A plain list would start equal to an empty summary, and the
    // first call would then return before the no-data notes were set up.
    std::optional<QList<AgentAttendanceSummary>> shown_;
};

// A table with one row per agent, and also the place where a failed or running summary load is
// reported, since the cards and charts are hidden on failure.
class BreakdownPanel : public Panel {
public:
    BreakdownPanel(std::function<void()> retry, QWidget *parent)
        : Panel(QStringLiteral("Agent breakdown"),
                QStringLiteral("Per-agent offline / reachable / pause totals & productivity"), parent),
          retry_(std::move(retry)) {
        setObjectName(QStringLiteral("attendancePanel"));
        rows_ = new QVBoxLayout;
        rows_->setSpacing(6);
        body->addLayout(rows_);
    }

    void show(const WindowsAttendanceState &state) {
        // Loading counts in the key just while there are no rows. A reload over existing rows
        // therefore leaves the key equal and the rows stay on screen, instead of being redrawn
        // when loading starts and again when it ends.
        const auto key =
            std::tuple(state.summary, state.summary.isEmpty() && state.isSummaryLoading, state.summaryFailure);
        if (shown_ && *shown_ == key)
            return;
        // The key holds its own copies, so the next call compares against what was drawn, whatever
        // the cubit's state has become since.
        shown_ = key;
        attendanceClearBox(rows_);
        // Checked before the rows: a failure replaces the table even if the state still carries a
        // summary.
        if (state.summaryFailure) {
            rows_->addWidget(attendanceErrorLine(*state.summaryFailure, retry_, this));
            return;
        }
        if (state.summary.isEmpty()) {
            rows_->addWidget(attendanceNote(state.isSummaryLoading ? QStringLiteral("Loading summary…")
                                                                   : QStringLiteral("No agents in selected period"),
                                            this));
            return;
        }
        const WorkspaceLook look = attendanceLook();
        // The numbers are stretch shares, 13 in total. agentRow() repeats them as 4, 2, 2, 2 and
        // 3, and the two must change together or the headings drift away from their figures.
        const QList<std::pair<const char *, int>> columns{
            {"AGENT", 4}, {"OFFLINE", 2}, {"REACHABLE", 2}, {"PAUSE", 2}, {"PRODUCTIVITY", 3}};
        auto *caption = new QHBoxLayout;
        for (const auto &[name, share] : columns)
            caption->addWidget(attendanceLabel(QString::fromLatin1(name), look.mutedText, 11, true, this), share);
        rows_->addLayout(caption);
        for (const AgentAttendanceSummary &agent : state.summary)
            rows_->addWidget(agentRow(agent, look));
    }

private:
    // Builds one agent's line. The grade colour is worked out once from the productivity and used
    // for the badge, the meter and the percentage, so the three agree.
    QWidget *agentRow(const AgentAttendanceSummary &agent, const WorkspaceLook &look) {
        const double productivity = agent.productivity();
        const QColor grade = gradeColour(productivity);
        auto *row = new QFrame(this);
        row->setObjectName(QStringLiteral("attendanceAgentRow"));
        // Bound to the object name so that the top border, which separates the rows, is not drawn
        // over the labels as well.
        row->setStyleSheet(
            QStringLiteral("QFrame#attendanceAgentRow { border-top: 1px solid %1; }").arg(attendanceArgb(look.border)));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 8, 0, 8);
        const QString display = agent.name.isEmpty() ? agent.email : agent.name;
        auto *who = new QHBoxLayout;
        QLabel *badge = attendanceLabel(display.left(1).toUpper(), grade, 14, true, row);
        badge->setFixedSize(34, 34);
        badge->setAlignment(Qt::AlignCenter);
        // Appends to the label's own style instead of replacing it, so colour and font size
        // remain. Both rules are equally specific, and the later one wins, which turns the
        // transparent background into the tint.
        badge->setStyleSheet(badge->styleSheet() + QStringLiteral("QLabel { background: %1; border-radius: 9px; }")
                                                       .arg(attendanceArgb(attendanceTint(grade, 0.15))));
        who->addWidget(badge);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(attendanceElided(firstStrongIsolated(display), look.text, 13, true, row));
        // An agent without an email gets a single line; an empty second label would otherwise add
        // height to the row.
        if (!agent.email.isEmpty())
            names->addWidget(attendanceElided(ltrIsolated(agent.email), look.mutedText, 11, false, row));
        who->addLayout(names, 1);
        layout->addLayout(who, 4);
        layout->addWidget(attendanceLabel(fmtHms(agent.offline), emerald, 13, true, row), 2);
        layout->addWidget(attendanceLabel(fmtHms(agent.reachable), blue, 13, true, row), 2);
        layout->addWidget(attendanceLabel(fmtHms(agent.pause), amber, 13, true, row), 2);
        auto *meter = new QHBoxLayout;
        auto *bar = new ShareBar(8, attendanceTint(look.mutedText, 0.15), row);
        bar->setObjectName(QStringLiteral("attendanceMeter"));
        // The bar takes a filled part, which meterFill() derives from the productivity, while the
        // text beside it is formatted from the productivity directly.
        bar->setParts({{meterFill(productivity), grade}});
        meter->addWidget(bar, 1);
        QLabel *figure = attendanceLabel(percent(productivity, 0), grade, 12, true, row);
        figure->setObjectName(QStringLiteral("attendanceMeterText"));
        // A fixed width for the percentage makes the meters end at the same point in each row,
        // however many digits the figure has.
        figure->setFixedWidth(44);
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        meter->addWidget(figure);
        layout->addLayout(meter, 3);
        return row;
    }

    // Kept for the panel's lifetime and copied into each error line, since a failure can be drawn
    // more than once.
    std::function<void()> retry_;
    QVBoxLayout *rows_;
    std::optional<std::tuple<QList<AgentAttendanceSummary>, bool, std::optional<QString>>> shown_;
};

// One page of status events, with paging buttons in the panel's header. Paging asks the cubit for
// another page; the rows change when show() receives the new state.
class ActivityLogPanel : public Panel {
public:
    ActivityLogPanel(WindowsAttendanceCubit *cubit, std::function<void()> retry, QWidget *parent)
        : Panel(QStringLiteral("Activity log"), QString(), parent), cubit_(cubit), retry_(std::move(retry)) {
        const WorkspaceLook look = attendanceLook();
        auto *pager = new QHBoxLayout;
        pager->setSpacing(8);
        // Previous points to the start side, next to the end side, in either direction.
        const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
        previous_ = crm_page::textButton(QString(), this);
        previous_->setIcon(
            symbol_icon::icon(rtl ? SymbolIcon::chevronEnd : SymbolIcon::chevronStart, look.text, previous_, 16));
        previous_->setObjectName(QStringLiteral("attendancePrevious"));
        previous_->setToolTip(QStringLiteral("Previous page"));
        next_ = crm_page::textButton(QString(), this);
        next_->setIcon(
            symbol_icon::icon(rtl ? SymbolIcon::chevronStart : SymbolIcon::chevronEnd, look.text, next_, 16));
        next_->setObjectName(QStringLiteral("attendanceNext"));
        next_->setToolTip(QStringLiteral("Next page"));
        pageText_ = attendanceLabel(QString(), look.text, 13, true, this);
        pageText_->setObjectName(QStringLiteral("attendancePageText"));
        pager->addWidget(previous_);
        pager->addWidget(pageText_);
        pager->addWidget(next_);
        header->addLayout(pager);
        // The step is relative to the page last shown, so the buttons carry no page number of
        // their own.
        connect(previous_, &QAbstractButton::clicked, this, [this] { go(-1); });
        connect(next_, &QAbstractButton::clicked, this, [this] { go(1); });
        // Past the columns' least the rows scroll sideways on their own: the page beneath scrolls only downwards.
        auto *lines = new QWidget;
        rows_ = new QVBoxLayout(lines);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(6);
        auto *band = new SidewaysScrollArea(lines, this);
        band->setObjectName(QStringLiteral("attendanceLogScroll"));
        body->addWidget(band);
    }

    void show(const WindowsAttendanceState &state) {
        const attendance::AttendanceLogsPage &logs = state.logs;
        // The page texts and buttons are updated before the comparison below, because the total or
        // the last page can change while the rows stay the same.
        subtitleLabel->setText(
            QStringLiteral("%1 events · page %2 of %3").arg(logs.total).arg(logs.currentPage).arg(logs.lastPage));
        pageText_->setText(QStringLiteral("%1 / %2").arg(logs.currentPage).arg(logs.lastPage));
        // On page 3 of 7 both buttons work; on page 1 of 1 both are faded. go() does no range
        // check itself, so these two conditions are what keeps a click within the pages.
        attendanceFadeDisabled(previous_, logs.currentPage >= 2, 0.4);
        attendanceFadeDisabled(next_, logs.currentPage < logs.lastPage, 0.4);
        shownPage_ = logs.currentPage;
        // The spinner appears just when there is nothing to show. While another page loads over
        // existing rows, those rows remain until the state replaces them.
        const bool spinning = state.isLogsLoading && logs.items.isEmpty();
        const auto key = std::tuple(logs.items, spinning, state.logsFailure);
        if (shown_ && *shown_ == key)
            return;
        shown_ = key;
        attendanceClearBox(rows_);
        if (spinning) {
            rows_->addWidget(crm_page::spinner(28, violet, this), 0, Qt::AlignHCenter);
        } else if (logs.items.isEmpty()) {
            if (state.logsFailure)
                rows_->addWidget(attendanceErrorLine(*state.logsFailure, retry_, this));
            else
                rows_->addWidget(attendanceNote(QStringLiteral("No activity in this period"), this));
        } else {
            const WorkspaceLook look = attendanceLook();
            const std::shared_ptr<TableColumns> columns = logColumns();
            for (const attendance::AttendanceEventLog &event : logs.items)
                rows_->addWidget(logRow(event, columns, look));
        }
    }

private:
    void go(int step) {
        // Page numbers start at 1 and the page is narrowed to int for the call. From page 3, a
        // step of -1 asks for page 2. Nothing happens once the cubit is gone.
        if (cubit_)
            runDetached(cubit_->goToPage(int(shownPage_) + step));
    }

    // One answer for every row of the page. The time, the status and the duration read whole; the agent gives way,
    // and past its least the rows scroll sideways. The room before the reason and after the duration are columns
    // of their own, empty, so that in either direction the edge is on the row's start side.
    std::shared_ptr<TableColumns> logColumns() const {
        using table_column_rule::Holds;
        using Column = TableColumns::Column;
        // These sizes repeat the ones logRow() gives its labels: 12 px for the time and the
        // duration, 13 px bold for the name. Changing a label there without changing the font here
        // would size the column for other text.
        QFont cellFont = font();
        cellFont.setPixelSize(12);
        const QFontMetrics metrics(cellFont);
        // Some ten letters of the name in its own type.
        QFont nameFont = cellFont;
        nameFont.setPixelSize(13);
        nameFont.setBold(true);
        // The positions in this list are the column numbers logRow() passes to addCell(). With 8
        // px spacing the gap column before the reason is 16 - 2 * 8 = 0 px wide, its two
        // neighbouring spacings making up the 16 px; the last is 12 - 8 = 4 px, completed by the
        // one spacing before it.
        return std::make_shared<TableColumns>(
            QList<Column>{Column{.stretch = 0, .fixed = 3},                               // the status edge
                          table_column_rule::sizing(Holds::dateTime, metrics),            // the time
                          table_column_rule::sizing(Holds::name, QFontMetrics(nameFont)), // the agent
                          table_column_rule::sizing(Holds::status, metrics, logChipLead), // the status chip
                          Column{.stretch = 0, .fixed = 16 - 2 * logSpacing},             // 16 px
                          Column{.stretch = 0, .fixed = 140},                             // the pause reason
                          table_column_rule::sizing(Holds::duration, metrics),            // the duration
                          Column{.stretch = 0, .fixed = 12 - logSpacing}},                // the row's end
            logSpacing);
    }

    // Builds one event line on the shared columns. Cells go to columns 0, 1, 2, 3, 5 and 6;
    // columns 4 and 7 are the empty gaps and get no widget.
    QWidget *logRow(const attendance::AttendanceEventLog &event, const std::shared_ptr<TableColumns> &columns,
                    const WorkspaceLook &look) {
        // The status text is classified once; the edge, chip and icon all follow from that kind,
        // while the chip's wording comes from the original text.
        const StatusKind kind = statusKind(event.status);
        const QColor colour = statusColour(kind);
        auto *row = new QFrame(this);
        row->setObjectName(QStringLiteral("attendanceLogRow"));
        row->setStyleSheet(QStringLiteral("QFrame#attendanceLogRow { background: %1; border-radius: 4px; }")
                               .arg(attendanceArgb(attendanceTint(look.mutedText, 0.05))));
        row->setMinimumHeight(36);
        auto *cells = new TableLineLayout(columns, row);
        cells->setContentsMargins(0, 0, 0, 0);
        auto *edge = new QWidget(row);
        // Makes Qt paint the stylesheet background on a bare widget, which has no content of its
        // own and shows nothing but that colour.
        edge->setAttribute(Qt::WA_StyledBackground);
        edge->setStyleSheet(QStringLiteral("background: %1;").arg(attendanceArgb(colour)));
        cells->addCell(edge, 0);
        cells->addCell(attendanceElided(event.eventTime, look.mutedText, 12, false, row), 1);
        cells->addCell(attendanceElided(firstStrongIsolated(event.agentName), look.text, 13, true, row), 2);
        // The chip keeps its own width in a wider column, as a pill at the column's start.
        auto *chipCell = new QWidget(row);
        auto *chipLine = new QHBoxLayout(chipCell);
        chipLine->setContentsMargins(0, 0, 0, 0);
        auto *chip = new QFrame(chipCell);
        chip->setObjectName(QStringLiteral("attendanceStatusChip"));
        chip->setProperty("statusColour", colour.name());
        chip->setStyleSheet(QStringLiteral("QFrame#attendanceStatusChip { background: %1; border-radius: 11px; }")
                                .arg(attendanceArgb(attendanceTint(colour, 0.14))));
        auto *chipLayout = new QHBoxLayout(chip);
        // The side paddings 8 and 10, the 12 px icon and the 5 px spacing add up to 35, the
        // logChipLead that logColumns() adds to the status text. Keep the two in step, or the
        // column is measured for a different chip.
        chipLayout->setContentsMargins(8, 3, 10, 3);
        chipLayout->setSpacing(5);
        auto *icon = new QLabel(chip);
        icon->setPixmap(crmIcon(attendanceStatusIcon(kind), 12, colour, row->devicePixelRatioF()));
        chipLayout->addWidget(icon);
        auto *status = new ElidedLabel(prettyStatus(event.status), chip);
        styleAttendanceLabel(status, colour, 11, true);
        status->setObjectName(QStringLiteral("attendanceStatusText"));
        chipLayout->addWidget(status);
        chipLine->addWidget(chip, 0, Qt::AlignVCenter);
        // Takes the rest of the column, so the chip is not stretched across it.
        chipLine->addStretch(1);
        cells->addCell(chipCell, 3);
        cells->addCell(
            attendanceElided(event.pauseReason.value_or(QStringLiteral("—")), look.mutedText, 12, false, row), 5);
        // A missing duration shows a dash, like a missing pause reason above. A value that is
        // present but empty stays empty, because value_or() replaces absent values alone.
        QLabel *duration = attendanceLabel(event.duration.value_or(QStringLiteral("—")), look.text, 12, false, row);
        duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cells->addCell(duration, 6);
        return row;
    }

    // The chip's padding, its icon and the gap after it.
    static constexpr int logChipLead = 8 + 12 + 5 + 10;
    // The space between columns, also used in logColumns() to work out the widths of the two gap
    // columns.
    static constexpr int logSpacing = 8;

    QPointer<WindowsAttendanceCubit> cubit_;
    std::function<void()> retry_;
    QAbstractButton *previous_;
    QAbstractButton *next_;
    QLabel *pageText_;
    QVBoxLayout *rows_;
    // The page the paging buttons count from. It starts at 1 and is refreshed by each show(), even
    // when the rows are not redrawn.
    int64_t shownPage_ = 1;
    // The rows, spinner state and failure last drawn; empty until the first show(), so the first
    // call fills the panel.
    std::optional<std::tuple<QList<attendance::AttendanceEventLog>, bool, std::optional<QString>>> shown_;
};

} // namespace attendance_page

using attendance_page::ActivityLogPanel;
using attendance_page::BreakdownPanel;
using attendance_page::ChartsRow;
using attendance_page::FilterBar;
using attendance_page::KpiRow;

// The layout must exist before build(), which adds the page to it, and build() must run before
// render(), which uses the parts it creates. The final render() fills the page from the cubit's
// initial state without waiting for a signal.
WindowsAttendanceView::WindowsAttendanceView(QWidget *parent)
    : QWidget(parent), cubit_(std::make_unique<WindowsAttendanceCubit>()) {
    setObjectName(QStringLiteral("WindowsAttendanceView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    connect(cubit_.get(), &CubitBase::stateChanged, this, [this] { render(); });
    // Old colours are baked into the widgets' stylesheets, so they are rebuilt. The new parts are
    // blank and remember nothing as drawn, so render() has to follow.
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, [this] {
        build();
        render();
    });
    render();
}

// Closes the cubit while it still exists. Members are destroyed before the base class deletes the
// child widgets, so the children outlive the cubit for a moment; their guarded pointers are null
// by then.
WindowsAttendanceView::~WindowsAttendanceView() { cubit_->close(); }

// Creates the whole page and points filters_, kpis_, charts_, breakdown_ and log_ at the new
// parts. Pointers to the earlier parts must not be kept across a call.
void WindowsAttendanceView::build() {
    using namespace attendance_page;
    using attendance_figures::violet;
    // The old page may hold the widget whose event is still being handled, so its deletion waits
    // for the event loop.
    if (content_)
        content_->deleteLater();
    const WorkspaceLook look = attendanceLook();
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("attendanceContent"));
    content_->setStyleSheet(
        QStringLiteral("QWidget#attendanceContent { background: %1; }").arg(attendanceArgb(look.page)));
    auto *page = new QVBoxLayout(content_);
    // The bottom margin is 0 because the scrolled column has 24 px of its own. The space then
    // appears after the last panel, and rows can scroll right down to the page's edge.
    page->setContentsMargins(28, 24, 28, 0);
    page->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(crm_page::iconBadge(CrmIcon::status, violet, 44, content_));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(attendanceLabel(QStringLiteral("Attendance Intelligence"), look.text, 22, true, content_));
    QLabel *subtitle =
        attendanceLabel(QStringLiteral("Live productivity, presence & pause analytics for your call center"),
                        look.mutedText, 13, false, content_);
    // Beside the phone panel the header is narrower than the line: it wraps, where it was cut at the page's edge.
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *refresh = new WindowsIconButton(CrmIcon::refresh, QStringLiteral("Refresh"), 42, violet, content_);
    refresh->setObjectName(QStringLiteral("attendanceRefresh"));
    QPointer<WindowsAttendanceCubit> cubit = cubit_.get();
    // One callback shared by the Refresh button and both Retry buttons. It captures a guarded
    // pointer instead of the view, and does nothing once the cubit is gone.
    auto reload = [cubit] {
        if (cubit)
            runDetached(cubit->refresh());
    };
    connect(refresh, &QAbstractButton::clicked, content_, reload);
    header->addWidget(refresh, 0, Qt::AlignTop);
    page->addLayout(header);

    filters_ = new FilterBar(
        cubit_.get(), [this] { chooseDates(); }, content_);
    page->addWidget(filters_);

    // The header and the filter bar lie outside this area, so they stay in view while the cards,
    // charts and tables scroll beneath them.
    auto *scroll = new QScrollArea(content_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setObjectName(QStringLiteral("attendanceScroll"));
    auto *column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("attendanceColumn"));
    column->setStyleSheet(
        QStringLiteral("QWidget#attendanceColumn { background: %1; }").arg(attendanceArgb(look.page)));
    auto *parts = new QVBoxLayout(column);
    parts->setContentsMargins(0, 0, 0, 24);
    parts->setSpacing(16);
    kpis_ = new KpiRow(column);
    charts_ = new ChartsRow(column);
    breakdown_ = new BreakdownPanel(reload, column);
    log_ = new ActivityLogPanel(cubit_.get(), reload, column);
    parts->addWidget(kpis_);
    parts->addWidget(charts_);
    parts->addWidget(breakdown_);
    parts->addWidget(log_);
    // Takes the spare height on a tall window, so the panels keep their own heights instead of
    // being stretched.
    parts->addStretch(1);
    scroll->setWidget(column);
    page->addWidget(scroll, 1);
    layout()->addWidget(content_);
}

// Passes the current state to each part, at the start, after each change and after a rebuild. It
// is cheap to repeat, because the charts, breakdown and log compare before they redraw.
void WindowsAttendanceView::render() {
    const WindowsAttendanceState &state = cubit_->state();
    filters_->show(state);
    // A failed summary has no figures: the breakdown says why, with Retry, rather than showing zeros.
    const bool hasFigures = !state.summaryFailure;
    kpis_->setVisible(hasFigures);
    charts_->setVisible(hasFigures);
    // Hidden cards and charts are not updated and keep their last figures. When a summary succeeds
    // again they are shown and brought up to date in the same pass.
    if (hasFigures) {
        kpis_->show(state.summary);
        charts_->show(state.summary);
    }
    breakdown_->show(state);
    log_->show(state);
}

// Opens the date range panel with the current range filled in. The chosen range goes to the cubit
// and not to the date button, which changes when the new state is rendered.
void WindowsAttendanceView::chooseDates() {
    const WindowsAttendanceState &state = cubit_->state();
    // Builds the date and time text the panel is opened with: 5 March 2024 gives "2024-3-5
    // 00:00:00" as a start and "2024-3-5 23:59:59" as an end, so the range covers its last day in
    // full. A missing day stays missing.
    auto panelText = [](const std::optional<QDate> &day, const char *time) {
        return day ? std::optional<QString>(day->toString(QStringLiteral("yyyy-M-d ")) + QLatin1String(time))
                   : std::nullopt;
    };
    // The panel's callback runs later, when the page may already be closed, so it holds a guarded
    // pointer and tests it at that moment.
    QPointer<WindowsAttendanceCubit> cubit = cubit_.get();
    runDetached(DateRangeFilter::showDesktop(
        this,
        [cubit](const QString &start, const QString &end) {
            // Only the days are used; read as days, they are valid in every zone.
            const std::optional<QDateTime> from = DateRangeDraft::tryParse(start);
            const std::optional<QDateTime> to = DateRangeDraft::tryParse(end);
            // Both texts must parse; if either fails, the range in force stays as it is. The times
            // are dropped here, so an end of 23:59:59 passes on the same day as one of 00:00:00.
            if (cubit && from && to)
                runDetached(cubit->setDateRange(from->date(), to->date()));
        },
        QStringLiteral("Filter attendance"), panelText(state.fromDate, "00:00:00"), panelText(state.toDate, "23:59:59"),
        QDateTime::currentDateTime()));
}
