/*
 * Builds the desktop page of answered calls on the CallListPage frame: its look, table rows,
 * cards, state views and a details dialog. The model carries user requests to the
 * AnswerdCallsCubit and supplies the calls that rows and cards are built from. Saves run through
 * RecordingSaves, whose change signal refreshes the rows so that freshly built buttons pick up the
 * busy state. Construction has an order: the model first, then the base and members, and start()
 * last.
 */
#include "Features/crm_features/answerd_features/presentation/windows/windows_answered_calls_view.h"

#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/crm_features/answerd_features/presentation/widgets/states/answered_calls_states.h"
#include "Features/crm_features/shared/logic/call_list_format.h"
#include "Features/crm_features/shared/presentation/call_listen_dialog.h"
#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/recording_saves.h"
#include "Features/crm_features/shared/presentation/table_columns.h"
#include "core/services/dialpad_service.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"
#include "core/widgets/left_to_right.h"
#include "core/widgets/modal_barrier.h"
#include "core/widgets/symbol_icon.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace answered_page_detail {

const QColor answeredAccent(0x10, 0xB9, 0x81);

CallListPageLook answeredLook() {
    CallListPageLook look;
    look.objectName = QStringLiteral("WindowsAnsweredCallsView");
    look.title = QStringLiteral("Answered Calls");
    look.subtitle = QStringLiteral("Manage and review all your answered calls");
    look.icon = phone_outline::callReceived;
    look.accent = answeredAccent;
    look.tintDark = QColor(0x06, 0x4E, 0x3B);
    look.tintLight = QColor(0xD1, 0xFA, 0xE5);
    look.dateChip = false;
    look.secondLabel = QStringLiteral("With Recording");
    look.secondColor = call_page::indigo;
    look.searchHint = QStringLiteral("Search by caller, agent, or queue...");
    look.filteredLabel = true;
    look.dialogTitle = QStringLiteral("Filter answered calls");
    // The number, queue, duration, time and buttons show whole; the agent gives way.
    using Holds = table_column_rule::Holds;
    // The order here fixes the cell numbers that tableRow passes to addCell, from 0 for Caller to
    // 6 for Recording, so a column added or moved has to change in both places. 32 + 8 is the tile
    // and the gap that tableRow puts before the number.
    look.columns = {{QStringLiteral("Caller"), Holds::phone, false, false, 32 + 8},
                    {QStringLiteral("Agent"), Holds::freeText},
                    {QStringLiteral("Queue"), Holds::status, false, false, 16},
                    {QStringLiteral("Duration"), Holds::duration, false, false, 16},
                    {QStringLiteral("Time"), Holds::dateTime},
                    {QStringLiteral("Actions"), Holds::freeText, true, true},
                    {QStringLiteral("Recording"), Holds::freeText, true, true}};
    look.upperCaseHeaders = true;
    // A width of 1401 gives three columns, 1400 still gives two, and 900 or less gives one.
    look.gridColumns = [](int width) { return width > 1400 ? 3 : width > 900 ? 2 : 1; };
    look.cardRatio = [](int columns) { return columns == 1 ? 2.0 : 1.4; };
    return look;
}

// An empty number counts as missing, so neither a row nor a card offers a call back for it.
bool answeredHasNumber(const AnsweredCall &call) { return call.callerNumber && !call.callerNumber->isEmpty(); }
// Looks at the address alone, while the choice of buttons rests on recordingInfo(), which is given
// the listen status as well.
bool answeredHasRecording(const AnsweredCall &call) { return call.listenUrl && !call.listenUrl->isEmpty(); }

// Row, card and details dialog all take their duration text from here, so they agree. The listen
// dialog is handed the talk, ring and total times separately instead.
QString answeredTalk(const AnsweredCall &call) { return call_list_format::talkDuration(call.data2()); }

} // namespace answered_page_detail

using namespace answered_page_detail;

