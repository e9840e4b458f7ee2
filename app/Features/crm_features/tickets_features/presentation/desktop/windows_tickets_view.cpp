/*
 * Runs the tickets section of the desktop window: a list with search and status filters, drawn as
 * a table or a board, plus the form pages and the delete that start from it. The cubit's state is
 * the one source of what is shown: clicks and typing go to the cubit, its stateChanged signal
 * calls render, and render repaints the header, the chips and the content from that state. Chips
 * and content each keep a text signature of what they last drew and are rebuilt only when it
 * differs. modes_ swaps the whole list for a form page, while contentStack_, inside the list,
 * swaps the scroll area for the board. Callbacks and coroutines that may outlast the view hold it
 * through QPointer and check it before use.
 */
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"

#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_list_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/crm_features/shared/presentation/list_filler.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_list_views.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_look.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/utils/run_detached.h"
#include "core/widgets/chip_strip.h"
#include "core/widgets/find_above.h"
#include "core/widgets/header_line_layout.h"
#include "core/widgets/sideways_wheel.h"

#include <QAction>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Reads the active theme at each call, so a widget gets the colours of the moment it is built or
// repainted and does not follow a later theme change by itself.
WorkspaceLook ticketsLook() { return WorkspaceLook::of(ActiveTheme::of()); }

// The button must carry its icon's number in the crmIcon property; a missing property reads as 0
// and would draw whichever icon has that value. The icon is made anew each time because its colour
// depends on both the on state and the theme.
void paintTicketsToggle(QPushButton *button, bool on) {
    const WorkspaceLook look = ticketsLook();
    button->setChecked(on);
    button->setIcon(crmIconSet(CrmIcon(button->property("crmIcon").toInt()), 18,
                               on ? QColor(Qt::white) : look.mutedText, button->devicePixelRatioF()));
    button->setStyleSheet(
        on ? QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; }")
                 .arg(ticket_look::amber.name())
           : QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px; }"
                            "QPushButton:hover { background: %1; }")
                 .arg(look.hover.name(QColor::HexArgb)));
}

// Builds one filter chip in its selected or plain look. The look is fixed here, so a change of
// selection needs a new chip, which is why renderChips puts the selected ids in its signature. The
// 17px radius is half the 34px minimum height, which gives round ends.
QPushButton *ticketsChip(const QString &text, const QColor &colour, bool selected, bool dot, QWidget *parent) {
    const WorkspaceLook look = ticketsLook();
    auto *chip = new QPushButton(crm_text::onButton(text), parent);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMinimumHeight(34);
    if (dot) {
        // The pixmap is sized in device pixels and then told its ratio, so the painter below can
        // work in a 10 by 10 square at any scale: at a ratio of 1.5 it holds 15 by 15 pixels and
        // the dot stays sharp.
        QPixmap mark(10 * chip->devicePixelRatioF(), 10 * chip->devicePixelRatioF());
        mark.setDevicePixelRatio(chip->devicePixelRatioF());
        mark.fill(Qt::transparent);
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0, 0, 10, 10));
        chip->setIcon(QIcon(mark));
        chip->setIconSize(QSize(10, 10));
    }
    // The fill is the chip's colour at 15% opacity. It has to be written with HexArgb, since a
    // plain name() drops the alpha and would give the full colour.
    QColor tint = colour;
    tint.setAlphaF(0.15);
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                       " border-radius: 17px; padding: 0 14px; font-size: 13px; %4 }")
                            .arg(selected ? tint.name(QColor::HexArgb) : look.panel.name(),
                                 selected ? colour.name() : look.text.name(),
                                 selected ? colour.name() : look.border.name(),
                                 selected ? QStringLiteral("font-weight: 600;") : QString()));
    return chip;
}

