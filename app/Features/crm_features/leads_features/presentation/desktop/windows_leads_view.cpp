/*
 * Shows the leads list as a table or cards and swaps in an add or edit page over it. The list's
 * cubit holds the rows, filters and errors; its state changes lead to render(), which refreshes
 * the header and chips and lets renderContent() rebuild the rows when their signature differs.
 * Numbers and leads handed over for a call wait in LeadsViewHandoffs until the view is visible,
 * can reach permissions and has settled any changed page with the agent. Leaving a page goes
 * through backToList(), which restores the list before looking at waiting values again.
 */
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"

#include "Features/crm_features/contacts_features/logic/contact_display.h"
#include "Features/crm_features/contacts_features/presentation/desktop/contact_list_views.h"
#include "Features/crm_features/leads_features/logic/leads_view_handoffs.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_add_lead_page.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_edit_lead_page.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/crm_features/shared/presentation/list_filler.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/localization/app_localizations.h"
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
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

WorkspaceLook leadsLook() { return WorkspaceLook::of(ActiveTheme::of()); }

// The contacts table and cards show a lead through the columns they share: its index fields, names,
// numbers and its status.
Contact leadAsListRow(const Lead &lead) {
    // Works on the lead's JSON and copies its status under the keys a contact uses, so the contact
    // widgets need no lead case. A lead without a status gets null under both keys.
    Json row = lead.toJson();
    row["contact_status_id"] = row.value("lead_status_id", Json());
    row["contact_status"] = row.value("lead_status", Json());
    return Contact::fromJson(row);
}

// An absent value and one of blanks both come out empty, so callers need a single isEmpty() test
// before trying the next source.
QString trimmedLeadText(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

const QColor leadsIndigo(0x63, 0x66, 0xF1);

// The status index field decides first, the nested status object second. The result is never
// empty: "None" stands in when neither source has text.
QString leadRowStatusText(const Contact &row, bool showPhones) {
    const QString none = QStringLiteral("None");
    for (const ContactIndexField &field : contact_display::visibleIndexFields(row, showPhones)) {
        // The first field with this key ends the search, even when its value is blank. Such a row
        // shows "None" and does not fall back to the nested status.
        if (field.key() != QLatin1String("lead_status_id"))
            continue;
        const QString shown = contact_display::indexFieldDisplay(field.valueJson()).trimmed();
        return shown.isEmpty() || shown == contact_display::noValue ? none : shown;
    }
    // Reached when no visible index field carries the status. This is the object leadAsListRow()
    // copied over from the lead's own status.
    const QString nested = row.contactStatus() ? trimmedLeadText(row.contactStatus()->name()) : QString();
    return nested.isEmpty() ? none : nested;
}

// How the list's delete ended, with the bar's texts for it.
crm_section::WriteOutcomeOf deleteOutcome(const DisplayLeadCubit *list) {
    return crm_section::listDeleteOutcome(list, QStringLiteral("Lead deleted successfully"), [](const QString &reason) {
        return QStringLiteral("Failed to delete lead: ") + reason;
    });
}

// The lead a running delete removes, named as its page would: by the row while the list still holds it.
QString deletingRecord(const DisplayLeadCubit *list) {
    const DisplayLeadState &state = list->state();
    if (!state.deletingId)
        return QString();
    // The list is searched for the row because its name makes a better message. If a reload or
    // filter has dropped the row, a lead made from the id alone gives a text such as "Lead #12".
    for (const Lead &row : state.filteredRows)
        if (row.id() == state.deletingId)
            return leadRecordName(row);
    return leadRecordName(Lead::withId(*state.deletingId));
}

} // namespace

