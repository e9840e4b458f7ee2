/*
 * Shows the contacts as a table or a grid with search, status chips and paging, and opens the add
 * and edit pages in place of the list. Data flows one way: header, search, chips and row actions
 * call the cubit, and its state changes run render, which refreshes the controls and lets
 * renderContent rebuild the rows when something they show has changed. Further pages come from
 * scrolling near the end or from the filler, both held back while they could misfire. Deleting
 * asks first, then reloads; deletes and saves left running are handed to LateWrites when their
 * page or view goes.
 */
#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"

#include "Features/crm_features/contacts_features/logic/contact_display.h"
#include "Features/crm_features/contacts_features/presentation/desktop/contact_list_views.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_add_contact_page.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_edit_contact_page.h"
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
#include <QVBoxLayout>

#include <algorithm>

// A snapshot of what the content area was last built from. renderContent fills a new one and
// rebuilds only if it differs, so a value that the rows or placeholders come to depend on must be
// added here, or its change will not redraw them.
struct WindowsContactsView::Shown {
    // The kind none lasts until the first renderContent, whose snapshot has another kind; that
    // first run therefore counts as a change and draws.
    enum class Kind { none, loading, empty, error, rows } kind = Kind::none;
    QList<Contact> rows;
    QList<CrmStatusFilter> statuses;
    bool loadingMore = false;
    // Part of the comparison, so a failed next page redraws the list with its retry though the
    // rows are the same.
    std::optional<QString> loadMoreError;
    bool grid = false;
    bool canEdit = false;
    bool canDelete = false;
    bool canCreate = false;
    bool showPhones = false;
    QString error;

    // Compares member by member, the whole row list included, so equal rows in the same order
    // count as unchanged.
    bool operator==(const Shown &) const = default;
};

namespace {

const QColor contactsAccent(0x10, 0xB9, 0x81);

// How the list's delete ended, with the bar's texts for it.
crm_section::WriteOutcomeOf deleteOutcome(const DisplayContactsCubit *list) {
    // What comes back is a function, not an outcome: lateWrites_ keeps it to ask later, and
    // confirmDelete calls it once its delete has ended.
    return crm_section::listDeleteOutcome(
        list, QStringLiteral("Contact deleted successfully"),
        [](const QString &reason) { return QStringLiteral("Failed to delete contact: ") + reason; });
}

} // namespace

// Builds the fixed parts once: header, search row, scroll area and the stack that swaps the list
// with an inline page. The rows themselves come from render.
WindowsContactsView::WindowsContactsView(QWidget *parent)
    : QWidget(parent), cubit_(new DisplayContactsCubit(this)), lateWrites_(new crm_section::LateWrites(this)),
      modes_(new QStackedLayout(this)), list_(new QWidget(this)), bar_(new CrmFloatingBar(this)),
      shown_(std::make_unique<Shown>()) {
    setObjectName(QStringLiteral("WindowsContactsView"));
    auto *column = new QVBoxLayout(list_);
    column->setContentsMargins(28, 24, 28, 0);
    column->setSpacing(18);
    column->addWidget(buildHeader());
    column->addWidget(buildSearchAndFilters());
    scroll_ = new QScrollArea(list_);
    scroll_->setObjectName(QStringLiteral("contactsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A page narrower than the table's columns at their least scrolls the table sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollSidewaysOnShiftOrAltWheel(scroll_);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    modes_->addWidget(list_);
    // Scrolling is one way to the next page; the filler set up below is the other, for a list that
    // may be too short to scroll.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &WindowsContactsView::onScroll);
    ListFiller::Hooks fill;
    // The filler may load only while the list is in front and shows rows. Without the mode check
    // it would go on loading behind an open add or edit page.
    fill.canLoad = [this] {
        return mode_ == PageMode::list && shown_->kind == Shown::Kind::rows && cubit_->canLoadMore();
    };
    // Counts the rows after filtering, which are the ones that take up room in the view.
    fill.rowCount = [this] { return int(cubit_->state().filteredRows.size()); };
    fill.loadMore = [this] { runDetached(cubit_->loadMoreLeads()); };
    filler_ = new ListFiller(scroll_, this, std::move(fill));
    connect(cubit_, &CubitBase::stateChanged, this, &WindowsContactsView::render);
    // The name is read from deletingId when asked for, not now, as no delete is running yet.
    lateWrites_->follow(
        cubit_, [cubit = cubit_] { return contactRecordName(cubit->state().deletingId); }, deleteOutcome(cubit_));
    // Comes last because render uses the header's widgets, the search field, the scroll area and
    // the filler without checking them.
    render();
}

WindowsContactsView::~WindowsContactsView() {
    // A write of a page that goes with the section reports where the section area said, else nowhere.
    crm_section::LateWrites::forget(this);
    // A delete still running reports over the section area the view sat in, and its holder lives until it ends.
    lateWrites_->handOverOrClose();
}

// Tells whether leaving the shown page needs a question. An add or edit page asks if it was
// changed and is not saving; a running save goes on by itself and reports through LateWrites, so
// there is nothing to discard. For another widget, or none, the cast gives null and no question
// comes. The side panel of showAddContactDialog uses the same rule.
std::optional<crm_section::DiscardQuestion> WindowsContactsView::questionBeforeLeaving(QWidget *shown) {
    bool changed = false;
    if (auto *add = qobject_cast<WindowsAddContactPage *>(shown))
        changed = add->isChanged() && !add->isSaving();
    else if (auto *edit = qobject_cast<WindowsEditContactPage *>(shown))
        changed = edit->isChanged() && !edit->isSaving();
    if (!changed)
        return std::nullopt;
    return crm_section::DiscardQuestion{QStringLiteral("Discard Contact"),
                                        QStringLiteral("Discard the contact you are writing?")};
}

// The permissions are looked up in the widgets above, which may not be in place when the view is
// constructed. Showing it is the moment to find them and render again, or the add button and row
// actions could stay hidden.
void WindowsContactsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    watchPermissions();
    render();
}

void WindowsContactsView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The bar floats over the stacked pages, so it is brought back to the front.
    bar_->raise();
}

