/*
 * Shows the call-log list as a table or grid, swaps an add or edit page in over it, and turns
 * handed-over calls into prefilled add pages. User input goes to the cubit, whose state changes
 * come back through render(), and renderContent() rebuilds the content area only when its snapshot
 * in shown_ differs. Coroutines and stored callbacks hold the view through a QPointer, because it
 * can be destroyed while a question or a request is pending. Waiting calls sit in a shared
 * notifier, outside the view, so one can outlast it. mode_, inline_ and keepingForm_ together
 * decide when such a call may be opened.
 */
#include "Features/crm_features/call_logs_features/presentation/desktop/windows_call_logs_view.h"

#include "Features/crm_features/call_logs_features/logic/call_log_display.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_form_page.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_list_views.h"
#include "Features/crm_features/contacts_features/presentation/desktop/contact_list_views.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/crm_features/shared/presentation/list_filler.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/services/dialpad_service.h"
#include "core/theme/active_theme.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"
#include "core/widgets/sideways_wheel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

// Snapshot of everything the content area was last built from. renderContent() fills a new one and
// compares it with the stored one, so a value that changes how the rows look has to be a field
// here, or a change to it alone will not rebuild the view.
struct WindowsCallLogsView::Shown {
    enum class Kind { none, loading, empty, error, rows } kind = Kind::none;
    QList<CallLog> rows;
    bool loadingMore = false;
    std::optional<QString> loadMoreError;
    bool grid = false;
    bool canEdit = false;
    bool canDelete = false;
    bool canCreate = false;
    bool showPhones = false;
    bool dark = false;
    QString error;

    bool operator==(const Shown &) const = default;
};

namespace {

WorkspaceLook callLogsLook() { return WorkspaceLook::of(ActiveTheme::of()); }

// buildHeader() spells out the same colour value for the header, so a new accent has to be set in
// both places.
const QColor callLogsAccent(0x14B8A6);

// QColor lightness runs from 0 to 255, so the split is at the middle: a page colour of lightness
// 40 counts as dark, one of 128 as light.
bool isDarkTheme() { return callLogsLook().page.lightness() < 128; }

// Copies the four values a hand-off carries; the form's other prefill fields keep their defaults.
CallLogForm::Prefill callLogPrefillOf(const CallLogHandoff &handoff) {
    CallLogForm::Prefill prefill;
    prefill.phone = handoff.phone;
    prefill.direction = handoff.direction;
    prefill.callDate = handoff.callDate;
    prefill.linkedId = handoff.linkedId;
    return prefill;
}

// Wording for a changed form that a new call would replace. questionBeforeLeaving() has its own
// text, as no new form follows there.
crm_section::DiscardQuestion discardCallLogQuestion() {
    return {QStringLiteral("Discard Call Log"),
            QStringLiteral("Discard the call log you are writing and start one for the new call?")};
}

// How the list's delete ended, with the bar's texts for it: the server's own reason when it gave one.
crm_section::WriteOutcomeOf deleteOutcome(const DisplayCallLogCubit *list) {
    // Returns a callable, not a result: the outcome is read from the list when it is called.
    // LateWrites keeps one for a delete that outlasts the view, and handleDeleteCallLog() calls
    // one right after its delete.
    return crm_section::listDeleteOutcome(
        list, QStringLiteral("Call log deleted successfully"),
        [](const QString &reason) { return reason.isEmpty() ? crm::unknownErrorText : reason; });
}

} // namespace