// The order of the body matters: the header, search field and scroll area must exist before the
// filler and the signal connections use them, and the first render() comes last because it writes
// to all of these.
WindowsLeadsView::WindowsLeadsView(QWidget *parent)
    : QWidget(parent), cubit_(new DisplayLeadCubit(this)), lateWrites_(new crm_section::LateWrites(this)),
      modes_(new QStackedLayout(this)), list_(new QWidget(this)), bar_(new CrmFloatingBar(this)),
      discardGate_(new crm_section::DiscardQuestionGate(this)) {
    setObjectName(QStringLiteral("WindowsLeadsView"));
    auto *column = new QVBoxLayout(list_);
    column->setContentsMargins(28, 24, 28, 0);
    column->setSpacing(18);
    column->addWidget(buildHeader());
    column->addWidget(buildSearchAndFilters());
    scroll_ = new QScrollArea(list_);
    scroll_->setObjectName(QStringLiteral("leadsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A page narrower than the table's columns at their least scrolls the table sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollSidewaysOnShiftOrAltWheel(scroll_);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    modes_->addWidget(list_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &WindowsLeadsView::onScroll);
    ListFiller::Hooks fill;
    // The filler may ask for more while rows are really on show. Behind an add or edit page, or
    // during loading, an error or an empty list, it is told no, so no pages are fetched for a list
    // nobody sees.
    fill.canLoad = [this] {
        return mode_ == PageMode::list && shown_.kind == Shown::Kind::rows && cubit_->canLoadMore();
    };
    fill.rowCount = [this] { return int(cubit_->state().filteredRows.size()); };
    fill.loadMore = [this] { runDetached(cubit_->loadMoreLeads()); };
    filler_ = new ListFiller(scroll_, this, std::move(fill));
    connect(cubit_, &CubitBase::stateChanged, this, &WindowsLeadsView::render);
    // Follows the list's delete from the start, so that one still running when the view is
    // destroyed can name its lead and report its end. The lambda holds the cubit itself and not
    // the view.
    lateWrites_->follow(
        cubit_, [cubit = cubit_] { return deletingRecord(cubit); }, deleteOutcome(cubit_));
    LeadsViewHandoffs &handoffs = LeadsViewHandoffs::instance();
    connect(&handoffs.pendingPrefillPhone, &ValueNotifierBase::changed, this, &WindowsLeadsView::takeHandOffs);
    connect(&handoffs.pendingEditLead, &ValueNotifierBase::changed, this, &WindowsLeadsView::takeHandOffs);
    render();
}

// Both calls belong in the destructor's body: the child objects, lateWrites_ and the cubit among
// them, still exist here and are deleted afterwards by the QWidget and QObject destructors.
WindowsLeadsView::~WindowsLeadsView() {
    // A save of a page that goes with the section reports where the section area said, else nowhere.
    crm_section::LateWrites::forget(this);
    // A delete still running reports over the section area the view sat in, and its holder lives until it ends.
    lateWrites_->handOverOrClose();
}

// The permission holder is looked up through the parents, so it may not be found before the view
// has its place in the workspace. Remembering it in permissionSource_ keeps repeated shows from
// connecting render() to the same holder again.
void WindowsLeadsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (auto *holder = findAbove<BottomNavigationCubit>(this); holder && holder != permissionSource_) {
        permissionSource_ = holder;
        connect(holder, &CubitBase::stateChanged, this, &WindowsLeadsView::render);
    }
    takeHandOffs(); // values left for a section that did not exist yet
    render();
}

// The bar floats over the layout instead of being part of it, so it is put back on top after a
// resize, as showPage() and backToList() also do.
void WindowsLeadsView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    bar_->raise();
}

bool WindowsLeadsView::hasPermission(const QString &name) const { return crm_page::hasPermission(this, name); }

// Tells "no permission holder above yet" apart from "permission denied". Without this difference a
// hand-off that came early would be refused and lost, instead of waiting for showEvent().
bool WindowsLeadsView::permissionsReachable() const { return findAbove<BottomNavigationCubit>(this) != nullptr; }

namespace {

const QString leadsCreateRefusalKey = QStringLiteral("leadsCreateNotAllowed");
const QString leadsCreateRefusal =
    QStringLiteral("You are not allowed to create leads; the caller's number was not used.");
const QString leadsUpdateRefusalKey = QStringLiteral("leadsUpdateNotAllowed");
const QString leadsUpdateRefusal = QStringLiteral("You are not allowed to edit leads; the call's lead was not opened.");

crm_section::DiscardQuestion discardLeadQuestion() {
    return {QStringLiteral("Discard Lead"),
            QStringLiteral("Discard the lead you are writing and open the one for the call?")};
}

// Whether a hand-off would take the place of page, the add or edit page shown: a lead always does, a call's
// number unless the add page can take it in place.
bool leadHandOffReplaces(QWidget *page, const std::optional<QString> &phone, bool newLead) {
    // Example: with an edit page shown, the cast below gives null, so any number replaces the
    // page. With an add page shown, a number it can take leaves it in place, but a lead still
    // replaces it.
    if (newLead)
        return true;
    auto *add = qobject_cast<WindowsAddLeadPage *>(page);
    return phone && !(add && add->takesNumber(*phone));
}

} // namespace