bool WindowsContactsView::hasPermission(const QString &name) const { return crm_page::hasPermission(this, name); }

void WindowsContactsView::watchPermissions() {
    auto *holder = findAbove<BottomNavigationCubit>(this);
    // A view is shown many times; comparing with the holder already watched keeps one change from
    // running render several times.
    if (!holder || holder == permissionSource_)
        return;
    permissionSource_ = holder;
    connect(holder, &CubitBase::stateChanged, this, &WindowsContactsView::render);
}

// The shared builder makes the widgets; the ones render updates are kept in members.
QWidget *WindowsContactsView::buildHeader() {
    const crm_section::Header header =
        crm_section::buildHeader(list_, CrmIcon::contacts, crm_colors::green, QStringLiteral("Contacts Management"),
                                 QStringLiteral("Add Contact"), QStringLiteral("contacts"), QStringLiteral("Contact"));
    count_ = header.count;
    tableToggle_ = header.tableToggle;
    gridToggle_ = header.gridToggle;
    addButton_ = header.add;
    connect(tableToggle_, &QPushButton::clicked, this, [this] { setGrid(false); });
    connect(gridToggle_, &QPushButton::clicked, this, [this] { setGrid(true); });
    // Refresh goes back to page 1, so pages loaded by scrolling are fetched again as the agent
    // moves down.
    connect(header.refresh, &QAbstractButton::clicked, this, [this] { runDetached(cubit_->fetchLeads(1)); });
    connect(header.add, &QAbstractButton::clicked, this, [this] { openAddPage(); });
    return header.widget;
}

// Typing goes straight to the cubit, and the result returns as a state change. The chips get a
// holder of their own, so render can replace them without touching the search field and its focus.
QWidget *WindowsContactsView::buildSearchAndFilters() {
    const crm_section::Search search = crm_section::buildSearch(
        list_, QStringLiteral("contactsSearch"), QString(), contactsAccent,
        [this](const QString &text) { cubit_->searchLeads(text); }, [this] { cubit_->resetSearch(); });
    search_ = search.field;
    chipsHolder_ = search.chipsHolder;
    return search.widget;
}

void WindowsContactsView::setGrid(bool grid) {
    // The choice lives in the view, not in the cubit's state, so no state change follows and
    // render is called by hand. Picking the mode already shown leaves the snapshot equal and
    // rebuilds nothing.
    grid_ = grid;
    render();
}