// The cubit, the list and the bar are children of the view. Members are initialised in the
// header's order, which puts cubit_ first. The header and search have to be built before the
// closing render(), which writes to their widgets without null checks.
WindowsCallLogsView::WindowsCallLogsView(QWidget *parent)
    : QWidget(parent), cubit_(new DisplayCallLogCubit(this)), lateWrites_(new crm_section::LateWrites(this)),
      modes_(new QStackedLayout(this)), list_(new QWidget(this)), bar_(new CrmFloatingBar(this)),
      discardGate_(new crm_section::DiscardQuestionGate(this)), shown_(std::make_unique<Shown>()) {
    setObjectName(QStringLiteral("WindowsCallLogsView"));
    auto *column = new QVBoxLayout(list_);
    column->setContentsMargins(28, 24, 28, 0);
    column->setSpacing(18);
    column->addWidget(buildHeader());
    column->addWidget(buildSearchAndFilters());
    scroll_ = new QScrollArea(list_);
    scroll_->setObjectName(QStringLiteral("callLogsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A page narrower than the table's columns at their least scrolls the table sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollSidewaysOnShiftOrAltWheel(scroll_);
    // Leaves the viewport unpainted so that the page's own background shows behind the rows.
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    modes_->addWidget(list_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &WindowsCallLogsView::onScroll);
    ListFiller::Hooks fill;
    // The filler may fetch more only while the list is in front and rows are shown. Behind an add
    // or edit page it stays idle, and backToList() schedules it again.
    fill.canLoad = [this] {
        return mode_ == PageMode::list && shown_->kind == Shown::Kind::rows && cubit_->canLoadMore();
    };
    fill.rowCount = [this] { return int(cubit_->state().filteredRows.size()); };
    fill.loadMore = [this] { runDetached(cubit_->loadMore()); };
    filler_ = new ListFiller(scroll_, this, std::move(fill));
    connect(cubit_, &CubitBase::stateChanged, this, &WindowsCallLogsView::render);
    // The record name is looked up from deletingId when it is asked for, so it names the delete
    // running at that moment and not the state at construction.
    lateWrites_->follow(
        cubit_, [cubit = cubit_] { return callLogRecordName(cubit->state().deletingId); }, deleteOutcome(cubit_));
    // The first call always places content: the stored snapshot starts as Kind::none, which
    // renderContent() never picks for a new one.
    render();
}

// Runs before QWidget's destructor deletes the children, so cubit_ and lateWrites_ are still alive
// for the handover.
WindowsCallLogsView::~WindowsCallLogsView() {
    // A save of a page that goes with the section reports where the section area said, else nowhere.
    crm_section::LateWrites::forget(this);
    // A delete still running reports over the section area the view sat in, and its holder lives until it ends.
    lateWrites_->handOverOrClose();
}

// Runs at every show, not just the first, so each step has to bear repeating. The permission
// holder is looked up here because it is found from the view's place among its parents.
void WindowsCallLogsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    watchPermissions();
    // Without the flag each further show would add another connection, and one hand-off would call
    // takeHandoff() several times.
    if (!watchingHandoffs_) {
        watchingHandoffs_ = true;
        connect(&CallLogsViewHandoffs::instance().pendingCallLog, &ValueNotifierBase::changed, this,
                &WindowsCallLogsView::takeHandoff);
    }
    // Permissions may still be on their way: the hand-off waits for this turn of the event loop. Shown
    // again (a page over the section went), it takes what arrived while it was hidden.
    QTimer::singleShot(0, this, &WindowsCallLogsView::takeHandoff);
    render();
}

// Keeps the floating bar above its sibling widgets, which the layout may have placed anew.
void WindowsCallLogsView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    bar_->raise();
}

bool WindowsCallLogsView::hasPermission(const QString &name) const { return crm_page::hasPermission(this, name); }

// Does nothing while no holder is found, so the next show tries again, and nothing when the holder
// is the one already watched, which would otherwise render twice for each change.
void WindowsCallLogsView::watchPermissions() {
    auto *holder = findAbove<BottomNavigationCubit>(this);
    if (!holder || holder == permissionSource_)
        return;
    permissionSource_ = holder;
    connect(holder, &CubitBase::stateChanged, this, &WindowsCallLogsView::render);
}

