/*
 * Shows missed calls on a wide page, as table rows or as cards, with calling back, marking as done
 * and unfolding ring details. The first constructor wraps the cubit found above the parent in a
 * list model; the second gives that model and the look to the shared page and starts it. Rows and
 * cards are built from the model by index and share one set of expanded keys, so a toggle changes
 * the set and then has the rows rebuilt. Marking runs as a coroutine that may outlast the page, in
 * which case writeOutcome can still report the result from the cubit's state.
 */
#include "Features/crm_features/missed_display/presentation/windows/windows_missed_calls_view.h"

#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/crm_features/missed_display/presentation/widgets/states/missed_calls_states.h"
#include "Features/crm_features/shared/data/call_time.h"
#include "Features/crm_features/shared/logic/call_list_format.h"
#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/table_columns.h"
#include "core/services/dialpad_service.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"
#include "core/widgets/left_to_right.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace missed_page_detail {

const QColor missedAccent(0xEF, 0x44, 0x44);
// Just tableRowHeight counts with this. The chips themselves are placed by a WrapLayout, so the
// number is an estimate that reserves height, not a limit on a line.
constexpr int missedChipsPerLine = 4;

// Gathers what sets this page apart from other call lists: words, colours, columns and grid rules.
// It is passed to the base constructor, so it must not depend on the view's members.
CallListPageLook missedLook() {
    CallListPageLook look;
    look.objectName = QStringLiteral("WindowsMissedCallsView");
    look.title = QStringLiteral("Missed Calls");
    look.subtitle = QStringLiteral("Review and follow up on missed calls");
    look.icon = phone_outline::callMissed;
    look.accent = missedAccent;
    look.tintDark = QColor(0x45, 0x0A, 0x0A);
    look.tintLight = QColor(0xFE, 0xE2, 0xE2);
    look.dateChip = true;
    look.secondLabel = QStringLiteral("With Details");
    look.secondColor = call_page::amber;
    look.searchHint = QStringLiteral("Search by caller, agent, or queue...");
    look.dialogTitle = QStringLiteral("Filter missed calls");
    look.dialogInitialDates = false;
    // The number, time, queue, event, wait and buttons show whole; the agent gives way.
    using Holds = table_column_rule::Holds;
    // The order is fixed by tableRow, which fills the cells by index from 0 for the caller to 6
    // for the actions. The 32 + 8 matches the caller's tile and the spacing after it; change them
    // together.
    look.columns = {
        {QStringLiteral("Caller"), Holds::phone, false, false, 32 + 8}, {QStringLiteral("Time"), Holds::dateTime},
        {QStringLiteral("Queue"), Holds::status, false, false, 16},     {QStringLiteral("Agent"), Holds::freeText},
        {QStringLiteral("Event"), Holds::status, false, false, 16},     {QStringLiteral("Wait Time"), Holds::duration},
        {QStringLiteral("Actions"), Holds::freeText, true, true}};
    // The limits are exclusive: 1601 gives four columns, 1600 three and 1200 two. A width of 1400
    // therefore means three columns and, from the next rule, a ratio of 1.2.
    look.gridColumns = [](int width) { return width > 1600 ? 4 : width > 1200 ? 3 : 2; };
    look.cardRatio = [](int columns) { return columns > 2 ? 1.2 : 1.6; };
    return look;
}

// Has to hold before ringDetails is dereferenced; the row height, the table row and the card rely
// on it, and the model receives it too.
bool missedHasRingDetails(const MissedCall &call) { return call.ringDetails && !call.ringDetails->isEmpty(); }

QString missedWaitTime(const MissedCall &call) {
    return call_list_format::minutesSeconds(call_time::hmsToSeconds(call.ringDuration));
}

// Shared by the bar on the page and by writeOutcome, so the user reads the same words whichever of
// them reports.
QString markDoneText(bool done) {
    return done ? QStringLiteral("Marked as done") : QStringLiteral("Failed to mark as done. Please try again.");
}

} // namespace missed_page_detail

using namespace missed_page_detail;

// The parent must already sit below the provider of the cubit, because the lookup happens right
// here. The functions are matched by position: fetch, load more, search, date range. The fetches
// run detached, so their results and errors have to reach the page through the cubit's state.
WindowsMissedCallsView::WindowsMissedCallsView(bool embedded, QWidget *parent)
    : WindowsMissedCallsView(
          new Model(findAbove<MissedCallsCubit>(parent), missedHasRingDetails,
                    {[](MissedCallsCubit &cubit) { runDetached(cubit.fetchMissedCalls()); },
                     [](MissedCallsCubit &cubit) { runDetached(cubit.loadMoreMissedCalls()); },
                     [](MissedCallsCubit &cubit, const QString &text) { cubit.searchMissedCalls(text); },
                     [](MissedCallsCubit &cubit, const QString &start, const QString &end) {
                         runDetached(cubit.fetchMissedCalls(1, start, end));
                     }}),
          embedded, parent) {}