// Runs on state and permission changes, on showing and on a mode switch, so it must be cheap to
// repeat: texts and toggles are set each time, while chips and rows are rebuilt only when what
// they were made from differs.
void WindowsContactsView::render() {
    const DisplayContactsState &state = cubit_->state();
    // The hint offers a search by phone only to those who may see the numbers.
    const bool showPhones = crmShouldShowPhones();
    if (state.isLoading)
        filler_->restart();
    count_->setText(QString::number(state.filteredRows.size()) + QStringLiteral(" contacts found"));
    search_->setPlaceholderText(showPhones ? QStringLiteral("Search contacts by name, phone, or email...")
                                           : QStringLiteral("Search contacts by name or email..."));
    crm_section::keepSearchWidth(search_); // the hint it shows now
    addButton_->setVisible(hasPermission(QStringLiteral("contacts.create")));
    crm_section::paintToggle(tableToggle_, !grid_, contactsAccent);
    crm_section::paintToggle(gridToggle_, grid_, contactsAccent);

    // Sums up the chips as text: statuses 1 "New" and 2 "Lost" with 2 selected give
    // "1=New|2=Lost|*2". Equal text keeps the present chips, and with them their sideways scroll
    // position.
    QStringList signature;
    for (const CrmStatusFilter &status : state.statuses)
        signature << QString::number(status.id) + QLatin1Char('=') + status.name;
    for (int64_t id : state.selectedStatusIds)
        signature << QStringLiteral("*") + QString::number(id);
    const QString key = signature.join(QLatin1Char('|'));
    if (!chips_ || chips_->property("signature").toString() != key) {
        // Deleted later, since a click on one of these chips can change the state and lead here
        // while its signal is still being handled.
        if (chips_)
            chips_->deleteLater();
        chips_ = new ContactStatusChips(state.statuses, state.selectedStatusIds, chipsHolder_);
        chips_->setProperty("signature", key);
        chipsHolder_->layout()->addWidget(chips_);
        connect(chips_, &ContactStatusChips::allPicked, this, [this] { cubit_->clearStatusFilters(); });
        connect(chips_, &ContactStatusChips::statusPicked, this,
                [this](int64_t id) { cubit_->toggleStatusFilter(id); });
    }
    // Not forced, so the snapshot decides whether the rows are rebuilt.
    renderContent(false);
}

QWidget *WindowsContactsView::content() const { return scroll_->widget(); }