// Fades a widget in once by animating an opacity effect from 0 to 1. The effect is taken off at
// the end, which also deletes it, so the widget goes back to painting directly; the animation
// deletes itself when it stops.
void fadeIn(QWidget *widget, int durationMs) {
    auto *effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setDuration(durationMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// How the list's delete ended, with the bar's texts for it: the server's own reason when it gave one.
crm_section::WriteOutcomeOf deleteOutcome(const DisplayTicketCubit *list) {
    // Both the late-write follower and confirmDelete take their texts from here, so a delete ends
    // in the same words whether or not the view is still there.
    return crm_section::listDeleteOutcome(
        list, QStringLiteral("Ticket deleted successfully"),
        [](const QString &reason) { return reason.isEmpty() ? QStringLiteral("Failed to delete ticket") : reason; });
}

} // namespace

// The header and the filter line must be built before the first render, because render writes
// straight into count_, addButton_, the two toggles and chipRow_, which those builders fill in.
WindowsTicketsView::WindowsTicketsView(QWidget *parent)
    : QWidget(parent), cubit_(new DisplayTicketCubit(this)), lateWrites_(new crm_section::LateWrites(this)),
      modes_(new QStackedLayout(this)), list_(new QWidget(this)), bar_(new CrmFloatingBar(this)) {
    setObjectName(QStringLiteral("WindowsTicketsView"));
    auto *column = new QVBoxLayout(list_);
    column->setContentsMargins(28, 24, 28, 0);
    column->setSpacing(18);
    column->addWidget(buildHeader());
    column->addWidget(buildSearchAndFilters());
    contentStack_ = new QStackedWidget(list_);
    scroll_ = new QScrollArea(contentStack_);
    scroll_->setObjectName(QStringLiteral("ticketsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A page narrower than the table's columns at their least scrolls the table sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollSidewaysOnShiftOrAltWheel(scroll_);
    scroll_->viewport()->setAutoFillBackground(false);
    // A fixed holder stands in the stack for the board, so renderContent can replace the board
    // inside it without touching the stack's pages.
    boardHolder_ = new QWidget(contentStack_);
    boardHolder_->setLayout(new QVBoxLayout);
    boardHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    contentStack_->addWidget(scroll_);
    contentStack_->addWidget(boardHolder_);
    column->addWidget(contentStack_, 1);
    modes_->addWidget(list_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &WindowsTicketsView::onScroll);
    ListFiller::Hooks fill;
    // More rows are fetched to fill the view only while the table is what the agent sees. On the
    // board or behind a form page the scroll area is hidden, so its free space means nothing, and
    // a search that matches no row does not go on pulling in pages.
    fill.canLoad = [this] {
        const DisplayTicketState &state = cubit_->state();
        return !board_ && mode_ == PageMode::list && !state.filteredRows.isEmpty() && cubit_->canLoadMore();
    };
    fill.rowCount = [this] { return int(cubit_->state().filteredRows.size()); };
    fill.loadMore = [this] { runDetached(cubit_->loadMoreTickets()); };
    filler_ = new ListFiller(scroll_, this, std::move(fill));
    connect(cubit_, &CubitBase::stateChanged, this, &WindowsTicketsView::render);
    // The ticket's name is read through the cubit and not through the view, because it may be
    // needed for an outcome shown after the view has gone.
    lateWrites_->follow(
        cubit_, [cubit = cubit_] { return ticketRecordName(cubit->state().deletingId); }, deleteOutcome(cubit_));
    fadeIn(list_, 600);
    render();
}

// This body runs before QWidget deletes the children, so cubit_ and lateWrites_ still exist here
// and can be handed over.
WindowsTicketsView::~WindowsTicketsView() {
    // A write of a page that goes with the section reports where the section area said, else nowhere.
    crm_section::LateWrites::forget(this);
    // A delete still running reports over the section area the view sat in, and its holder lives until it ends.
    lateWrites_->handOverOrClose();
}

// No value means the page may be left without asking. That holds for a widget that is no ticket
// form, for a form the agent has not changed, and for one whose write is already running, since
// that write goes on and reports later.
std::optional<crm_section::DiscardQuestion> WindowsTicketsView::questionBeforeLeaving(QWidget *shown) {
    auto *page = qobject_cast<TicketFormPage *>(shown);
    if (!page || !page->isChanged() || page->isSaving())
        return std::nullopt;
    return crm_section::DiscardQuestion{QStringLiteral("Discard Ticket"),
                                        QStringLiteral("Discard the ticket you are writing?")};
}

void WindowsTicketsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The permission holder is looked up among the widgets above, and the view may not have been
    // placed under it yet when the constructor ran. The render after it then shows what those
    // permissions allow.
    watchPermissions();
    render();
}

void WindowsTicketsView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The bar is a sibling of the stacked pages and belongs to no layout of theirs, so it is
    // lifted above them again.
    bar_->raise();
}

bool WindowsTicketsView::hasPermission(const QString &name) const { return crm_page::hasPermission(this, name); }

void WindowsTicketsView::watchPermissions() {
    // Runs at each show, so the holder already followed is remembered; connecting to it again
    // would render once more per change for each time the view was shown.
    auto *holder = findAbove<BottomNavigationCubit>(this);
    if (!holder || holder == permissionSource_)
        return;
    permissionSource_ = holder;
    connect(holder, &CubitBase::stateChanged, this, &WindowsTicketsView::render);
}

QWidget *WindowsTicketsView::buildHeader() {
    // The shared header offers a table and a grid button; this section gives the grid button the
    // board's tip and name and lets it switch to the board.
    crm_section::HeaderVariant variant;
    variant.gridTip = QStringLiteral("Board view");
    variant.gridName = QStringLiteral("boardToggle");
    variant.addObjectName = QStringLiteral("newTicketButton");
    variant.buttonAccent = ticket_look::amber;
    const crm_section::Header header =
        crm_section::buildHeader(list_, CrmIcon::notes, ticket_look::amber, QStringLiteral("Tickets Management"),
                                 QStringLiteral("New Ticket"), QStringLiteral("tickets"), QString(), variant);
    count_ = header.count;
    tableToggle_ = header.tableToggle;
    boardToggle_ = header.gridToggle;
    addButton_ = header.add;
    // The toggles never touch the content themselves: they set the flag through setBoard, and
    // render repaints both buttons from it.
    connect(tableToggle_, &QPushButton::clicked, this, [this] { setBoard(false); });
    connect(boardToggle_, &QPushButton::clicked, this, [this] { setBoard(true); });
    connect(header.refresh, &QAbstractButton::clicked, this, [this] { runDetached(cubit_->fetchTickets(1)); });
    connect(header.add, &QAbstractButton::clicked, this, &WindowsTicketsView::openAddPage);
    return header.widget;
}

QWidget *WindowsTicketsView::buildSearchAndFilters() {
    const WorkspaceLook look = ticketsLook();
    auto *bar = new QWidget(list_);
    // The chips take half the line beside the field while a few of them fit there, else the line under it.
    auto *row = new HeaderLineLayout(12, 10, bar);
    row->setTrailingShare(0.5, crm_section::searchMinWidth);
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("ticketsSearch"));
    search_->setMinimumHeight(44);
    search_->setPlaceholderText(QStringLiteral("Search tickets by subject, ID, or customer..."));
    search_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                       " padding: 0 10px; } QLineEdit:focus { border: 1px solid %4; }")
            .arg(look.panel.name(QColor::HexArgb), look.text.name(), look.border.name(QColor::HexArgb),
                 ticket_look::amber.name()));
    search_->addAction(crmIconSet(CrmIcon::search, 18, look.mutedText, devicePixelRatioF()),
                       QLineEdit::LeadingPosition);
    QAction *clear = search_->addAction(crmIconSet(CrmIcon::close, 16, look.mutedText, devicePixelRatioF()),
                                        QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setVisible(false);
    // Each keystroke goes straight to the cubit, and the filtered rows come back through
    // stateChanged.
    connect(search_, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.isEmpty());
        cubit_->searchTickets(text);
    });
    connect(clear, &QAction::triggered, this, [this, clear] {
        // Without the blocker, clearing the field would emit textChanged and start a search for
        // empty text on top of the reset. As that handler stays silent, the clear icon has to be
        // hidden by hand here.
        const QSignalBlocker quiet(search_);
        search_->clear();
        clear->setVisible(false);
        cubit_->resetSearch();
    });
    crm_section::keepSearchWidth(search_);
    row->addWidget(search_);
    // The chips keep their whole names: in a narrow window the strip scrolls rather than crushing them. Its
    // height holds a chip, the row's margins and the thin scroll bar.
    auto *strip = new ChipStrip({34 + 4 + 6, Qt::ScrollBarAsNeeded, look.mutedText}, bar);
    strip->setObjectName(QStringLiteral("ticketChipStrip"));
    // Only the row is kept, because renderChips fills it later and replaces its content whenever
    // the statuses or the selection change.
    chipRow_ = strip->row();
    row->addWidget(strip);
    return bar;
}