// Keeps the count, the toggles and the add button in members because render() updates them.
// Refresh reloads from page 1.
QWidget *WindowsCallLogsView::buildHeader() {
    const crm_section::Header header =
        crm_section::buildHeader(list_, CrmIcon::phone, QColor(0x14B8A6), QStringLiteral("Call Logs Management"),
                                 QStringLiteral("Add Call Log"), QStringLiteral("callLogs"), QStringLiteral("CallLog"));
    count_ = header.count;
    tableToggle_ = header.tableToggle;
    gridToggle_ = header.gridToggle;
    addButton_ = header.add;
    connect(tableToggle_, &QPushButton::clicked, this, [this] { setGrid(false); });
    connect(gridToggle_, &QPushButton::clicked, this, [this] { setGrid(true); });
    connect(header.refresh, &QAbstractButton::clicked, this, [this] { runDetached(cubit_->fetchPage(1)); });
    connect(header.add, &QAbstractButton::clicked, this, [this] { openAddPage(); });
    return header.widget;
}

QWidget *WindowsCallLogsView::buildSearchAndFilters() {
    const crm_section::Search search = crm_section::buildSearch(
        list_, QStringLiteral("callLogsSearch"), QStringLiteral("Search call logs by phone number or subject..."),
        callLogsAccent, [this](const QString &text) { cubit_->search(text); }, [this] { cubit_->resetSearch(); });
    search_ = search.field;
    chipsHolder_ = search.chipsHolder;
    return search.widget;
}

// Needs no request: the grid flag is part of the snapshot, so render() rebuilds the content from
// the rows already loaded, and setting the same value again rebuilds nothing.
void WindowsCallLogsView::setGrid(bool grid) {
    grid_ = grid;
    render();
}

// Runs on every change of the list state or the permissions. The chips and the content are each
// compared with what is shown first, so a call that changes nothing leaves those widgets alone.
void WindowsCallLogsView::render() {
    const DisplayCallLogState &state = cubit_->state();
    // A fresh load begins a new list, so the filler starts over as well.
    if (state.isLoading)
        filler_->restart();
    // While nothing shows, the number is not known until the list has ended: pages of hidden rows may be followed
    // by shown ones, and a failed load has counted nothing.
    const bool counted =
        !state.filteredRows.isEmpty() || (!state.hasMoreData && !state.isLoading && state.errorMessage.isEmpty());
    // The number is that of the loaded rows that pass the filter, not a total from the server.
    // With no rows and more pages to come the label is blank; once the list has ended without an
    // error it reads "0 call logs found".
    count_->setText(counted ? QString::number(state.filteredRows.size()) + QStringLiteral(" call logs found")
                            : QString());
    addButton_->setVisible(hasPermission(QStringLiteral("calllogs.create")));
    crm_section::paintToggle(tableToggle_, !grid_, callLogsAccent);
    crm_section::paintToggle(gridToggle_, grid_, callLogsAccent);

    // Describes the chips as one text: the status names, then each selected id with a star.
    // Statuses Busy and Done with id 3 selected give the parts "Busy", "Done" and "*3", joined by
    // a control character that is unlikely to occur in a name.
    QStringList signature;
    for (const CrmStatusFilter &status : state.statuses)
        signature << status.name;
    for (int64_t id : state.selectedStatusIds)
        signature << QStringLiteral("*") + QString::number(id);
    const QString key = signature.join(QChar(0x1F));
    if (!chips_ || chips_->property("signature").toString() != key) {
        // Deleted later and not at once, because this can run inside the chips' own signal: a
        // click changes the filter, the cubit reports a new state, and render() arrives here while
        // the old widget is still emitting.
        if (chips_)
            chips_->deleteLater();
        chips_ = new ContactStatusChips(state.statuses, state.selectedStatusIds, chipsHolder_);
        chips_->setProperty("signature", key);
        chipsHolder_->layout()->addWidget(chips_);
        connect(chips_, &ContactStatusChips::allPicked, this, [this] { cubit_->clearStatusFilters(); });
        connect(chips_, &ContactStatusChips::statusPicked, this,
                [this](int64_t id) { cubit_->toggleStatusFilter(id); });
    }
    renderContent();
}

