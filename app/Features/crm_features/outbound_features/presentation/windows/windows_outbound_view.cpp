/*
 * Builds the desktop page of outbound calls by filling in the shared list page: a look with texts,
 * columns and grid rules, a model bound to the cubit found above the parent, and table rows and
 * cards built from that model. Buttons lead to play, downloadRecording or callBack, and a change
 * in the running saves refreshes the rows so that they read their busy state again. The model must
 * exist before the base page is constructed, and start() comes last, once the members the rows use
 * are set.
 */
#include "Features/crm_features/outbound_features/presentation/windows/windows_outbound_view.h"

#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/crm_features/outbound_features/presentation/widgets/states/outbound_calls_states.h"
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
#include "core/widgets/plain_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace outbound_page_detail {

const QColor outboundAccent(0x3B, 0x82, 0xF6);

CallListPageLook outboundLook() {
    CallListPageLook look;
    look.objectName = QStringLiteral("WindowsOutboundView");
    look.title = QStringLiteral("Outbound Calls");
    look.subtitle = QStringLiteral("Manage and review all your outbound calls");
    look.icon = phone_outline::callMade;
    look.accent = outboundAccent;
    look.tintDark = QColor(0x1E, 0x3A, 0x8A);
    look.tintLight = QColor(0xDB, 0xEA, 0xFE);
    look.dateChip = true;
    look.secondLabel = QStringLiteral("With Recording");
    look.secondColor = call_page::green;
    look.searchHint = QStringLiteral("Search by caller, destination, or hangup...");
    look.dialogTitle = QStringLiteral("Filter outbound calls");
    // The number, outcome, durations, time and buttons show whole; the agent's name gives way, its extension
    // stays whole.
    using Holds = table_column_rule::Holds;
    // The order here fixes the indexes tableRow passes to addCell, from 0 for the caller to 7 for
    // the recording, so both must change together. The extra widths cover what stands beside the
    // text: 28 + 8 is the caller's tile and the gap after it, 20 + 6 the clock tile and gap of
    // timeCell.
    look.columns = {{QStringLiteral("CALLER"), Holds::phone, false, false, 28 + 8},
                    {QStringLiteral("AGENT"), Holds::freeText},
                    {QStringLiteral("STATUS"), Holds::status, false, false, 16},
                    {QStringLiteral("RING"), Holds::duration, false, false, 20 + 6},
                    {QStringLiteral("TALK"), Holds::duration, false, false, 20 + 6},
                    {QStringLiteral("TIME"), Holds::dateTime},
                    {QStringLiteral("ACTIONS"), Holds::freeText, true, true},
                    {QStringLiteral("RECORDING"), Holds::freeText, true, true}};
    // The limits are exclusive: a width of 1200 gives two columns and 1201 gives three.
    look.gridColumns = [](int width) { return width > 1600 ? 4 : width > 1200 ? 3 : width > 800 ? 2 : 1; };
    // A single column makes a card as wide as the grid, so it takes a higher ratio than cards
    // standing side by side.
    look.cardRatio = [](int columns) { return columns == 1 ? 1.8 : 1.2; };
    return look;
}

// A null number and an empty one both count as none, so callers may dereference the value once
// this is true.
bool outboundHasNumber(const OutboundCall &call) { return call.dialedNumber && !call.dialedNumber->isEmpty(); }
// Also the test handed to the model for its rows. It asks only for a URL, whereas
// hasPlayableRecording weighs the talk time and disposition too.
bool outboundHasListenUrl(const OutboundCall &call) { return call.listenUrl && !call.listenUrl->isEmpty(); }

} // namespace outbound_page_detail

using namespace outbound_page_detail;