// Switching needs no fetch, as table and board draw the same filtered rows. The changed flag
// alters the kind in the content signature, and that is what makes renderContent rebuild.
void WindowsTicketsView::setBoard(bool board) {
    board_ = board;
    render();
}

// An id of 0 stands for the All chip and clears the filter; server ids are taken to be above 0,
// and renderChips disables a chip whose id is not.
void WindowsTicketsView::pickStatus(int64_t statusId) {
    if (statusId > 0)
        cubit_->selectStatusFilter(statusId);
    else
        cubit_->clearStatusFilters();
    render();
}

// Can be called at any time and as often as needed: the header is written afresh, while chips and
// content return early when their signatures match. The number shown is that of the rows held
// after filtering, so it can grow as more pages load.
void WindowsTicketsView::render() {
    const DisplayTicketState &state = cubit_->state();
    count_->setText(QString::number(state.filteredRows.size()) + QStringLiteral(" tickets found"));
    addButton_->setVisible(hasPermission(QStringLiteral("tickets.create")));
    paintTicketsToggle(tableToggle_, !board_);
    paintTicketsToggle(boardToggle_, board_);
    renderChips();
    renderContent();
}

void WindowsTicketsView::renderChips() {
    const DisplayTicketState &state = cubit_->state();
    // With status 2 selected among Open and Closed the key reads "|selected 2|1=Open|2=Closed".
    // The empty first part becomes an ellipsis while the statuses load, so the end of loading
    // alone is enough to swap the spinner for chips.
    QStringList signature{state.isLoadingStatuses ? QStringLiteral("…") : QString()};
    for (const int64_t id : state.selectedStatusIds)
        signature << QStringLiteral("selected ") + QString::number(id);
    for (const TicketStatusFilter &status : state.statuses)
        signature << QString::number(status.id) + QLatin1Char('=') + status.name;
    const QString key = signature.join(QLatin1Char('|'));
    if (chips_ && chips_->property("signature").toString() == key)
        return;
    // This render may have been set off by a click on a chip in the old row. Deleting the row at
    // once would destroy the button whose signal is still being delivered, so it goes when control
    // returns to the event loop.
    if (chips_)
        chips_->deleteLater();
    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("ticketChips"));
    chips_->setProperty("signature", key);
    auto *row = new QHBoxLayout(chips_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QPushButton *all =
        ticketsChip(QStringLiteral("All"), ticket_look::amber, state.selectedStatusIds.isEmpty(), false, chips_);
    all->setObjectName(QStringLiteral("chipAll"));
    connect(all, &QPushButton::clicked, this, [this] { pickStatus(0); });
    row->addWidget(all);
    if (state.isLoadingStatuses) {
        row->addWidget(crm_page::spinner(20, ticket_look::amber, chips_));
    } else {
        for (const TicketStatusFilter &status : state.statuses) {
            // A chip is marked only when its id is the sole one selected. With ids 1 and 2 both
            // selected no status chip is marked, and neither is All, because the selection is not
            // empty.
            QPushButton *chip = ticketsChip(status.name, ticket_look::statusColor(status.name),
                                            state.selectedStatusIds == QList<int64_t>{status.id}, true, chips_);
            chip->setObjectName(QStringLiteral("statusChip"));
            chip->setEnabled(status.id > 0); // a status the server gave no id cannot filter
            // The id is copied because status refers into the cubit's state, which may have been
            // replaced by the time the chip is clicked.
            const int64_t id = status.id;
            connect(chip, &QPushButton::clicked, this, [this, id] { pickStatus(id); });
            row->addWidget(chip);
        }
    }
    chipRow_->addWidget(chips_);
}