QWidget *WindowsCallLogsView::content() const { return scroll_->widget(); }

// Picks one kind of view from the state, compares it with what is shown, and builds a new widget
// only on a difference. Permissions, phone visibility and theme are part of the comparison, so a
// change in one of them also redraws the rows.
void WindowsCallLogsView::renderContent() {
    using Kind = Shown::Kind;
    const DisplayCallLogState &state = cubit_->state();
    Shown next;
    next.grid = grid_;
    next.canEdit = hasPermission(QStringLiteral("calllogs.update"));
    next.canDelete = hasPermission(QStringLiteral("calllogs.destroy"));
    next.canCreate = hasPermission(QStringLiteral("calllogs.create"));
    next.showPhones = crmShouldShowPhones();
    next.dark = isDarkTheme();
    // Loading is tested first, so a reload shows the spinner even while the state still holds
    // earlier rows or an old error.
    if (state.isLoading) {
        next.kind = Kind::loading;
    } else if (state.filteredRows.isEmpty() && !state.errorMessage.isEmpty()) {
        next.kind = Kind::error; // a failed load is no empty list
        next.error = state.errorMessage;
    } else if (state.filteredRows.isEmpty() && !state.loadMoreError && !state.isLoadingMore) {
        // Only a list that has ended is empty: one stopped after pages of hidden rows shows its Retry.
        next.kind = Kind::empty;
    } else {
        // The rows may be empty here, while a further page is loading or after one failed; the
        // view then has just its loading or failure part to show.
        next.kind = Kind::rows;
        next.rows = state.filteredRows;
        next.loadingMore = state.isLoadingMore;
        next.loadMoreError = state.loadMoreError;
    }
    // Leaving early keeps the present widgets, and with them the scroll position.
    if (next == *shown_)
        return;
    // The position is kept only when the new list is the old one with rows added at its end: 20
    // rows growing to 40 with the same first 20 keep it, a changed first row does not. The size
    // test has to come before std::equal, which reads as many new rows as there were old ones.
    const bool keepScroll = next.kind == Kind::rows && shown_->kind == Kind::rows && next.grid == shown_->grid &&
                            next.rows.size() >= shown_->rows.size() &&
                            std::equal(shown_->rows.cbegin(), shown_->rows.cend(), next.rows.cbegin());
    *shown_ = next;
    QWidget *view = nullptr;
    switch (next.kind) {
    case Kind::none:
    case Kind::loading:
        view = crm_page::loadingView(QStringLiteral("Loading call logs..."));
        break;
    case Kind::error: {
        QPointer<DisplayCallLogCubit> cubit(cubit_);
        view = crm_page::errorView(QStringLiteral("Failed to load call logs"), next.error, [cubit] {
            if (cubit)
                runDetached(cubit->fetchPage(1));
        });
        break;
    }
    case Kind::empty:
        view = emptyState();
        break;
    case Kind::rows: {
        // The row callbacks are stored in the new view, so they hold the section weakly and do
        // nothing once it is gone.
        QPointer<WindowsCallLogsView> self(this);
        CallLogRowActions actions;
        actions.canEdit = next.canEdit;
        actions.canDelete = next.canDelete;
        actions.showPhones = next.showPhones;
        actions.dark = next.dark;
        actions.call = [self](const CallLog &row) {
            if (self)
                self->callCallLog(row);
        };
        actions.edit = [self](const CallLog &row) {
            if (self)
                self->openEditPage(row);
        };
        actions.remove = [self](const CallLog &row) {
            // The lambda captures nothing and takes its values as parameters, which are copied
            // into the coroutine's frame. Captures would live in the temporary lambda and be gone
            // after the first suspension. A row without an id passes an empty text, which
            // handleDeleteCallLog() reports as invalid.
            if (self)
                runDetached([](QPointer<WindowsCallLogsView> view, QString id) -> QCoro::Task<void> {
                    if (view)
                        co_await view->handleDeleteCallLog(id);
                }(self, row.id() ? QString::number(*row.id()) : QString()));
        };
        // The grid sits in a holder with a stretch below it, so a few cards stay at the top
        // instead of spreading over the height.
        if (next.grid) {
            auto *holder = new QWidget;
            auto *column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 24);
            column->addWidget(new CallLogGridView(next.rows, actions, next.loadingMore,
                                                  crm_section::loadMoreFailure(cubit_), holder));
            column->addStretch(1);
            view = holder;
        } else {
            view = new CallLogTableView(next.rows, actions, next.loadingMore, crm_section::loadMoreFailure(cubit_));
        }
        break;
    }
    }
    QPointer<WindowsCallLogsView> self(this);
    // settingContent_ is handed over by address so that onScroll() can ignore scroll-bar movement
    // caused by the swap itself. The callback then lets the filler check whether the new content
    // needs more rows.
    crm_section::placeContent(scroll_, view, keepScroll, &settingContent_, this, [self] {
        if (self)
            self->fillView();
    });
}