void WindowsLeadsView::takeHandOffs() {
    // Until the section is shown in the workspace it cannot tell what the agent may do; it looks again when
    // shown. Clearing a value notifies again: that nested call must not act before this one. While the agent
    // is asked, or keeps a changed page, the values wait.
    if (takingHandOffs_ || discardGate_->asking() || keepingPage_ || !isVisible() || !permissionsReachable())
        return;
    LeadsViewHandoffs &handoffs = LeadsViewHandoffs::instance();
    // A lead the agent may not edit does not count here, because it will be refused and so cannot
    // push out the changed page. The same holds for a number without the create permission.
    const bool newLead = handoffs.pendingEditLead.value() && hasPermission(QStringLiteral("leads.update"));
    const std::optional<QString> phone =
        hasPermission(QStringLiteral("leads.create")) ? handoffs.pendingPrefillPhone.value() : std::nullopt;
    auto *page = qobject_cast<LeadFormPageFrame *>(inline_.data());
    // The question is asked just when work would be lost: a page is open, it has changes, and what
    // came would replace it. Otherwise the values are applied at once.
    if (mode_ != PageMode::list && page && page->isChanged() && leadHandOffReplaces(page, phone, newLead)) {
        runDetached(askThenTakeHandOffs());
        return;
    }
    applyHandOffs();
}

// Leaves the handed-over values where they are until the agent has answered, so a newer number or
// lead arriving meanwhile is the one applied. The view may be destroyed during the wait, hence the
// guarded pointer.
QCoro::Task<void> WindowsLeadsView::askThenTakeHandOffs() {
    QPointer<WindowsLeadsView> self(this);
    // Gives the page open at the time of the call, or null once the view is gone or back at the
    // list, so the gate can compare it with the page it asked about.
    const auto shownNow = [self]() -> QWidget * {
        return self && self->mode_ != PageMode::list ? self->inline_.data() : nullptr;
    };
    QCoro::Task<bool> asking = discardGate_->keeps(this, inline_.data(), discardLeadQuestion(), shownNow);
    const bool keep = co_await std::move(asking);
    if (!self)
        co_return;
    if (keep) {
        // Blocks takeHandOffs() from asking about the same page again at each new value or show.
        // backToList() clears it and then takes what waited.
        keepingPage_ = true; // the values wait until the page is closed
        co_return;
    }
    // Checked anew because the view may have been hidden or moved while the question stood. If so,
    // nothing is cleared, and the next showEvent() picks the values up.
    if (isVisible() && permissionsReachable())
        applyHandOffs();
}

void WindowsLeadsView::applyHandOffs() {
    // Makes the nested takeHandOffs() that the clearing below sets off return at once, and resets
    // the flag on every way out of this function.
    const QScopedValueRollback<bool> busy(takingHandOffs_, true);
    LeadsViewHandoffs &handoffs = LeadsViewHandoffs::instance();
    // A number first and a lead second, so that with both waiting the lead's edit page is the one left open.
    if (const std::optional<QString> phone = handoffs.pendingPrefillPhone.value()) {
        // Cleared before it is acted on, so the same number cannot be taken twice. The local copy
        // keeps the number for the steps below. A refused number is cleared as well and does not
        // come back at the next show.
        handoffs.pendingPrefillPhone.setValue(std::nullopt);
        if (!hasPermission(QStringLiteral("leads.create")))
            refuseHandOff(this, leadsCreateRefusalKey, leadsCreateRefusal);
        else if (auto *page = qobject_cast<WindowsAddLeadPage *>(inline_.data());
                 page && mode_ == PageMode::add && page->takesNumber(*phone))
            page->setPrefill(*phone, true);
        else // a changed add page for another number was let go: a fresh one, so form and number agree
            openAddPage(*phone);
    }
    if (const std::optional<Lead> lead = handoffs.pendingEditLead.value()) {
        handoffs.pendingEditLead.setValue(std::nullopt);
        if (!hasPermission(QStringLiteral("leads.update")))
            refuseHandOff(this, leadsUpdateRefusalKey, leadsUpdateRefusal);
        else
            openEditPage(*lead);
    }
}