// Builds the content area anew from the state and the permissions; force rebuilds it even when the
// snapshot is unchanged. The order of the cases matters: loading wins over everything, and an
// error takes the area only when there are no rows, so rows already there are not replaced by it.
void WindowsContactsView::renderContent(bool force) {
    using Kind = Shown::Kind;
    const DisplayContactsState &state = cubit_->state();
    Shown next;
    next.grid = grid_;
    next.canEdit = hasPermission(QStringLiteral("contacts.update"));
    next.canDelete = hasPermission(QStringLiteral("contacts.destroy"));
    next.canCreate = hasPermission(QStringLiteral("contacts.create"));
    next.showPhones = crmShouldShowPhones();
    if (state.isLoading) {
        next.kind = Kind::loading;
    } else if (state.filteredRows.isEmpty() && !state.errorMessage.isEmpty()) {
        next.kind = Kind::error; // a failed load is no empty list
        next.error = state.errorMessage;
    } else if (state.filteredRows.isEmpty()) {
        next.kind = Kind::empty;
    } else {
        // Rows, statuses and paging are copied for this kind alone, so a change in them does not
        // redraw a loading, empty or error view.
        next.kind = Kind::rows;
        next.rows = state.filteredRows;
        next.statuses = state.statuses;
        next.loadingMore = state.isLoadingMore;
        next.loadMoreError = state.loadMoreError;
    }
    if (!force && next == *shown_)
        return;
    // Only a list that grew at its end keeps its place; a reload starts at the top.
    const bool keepScroll = next.kind == Kind::rows && shown_->kind == Kind::rows && next.grid == shown_->grid &&
                            next.rows.size() >= shown_->rows.size() &&
                            std::equal(shown_->rows.cbegin(), shown_->rows.cend(), next.rows.cbegin());
    *shown_ = next;
    // The test above had to come before the old snapshot was overwritten. With 20 rows shown and
    // 40 next, the scroll position is kept if the first 20 are equal; 19 rows, or one changed
    // contact among the 20, start at the top. Its size check comes first because std::equal reads
    // as many new rows as there were old ones.
    QWidget *view = nullptr;
    switch (next.kind) {
    case Kind::none:
    case Kind::loading:
        view = crm_page::loadingView(QStringLiteral("Loading contacts..."));
        break;
    case Kind::error: {
        QPointer<DisplayContactsCubit> cubit(cubit_);
        view = crm_page::errorView(QStringLiteral("Failed to load contacts"), next.error, [cubit] {
            if (cubit)
                runDetached(cubit->fetchLeads(1));
        });
        break;
    }
    case Kind::empty:
        view = emptyState();
        break;
    case Kind::rows: {
        // The row callbacks hold a guarded pointer and check it, so one that runs after the view
        // is gone does nothing.
        QPointer<WindowsContactsView> self(this);
        ContactRowActions actions;
        actions.canEdit = next.canEdit;
        actions.canDelete = next.canDelete;
        actions.showPhones = next.showPhones;
        actions.call = [self](const Contact &contact) {
            if (self)
                self->callContact(contact);
        };
        actions.edit = [self](const Contact &contact) {
            if (self)
                self->openEditPage(contact);
        };
        actions.remove = [self](const Contact &contact) {
            // The coroutine takes its values as parameters, which are copied into its frame.
            // Captures would live in the temporary lambda, which is gone by the time the
            // confirmation is answered. A contact without an id passes an empty text, which
            // confirmDelete reports as invalid.
            if (self)
                runDetached([](QPointer<WindowsContactsView> view, QString id) -> QCoro::Task<void> {
                    if (view)
                        co_await view->handleDeleteLead(id);
                }(self, contact.id() ? QString::number(*contact.id()) : QString()));
        };
        if (next.grid) {
            auto *holder = new QWidget;
            auto *column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 24);
            column->addWidget(new ContactGridView(next.rows, next.statuses, actions, next.loadingMore,
                                                  crm_section::loadMoreFailure(cubit_), holder));
            // Takes up the spare height below the grid, so a few cards are not stretched down the
            // page.
            column->addStretch(1);
            view = holder;
        } else {
            view = new ContactTableView(next.rows, next.statuses, actions, next.loadingMore,
                                        crm_section::loadMoreFailure(cubit_));
        }
        break;
    }
    }
    // settingContent_ is lent to placeContent so that onScroll can ignore scroll bar moves caused
    // by swapping the content, which would otherwise look like the agent reaching the end. The
    // callback lets the filler check whether the new rows fill the view.
    QPointer<WindowsContactsView> self(this);
    crm_section::placeContent(scroll_, view, keepScroll, &settingContent_, this, [self] {
        if (self)
            self->fillView();
    });
}

void WindowsContactsView::fillView() { filler_->schedule(); }

QWidget *WindowsContactsView::emptyState() {
    // Stays null without the permission, and the empty view is then made without a button.
    CrmFilledButton *add = nullptr;
    if (hasPermission(QStringLiteral("contacts.create"))) {
        add = new CrmFilledButton(CrmIcon::plus, QStringLiteral("Add Contact"));
        add->setObjectName(QStringLiteral("emptyAddContactButton"));
        connect(add, &QAbstractButton::clicked, this, &WindowsContactsView::openAddPage);
    }
    return crm_section::emptyState(CrmIcon::contacts, QStringLiteral("No contacts found"),
                                   QStringLiteral("Try adjusting your search or add a new contact"), add);
}

// Near the end of the list the scroll bar reports many values in a row; the isLoadingMore check
// keeps them from asking for another page while one is on its way.
void WindowsContactsView::onScroll() {
    const DisplayContactsState &state = cubit_->state();
    if (settingContent_ || state.isLoadingMore)
        return;
    if (crm_section::nearListEnd(scroll_))
        runDetached(cubit_->loadMoreLeads());
}

void WindowsContactsView::openAddPage() {
    // Asked again at the moment of opening, since the permission may have changed after the button
    // was drawn.
    if (!hasPermission(QStringLiteral("contacts.create")))
        return;
    QPointer<WindowsContactsView> self(this);
    // The first callback serves Back and Cancel and leaves the list as it is; the second follows a
    // successful save and reloads it.
    auto *page = new WindowsAddContactPage(
        [self] {
            if (self)
                self->backToList(false);
        },
        [self] {
            if (self)
                self->backToList(true);
        },
        this);
    page->reportLateWritesTo(this, reloadAction());
    // The page being replaced, if there is one, is passed along, so inline_ may be overwritten
    // only after this call.
    crm_section::showInlinePage(modes_, inline_, page);
    inline_ = page;
    // Any mode but list stops the filler from loading pages behind the form.
    mode_ = PageMode::add;
}