void WindowsCallLogsView::fillView() { filler_->schedule(); }

// Without the create permission add stays null and the view has no button.
QWidget *WindowsCallLogsView::emptyState() {
    CrmFilledButton *add = nullptr;
    if (hasPermission(QStringLiteral("calllogs.create"))) {
        add = new CrmFilledButton(CrmIcon::plus, QStringLiteral("Add Call Log"));
        add->setObjectName(QStringLiteral("emptyAddCallLogButton"));
        connect(add, &QAbstractButton::clicked, this, [this] { openAddPage(); });
    }
    return crm_section::emptyState(CrmIcon::phone, QStringLiteral("No call logs found"),
                                   QStringLiteral("Try adjusting your search or add a new call log"), add);
}

// Movement during a content swap is not the user's scrolling and must not fetch a page, and a page
// already on its way is not asked for twice.
void WindowsCallLogsView::onScroll() {
    if (settingContent_ || cubit_->state().isLoadingMore)
        return;
    if (crm_section::nearListEnd(scroll_))
        runDetached(cubit_->loadMore());
}

void WindowsCallLogsView::showInline(CallLogFormPage *page, PageMode mode) {
    // A save still running when the page goes is reported here, and the list reloads then.
    QPointer<DisplayCallLogCubit> cubit(cubit_);
    page->reportLateWritesTo(this, [cubit] {
        if (cubit)
            runDetached(cubit->fetchPage(1));
    });
    // Needs the previous page, so inline_ may be overwritten only after this call. A hand-off can
    // open an add page while another page is still in front.
    crm_section::showInlinePage(modes_, inline_, page);
    inline_ = page;
    mode_ = mode;
    bar_->raise();
}

// Checks the permission itself, since hand-offs come here without passing the add button. Of the
// two callbacks the first returns to the list as it is, and the second also reloads it.
void WindowsCallLogsView::openAddPage(CallLogForm::Prefill prefill) {
    if (!hasPermission(QStringLiteral("calllogs.create")))
        return;
    QPointer<WindowsCallLogsView> self(this);
    showInline(new WindowsAddCallLogPage(
                   std::move(prefill),
                   [self] {
                       if (self)
                           self->backToList(false);
                   },
                   [self] {
                       if (self)
                           self->backToList(true);
                   },
                   this),
               PageMode::add);
}

// Passes just the id to the page, not the row, so a row without one cannot be edited.
void WindowsCallLogsView::openEditPage(const CallLog &row) {
    if (!hasPermission(QStringLiteral("calllogs.update")) || !row.id())
        return;
    QPointer<WindowsCallLogsView> self(this);
    showInline(new WindowsEditCallLogPage(
                   *row.id(),
                   [self] {
                       if (self)
                           self->backToList(false);
                   },
                   [self] {
                       if (self)
                           self->backToList(true);
                   },
                   this),
               PageMode::edit);
}