// Does the work of takeHandOffs() and applyHandOffs() for a caller without this list view: the
// shown page, the permissions and the place for messages all come as arguments. It returns one of
// three results: the shown page with a question and the values still waiting, a page to show with
// the permission it needs, or an empty result when there is nothing to open.
crm_section::HandOffPage WindowsLeadsView::takeHandOffAlone(QWidget *shown, const QStringList &permissions,
                                                            QWidget *context, std::function<void()> done) {
    LeadsViewHandoffs &handoffs = LeadsViewHandoffs::instance();
    const std::optional<QString> phone = handoffs.pendingPrefillPhone.value();
    const std::optional<Lead> lead = handoffs.pendingEditLead.value();
    const QString create = QStringLiteral("leads.create");
    const QString update = QStringLiteral("leads.update");
    // The agent's changed page is not replaced without asking; until the answer, what came waits.
    if (auto *page = qobject_cast<LeadFormPageFrame *>(shown);
        page && page->isChanged() &&
        leadHandOffReplaces(page, permissions.contains(create) ? phone : std::nullopt,
                            lead && permissions.contains(update)))
        return {page, qobject_cast<WindowsAddLeadPage *>(shown) ? create : update, discardLeadQuestion()};
    // From here the values count as taken. Both were copied above, so clearing them first loses
    // nothing, and any listener that looks now finds them empty.
    handoffs.pendingPrefillPhone.setValue(std::nullopt);
    handoffs.pendingEditLead.setValue(std::nullopt);
    if (phone && !permissions.contains(create))
        refuseHandOff(context, leadsCreateRefusalKey, leadsCreateRefusal);
    if (lead && !permissions.contains(update))
        refuseHandOff(context, leadsUpdateRefusalKey, leadsUpdateRefusal);
    // As in the section: with both waiting, the lead's edit page is the one left open.
    if (lead && permissions.contains(update))
        return {new WindowsEditLeadPage(*lead, done, done), update};
    // A number that came together with an editable lead never gets here: the edit page has already
    // been returned and the number is dropped.
    if (!phone || !permissions.contains(create))
        return {};
    // The page already on show is returned itself, refilled, so what the caller gets back may be
    // the same widget it passed in and not a new one.
    if (auto *page = qobject_cast<WindowsAddLeadPage *>(shown); page && page->takesNumber(*phone)) {
        page->setPrefill(*phone, true);
        return {page, create};
    }
    return {newAddPage(*phone, done, done), create};
}

// No question is needed for a page that is not a lead form, has no changes, or is already saving.
// In the last case the agent has decided to keep the entries, and the save goes on without the
// page.
std::optional<crm_section::DiscardQuestion> WindowsLeadsView::questionBeforeLeaving(QWidget *shown) {
    auto *page = qobject_cast<LeadFormPageFrame *>(shown);
    if (!page || !page->isChanged() || page->isSaving())
        return std::nullopt;
    return crm_section::DiscardQuestion{QStringLiteral("Discard Lead"),
                                        QStringLiteral("Discard the lead you are writing?")};
}

void WindowsLeadsView::refuseHandOff(QWidget *context, const QString &key, const QString &english) {
    // The English text is the fallback for two cases: no localization can be reached from context,
    // or translate() hands back the key itself, which would otherwise be shown to the agent.
    QString text = english;
    try {
        const QString translated = assets::AppLocalizations::of(context).translate(key);
        if (translated != key)
            text = translated;
    } catch (const std::logic_error &) {
        // outside the root view: English
    }
    crm_page::showBar(context, text, false);
}

// Keeps the parts render() updates later: the count, both toggles and the add button. The refresh
// button is wired here and needs no member, since nothing changes it afterwards.
QWidget *WindowsLeadsView::buildHeader() {
    const crm_section::Header header =
        crm_section::buildHeader(list_, CrmIcon::person, leadsIndigo, QStringLiteral("Leads Management"),
                                 QStringLiteral("Add Lead"), QStringLiteral("leads"), QStringLiteral("Lead"));
    count_ = header.count;
    tableToggle_ = header.tableToggle;
    gridToggle_ = header.gridToggle;
    addButton_ = header.add;
    connect(tableToggle_, &QPushButton::clicked, this, [this] { setGrid(false); });
    connect(gridToggle_, &QPushButton::clicked, this, [this] { setGrid(true); });
    connect(header.refresh, &QAbstractButton::clicked, this, [this] { runDetached(cubit_->fetchLeads(1)); });
    connect(header.add, &QAbstractButton::clicked, this, [this] { openAddPage(); });
    return header.widget;
}

QWidget *WindowsLeadsView::buildSearchAndFilters() {
    // The hint is left empty because render() sets it, and its wording depends on whether phone
    // numbers may be shown at that moment.
    const crm_section::Search search = crm_section::buildSearch(
        list_, QStringLiteral("leadsSearch"), QString(), leadsIndigo,
        [this](const QString &text) { cubit_->searchLeads(text); }, [this] { cubit_->resetSearch(); });
    search_ = search.field;
    chipsHolder_ = search.chipsHolder;
    return search.widget;
}

void WindowsLeadsView::setGrid(bool grid) {
    grid_ = grid;
    // Emptying the signature makes renderContent() rebuild even when the toggle of the current
    // layout is clicked again. Without it such a click would leave the content as it is.
    shownSignature_.clear();
    render();
}