// Goes by the page the stack shows and not by board_, because the loading, error and empty views
// sit in the scroll area even when the board is chosen.
QWidget *WindowsTicketsView::content() const {
    return contentStack_->currentWidget() == boardHolder_ ? boardHolder_->findChild<TicketBoardView *>()
                                                          : scroll_->widget();
}

// Works in three steps: choose the kind of view from the state, stop if the signature shows that
// nothing visible has changed, then build the view and put it in the board holder or the scroll
// area.
void WindowsTicketsView::renderContent() {
    const DisplayTicketState &state = cubit_->state();
    const bool canEdit = hasPermission(QStringLiteral("tickets.update"));
    const bool canDelete = hasPermission(QStringLiteral("tickets.destroy"));
    const bool canCreate = hasPermission(QStringLiteral("tickets.create"));
    enum class Kind { loading, error, empty, table, board } kind;
    // No response and no error means that nothing has come back yet. It counts as loading, so the
    // agent does not read "No tickets found" before the first answer.
    if (state.isLoading || (!state.response && state.errorMessage.isEmpty()))
        kind = Kind::loading;
    else if (!state.errorMessage.isEmpty() && state.filteredRows.isEmpty())
        kind = Kind::error; // a failed load; a refused delete keeps the list and says so in the bar
    else if (state.filteredRows.isEmpty())
        kind = Kind::empty;
    else
        kind = board_ ? Kind::board : Kind::table;

    // Rebuild only when what is shown changes.
    QStringList signature{QString::number(int(kind)),
                          kind == Kind::error ? state.errorMessage : QString(),
                          QString::number(canEdit),
                          QString::number(canDelete),
                          QString::number(canCreate),
                          QString::number(state.isLoadingMore),
                          state.loadMoreError.value_or(QStringLiteral("\x01")),
                          ticket_look::darkTheme() ? "d" : "l"};
    // The whole ticket goes into the signature, so a change in any field that toJson writes
    // rebuilds the view, even when the number and order of rows stay the same.
    for (const Ticket &ticket : state.filteredRows)
        signature << QString::fromStdString(ticket.toJson().dump());
    // Dumped JSON holds control characters only in escaped form, so this separator cannot occur
    // within a ticket's text and blur where one ticket ends and the next begins.
    const QString key = signature.join(QChar(0x1F));
    if (contentStack_->property("signature").toString() == key)
        return;
    // Stored before the building starts, so a render that comes in meanwhile with the same state
    // stops at the check above.
    contentStack_->setProperty("signature", key);

    // Only a running load restarts the filler, not the spinner shown before any request was made.
    if (kind == Kind::loading && state.isLoading)
        filler_->restart();
    // The actions are handed to row widgets whose deletion may be put off, so they reach the view
    // through a guarded pointer.
    QPointer<WindowsTicketsView> self(this);
    TicketRowActions actions;
    actions.canEdit = canEdit;
    actions.canDelete = canDelete;
    actions.edit = [self](const Ticket &ticket) {
        if (self)
            self->openEditPage(ticket);
    };
    actions.remove = [self](const Ticket &ticket) {
        // View and id are passed as parameters, not captured: the lambda object is gone once this
        // statement ends, while a coroutine's parameters are kept in its own frame across each
        // co_await. A ticket without an id passes empty text, which confirmDelete turns into a
        // message after the question.
        if (self)
            runDetached([](QPointer<WindowsTicketsView> view, QString id) -> QCoro::Task<void> {
                if (view)
                    co_await view->handleDeleteTicket(id);
            }(self, ticket.id() ? QString::number(*ticket.id()) : QString()));
    };

    if (kind == Kind::board) {
        QLayout *holder = boardHolder_->layout();
        // takeAt only detaches the layout item. The board inside is a separate object and has to
        // be deleted as well as the item.
        while (QLayoutItem *item = holder->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide(); // the new board shows alone, not over the old one until its deletion
                old->deleteLater();
            }
            delete item;
        }
        holder->addWidget(new TicketBoardView(state.filteredRows, actions, boardHolder_));
        contentStack_->setCurrentWidget(boardHolder_);
        // The scroll area keeps its former view while the board shows. Going back changes the kind
        // and with it the signature, so that old view is replaced before it is seen again.
        return;
    }
    QWidget *view = nullptr;
    switch (kind) {
    case Kind::loading:
        view = crm_page::loadingView(QStringLiteral("Loading tickets..."), ticket_look::amber, nullptr);
        break;
    case Kind::error:
        view = crm_page::errorView(
            QStringLiteral("Error loading tickets"),
            state.errorMessage.isEmpty() ? QStringLiteral("Something went wrong") : state.errorMessage, [self] {
                if (self)
                    runDetached(self->cubit_->fetchTickets(1));
            });
        break;
    case Kind::empty:
        view = emptyState();
        break;
    default:
        view =
            new TicketTableView(state.filteredRows, actions, state.isLoadingMore, crm_section::loadMoreFailure(cubit_));
        break;
    }
    // A rebuilt table keeps the place the agent scrolled to, down and sideways, as every list's does.
    const bool table = kind == Kind::table;
    // onScroll ignores movements while settingContent_ is set, so swapping the content is not
    // taken for the agent reaching the end of the list. Only a table goes on to fill the free
    // space; the other kinds have no rows to add.
    crm_section::placeContent(scroll_, view, table, &settingContent_, this, [self, table] {
        if (self && table)
            self->fillView();
    });
    contentStack_->setCurrentWidget(scroll_);
}