// Delegates so that the model exists before the base is constructed and the same pointer can go
// both to the base and to model_.
WindowsOutboundView::WindowsOutboundView(bool embedded, QWidget *parent)
    : WindowsOutboundView(new Model(findAbove<OutboundCubit>(parent), outboundHasListenUrl,
                                    {[](OutboundCubit &cubit) { runDetached(cubit.fetchOutboundCalls()); },
                                     [](OutboundCubit &cubit) { runDetached(cubit.loadMoreOutboundCalls()); },
                                     [](OutboundCubit &cubit, const QString &text) { cubit.searchOutboundCalls(text); },
                                     [](OutboundCubit &cubit, const QString &start, const QString &end) {
                                         runDetached(cubit.filterByDateRange(start, end));
                                     }}),
                          embedded, parent) {}

WindowsOutboundView::WindowsOutboundView(Model *model, bool embedded, QWidget *parent)
    : CallListPage(outboundLook(), model, embedded, parent), model_(model), saves_(new RecordingSaves(this)) {
    // Queued, so the rows are rebuilt from the event loop and not inside the code that emitted the
    // change, which may still be running from a click on one of those rows' own buttons.
    connect(
        saves_, &RecordingSaves::changed, this, [this] { rowsView()->refresh(); }, Qt::QueuedConnection);
    // Must stay in this constructor's body: virtual calls made from the base constructor would not
    // reach the overrides below, and the rows read model_ and saves_.
    start();
}

// Of the row's data, never its place in memory: a next page moves every row, and a save under way must still
// show busy and refuse a second start. Two calls can share a second, not a recording.
QString WindowsOutboundView::downloadIdFor(const OutboundCall &call) {
    // A call without a linkedid falls back to its listen URL, with a prefix that sets such an id
    // apart from a plain linkedid.
    return call.linkedid ? *call.linkedid : QStringLiteral("recording:") + call.listenUrl.value_or(QString());
}

// Decides whether a row or card offers play and save at all; play and downloadRecording themselves
// check only for the URL.
bool WindowsOutboundView::hasPlayableRecording(const OutboundCall &call) {
    return call_list_format::outboundPlayable(call.listenUrl, call.talkTimeSeconds(), call.disposition);
}

// Takes the call by value, so the coroutine owns its copy while the dialog is open, even if the
// list is reloaded or its rows move meanwhile.
QCoro::Task<void> WindowsOutboundView::play(OutboundCall call) {
    if (!outboundHasListenUrl(call))
        co_return;
    // The times go over as the server's text; a missing number is shown as "Unknown", but an empty
    // one is passed on as it is.
    co_await CallListenDialog::show(this, call.callTimeIso, call.listenUrl, call.agentName, call.talkTime,
                                    call.dialedNumber.value_or(QStringLiteral("Unknown")), call.ringTime,
                                    call.totalDuration);
}

// Works from a position and not a copy of the call, so the row is looked up at the time of the
// click. The list may have become shorter since the button was made, hence the bounds check before
// the row is read.
QCoro::Task<void> WindowsOutboundView::downloadRecording(int row) {
    if (row >= model_->rowCount() || !outboundHasListenUrl(model_->row(row)))
        co_return;
    // Refers into the model, whose rows can move during a wait, so it must not be read after the
    // co_await below.
    const OutboundCall &call = model_->row(row);
    // The number names the file, else the linkedid: a call to 5550100 suggests "outbound_5550100".
    // With neither, the prefix stands alone.
    const QString suggested = QStringLiteral("outbound_") +
                              (outboundHasNumber(call) ? *call.dialedNumber : call.linkedid.value_or(QString()));
    // The id must come from downloadIdFor, as the rows ask isSaving with that same id to show
    // their button busy.
    QCoro::Task<void> saving = saves_->save(*call.listenUrl, downloadIdFor(call), suggested);
    co_await std::move(saving);
}

// Puts the number into the shared dial pad; a call without a number leaves the pad as it was.
void WindowsOutboundView::callBack(const OutboundCall &call) {
    if (outboundHasNumber(call))
        dialpadService().setNumber(*call.dialedNumber);
}

QWidget *WindowsOutboundView::outcomeBadge(const OutboundCall &call, QWidget *parent) const {
    const call_list_format::Badge badge = call_list_format::outboundOutcome(call.disposition);
    // An outcome that brings no colour of its own takes the palette's secondary text colour.
    QLabel *pill = call_page::pill(
        badge.label, badge.color ? QColor(*badge.color) : call_page::Palette::of(this).textSecondary, parent);
    pill->setObjectName(QStringLiteral("outcomeBadge"));
    setPlainToolTip(pill, badge.tooltip);
    return pill;
}