WindowsMissedCallsView::WindowsMissedCallsView(Model *model, bool embedded, QWidget *parent)
    : CallListPage(missedLook(), model, embedded, parent), model_(model) {
    // Comes last on purpose: model_ is set by now, and virtual calls reach this class's methods.
    // From the base constructor they would not, and model_ would still be unset.
    start();
}

// A call without a callid is known by its position, so its expanded state belongs to the place in
// the list: at position 3 the key is "3", whichever call stands there after a reload.
QString WindowsMissedCallsView::keyOf(const MissedCall &call, int position) {
    return call.callid ? *call.callid : QString::number(position);
}

void WindowsMissedCallsView::toggleExpansion(const QString &key) {
    // erase returns how many keys it removed: 0 means the row was closed, so the key goes in; 1
    // means it was open and is closed now.
    if (!expandedCards_.erase(key))
        expandedCards_.insert(key);
    // Later: the button that asked is one of the widgets rebuilt.
    QMetaObject::invokeMethod(
        rowsView(), [rows = rowsView()] { rows->refresh(true); }, Qt::QueuedConnection);
}

// Hands the number to the dialpad service and does nothing more; a missing or empty number is
// ignored without a message.
void WindowsMissedCallsView::callBack(const MissedCall &call) {
    if (call.callerNumber && !call.callerNumber->isEmpty())
        dialpadService().setNumber(*call.callerNumber);
}

// Takes the call by value, so the coroutine keeps its own copy while it waits; the button whose
// lambda held the original may be gone by then.
QCoro::Task<void> WindowsMissedCallsView::markDone(MissedCall call) {
    // The mark goes by caller number, not by callid, so without a number there is nothing to send.
    // No bar is shown in that case.
    if (!call.callerNumber || call.callerNumber->isEmpty() || !model_->cubit())
        co_return;
    // Both can be destroyed during the wait. After it, the pointers must be tested before any
    // member is touched.
    QPointer<WindowsMissedCallsView> self(this);
    QPointer<MissedCallsCubit> cubit(model_->cubit());
    QCoro::Task<bool> marking = cubit->markMissedCallDone(*call.callerNumber);
    const bool done = co_await std::move(marking);
    if (!self || !cubit)
        co_return; // the page went with its section and handed the mark over
    crm_page::showBar(this, missed_page_detail::markDoneText(done), done);
}

// Returns a function to be asked repeatedly: nullopt while marks are running, the outcome
// afterwards. It captures the bare cubit pointer and nothing of the view, so it may outlive the
// page but not the cubit.
crm_section::WriteOutcomeOf WindowsMissedCallsView::writeOutcome(const MissedCallsCubit *cubit) {
    return [cubit]() -> std::optional<crm_section::WriteOutcome> {
        const MissedCallsState &state = cubit->state();
        if (state.marksRunning > 0)
            return std::nullopt;
        // With several marks in flight just the last recorded result counts, and no recorded
        // result reads as a failure.
        const bool done = state.lastMarkDone.value_or(false);
        return crm_section::WriteOutcome{done, missed_page_detail::markDoneText(done)};
    };
}

// Must use the same test for expanded as tableRow; if the two differed, the strip would be cut off
// or an empty gap would appear.
int WindowsMissedCallsView::tableRowHeight(int row) const {
    const MissedCall &call = model_->row(row);
    if (!missedHasRingDetails(call) || !isExpanded(keyOf(call, row)))
        return look().tableRowHeight;
    // Rounds up to whole lines: 4 details give 7 / 4 = 1 line and 5 give 8 / 4 = 2, which adds 36
    // + 76 = 112 to the plain row height.
    const int lines = int((call.ringDetails->size() + missedChipsPerLine - 1) / missedChipsPerLine);
    return look().tableRowHeight + 36 + lines * 38;
}

// An event without a colour of its own takes the palette's secondary text colour.
QWidget *WindowsMissedCallsView::eventBadge(const MissedCall &call, QWidget *parent) const {
    const call_list_format::Badge badge = call_list_format::missedEvent(call.hangupReason);
    QLabel *pill = call_page::pill(
        badge.label, badge.color ? QColor(*badge.color) : call_page::Palette::of(this).textSecondary, parent);
    pill->setObjectName(QStringLiteral("eventBadge"));
    setPlainToolTip(pill, badge.tooltip);
    return pill;
}