// Delegates so that one model pointer, made before the base is constructed, can go both to
// CallListPage and to model_. The callbacks that start a cubit task run it detached, as they
// cannot await it.
WindowsAnsweredCallsView::WindowsAnsweredCallsView(bool embedded, QWidget *parent)
    : WindowsAnsweredCallsView(
          new Model(findAbove<AnswerdCallsCubit>(parent), answeredHasRecording,
                    {[](AnswerdCallsCubit &cubit) { runDetached(cubit.fetchMissedCalls()); },
                     [](AnswerdCallsCubit &cubit) { runDetached(cubit.loadMoreMissedCalls()); },
                     [](AnswerdCallsCubit &cubit, const QString &text) { cubit.searchMissedCalls(text); },
                     [](AnswerdCallsCubit &cubit, const QString &start, const QString &end) {
                         runDetached(cubit.filterByDateRange(start, end));
                     }}),
          embedded, parent) {}

WindowsAnsweredCallsView::WindowsAnsweredCallsView(Model *model, bool embedded, QWidget *parent)
    : CallListPage(answeredLook(), model, embedded, parent), model_(model), saves_(new RecordingSaves(this)) {
    // Queued, so the refresh runs from the event loop after the code that raised the signal has
    // returned. A save starts inside its button's clicked handler, and a direct refresh could
    // replace that button while the handler is still running.
    connect(
        saves_, &RecordingSaves::changed, this, [this] { rowsView()->refresh(); }, Qt::QueuedConnection);
    // Has to stay last: tableRow and card read model_ and saves_, and the overrides of this class
    // cannot be reached from the base constructor.
    start();
}

// Of the row's data, never its place in memory: a next page moves every row, and a save under way must still
// show busy and refuse a second start.
QString WindowsAnsweredCallsView::downloadIdFor(const AnsweredCall &call) {
    // A linkedid of 17.42 is the id as it stands; without one, the address a.wav gives
    // "recording:a.wav", and the prefix marks it as an address. Calls with neither share the bare
    // prefix, but downloadRecording turns them away before a save.
    return call.linkedid ? *call.linkedid : QStringLiteral("recording:") + call.listenUrl.value_or(QString());
}

// Takes the call by value so that the coroutine frame owns a copy for as long as the dialog is
// awaited; the model's rows may move or be replaced in the meantime. A call without a recording
// address ends here with no dialog.
QCoro::Task<void> WindowsAnsweredCallsView::play(AnsweredCall call) {
    if (!answeredHasRecording(call))
        co_return;
    co_await CallListenDialog::show(this, call.callTimeIso, call.listenUrl, call.agentName, call.talkTime,
                                    call.callerNumber.value_or(QStringLiteral("Unknown")), call.ringTime,
                                    call.totalDurationStr());
}

// Looks the call up again at the time of the click, so a row past the end of a list that has since
// shrunk is ignored. The row must not be negative, as the check covers the upper end.
QCoro::Task<void> WindowsAnsweredCallsView::downloadRecording(int row) {
    if (row >= model_->rowCount() || !answeredHasRecording(model_->row(row)))
        co_return;
    const AnsweredCall &call = model_->row(row);
    // Caller 5551234 gives the name "answered_5551234". With no number the linkedid takes its
    // place, and with neither just "answered_" is left.
    const QString suggested = QStringLiteral("answered_") +
                              (answeredHasNumber(call) ? *call.callerNumber : call.linkedid.value_or(QString()));
    // The call is a reference into the model, so it is read up to this point and no further: once
    // the wait begins, a next page can move the rows, and code added after the co_await must not
    // use it.
    QCoro::Task<void> saving = saves_->save(*call.listenUrl, downloadIdFor(call), suggested);
    co_await std::move(saving);
}

// A missing or empty number leaves the dial pad as it was.
void WindowsAnsweredCallsView::callBack(const AnsweredCall &call) {
    if (answeredHasNumber(call))
        dialpadService().setNumber(*call.callerNumber);
}