// Muting and the dash are decided separately. timeCellMuted picks the colours and the object name,
// while the dash stands in for a null or blank text, so any other value is shown as the server
// sent it, muted or not.
QWidget *WindowsOutboundView::timeCell(const std::optional<QString> &text, const QColor &cellAccent,
                                       QWidget *parent) const {
    const call_page::Palette palette = call_page::Palette::of(this);
    const bool muted = call_list_format::timeCellMuted(text);
    const bool hasValue = text && !text->trimmed().isEmpty();
    auto *cell = new QWidget(parent);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // This tile's 20 and the spacing of 6 above are counted in the RING and TALK columns of
    // outboundLook; change them together.
    row->addWidget(call_page::tile(phone_outline::clock, muted ? palette.textSecondary : cellAccent, 20, cell));
    QLabel *label = call_page::text(hasValue ? *text : QStringLiteral("—"),
                                    muted ? palette.textSecondary : palette.textPrimary, 12, cell);
    label->setObjectName(muted ? QStringLiteral("mutedTime") : QStringLiteral("time"));
    row->addWidget(label);
    return cell;
}

// Builds one table line from the model's current row. The cells are added by column index, and the
// button handlers keep what they need by value, because the reference to the row ends with this
// call.
QWidget *WindowsOutboundView::tableRow(int row, QWidget *parent) {
    const OutboundCall &call = model_->row(row);
    const call_page::Palette palette = call_page::Palette::of(this);
    // Stripes the table: row 0 is transparent, row 1 has the surface colour, row 2 is transparent
    // again.
    auto *panel =
        new call_page::Panel(row % 2 ? palette.surfaceBg : QColor(Qt::transparent), palette.border, 8, parent);
    panel->setObjectName(QStringLiteral("outboundRow"));
    TableLineLayout *columns = columnsLayout(panel);
    auto *caller = new QWidget(panel);
    auto *callerRow = new QHBoxLayout(caller);
    callerRow->setContentsMargins(0, 0, 0, 0);
    callerRow->setSpacing(8);
    // The tile's 28 and the spacing of 8 match the extra width given to the CALLER column.
    callerRow->addWidget(call_page::tile(phone_outline::callMade, outboundAccent, 28, caller));
    QLabel *number =
        call_page::text(call.dialedNumber.value_or(QStringLiteral("Unknown")), palette.textPrimary, 13, caller, true);
    number->setObjectName(QStringLiteral("callerCell"));
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keepLeftToRight(number); // selectable: a copy takes the number as it is
    callerRow->addWidget(number);
    addCell(columns, 0, caller);

    auto *agent = new QWidget(panel);
    auto *agentColumn = new QVBoxLayout(agent);
    agentColumn->setContentsMargins(0, 0, 0, 0);
    agentColumn->setSpacing(0);
    // A missing name and an empty one both show the dash; the extension line below is added only
    // when there is one, so the cell has one or two lines.
    const bool hasAgent = call.agentName && !call.agentName->isEmpty();
    QLabel *agentName =
        call_page::text(hasAgent ? *call.agentName : QStringLiteral("—"), palette.textPrimary, 12, agent);
    agentName->setObjectName(QStringLiteral("agentCell"));
    agentColumn->addWidget(agentName);
    if (call.agentExt && !call.agentExt->isEmpty()) {
        // An extension is dialled: it stays whole where the name gives way.
        ElidedLabel *extension =
            call_page::text(QStringLiteral("Ext. ") + *call.agentExt, palette.textSecondary, 10, agent);
        extension->setObjectName(QStringLiteral("extensionCell"));
        // The minimum is the full text's own width, which stops the layout from shrinking this
        // label into an ellipsis.
        extension->setMinimumWidth(extension->sizeHint().width());
        agentColumn->addWidget(extension);
    }
    addCell(columns, 1, agent);
    addCell(columns, 2, outcomeBadge(call, panel));
    addCell(columns, 3, timeCell(call.ringTime, call_page::amber, panel));
    addCell(columns, 4, timeCell(call.talkTime, call_page::blue, panel));
    // One left-to-right value: "Nov 30, 2026 - 07:41 PM" keeps its order in a right-to-left row.
    QLabel *time =
        call_page::text(ltrIsolated(call_list_format::dateTime(call.callTimeIso)), palette.textPrimary, 12, panel);
    time->setObjectName(QStringLiteral("timeCell"));
    addCell(columns, 5, time);
    auto *back =
        new call_page::SquareButton(phone_outline::phone, call_page::green, QStringLiteral("Call Back"), 30, panel);
    back->setObjectName(QStringLiteral("callBack"));
    // Copies the call into the handler, so the button dials the number it was drawn with even
    // after the model's rows have moved.
    connect(back, &QAbstractButton::clicked, this, [this, call] { callBack(call); });
    // Added for each row, with or without a number; callBack ignores a click when there is none.
    addCell(columns, 6, back);
    if (hasPlayableRecording(call)) {
        auto *buttons = new QWidget(panel);
        auto *buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        buttonRow->setSpacing(6);
        auto *playButton =
            new call_page::SquareButton(phone_outline::play, outboundAccent, QStringLiteral("Play"), 30, buttons);
        playButton->setObjectName(QStringLiteral("play"));
        connect(playButton, &QAbstractButton::clicked, this, [this, call] { runDetached(play(call)); });
        buttonRow->addWidget(playButton);
        auto *save = new call_page::SquareButton(phone_outline::download, call_page::green,
                                                 QStringLiteral("Save recording"), 30, buttons);
        save->setObjectName(QStringLiteral("save"));
        // The state is read once, as the row is built; a later change shows through the refresh
        // connected in the constructor.
        save->setBusy(saves_->isSaving(downloadIdFor(call)), QStringLiteral("Saving…"));
        // Keeps the position, unlike play above: downloadRecording checks it against the model
        // again before reading the call.
        connect(save, &QAbstractButton::clicked, this, [this, row] { runDetached(downloadRecording(row)); });
        buttonRow->addWidget(save);
        addCell(columns, 7, buttons);
    } else {
        QLabel *none = call_page::pill(QStringLiteral("No recording"), palette.textSecondary, panel);
        none->setObjectName(QStringLiteral("recordingCell"));
        addCell(columns, 7, none);
    }
    return panel;
}