void WindowsContactsView::openEditPage(const Contact &contact) {
    // The same check as for adding, with the permission to update.
    if (!hasPermission(QStringLiteral("contacts.update")))
        return;
    QPointer<WindowsContactsView> self(this);
    auto *page = new WindowsEditContactPage(
        contact,
        [self] {
            if (self)
                self->backToList(false);
        },
        [self] {
            if (self)
                self->backToList(true);
        },
        this);
    page->reportLateWritesTo(this, reloadAction());
    crm_section::showInlinePage(modes_, inline_, page);
    inline_ = page;
    mode_ = PageMode::edit;
}

// Reloads the first page when a write that its page left running ends.
std::function<void()> WindowsContactsView::reloadAction() {
    // Holds the cubit rather than the view, since the reload needs nothing else; if the cubit has
    // gone by then, there is no list to reload.
    QPointer<DisplayContactsCubit> cubit(cubit_);
    return [cubit] {
        if (cubit)
            runDetached(cubit->fetchLeads(1));
    };
}

// Brings the list back to the front. The mode is set first, because the filler asks for it before
// it loads.
void WindowsContactsView::backToList(bool reload) {
    mode_ = PageMode::list;
    crm_section::showList(modes_, list_, inline_);
    // Cleared once showList has dealt with the page, so the next page opened does not take it for
    // one still showing.
    inline_ = nullptr;
    bar_->raise();
    // A reload redraws the list by itself. Without one, the filler must be asked again, as it was
    // held back while the form was open.
    if (reload)
        runDetached(cubit_->fetchLeads(1));
    else // rows that arrived behind the page
        fillView();
}

// Agents who may see numbers get the number put into the dialpad; for the others the call is
// placed directly with the contact's name, so the number is not put on the dialpad. A contact
// without a usable phone does nothing.
void WindowsContactsView::callContact(const Contact &contact) {
    const std::optional<QString> number = contact_display::resolveActionPhone(contact);
    if (!number)
        return;
    if (crmShouldShowPhones()) {
        dialpadService().setNumber(*number);
        return;
    }
    crm_section::placeHiddenNumberCall(*number, contact_display::resolveName(contact, false));
}

QCoro::Task<bool> WindowsContactsView::handleDeleteLead(QString idText) {
    // Uses the view both as the place for the dialog and bar and as the life the delete depends
    // on.
    return confirmDelete(this, cubit_, std::move(idText));
}

// Asks, deletes, then reloads, and returns true only if the contact was deleted. It touches no
// member of the view, so another page can use it with its own context and list.
QCoro::Task<bool> WindowsContactsView::confirmDelete(QWidget *context, DisplayContactsCubit *list, QString idText) {
    // Each wait below may outlast the context, so it is checked again after each one before a bar
    // is shown over it.
    QPointer<QWidget> self(context);
    QCoro::Task<std::optional<bool>> asking = ConfirmDeleteDialog::ask(
        context, QStringLiteral("Confirm Delete"), QStringLiteral("Are you sure you want to delete this contact?"));
    const std::optional<bool> answer = co_await std::move(asking);
    // A refusal and a dialog closed without an answer both end here; only a clear yes goes on.
    if (!self || answer != true)
        co_return false;
    bool isNumber = false;
    // The whole text must be a number: "12" passes, while "12a" or an empty text is reported and
    // nothing is sent.
    const qlonglong id = idText.toLongLong(&isNumber);
    if (!isNumber) {
        crm_page::showBar(context, QStringLiteral("Failed to delete contact: Invalid contact id \"%1\"").arg(idText),
                          false);
        co_return false;
    }
    QPointer<DisplayContactsCubit> cubit(list);
    co_await cubit->deleteLead(id);
    if (!self || !cubit)
        co_return false; // a view that went with its section handed the delete over
    // Read before the reload below, while the state still tells how this delete ended.
    const crm_section::WriteOutcome ended = deleteOutcome(cubit)().value_or(crm_section::WriteOutcome{});
    if (!ended.saved) {
        crm_page::showBar(context, ended.text, false);
        co_return false;
    }
    // The list is fetched before the bar appears, so the success message does not stand over a row
    // that is already deleted. The result stays true even if the context goes during this reload,
    // as the delete itself is done.
    co_await cubit->fetchLeads(1);
    if (self)
        crm_page::showBar(context, ended.text, true);
    co_return true;
}