// Runs on changes of the list and of the permissions, on show and on a layout switch, so it must
// be cheap to repeat. Labels and toggles are simply set again; the chips and the rows are rebuilt
// only when their signatures differ.
void WindowsLeadsView::render() {
    const DisplayLeadState &state = cubit_->state();
    const bool showPhones = crmShouldShowPhones();
    // A full load begins a new list, so the filler drops its progress with the old one.
    if (state.isLoading)
        filler_->restart();
    // Counts the rows held after filtering, not the leads on the server, so the number can grow as
    // further pages arrive.
    count_->setText(QString::number(state.filteredRows.size()) + QStringLiteral(" leads found"));
    search_->setPlaceholderText(showPhones ? QStringLiteral("Search leads by name, phone, or email...")
                                           : QStringLiteral("Search leads by name or email..."));
    crm_section::keepSearchWidth(search_); // the hint it shows now
    addButton_->setVisible(hasPermission(QStringLiteral("leads.create")));
    crm_section::paintToggle(tableToggle_, !grid_, leadsIndigo);
    crm_section::paintToggle(gridToggle_, grid_, leadsIndigo);

    // Describes the chips as text: the statuses offered, then the ids picked with a star. Status 3
    // named "New" and selected gives "3=New|*3"; deselecting it gives "3=New", which differs, so
    // the chips are rebuilt.
    QStringList signature;
    for (const CrmStatusFilter &status : state.statuses)
        signature << QString::number(status.id) + QLatin1Char('=') + status.name;
    for (int64_t id : state.selectedStatusIds)
        signature << QStringLiteral("*") + QString::number(id);
    const QString key = signature.join(QLatin1Char('|'));
    if (!chips_ || chips_->property("signature").toString() != key) {
        // Deleted later and not at once, because a click on one of these chips changes the filter
        // and can lead back here while the old widget is still handling that click.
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

QWidget *WindowsLeadsView::content() const { return scroll_->widget(); }

// Builds a description of what should be visible, compares it with the last one and leaves the
// widgets alone when they match. Anything new that affects the rows' look or actions must be added
// to the signature, or a change of it will not show.
void WindowsLeadsView::renderContent() {
    const DisplayLeadState &state = cubit_->state();
    const bool canEdit = hasPermission(QStringLiteral("leads.update"));
    const bool canDelete = hasPermission(QStringLiteral("leads.destroy"));
    const bool showPhones = crmShouldShowPhones();
    Shown next;
    // Loading wins over everything, even over rows still held. An error takes the page only when
    // there are no rows: with 20 rows and an error message the rows stay.
    if (state.isLoading)
        next.kind = Shown::Kind::loading;
    else if (state.filteredRows.isEmpty() && !state.errorMessage.isEmpty())
        next.kind = Shown::Kind::error; // a failed load is no empty list
    else if (state.filteredRows.isEmpty())
        next.kind = Shown::Kind::empty;
    else
        next.kind = Shown::Kind::rows;
    next.grid = grid_;
    // The whole lead goes into the signature, so a change of any field it writes out, not just of
    // its id, redraws the list.
    for (const Lead &lead : state.filteredRows)
        next.rows << QString::fromStdString(lead.toJson().dump());
    // The "\x01" keeps "no load-more error" apart from an error with an empty text, which would
    // otherwise give the same signature. The create permission is included because emptyState()
    // shows its add button by it.
    const QStringList parts{QString::number(int(next.kind)),
                            QString::number(int(grid_)),
                            QString::number(int(canEdit)),
                            QString::number(int(canDelete)),
                            QString::number(int(showPhones)),
                            QString::number(int(state.isLoadingMore)),
                            state.loadMoreError.value_or(QStringLiteral("\x01")),
                            QString::number(int(hasPermission(QStringLiteral("leads.create")))),
                            next.kind == Shown::Kind::error ? state.errorMessage : QString()};
    const QString signature = parts.join(QLatin1Char('\n')) + QLatin1Char('\n') + next.rows.join(QLatin1Char('\n'));
    if (signature == shownSignature_)
        return;
    shownSignature_ = signature;
    // Only a list that grew at its end keeps its place; a reload starts at the top.
    const bool keepScroll = next.kind == Shown::Kind::rows && shown_.kind == Shown::Kind::rows &&
                            next.grid == shown_.grid && next.rows.size() >= shown_.rows.size() &&
                            std::equal(shown_.rows.cbegin(), shown_.rows.cend(), next.rows.cbegin());
    // The scroll decision above had to be made first, as it compares the old rows with the new.
    // Growing from 20 to 40 rows with the first 20 equal keeps the place; one changed row among
    // those 20 sends the list to the top. After the move, next must not be read.
    shown_ = std::move(next);
    QPointer<WindowsLeadsView> self(this);
    QWidget *view = nullptr;
    switch (shown_.kind) {
    case Shown::Kind::none:
    case Shown::Kind::loading:
        view = crm_page::loadingView(QStringLiteral("Loading leads..."));
        break;
    case Shown::Kind::error:
        view = crm_page::errorView(QStringLiteral("Failed to load leads"), state.errorMessage, [self] {
            if (self)
                runDetached(self->cubit_->fetchLeads(1));
        });
        break;
    case Shown::Kind::empty:
        view = emptyState();
        break;
    case Shown::Kind::rows: {
        QList<Contact> rows;
        for (const Lead &lead : state.filteredRows)
            rows << leadAsListRow(lead);
        // Finds the full lead by id at the time of the click, since the row holds just a contact's
        // view of it. If the lead has left the list by then, the result is empty and the call or
        // edit does nothing.
        auto leadOf = [self](const Contact &row) -> std::optional<Lead> {
            if (!self)
                return std::nullopt;
            for (const Lead &lead : self->cubit_->state().filteredRows)
                if (lead.id() == row.id())
                    return lead;
            return std::nullopt;
        };
        ContactRowActions actions;
        actions.canEdit = canEdit;
        actions.canDelete = canDelete;
        actions.showPhones = showPhones;
        actions.statusText = [showPhones](const Contact &row) { return leadRowStatusText(row, showPhones); };
        actions.statusColor = [](const QString &status) { return statusColor(status, ActiveTheme::of().isDark()); };
        // Call shows where it dials: a lead's mobile counts, which a contact's does not.
        actions.callable = [leadOf](const Contact &row) {
            const std::optional<Lead> lead = leadOf(row);
            return lead && callablePhone(*lead).has_value();
        };
        actions.call = [self, leadOf](const Contact &row) {
            if (const auto lead = leadOf(row); lead && self)
                self->callLead(*lead);
        };
        actions.edit = [self, leadOf](const Contact &row) {
            if (const auto lead = leadOf(row); lead && self)
                self->openEditPage(*lead);
        };
        // The view and the id are passed as parameters, not captured: a coroutine keeps its
        // parameters in its own frame, while captures would die with the temporary lambda at the
        // first suspension. A row without an id passes an empty text, which confirmDelete()
        // rejects with a message.
        actions.remove = [self](const Contact &row) {
            if (self)
                runDetached([](QPointer<WindowsLeadsView> view, QString id) -> QCoro::Task<void> {
                    if (view)
                        co_await view->handleDeleteLead(id);
                }(self, row.id() ? QString::number(*row.id()) : QString()));
        };
        if (grid_) {
            auto *holder = new QWidget;
            auto *column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 24);
            column->addWidget(new ContactGridView(rows, state.statuses, actions, state.isLoadingMore,
                                                  crm_section::loadMoreFailure(cubit_), holder));
            column->addStretch(1);
            view = holder;
        } else {
            view = new ContactTableView(rows, state.statuses, actions, state.isLoadingMore,
                                        crm_section::loadMoreFailure(cubit_));
        }
        break;
    }
    }
    // While the content is being swapped, settingContent_ makes onScroll() ignore the scroll bar's
    // jumps, which could otherwise ask for another page. Once the content is placed, the filler
    // checks whether the rows fill the view.
    crm_section::placeContent(scroll_, view, keepScroll, &settingContent_, this, [self] {
        if (self)
            self->fillView();
    });
}

void WindowsLeadsView::fillView() { filler_->schedule(); }

QWidget *WindowsLeadsView::emptyState() {
    const WorkspaceLook look = leadsLook();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *icon = new QLabel(view);
    icon->setPixmap(crmIcon(CrmIcon::person, 64, look.mutedText, devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("No leads found"), view);
    title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 18px; font-weight: 600; }").arg(look.text.name()));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(QStringLiteral("Try adjusting your search or add a new lead"), view);
    hint->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
    column->addWidget(hint, 0, Qt::AlignHCenter);
    // Same permission as the header's add button, so an agent who may not create leads sees the
    // hint without a way to start one.
    if (hasPermission(QStringLiteral("leads.create"))) {
        auto *add = new CrmFilledButton(CrmIcon::plus, QStringLiteral("Add Lead"), view);
        add->setObjectName(QStringLiteral("emptyAddLeadButton"));
        connect(add, &QAbstractButton::clicked, this, [this] { openAddPage(); });
        column->addSpacing(8);
        column->addWidget(add, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return view;
}

// Loads the next page near the end of the list. The scroll bar reports many values during one
// movement, so nothing is requested while a page is already on its way.
void WindowsLeadsView::onScroll() {
    if (settingContent_ || cubit_->state().isLoadingMore)
        return;
    if (crm_section::nearListEnd(scroll_))
        runDetached(cubit_->loadMoreLeads());
}

void WindowsLeadsView::showPage(LeadFormPageFrame *page, PageMode mode) {
    // A save still running when the page goes is reported here, and the list reloads then.
    QPointer<DisplayLeadCubit> cubit(cubit_);
    // The guarded pointer is for the cubit and not the view, since the reload needs just the cubit
    // and a late save can end after both are gone.
    page->reportLateWritesTo(this, [cubit] {
        if (cubit)
            runDetached(cubit->fetchLeads(1));
    });
    // At this call inline_ still names the page shown before, if any, which the new one replaces.
    // It is set to the new page only afterwards.
    crm_section::showInlinePage(modes_, inline_, page);
    inline_ = page;
    mode_ = mode;
    bar_->raise();
}

void WindowsLeadsView::openAddPage(std::optional<QString> handedOverPhone) {
    // Checked again although the buttons are hidden without the permission, because it may have
    // been withdrawn since they were drawn.
    if (!hasPermission(QStringLiteral("leads.create")))
        return;
    QPointer<WindowsLeadsView> self(this);
    // Saved: back to the list, whose reload starts first; then the phone panel hears of its number.
    WindowsAddLeadPage *page = newAddPage(
        std::move(handedOverPhone),
        [self] {
            if (self)
                self->backToList(false);
        },
        [self] {
            if (self)
                self->backToList(true);
        },
        this);
    showPage(page, PageMode::add);
}

WindowsAddLeadPage *WindowsLeadsView::newAddPage(std::optional<QString> handedOverPhone, std::function<void()> back,
                                                 std::function<void()> afterSave, QWidget *parent) {
    // The save handler is left empty here and set below, because it needs a pointer to the page
    // that is only now being created.
    auto *page = new WindowsAddLeadPage(std::move(back), {}, handedOverPhone, handedOverPhone.has_value(), parent);
    // Kept as a property on the page so that the number can be replaced while the page is open. A
    // page opened by hand has no such property, and its save then reports no number.
    if (handedOverPhone)
        page->setProperty("handedOverPhone", *handedOverPhone);
    QPointer<WindowsAddLeadPage> guard(page);
    // A newer number may have refilled the page meanwhile: the one it holds at the save counts.
    page->setOnSaved([guard, afterSave = std::move(afterSave)] {
        // Read before afterSave(), which may close the page and take the property with it. The
        // number is announced last, when the list is back and its reload has started.
        const QVariant phone = guard ? guard->property("handedOverPhone") : QVariant();
        afterSave();
        if (phone.isValid())
            LeadsViewHandoffs::instance().leadCreatedForPhone.setValue(phone.toString());
    });
    return page;
}

void WindowsLeadsView::openEditPage(const Lead &lead) {
    if (!hasPermission(QStringLiteral("leads.update")))
        return;
    // The page may outlive the view's interest in it, so both of its callbacks go through a
    // guarded pointer: closing returns without a reload, saving returns with one.
    QPointer<WindowsLeadsView> self(this);
    auto back = [self](bool reload) {
        if (self)
            self->backToList(reload);
    };
    showPage(new WindowsEditLeadPage(
                 lead, [back] { back(false); }, [back] { back(true); }, this),
             PageMode::edit);
}

// The mode and inline_ are settled before anything else runs, since the filler's canLoad and
// takeHandOffs() both read them. With a page still recorded here, a waiting number could raise the
// discard question for a page already left.
void WindowsLeadsView::backToList(bool reload) {
    mode_ = PageMode::list;
    crm_section::showList(modes_, list_, inline_);
    inline_ = nullptr;
    bar_->raise();
    if (reload)
        runDetached(cubit_->fetchLeads(1));
    else // rows that arrived behind the page
        fillView();
    if (keepingPage_) { // what the phone panel handed over while the agent kept the page
        // Cleared first, because takeHandOffs() returns at once while it is set and the waiting
        // number or lead would stay untouched.
        keepingPage_ = false;
        takeHandOffs();
    }
}

// Tries the phone, then the mobile, then the index fields of the same two names, and skips blanks.
// A lead with phone "  " and mobile "555" gives "555". The list's call button and callLead() both
// rely on this, so the button is offered exactly when there is something to dial.
std::optional<QString> WindowsLeadsView::callablePhone(const Lead &lead) {
    if (const QString phone = trimmedLeadText(lead.phone()); !phone.isEmpty())
        return phone;
    if (const QString mobile = trimmedLeadText(lead.mobile()); !mobile.isEmpty())
        return mobile;
    const QString indexed =
        contact_display::indexFieldRawValue(leadAsListRow(lead), {QStringLiteral("phone"), QStringLiteral("mobile")});
    return indexed.isEmpty() ? std::nullopt : std::optional<QString>(indexed);
}

// Tries the full name, then first and last name joined, then the first visible index field, and
// ends with "Lead", so the result is never empty. Trimming the joined text covers a missing half:
// "Ann" and nothing gives "Ann", without a trailing space.
QString WindowsLeadsView::callDisplayName(const Lead &lead) {
    if (const QString full = trimmedLeadText(lead.fullName()); !full.isEmpty())
        return full;
    const QString joined =
        (trimmedLeadText(lead.text("first_name")) + QLatin1Char(' ') + trimmedLeadText(lead.text("last_name")))
            .trimmed();
    if (!joined.isEmpty())
        return joined;
    // Phone fields are left out whatever the current setting, because callLead() uses this name
    // when numbers are hidden and a number shown as the name would reveal it.
    const QList<ContactIndexField> visible = contact_display::visibleIndexFields(leadAsListRow(lead), false);
    if (!visible.isEmpty()) {
        const Json *value = visible.constFirst().value("value");
        const QString shown = contact_display::indexFieldDisplay(value ? *value : Json()).trimmed();
        if (!shown.isEmpty() && shown != contact_display::noValue)
            return shown;
    }
    return QStringLiteral("Lead");
}

QString WindowsLeadsView::statusText(const Lead &lead, bool showPhones) {
    return leadRowStatusText(leadAsListRow(lead), showPhones);
}

// Compares without regard to case or outer blanks, so " New " is blue like "new". Any other
// status, "None" included, gets a grey chosen for the theme.
QColor WindowsLeadsView::statusColor(const QString &status, bool dark) {
    const QString key = status.trimmed().toLower();
    if (key == QLatin1String("new"))
        return QColor(0x3B, 0x82, 0xF6);
    if (key == QLatin1String("contacted"))
        return QColor(0xF9, 0x73, 0x16);
    if (key == QLatin1String("qualified"))
        return crm_colors::green;
    if (key == QLatin1String("lost"))
        return crm_colors::red;
    return dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B);
}

void WindowsLeadsView::callLead(const Lead &lead) {
    const std::optional<QString> number = callablePhone(lead);
    if (!number)
        return;
    // With numbers visible the number is just placed in the dialpad. With numbers hidden it must
    // not appear there, so the call is requested directly and the lead's name goes along with it.
    if (crmShouldShowPhones()) {
        dialpadService().setNumber(*number);
        return;
    }
    // Through the dial panel's one rule, with the lead's name for this call alone.
    dialpadService().requestCall(*number, callDisplayName(lead));
}

QCoro::Task<bool> WindowsLeadsView::handleDeleteLead(QString idText) {
    return confirmDelete(this, cubit_, std::move(idText));
}

// Asks, deletes, then reloads, and returns true only when the delete succeeded. It takes the
// context and the list as arguments, so it does not depend on this view. The id text is taken by
// value because the coroutine uses it after the dialog has closed.
QCoro::Task<bool> WindowsLeadsView::confirmDelete(QWidget *context, DisplayLeadCubit *list, QString idText) {
    QPointer<QWidget> self(context);
    QCoro::Task<std::optional<bool>> asking = ConfirmDeleteDialog::ask(
        context, QStringLiteral("Confirm Delete"), QStringLiteral("Are you sure you want to delete this lead?"));
    const std::optional<bool> answer = co_await std::move(asking);
    // The answer has three forms: yes, no, and none when no choice was made. Comparing with true
    // lets only a clear yes go on, and a context destroyed during the question also ends it.
    if (!self || answer != true)
        co_return false;
    bool isNumber = false;
    // The whole text must be a number: "12" gives 12, while an empty text or "12a" fails and is
    // reported without any request being sent.
    const qlonglong id = idText.toLongLong(&isNumber);
    if (!isNumber) {
        crm_page::showBar(context, QStringLiteral("Failed to delete lead: Invalid lead id \"%1\"").arg(idText), false);
        co_return false;
    }
    QPointer<DisplayLeadCubit> cubit(list);
    co_await cubit->deleteLead(id);
    if (!self || !cubit)
        co_return false; // a view that went with its section handed the delete over
    // The outcome is read from the list's state, so it must be taken before the reload below can
    // change that state.
    const crm_section::WriteOutcome ended = deleteOutcome(cubit)().value_or(crm_section::WriteOutcome{});
    if (!ended.saved) {
        crm_page::showBar(context, ended.text, false);
        co_return false;
    }
    // The list is reloaded before success is shown, so the message appears over rows that no
    // longer come from before the delete. If the context goes during the reload, the message is
    // skipped, but the result stays true because the lead is deleted.
    co_await cubit->fetchLeads(1);
    if (self)
        crm_page::showBar(context, ended.text, true);
    co_return true;
}