// Call it just for a done call: the compact form dereferences doneBy unchecked, and both callers
// test isDone first. The compact form shows the trimmed name and leaves the full text to the
// tooltip.
QWidget *WindowsMissedCallsView::doneBadge(const MissedCall &call, bool compact, QWidget *parent) const {
    const QString full = call_list_format::doneText(call.doneBy);
    QLabel *badge = call_page::checkedPill(compact ? call.doneBy->trimmed() : full, call_page::darkGreen, parent);
    badge->setObjectName(QStringLiteral("doneBadge"));
    setPlainToolTip(badge, full);
    return badge;
}

QWidget *WindowsMissedCallsView::tableRow(int row, QWidget *parent) {
    // A copy, which the buttons copy again: by the time of a click the same index may hold another
    // call.
    const MissedCall call = model_->row(row);
    const call_page::Palette palette = call_page::Palette::of(this);
    const QString key = keyOf(call, row);
    // The key can stay in the set after a call has lost its ring details, so both are tested
    // before ringDetails is read below.
    const bool expanded = missedHasRingDetails(call) && isExpanded(key);
    auto *panel = new call_page::Panel(palette.cardBg, expanded ? missedAccent : palette.border, 12, parent);
    panel->setObjectName(QStringLiteral("missedRow"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, expanded ? 10 : 0);
    column->setSpacing(0);
    auto *cells = new QWidget(panel);
    // The cells keep the plain height even in an open row, so the extra height from tableRowHeight
    // goes to the strip beneath them.
    cells->setFixedHeight(look().tableRowHeight);
    TableLineLayout *columns = columnsLayout(cells);

    auto *caller = new QWidget(cells);
    auto *callerRow = new QHBoxLayout(caller);
    callerRow->setContentsMargins(0, 0, 0, 0);
    callerRow->setSpacing(8);
    callerRow->addWidget(call_page::tile(phone_outline::callMissed, missedAccent, 32, caller));
    QLabel *number =
        call_page::text(call.callerNumber.value_or(QStringLiteral("Unknown")), palette.textPrimary, 13, caller, true);
    number->setObjectName(QStringLiteral("callerCell"));
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keepLeftToRight(number); // selectable: a copy takes the number as it is
    callerRow->addWidget(number);
    addCell(columns, 0, caller);
    // One left-to-right value: "Nov 30, 2026 - 07:41 PM" keeps its order in a right-to-left row.
    QLabel *time =
        call_page::text(ltrIsolated(call_list_format::dateTime(call.callTimeIso)), palette.textPrimary, 12, cells);
    time->setObjectName(QStringLiteral("timeCell"));
    addCell(columns, 1, time);
    QLabel *queue = call_page::pill(call.queueName().value_or(QStringLiteral("N/A")), missedAccent, cells);
    queue->setObjectName(QStringLiteral("queueCell"));
    addCell(columns, 2, queue);
    // Names whoever marked the call as done, so it reads "N/A" until then. The agents that were
    // rung appear in the ring details.
    QLabel *agent = call_page::text(call.doneBy.value_or(QStringLiteral("N/A")), palette.textPrimary, 12, cells);
    agent->setObjectName(QStringLiteral("agentCell"));
    addCell(columns, 3, agent);
    addCell(columns, 4, eventBadge(call, cells));
    QLabel *wait = call_page::text(missedWaitTime(call), palette.textPrimary, 12, cells);
    wait->setObjectName(QStringLiteral("waitCell"));
    addCell(columns, 5, wait);

    auto *actions = new QWidget(cells);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(6);
    QPointer<WindowsMissedCallsView> self(this);
    auto *back =
        new call_page::SquareButton(phone_outline::phone, call_page::green, QStringLiteral("Call Back"), 32, actions);
    back->setObjectName(QStringLiteral("callBack"));
    connect(back, &QAbstractButton::clicked, this, [this, call] { callBack(call); });
    actionRow->addWidget(back);
    if (call.isDone()) {
        actionRow->addWidget(doneBadge(call, true, actions));
    } else {
        auto *done = new call_page::SquareButton(phone_outline::check, call_page::darkGreen,
                                                 QStringLiteral("Mark as Done"), 32, actions);
        done->setObjectName(QStringLiteral("markDone"));
        // The click cannot await the coroutine, so it runs detached; markDone shows the outcome
        // itself.
        connect(done, &QAbstractButton::clicked, this, [this, call] { runDetached(markDone(call)); });
        actionRow->addWidget(done);
    }
    if (missedHasRingDetails(call)) {
        auto *details = new call_page::SquareButton(
            expanded ? phone_outline::chevronUp : phone_outline::chevronDown, call_page::amber,
            expanded ? QStringLiteral("Hide Details") : QStringLiteral("Show Details"), 32, actions);
        details->setObjectName(QStringLiteral("toggleDetails"));
        // Takes the key and not the row index, so the toggle still fits this call if the list has
        // shifted before the click.
        connect(details, &QAbstractButton::clicked, this, [this, key] { toggleExpansion(key); });
        actionRow->addWidget(details);
    }
    addCell(columns, 6, actions);
    column->addWidget(cells);

    if (expanded) {
        auto *strip = new QWidget(panel);
        strip->setObjectName(QStringLiteral("ringDetails"));
        auto *stripColumn = new QVBoxLayout(strip);
        stripColumn->setContentsMargins(16, 0, 16, 0);
        stripColumn->setSpacing(6);
        stripColumn->addWidget(call_page::text(QStringLiteral("Ring Details"), palette.textPrimary, 12, strip, true));
        auto *chips = new QWidget(strip);
        auto *wrap = new WrapLayout(6, 6, chips);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const RingDetail &detail : *call.ringDetails) {
            auto *chip = new call_page::Panel(palette.cardBg, palette.border, 8, chips);
            chip->setObjectName(QStringLiteral("ringChip"));
            auto *chipRow = new QHBoxLayout(chip);
            chipRow->setContentsMargins(8, 4, 10, 4);
            chipRow->setSpacing(6);
            chipRow->addWidget(call_page::tile(phone_outline::person, missedAccent, 20, chip));
            chipRow->addWidget(call_page::text(detail.agent.value_or(QStringLiteral("N/A")) + QStringLiteral(" - ") +
                                                   detail.event.value_or(QStringLiteral("N/A")),
                                               palette.textPrimary, 12, chip));
            wrap->addWidget(chip);
        }
        stripColumn->addWidget(chips, 1);
        column->addWidget(strip, 1);
    }
    return panel;
}