// Shows the same call as tableRow in card form, with the same object names for the number, outcome
// and buttons, but with the total duration added and without the agent.
QWidget *WindowsOutboundView::card(int row, QWidget *parent) {
    const OutboundCall &call = model_->row(row);
    const call_page::Palette palette = call_page::Palette::of(this);
    auto *panel = new call_page::Panel(palette.cardBg, palette.border, 16, parent);
    panel->setObjectName(QStringLiteral("outboundCard"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(call_page::tile(phone_outline::callMade, outboundAccent, 38, panel));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // Here the text itself is isolated to keep the number's order. The table's number is
    // selectable and uses keepLeftToRight instead, so that nothing is added to what a copy takes.
    QLabel *number = call_page::text(call.dialedNumber ? ltrIsolated(*call.dialedNumber) : QStringLiteral("Unknown"),
                                     palette.textPrimary, 14, panel, true);
    number->setObjectName(QStringLiteral("callerCell"));
    names->addWidget(number);
    names->addWidget(call_page::text(call_list_format::dateTime(call.callTimeIso), palette.textSecondary, 11, panel));
    top->addLayout(names, 1);
    top->addWidget(outcomeBadge(call, panel), 0, Qt::AlignTop);
    column->addLayout(top);
    auto *info = new QGridLayout;
    info->setSpacing(8);
    // Captures by reference, which holds because it is called only within this function.
    auto infoItem = [&](const char *outline, const QString &caption, const QString &value) {
        return call_page::infoItem(outline, outboundAccent, caption, value, panel);
    };
    info->addWidget(infoItem(phone_outline::phone, QStringLiteral("Destination"),
                             call.dialedNumber.value_or(QStringLiteral("N/A"))),
                    0, 0);
    // The card's three times go through the parsed seconds, not the raw text as in the table:
    // "00:01:05" reaches minutesSeconds as 65, and a missing time as an empty optional.
    info->addWidget(infoItem(phone_outline::clock, QStringLiteral("Duration"),
                             call_list_format::minutesSeconds(call.totalDurationSeconds())),
                    0, 1);
    info->addWidget(infoItem(phone_outline::bell, QStringLiteral("Ring Time"),
                             call_list_format::minutesSeconds(call.ringTimeSeconds())),
                    1, 0);
    info->addWidget(infoItem(phone_outline::timer, QStringLiteral("Bill Sec"),
                             call_list_format::minutesSeconds(call.talkTimeSeconds())),
                    1, 1);
    column->addLayout(info);
    // Takes up the spare height, so the footers sit at the bottom of cards of equal height.
    column->addStretch(1);
    auto *footer = new call_page::Panel(palette.surfaceBg, QColor(Qt::transparent), 12, panel);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(10, 8, 10, 8);
    footerRow->setSpacing(8);
    // The footer has two forms: play and save for a playable recording, or else the call button.
    // Its object name tells which one was built.
    if (hasPlayableRecording(call)) {
        footer->setObjectName(QStringLiteral("audioStrip"));
        auto *playButton =
            new call_page::SquareButton(phone_outline::play, outboundAccent, QStringLiteral("Play"), 34, footer);
        playButton->setObjectName(QStringLiteral("play"));
        connect(playButton, &QAbstractButton::clicked, this, [this, call] { runDetached(play(call)); });
        footerRow->addWidget(playButton);
        auto *save = new call_page::SquareButton(phone_outline::download, call_page::green,
                                                 QStringLiteral("Save recording"), 34, footer);
        save->setObjectName(QStringLiteral("save"));
        // Uses the same id as the table row, so a save started in either layout shows as busy in
        // both.
        save->setBusy(saves_->isSaving(downloadIdFor(call)), QStringLiteral("Saving…"));
        connect(save, &QAbstractButton::clicked, this, [this, row] { runDetached(downloadRecording(row)); });
        footerRow->addWidget(save);
        // The stretch of 1 gives the text the remaining width and keeps the two buttons at the
        // left of the strip.
        footerRow->addWidget(call_page::text(QStringLiteral("Recording available"), palette.textSecondary, 12, footer),
                             1);
    } else {
        footer->setObjectName(QStringLiteral("callFooter"));
        // Together with the stretch after the button, this centres it in the footer.
        footerRow->addStretch();
        auto *back =
            new call_page::ActionButton(phone_outline::phone, QStringLiteral("Call"), call_page::green, false, footer);
        back->setObjectName(QStringLiteral("callBack"));
        connect(back, &QAbstractButton::clicked, this, [this, call] { callBack(call); });
        footerRow->addWidget(back);
        footerRow->addStretch();
    }
    column->addWidget(footer);
    return panel;
}

// This and the two overrides below return the same state views as the compact screen, so a change
// to their texts shows in both.
QWidget *WindowsOutboundView::loadingView(QWidget *parent) {
    return new outbound_features::AnsweredCallsLoadingState(parent);
}

// The retry action is moved on to the view, which holds it for its button.
QWidget *WindowsOutboundView::errorView(const QString &message, std::function<void()> retry, QWidget *parent) {
    return new outbound_features::MissedCallsErrorState(message, std::move(retry), parent);
}

// isSearchResult selects between the text for a search without matches and the one for an empty
// list; query matters only in the first case.
QWidget *WindowsOutboundView::emptyView(bool isSearchResult, const QString &query, std::function<void()> clear,
                                        QWidget *parent) {
    return new outbound_features::OutboundCallsEmptyState(isSearchResult, query, std::move(clear), parent);
}