// Sets the mode first, because the filler's canLoad refuses to load in any other mode, and clears
// inline_ only after showList() has been given the page.
void WindowsCallLogsView::backToList(bool reload) {
    mode_ = PageMode::list;
    crm_section::showList(modes_, list_, inline_);
    inline_ = nullptr;
    bar_->raise();
    if (reload)
        runDetached(cubit_->fetchPage(1));
    else // rows that arrived behind the page
        fillView();
    // The form that held back a call is closed, so the call can be opened now. The flag has to be
    // cleared first, as takeHandoff() returns while it is set.
    if (keepingForm_) {
        keepingForm_ = false;
        takeHandoff();
    }
}

// Takes the waiting call if the view can show it now. Otherwise the call stays in the notifier: a
// hidden view takes it at its next show, a kept form releases it in backToList(), and an open
// question picks it up in openHandedOff().
void WindowsCallLogsView::takeHandoff() {
    ValueNotifier<std::optional<CallLogHandoff>> &pending = CallLogsViewHandoffs::instance().pendingCallLog;
    const std::optional<CallLogHandoff> handoff = pending.value();
    if (!handoff || !isVisible() || keepingForm_ || discardGate_->asking())
        return;
    // Emptied before the page opens, so that a call is taken once; a change signal from this finds
    // nothing waiting and returns.
    pending.setValue(std::nullopt);
    printLine(QStringLiteral("[CallLogsView] hand-off dir=") + handoff->direction.value_or(QStringLiteral("null")) +
              QStringLiteral(" date=") + handoff->callDate + QStringLiteral(" linked=") +
              (handoff->linkedId ? QStringLiteral("yes") : QStringLiteral("no")));
    runDetached(openHandedOff(*handoff));
}

// Takes the hand-off by value, as it has to outlast the wait for the agent's answer. An unchanged
// form is replaced without a question.
QCoro::Task<void> WindowsCallLogsView::openHandedOff(CallLogHandoff handoff) {
    if (!hasPermission(QStringLiteral("calllogs.create")))
        co_return;
    QPointer<WindowsCallLogsView> self(this);
    // The add page or the edit page alike: what the agent changed is not replaced without asking.
    if (mode_ != PageMode::list && inline_ && inline_->isChanged()) {
        // Tells the gate which page is in front at the time it asks, or null when the list is back
        // or the view is gone.
        const auto shownNow = [self]() -> QWidget * {
            return self && self->mode_ != PageMode::list ? self->inline_.data() : nullptr;
        };
        QCoro::Task<bool> asking = discardGate_->keeps(this, inline_.data(), discardCallLogQuestion(), shownNow);
        const bool keep = co_await std::move(asking);
        ValueNotifier<std::optional<CallLogHandoff>> &pending = CallLogsViewHandoffs::instance().pendingCallLog;
        // The view went during the question: the call goes back to the notifier for whoever takes
        // it next, unless a newer one already waits there.
        if (!self) {
            if (!pending.value())
                pending.setValue(handoff);
            co_return;
        }
        // A call that ended during the question is the one to log.
        if (const std::optional<CallLogHandoff> newer = pending.value()) {
            handoff = *newer;
            pending.setValue(std::nullopt);
        }
        if (keep) {
            // The agent keeps the form: the new call's hand-off waits until that form is closed.
            keepingForm_ = true;
            // keepingForm_ has to be set before this: takeHandoff() listens to the notifier and
            // would otherwise take the call straight back and ask again.
            pending.setValue(handoff);
            co_return;
        }
    }
    openAddPage(callLogPrefillOf(handoff));
}