// Builds the same call as tableRow in card form. Both use keyOf with the same index, so a call
// opened in one form is open in the other.
QWidget *WindowsMissedCallsView::card(int row, QWidget *parent) {
    const MissedCall call = model_->row(row);
    const call_page::Palette palette = call_page::Palette::of(this);
    const QString key = keyOf(call, row);
    const bool expanded = missedHasRingDetails(call) && isExpanded(key);
    auto *panel = new call_page::Panel(palette.cardBg, expanded ? missedAccent : palette.border, 16, parent);
    panel->setObjectName(QStringLiteral("missedCard"));
    auto *outer = new QVBoxLayout(panel);
    // The margin of 1 keeps the scroll area off the panel's border, which changes colour when the
    // card is open.
    outer->setContentsMargins(1, 1, 1, 1);
    // Content taller than the cell scrolls inside the card, by the wheel: a bar would narrow every card.
    auto *scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(call_page::tile(phone_outline::callMissed, missedAccent, 38, body));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *number = call_page::text(call.callerNumber ? ltrIsolated(*call.callerNumber) : QStringLiteral("Unknown"),
                                     palette.textPrimary, 14, body, true);
    number->setObjectName(QStringLiteral("callerCell"));
    names->addWidget(number);
    names->addWidget(call_page::text(call_list_format::dateTime(call.callTimeIso), palette.textSecondary, 11, body));
    top->addLayout(names, 1);
    top->addWidget(eventBadge(call, body), 0, Qt::AlignTop);
    column->addLayout(top);

    auto *info = new QGridLayout;
    info->setSpacing(8);
    // Captures by reference, which holds because it is called just within this method.
    auto infoItem = [&](const char *outline, const QString &caption, const QString &value) {
        return call_page::infoItem(outline, missedAccent, caption, value, body);
    };
    info->addWidget(
        infoItem(phone_outline::history, QStringLiteral("Queue"), call.queueName().value_or(QStringLiteral("N/A"))), 0,
        0);
    info->addWidget(infoItem(phone_outline::timer, QStringLiteral("Wait Time"), missedWaitTime(call)), 0, 1);
    info->addWidget(
        infoItem(phone_outline::person, QStringLiteral("Agent"), call.doneBy.value_or(QStringLiteral("N/A"))), 1, 0);
    // This is the hangup type; the badge at the top comes from the hangup reason, so the two can
    // differ.
    info->addWidget(
        infoItem(phone_outline::bell, QStringLiteral("Description"), call.hangupType.value_or(QStringLiteral("N/A"))),
        1, 1);
    column->addLayout(info);

    if (missedHasRingDetails(call)) {
        auto *details = new QWidget(body);
        details->setObjectName(QStringLiteral("ringDetails"));
        auto *detailsColumn = new QVBoxLayout(details);
        detailsColumn->setContentsMargins(0, 0, 0, 0);
        detailsColumn->setSpacing(4);
        // A closed card shows just the count, such as "3 ring events available" for three details,
        // while a closed table row shows nothing of them.
        if (!expanded) {
            detailsColumn->addWidget(call_page::text(
                QStringLiteral("%1 ring events available").arg(call.ringDetails->size()), missedAccent, 12, details));
        } else {
            detailsColumn->addWidget(
                call_page::text(QStringLiteral("Ring Details"), palette.textPrimary, 12, details, true));
            for (const RingDetail &detail : *call.ringDetails) {
                auto *line = new QHBoxLayout;
                line->setSpacing(8);
                line->addWidget(call_page::tile(phone_outline::person, missedAccent, 22, details));
                auto *texts = new QVBoxLayout;
                texts->setSpacing(0);
                texts->addWidget(call_page::text(detail.agent.value_or(QStringLiteral("Unknown Agent")),
                                                 palette.textPrimary, 12, details, true));
                texts->addWidget(call_page::text(detail.event.value_or(QStringLiteral("Unknown Event")),
                                                 palette.textSecondary, 11, details));
                line->addLayout(texts, 1);
                // A detail without a duration gets no pill, unlike the agent and event, which fall
                // back to words.
                if (detail.duration)
                    line->addWidget(call_page::pill(*detail.duration, palette.textSecondary, details));
                detailsColumn->addLayout(line);
            }
        }
        column->addWidget(details);
    }
    // The body fills at least the visible height, so this stretch takes up the slack and keeps the
    // buttons at the bottom of a short card.
    column->addStretch(1);

    auto *buttons = new QWidget(body);
    auto *wrap = new WrapLayout(8, 8, buttons, WrapLayout::RowAlignment::centre);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto *back =
        new call_page::ActionButton(phone_outline::phone, QStringLiteral("Call Back"), call_page::green, true, buttons);
    back->setObjectName(QStringLiteral("callBack"));
    connect(back, &QAbstractButton::clicked, this, [this, call] { callBack(call); });
    wrap->addWidget(back);
    if (call.isDone()) {
        wrap->addWidget(doneBadge(call, false, buttons));
    } else {
        auto *done = new call_page::ActionButton(phone_outline::check, QStringLiteral("Mark Done"),
                                                 call_page::darkGreen, false, buttons);
        done->setObjectName(QStringLiteral("markDone"));
        connect(done, &QAbstractButton::clicked, this, [this, call] { runDetached(markDone(call)); });
        wrap->addWidget(done);
    }
    if (missedHasRingDetails(call)) {
        auto *toggle = new call_page::ActionButton(expanded ? phone_outline::chevronUp : phone_outline::chevronDown,
                                                   expanded ? QStringLiteral("Less") : QStringLiteral("Details"),
                                                   call_page::amber, false, buttons);
        toggle->setObjectName(QStringLiteral("toggleDetails"));
        connect(toggle, &QAbstractButton::clicked, this, [this, key] { toggleExpansion(key); });
        wrap->addWidget(toggle);
    }
    column->addWidget(buttons);
    // Set once the body has its layout, as QScrollArea requires; added later, the layout would not
    // make the body visible by itself. The scroll area owns the body from here.
    scroll->setWidget(body);
    outer->addWidget(scroll);
    return panel;
}

// The three state views are created afresh on request and belong to the parent they are given; the
// view keeps no pointer to them.
QWidget *WindowsMissedCallsView::loadingView(QWidget *parent) {
    return new missed_display::MissedCallsLoadingState(parent);
}

QWidget *WindowsMissedCallsView::errorView(const QString &message, std::function<void()> retry, QWidget *parent) {
    return new missed_display::MissedCallsErrorState(message, std::move(retry), parent);
}

QWidget *WindowsMissedCallsView::emptyView(bool isSearchResult, const QString &query, std::function<void()> clear,
                                           QWidget *parent) {
    return new missed_display::MissedCallsEmptyState(isSearchResult, query, std::move(clear), parent);
}