void WindowsTicketsView::fillView() { filler_->schedule(); }

// Serves both a server list without tickets and a search or filter that leaves none, since both
// end in empty filtered rows; hence the hint names both ways out.
QWidget *WindowsTicketsView::emptyState() {
    const WorkspaceLook look = ticketsLook();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *icon = new QLabel(view);
    icon->setPixmap(crmIcon(CrmIcon::notes, 64, look.mutedText, devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("No tickets found"), view);
    title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 18px; font-weight: 600; }").arg(look.text.name()));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(QStringLiteral("Try adjusting your filters or create a new ticket"), view);
    hint->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
    column->addWidget(hint, 0, Qt::AlignHCenter);
    // The permission to create is part of the content signature, so this view is rebuilt and the
    // button comes or goes when that permission changes.
    if (hasPermission(QStringLiteral("tickets.create"))) {
        auto *add = new CrmFilledButton(CrmIcon::plus, QStringLiteral("New Ticket"), view);
        add->setAccent(ticket_look::amber);
        add->setObjectName(QStringLiteral("emptyNewTicketButton"));
        connect(add, &QAbstractButton::clicked, this, &WindowsTicketsView::openAddPage);
        column->addSpacing(8);
        column->addWidget(add, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return view;
}

void WindowsTicketsView::onScroll() {
    const DisplayTicketState &state = cubit_->state();
    // One drag of the scroll bar emits many changes; those that arrive while a page is already
    // loading are dropped here.
    if (settingContent_ || state.isLoadingMore)
        return;
    if (crm_section::nearListEnd(scroll_))
        runDetached(cubit_->loadMoreTickets());
}

QCoro::Task<bool> WindowsTicketsView::handleDeleteTicket(QString idText) {
    return confirmDelete(this, cubit_, std::move(idText));
}

// Asks, deletes, then reloads, and gives true only once the server has deleted the ticket,
// whatever the reload after it brings. Each co_await lets other code run, and the context or the
// cubit may be destroyed in that time, so both are held by guarded pointers and checked again
// afterwards.
QCoro::Task<bool> WindowsTicketsView::confirmDelete(QWidget *context, DisplayTicketCubit *list, QString idText) {
    QPointer<QWidget> self(context);
    QCoro::Task<std::optional<bool>> asking = ConfirmDeleteDialog::ask(
        context, QStringLiteral("Confirm Delete"), QStringLiteral("Are you sure you want to delete this ticket?"));
    const std::optional<bool> answer = co_await std::move(asking);
    // Only an explicit yes goes on; a dialog that ends without an answer counts the same as a no.
    if (!self || answer != std::optional<bool>(true))
        co_return false;
    bool isNumber = false;
    // Empty text or text such as "12a" fails the conversion, so no request is sent for a ticket
    // that cannot be identified.
    const qlonglong id = idText.toLongLong(&isNumber);
    if (!isNumber) {
        crm_page::showBar(context, QStringLiteral("Failed to delete ticket: the ticket has no valid ID"), false);
        co_return false;
    }
    QPointer<DisplayTicketCubit> cubit(list);
    co_await cubit->deleteTicket(id);
    if (!self || !cubit)
        co_return false; // a view that went with its section handed the delete over
    const crm_section::WriteOutcome ended = deleteOutcome(cubit)().value_or(crm_section::WriteOutcome{});
    if (!ended.saved) {
        // Nothing changed on the server: the list stays as the agent had it, with the row, and the bar says why.
        crm_page::showBar(context, ended.text, false);
        co_return false;
    }
    // Waits for the first page to load again before the success message. That wait is another
    // point at which the context can go, hence the new check, but the result stays true because
    // the ticket is deleted.
    co_await cubit->fetchTickets(1);
    if (self)
        crm_page::showBar(context, ended.text, true);
    co_return true;
}

void WindowsTicketsView::openAddPage() {
    // Checked here as well as by hiding the buttons, so the header's button and the empty view's
    // button pass the same gate.
    if (!hasPermission(QStringLiteral("tickets.create")))
        return;
    // The first action serves closing and leaves the list as it is; the second serves saving and
    // reloads the first page, so that the list reflects the write.
    auto *page = new WindowsAddTicketPage(backToListAction(false), backToListAction(true), this);
    page->reportLateWritesTo(this, reloadAction());
    showPage(page, PageMode::add);
}

void WindowsTicketsView::openEditPage(const Ticket &ticket) {
    if (!hasPermission(QStringLiteral("tickets.update")))
        return;
    // The page takes its own copy of the ticket, so a reload that replaces the list's rows does
    // not disturb an open form.
    auto *page = new WindowsEditTicketPage(ticket, backToListAction(false), backToListAction(true), this);
    page->reportLateWritesTo(this, reloadAction());
    showPage(page, PageMode::edit);
}

// Reloads the first page when a write that its page left running ends.
std::function<void()> WindowsTicketsView::reloadAction() {
    // Holds the cubit and not the view, because a reload needs nothing else; if the cubit has gone
    // by then, the action does nothing.
    QPointer<DisplayTicketCubit> cubit(cubit_);
    return [cubit] {
        if (cubit)
            runDetached(cubit->fetchTickets(1));
    };
}

std::function<void()> WindowsTicketsView::backToListAction(bool reload) {
    // The form page calls this when it closes or saves, which may be after the view is gone; the
    // guarded pointer turns such a call into nothing.
    QPointer<WindowsTicketsView> self(this);
    return [self, reload] {
        if (self)
            self->backToList(reload);
    };
}

void WindowsTicketsView::showPage(QWidget *page, PageMode mode) {
    // At most one form page is kept; opening another drops the one before it.
    if (inline_)
        inline_->deleteLater();
    inline_ = page;
    // Leaving list mode also makes the filler's canLoad false, so no further pages are fetched to
    // fill a table hidden behind the form.
    mode_ = mode;
    modes_->addWidget(page);
    modes_->setCurrentWidget(page);
}

void WindowsTicketsView::backToList(bool reload) {
    mode_ = PageMode::list;
    // The list is made current before the page is taken out, so the layout does not have to choose
    // another page to show.
    modes_->setCurrentWidget(list_);
    if (inline_) {
        modes_->removeWidget(inline_);
        // The call usually comes from the page's own callback, so the page must outlive it and is
        // deleted only later. inline_ is cleared at once, so a second call does not touch it.
        inline_->deleteLater();
        inline_ = nullptr;
    }
    if (reload)
        runDetached(cubit_->fetchTickets(1));
    render();
}