// Works without a section view. It returns an empty result when there is nothing to open, the form
// already open plus a question when that form has changes, or a new add page. In the question case
// the call stays pending, so a later call can still take it.
crm_section::HandOffPage WindowsCallLogsView::takeHandOffAlone(QWidget *shown, const QStringList &permissions,
                                                               std::function<void()> done) {
    ValueNotifier<std::optional<CallLogHandoff>> &pending = CallLogsViewHandoffs::instance().pendingCallLog;
    const std::optional<CallLogHandoff> handoff = pending.value();
    const QString create = QStringLiteral("calllogs.create");
    if (!handoff)
        return {};
    if (auto *form = qobject_cast<CallLogFormPage *>(shown); form && form->isChanged())
        return {form, create, discardCallLogQuestion()}; // asked first; the new call waits for the answer
    // Emptied before the permission check, so a call the agent may not log is dropped and does not
    // wait on.
    pending.setValue(std::nullopt);
    if (!permissions.contains(create))
        return {};
    // Both callbacks are done, as there is no list behind the page to reload.
    return {new WindowsAddCallLogPage(callLogPrefillOf(*handoff), done, done), create};
}

std::optional<crm_section::DiscardQuestion> WindowsCallLogsView::questionBeforeLeaving(QWidget *shown) {
    auto *form = qobject_cast<CallLogFormPage *>(shown);
    if (!form || !form->isChanged() || form->isSaving())
        return std::nullopt;
    return crm_section::DiscardQuestion{QStringLiteral("Discard Call Log"),
                                        QStringLiteral("Discard the call log you are writing?")};
}

// With visible phone numbers the number is only put into the dialpad. With hidden ones the call is
// placed directly under the row's display name, so the number need not be shown. A row without a
// callable number does nothing.
void WindowsCallLogsView::callCallLog(const CallLog &row) {
    const std::optional<QString> number = call_log_display::callablePhone(row);
    if (!number)
        return;
    if (crmShouldShowPhones()) {
        dialpadService().setNumber(*number);
        return;
    }
    crm_section::placeHiddenNumberCall(*number, call_log_display::callDisplayName(row));
}

QCoro::Task<bool> WindowsCallLogsView::handleDeleteCallLog(QString idText) {
    QPointer<WindowsCallLogsView> self(this);
    QCoro::Task<std::optional<bool>> asking = ConfirmDeleteDialog::ask(
        this, QStringLiteral("Confirm Delete"), QStringLiteral("Are you sure you want to delete this call log?"));
    const std::optional<bool> answer = co_await std::move(asking);
    // The answer is optional: a missing one stops the delete just as a "no" does.
    if (!self || answer != true)
        co_return false;
    // The whole text has to be a number: "42" passes, "42a" and an empty text do not, and then no
    // request is sent.
    bool isNumber = false;
    const qlonglong id = idText.toLongLong(&isNumber);
    if (!isNumber) {
        crm_page::showBar(this, QStringLiteral("Failed to delete call log: Invalid call log id \"%1\"").arg(idText),
                          false);
        co_return false;
    }
    // Watched separately because the view and its cubit may both go during the request, and the
    // outcome below is read from the cubit.
    QPointer<DisplayCallLogCubit> cubit(cubit_);
    co_await cubit_->deleteRow(id);
    if (!self || !cubit)
        co_return false; // the view went with its section and handed the delete over
    const crm_section::WriteOutcome ended = deleteOutcome(cubit_)().value_or(crm_section::WriteOutcome{});
    if (!ended.saved) {
        // Nothing changed on the server: the list stays as the agent had it, with the row, and the bar gives the
        // server's own reason.
        crm_page::showBar(this, ended.text, false);
        co_return false;
    }
    // Reloads before reporting, so the row is gone from the list when the bar appears. The result
    // is true even if the view goes during the reload, since the delete itself succeeded.
    co_await cubit_->fetchPage(1);
    if (self)
        crm_page::showBar(this, ended.text, true);
    co_return true;
}