// Builds the whole row from the model and from the save state of this moment. Nothing in it
// updates itself later, so a change becomes visible when the rows are refreshed and this runs
// again.
QWidget *WindowsAnsweredCallsView::tableRow(int row, QWidget *parent) {
    const AnsweredCall &call = model_->row(row);
    const call_page::Palette palette = call_page::Palette::of(this);
    auto *panel = new call_page::Panel(palette.cardBg, palette.border, 12, parent);
    panel->setObjectName(QStringLiteral("answeredRow"));
    TableLineLayout *columns = columnsLayout(panel);
    auto *caller = new QWidget(panel);
    auto *callerRow = new QHBoxLayout(caller);
    callerRow->setContentsMargins(0, 0, 0, 0);
    callerRow->setSpacing(8);
    callerRow->addWidget(call_page::tile(phone_outline::callReceived, answeredAccent, 32, caller));
    QLabel *number =
        call_page::text(call.callerNumber.value_or(QStringLiteral("Unknown")), palette.textPrimary, 13, caller, true);
    number->setObjectName(QStringLiteral("callerCell"));
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keepLeftToRight(number); // selectable: a copy takes the number as it is
    callerRow->addWidget(number);
    addCell(columns, 0, caller);
    QLabel *agent = call_page::text(call.agentName.value_or(QStringLiteral("N/A")), palette.textPrimary, 12, panel);
    agent->setObjectName(QStringLiteral("agentCell"));
    addCell(columns, 1, agent);
    QLabel *queue = call_page::pill(call.queueDescription.value_or(QStringLiteral("N/A")), call_page::indigo, panel);
    queue->setObjectName(QStringLiteral("queueCell"));
    addCell(columns, 2, queue);
    QLabel *talk = call_page::pill(answeredTalk(call), answeredAccent, panel);
    talk->setObjectName(QStringLiteral("durationCell"));
    addCell(columns, 3, talk);
    // One left-to-right value: "Nov 30, 2026 - 07:41 PM" keeps its order in a right-to-left row.
    QLabel *time =
        call_page::text(ltrIsolated(call_list_format::dateTime(call.callTimeIso)), palette.textPrimary, 12, panel);
    time->setObjectName(QStringLiteral("timeCell"));
    addCell(columns, 4, time);
    if (answeredHasNumber(call)) {
        auto *back =
            new call_page::SquareButton(phone_outline::phone, call_page::amber, QStringLiteral("Call Back"), 32, panel);
        back->setObjectName(QStringLiteral("callBack"));
        // The handler keeps its own copy of the call, because the reference into the model may no
        // longer hold when the button is pressed.
        connect(back, &QAbstractButton::clicked, this, [this, call] { callBack(call); });
        addCell(columns, 5, back);
    } else {
        // The cell is filled even without a number, so the Actions column shows a dash and not a
        // gap.
        QLabel *none = call_page::text(QStringLiteral("-"), palette.textSecondary, 12, panel);
        none->setObjectName(QStringLiteral("actionsCell"));
        addCell(columns, 5, none);
    }
    // Cards use this same test, so a call that offers Play and Save in the table offers them there
    // too.
    if (!call.recordingInfo()) {
        QLabel *none = call_page::text(QStringLiteral("No recording"), palette.textSecondary, 12, panel);
        none->setObjectName(QStringLiteral("recordingCell"));
        addCell(columns, 6, none);
    } else {
        auto *buttons = new QWidget(panel);
        auto *buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        buttonRow->setSpacing(6);
        auto *playButton =
            new call_page::SquareButton(phone_outline::play, answeredAccent, QStringLiteral("Play"), 32, buttons);
        playButton->setObjectName(QStringLiteral("play"));
        connect(playButton, &QAbstractButton::clicked, this, [this, call] { runDetached(play(call)); });
        buttonRow->addWidget(playButton);
        auto *save = new call_page::SquareButton(phone_outline::download, answeredAccent,
                                                 QStringLiteral("Save recording"), 32, buttons);
        save->setObjectName(QStringLiteral("save"));
        // The busy state is looked up by the call's id and not tied to a button, so a rebuilt row
        // still shows a save that was started from the earlier one.
        save->setBusy(saves_->isSaving(downloadIdFor(call)), QStringLiteral("Saving…"));
        // Unlike Play, this hands over the row number and not a copy of the call;
        // downloadRecording checks it against the model before it reads anything.
        connect(save, &QAbstractButton::clicked, this, [this, row] { runDetached(downloadRecording(row)); });
        buttonRow->addWidget(save);
        addCell(columns, 6, buttons);
    }
    return panel;
}

// Shows a call as a header, a line of chips and a bottom section whose buttons follow two separate
// tests: Call needs a number, Play and Save need a recording, and Details stands in for those two
// when there is none. A call with neither number nor recording therefore still has Details.
QWidget *WindowsAnsweredCallsView::card(int row, QWidget *parent) {
    const AnsweredCall &call = model_->row(row);
    const call_page::Palette palette = call_page::Palette::of(this);
    auto *panel = new call_page::Panel(palette.cardBg, palette.border, 16, parent);
    panel->setObjectName(QStringLiteral("answeredCard"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(call_page::tile(phone_outline::callReceived, answeredAccent, 38, panel));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // This label is not made selectable, so the direction can be set in the text itself. The
    // table's number can be copied and uses keepLeftToRight, which leaves the text alone.
    QLabel *number =
        call_page::text(call.callerNumber ? ltrIsolated(*call.callerNumber) : QStringLiteral("Unknown Caller"),
                        palette.textPrimary, 14, panel, true);
    number->setObjectName(QStringLiteral("callerCell"));
    names->addWidget(number);
    names->addWidget(call_page::text(call.agentName.value_or(QStringLiteral("N/A")), palette.textSecondary, 11, panel));
    // The names take the spare width, which keeps the duration pill at the far edge.
    top->addLayout(names, 1);
    top->addWidget(call_page::pill(answeredTalk(call), answeredAccent, panel), 0, Qt::AlignTop);
    column->addLayout(top);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(call_page::pill(call.queueDescription.value_or(QStringLiteral("N/A")), call_page::indigo, panel));
    // "09:12 AM" alone on a right-to-left card would read "AM 09:12".
    chips->addWidget(
        call_page::pill(ltrIsolated(call_list_format::dateTime(call.callTimeIso, QStringLiteral("hh:mm AP"))),
                        call_page::amber, panel));
    chips->addStretch();
    column->addLayout(chips);
    // Takes up the spare height, so the section below stays at the bottom of the card however tall
    // the grid makes it.
    column->addStretch(1);

    const bool recorded = call.recordingInfo().has_value();
    auto *section = new call_page::Panel(recorded ? call_page::tint(answeredAccent, 0.08) : palette.surfaceBg,
                                         QColor(Qt::transparent), 12, panel);
    section->setObjectName(recorded ? QStringLiteral("recordingSection") : QStringLiteral("noRecordingSection"));
    auto *sectionRow = new QHBoxLayout(section);
    sectionRow->setContentsMargins(10, 8, 10, 8);
    sectionRow->setSpacing(8);
    if (!recorded) {
        sectionRow->addWidget(call_page::tile(phone_outline::musicOff, palette.textSecondary, 24, section));
        sectionRow->addWidget(
            call_page::text(QStringLiteral("No recording available"), palette.textSecondary, 12, section));
        sectionRow->addStretch();
    } else {
        // Works as a pair with the stretch after Save, which centres the buttons of a recorded
        // call. In the other branch there is a single stretch, so the buttons move to the far end,
        // away from the text.
        sectionRow->addStretch();
    }
    if (answeredHasNumber(call)) {
        auto *back =
            new call_page::ActionButton(phone_outline::phone, QStringLiteral("Call"), call_page::amber, false, section);
        back->setObjectName(QStringLiteral("callBack"));
        connect(back, &QAbstractButton::clicked, this, [this, call] { callBack(call); });
        sectionRow->addWidget(back);
    }
    if (recorded) {
        auto *playButton =
            new call_page::ActionButton(phone_outline::play, QStringLiteral("Play"), answeredAccent, true, section);
        playButton->setObjectName(QStringLiteral("play"));
        connect(playButton, &QAbstractButton::clicked, this, [this, call] { runDetached(play(call)); });
        sectionRow->addWidget(playButton);
        auto *save = new call_page::ActionButton(phone_outline::download, QStringLiteral("Save"), answeredAccent, false,
                                                 section);
        save->setObjectName(QStringLiteral("save"));
        // Touched only while a save is under way; otherwise the button stays as it was made, with
        // its Save text.
        if (saves_->isSaving(downloadIdFor(call)))
            save->setBusy(true, QStringLiteral("Saving…"));
        connect(save, &QAbstractButton::clicked, this, [this, row] { runDetached(downloadRecording(row)); });
        sectionRow->addWidget(save);
        sectionRow->addStretch();
    } else {
        auto *details = new call_page::ActionButton(phone_outline::history, QStringLiteral("Details"), answeredAccent,
                                                    false, section);
        details->setObjectName(QStringLiteral("details"));
        connect(details, &QAbstractButton::clicked, this, [this, call] { showCallDetails(call); });
        sectionRow->addWidget(details);
    }
    column->addWidget(section);
    return panel;
}

// Copies what it needs from the call into labels before the dialog opens, so the reference does
// not have to outlive this method.
void WindowsAnsweredCallsView::showCallDetails(const AnsweredCall &call) {
    const call_page::Palette palette = call_page::Palette::of(this);
    // The parent is the window and not this page, so deleting the page would not by itself delete
    // the dialog; the connection to destroyed at the end covers that case.
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("callDetailsDialog"));
    // With this set, QDialog::reject() deletes the dialog as well as hiding it, whether it comes
    // from the close button or from the end of the page. A later request builds a new dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedWidth(500);
    ModalBarrier::styleCard(dialog, palette.cardBg, palette.border);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(call_page::tile(phone_outline::callReceived, answeredAccent, 40, dialog));
    auto *titles = new QVBoxLayout;
    titles->addWidget(call_page::text(QStringLiteral("Call Details"), palette.textPrimary, 16, dialog, true));
    QLabel *subtitle = call_page::text(call.callerNumber.value_or(QStringLiteral("Unknown Caller")),
                                       palette.textSecondary, 12, dialog);
    // Applies to a real number alone; the words "Unknown Caller" keep the direction of the layout.
    if (call.callerNumber)
        keepLeftToRight(subtitle);
    titles->addWidget(subtitle);
    head->addLayout(titles, 1);
    auto *close = new QToolButton(dialog);
    close->setObjectName(QStringLiteral("closeDetails"));
    close->setIcon(symbol_icon::icon(SymbolIcon::close, palette.textPrimary, close, 16));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);
    // Appends one line of tile, caption and value to the dialog's column, so the order of the
    // calls below is the order on screen. It captures locals by reference and must not be kept
    // beyond this method.
    auto item = [&](const char *outline, const QString &caption, const QString &value, bool leftToRight = false) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(call_page::tile(outline, answeredAccent, 28, dialog));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(call_page::text(caption, palette.textSecondary, 11, dialog));
        QLabel *valueLabel = call_page::text(value, palette.textPrimary, 13, dialog, true);
        // The caption Agent gives the object name "detail:Agent", so captions have to stay
        // distinct for a value to be found by name.
        valueLabel->setObjectName(QStringLiteral("detail:") + caption);
        // Numbers and identifiers read left to right in Arabic too.
        if (leftToRight)
            keepLeftToRight(valueLabel);
        texts->addWidget(valueLabel);
        line->addLayout(texts, 1);
        column->addLayout(line);
    };
    item(phone_outline::history, QStringLiteral("Call ID"), call.linkedid.value_or(QStringLiteral("N/A")),
         call.linkedid.has_value());
    item(phone_outline::phone, QStringLiteral("Caller"), call.callerNumber.value_or(QStringLiteral("N/A")),
         call.callerNumber.has_value());
    item(phone_outline::person, QStringLiteral("Agent"), call.agentName.value_or(QStringLiteral("N/A")));
    item(phone_outline::headphones, QStringLiteral("Queue"), call.queueDescription.value_or(QStringLiteral("N/A")));
    item(phone_outline::timer, QStringLiteral("Duration"), answeredTalk(call));
    item(phone_outline::clock, QStringLiteral("Time"), call_list_format::dateTime(call.callTimeIso));
    // The id, caller, agent and queue fall back to "N/A", but a call without a DID gets no such
    // line at all.
    if (call.did)
        item(phone_outline::phone, QStringLiteral("DID"), *call.did, true);
    // The details belong to the page that showed them: they go when it goes.
    connect(this, &QObject::destroyed, dialog, &QDialog::reject);
    ModalBarrier::open(dialog, this, {0.5, true, QStringLiteral("Call Details")});
}

QWidget *WindowsAnsweredCallsView::loadingView(QWidget *parent) {
    return new answerd_features::AnsweredCallsLoadingState(parent);
}

// Passes retry on unchanged, so what a retry does is decided by the frame and not by this page.
QWidget *WindowsAnsweredCallsView::errorView(const QString &message, std::function<void()> retry, QWidget *parent) {
    return new answerd_features::MissedCallsErrorState(message, std::move(retry), parent);
}

QWidget *WindowsAnsweredCallsView::emptyView(bool isSearchResult, const QString &query, std::function<void()> clear,
                                             QWidget *parent) {
    return new answerd_features::AnsweredCallsEmptyState(isSearchResult, query, std::move(clear), parent);
}
