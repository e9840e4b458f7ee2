/*
 * Draws the leads list and the details of one lead for narrow windows, and opens the add and edit
 * forms in a side panel. Data flows one way: a cubit changes state, render() turns the whole state
 * into a model for the list or the scaffold, and user actions go back to the cubit. Adding and
 * editing run as detached coroutines that wait for the panel to close and then load page 1 again.
 * Rights are read when the cards are drawn and checked again when the add or edit action runs. The
 * card callbacks hold guarded pointers, since they can outlast the page.
 */
#include "Features/crm_features/leads_features/presentation/mobile/mobile_leads_page.h"

#include "Features/crm_features/leads_features/logic/display_lead_cubit.h"
#include "Features/crm_features/leads_features/logic/lead_form_cubits.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_add_lead_page.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_edit_lead_page.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/shared/presentation/compact_crm_list.h"
#include "Features/crm_features/shared/presentation/crm_detail_scaffold.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "core/widgets/side_panel_dialog.h"

#include <QVBoxLayout>

namespace {

// The full name is handed over as the fallback title, with "Unnamed lead" behind it for a lead
// that has neither. The last argument is inverted: the helper asks whether to hide phones, while
// callers here pass whether to show them.
QString leadCardTitle(const Lead &lead, bool showPhones) {
    return crm_compact::recordTitle(crm_compact::indexEntriesOf(lead.toJson()), {lead.fullName().value_or(QString())},
                                    QStringLiteral("Unnamed lead"), !showPhones);
}

QList<crm_compact::CardField> leadCardLines(const Lead &lead, bool showPhones) {
    const Json &row = lead.toJson();
    // The first index entry is left out and the remaining ones become the lines: of three entries,
    // the second and third are used. A lead with one entry or none leaves nothing here and gets
    // the fixed fields below instead.
    QList<crm_compact::CardField> lines =
        crm_compact::buildCardFieldsFromIndex(crm_compact::indexEntriesOf(row).mid(1), !showPhones);
    if (!lines.isEmpty())
        return lines;
    QList<std::pair<const char *, QString>> keys;
    // One phone line at most: the phone when the lead has one, else the mobile, and both carry the
    // label "phone". With phones hidden the key is not added, so the number cannot reach the
    // fallback lines.
    if (showPhones)
        keys << std::pair<const char *, QString>(lead.phone() ? "phone" : "mobile", QStringLiteral("phone"));
    keys << std::pair<const char *, QString>("email", QStringLiteral("email"))
         << std::pair<const char *, QString>("lead_company", QStringLiteral("company"))
         << std::pair<const char *, QString>("job_title", QStringLiteral("job title"));
    return crm_compact::fallbackCardFields(row, keys);
}

// Opens page in the side panel, 700 wide; its close and save both close the panel. A changed page asks before a
// backdrop click or Escape closes it, and a save still running then reports over what the panel lay on.
QCoro::Task<std::any> showLeadPanel(QWidget *context, std::function<LeadFormPageFrame *(std::function<void()>)> build) {
    // The form needs its close callback before it exists, so the callback shares a pointer that is
    // filled in after build returns. The pointer empties itself when the form is destroyed, which
    // turns a late close into a no-op.
    auto page = std::make_shared<QPointer<QWidget>>();
    auto closePanel = [page] {
        if (WindowsSidePanelDialog *panel = *page ? WindowsSidePanelDialog::of(*page) : nullptr)
            panel->pop();
    };
    LeadFormPageFrame *form = build(closePanel);
    *page = form;
    // A QCoro task starts running when it is called, so the panel is already up here, before the
    // await. The late-write reporting has to be set in this gap, because after the await the panel
    // has closed.
    QCoro::Task<std::any> shown = showWindowsSidePanelDialog(form, context, 700, true);
    if (*page) // else there was nothing to open it over
        form->reportLateWritesTo(crm_section::askBeforePanelCloses(form, &WindowsLeadsView::questionBeforeLeaving),
                                 nullptr);
    co_return co_await std::move(shown);
}

} // namespace

// The right is checked before the form is built, so a refused caller gets its empty result without
// a panel appearing. Otherwise the caller resumes once the panel is closed, whether or not
// something was saved.
QCoro::Task<std::any> createLead(QWidget *context) {
    if (!crm_page::hasPermission(context, QStringLiteral("leads.create")))
        co_return std::any();
    QCoro::Task<std::any> shown = showLeadPanel(context, [](std::function<void()> close) -> LeadFormPageFrame * {
        return new WindowsAddLeadPage(close, close);
    });
    co_return co_await std::move(shown);
}

QCoro::Task<std::any> editLead(QWidget *context, Lead lead) {
    if (!crm_page::hasPermission(context, QStringLiteral("leads.update")))
        co_return std::any();
    QCoro::Task<std::any> shown = showLeadPanel(context, [lead](std::function<void()> close) -> LeadFormPageFrame * {
        return new WindowsEditLeadPage(lead, close, close);
    });
    co_return co_await std::move(shown);
}

// The list is created inside the scaffold's callback, which sets list_; render() checks that
// pointer before using it. The first render() comes after the connection, so the page shows the
// cubit's present state at once and follows it from then on.
MobileLeadsPage::MobileLeadsPage(QWidget *parent) : QWidget(parent), cubit_(new DisplayLeadCubit(this)) {
    setObjectName(QStringLiteral("MobileLeadsPage"));
    CompactCrmList::Binding binding =
        recordListTexts(QStringLiteral("leads"), QStringLiteral("Tap the + button to capture your first lead."));
    bindListActions(binding, static_cast<CrmListCubit<Lead, LeadsResponse> *>(cubit_));
    binding.add = [this] { handleAddLead(); };
    crm_compact::scaffoldPage(this, nullptr, [this, binding](QWidget *parent) {
        list_ = new CompactCrmList(crm_compact::Palette::leads(), binding, parent);
        return list_;
    });
    connect(cubit_, &CubitBase::stateChanged, this, &MobileLeadsPage::render);
    render();
}

// Qt deletes the cubit as a child of the page only after this body has run, so it is closed while
// the page's own members still exist.
MobileLeadsPage::~MobileLeadsPage() { cubit_->close(); }

// The cards drawn in the constructor used the rights and phone visibility of that moment.
// Rendering on show brings them up to date, and the followed permissions do the same for later
// changes.
void MobileLeadsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    crm_compact::followPermissions(this, [this] { render(); });
    render();
}

void MobileLeadsPage::render() {
    const DisplayLeadState &state = cubit_->state();
    const bool showPhones = crmShouldShowPhones();
    CompactCrmList::Model model = listModelOf(state, crm_page::hasPermission(this, QStringLiteral("leads.create")));
    const bool canEdit = crm_page::hasPermission(this, QStringLiteral("leads.update"));
    const bool canDelete = crm_page::hasPermission(this, QStringLiteral("leads.destroy"));
    // The key holds what the cards are drawn from: three digits for the flags, then the JSON text
    // of the rows in order. With phones shown, editing allowed and deleting refused it starts with
    // "110", so a changed right alters it even when the rows are the same.
    model.cardsKey = QStringLiteral("%1%2%3").arg(showPhones).arg(canEdit).arg(canDelete);
    QPointer<MobileLeadsPage> self(this);
    for (const Lead &lead : state.filteredRows) {
        const Json &row = lead.toJson();
        model.cardsKey += QString::fromStdString(row.dump());
        const std::optional<int64_t> id = lead.id();
        const QString title = leadCardTitle(lead, showPhones);
        CompactCrmList::Card card = recordCard(
            this, row, id, title, leadCardLines(lead, showPhones),
            {QStringLiteral("lead_"), "lead_status", QStringLiteral("Call lead"), QColor(0x63, 0x66, 0xF1)}, canEdit);
        // The lead is captured by value, because the state's rows can be replaced while the card
        // is still on screen.
        card.actions.edit = [self, lead] {
            if (self)
                self->handleEditLead(lead);
        };
        // Details and delete address the lead by its id, so a row without one gets neither
        // gesture. The dereference of id inside the tap callback relies on this check.
        if (id) {
            card.actions.gestures.tap = [self, id, title] {
                if (self)
                    crm_compact::pushPage(self, [id, title] { return new LeadDetailsPage(*id, title); });
            };
            if (canDelete)
                card.actions.gestures.swipe =
                    swipeToDelete(this, QString::number(*id), [](QWidget *page, QString idText) {
                        // The cast holds only as long as the page given to swipeToDelete above is
                        // a MobileLeadsPage. The cubit is fetched from the page at the time of the
                        // swipe rather than captured.
                        return WindowsLeadsView::confirmDelete(page, static_cast<MobileLeadsPage *>(page)->cubit(),
                                                               std::move(idText));
                    });
        }
        model.cards << card;
    }
    if (list_)
        list_->show(model);
}

// createLead checks the same right, but without the check here a refused tap would still end in a
// reload of the list.
void MobileLeadsPage::handleAddLead() {
    if (!crm_page::hasPermission(this, QStringLiteral("leads.create")))
        return;
    // The lambda captures nothing and takes the page as a parameter, because parameters are copied
    // into the coroutine and captures would die with the temporary lambda. The panel's result is
    // ignored, so closing without saving also reloads page 1. The page may go while the panel is
    // open, hence the check after the await.
    runDetached([](QPointer<MobileLeadsPage> self) -> QCoro::Task<void> {
        QCoro::Task<std::any> shown = createLead(self);
        co_await std::move(shown);
        if (self)
            runDetached(self->cubit()->fetchLeads(1));
    }(this));
}

void MobileLeadsPage::handleEditLead(const Lead &lead) {
    if (!crm_page::hasPermission(this, QStringLiteral("leads.update")))
        return;
    // The lead is passed by value: the reference given to this method belongs to a card callback,
    // which may be gone before the coroutine ends.
    runDetached([](QPointer<MobileLeadsPage> self, Lead lead) -> QCoro::Task<void> {
        QCoro::Task<std::any> shown = editLead(self, std::move(lead));
        co_await std::move(shown);
        if (self)
            runDetached(self->cubit()->fetchLeads(1));
    }(this, lead));
}

// The title passed in, such as the one from the tapped card, serves as the heading until the
// record brings a name. The retry callback holds a guarded pointer to the cubit. The signal is
// connected before the fetch starts, since the fetch runs at once up to its first wait and may
// change the state on the way.
LeadDetailsPage::LeadDetailsPage(int64_t leadId, std::optional<QString> title, QWidget *parent)
    : QWidget(parent), leadId_(leadId), title_(std::move(title)), cubit_(new UpdateLeadCubit(this)) {
    setObjectName(QStringLiteral("LeadDetailsPage"));
    QPointer<UpdateLeadCubit> cubit(cubit_);
    crm_compact::scaffoldPage(this, nullptr, [this, cubit, leadId](QWidget *parent) {
        scaffold_ = new CrmDetailScaffold(
            crm_compact::Palette::leads(),
            [cubit, leadId] {
                if (cubit)
                    runDetached(cubit->fetchLead(leadId));
            },
            parent);
        return scaffold_;
    });
    connect(cubit_, &CubitBase::stateChanged, this, &LeadDetailsPage::render);
    runDetached(cubit_->fetchLead(leadId_));
    render();
}

LeadDetailsPage::~LeadDetailsPage() { cubit_->close(); }

// Maps the state to the scaffold's inputs from scratch on each change, so it also has to work
// before the record has arrived: record is then empty and the texts fall back.
void LeadDetailsPage::render() {
    const UpdateLeadState &state = cubit_->state();
    const std::optional<Json> &record = state.leadData;
    const bool showPhones = crmShouldShowPhones();
    std::optional<QString> name = crm_compact::memberText(record, "full_name");
    // The record's own full_name wins. Without it, the loop goes on until a field keyed full_name
    // yields a value.
    for (const LeadFieldMetaWithValue &field : state.leadFields)
        if (!name && field.key == QLatin1String("full_name"))
            name = crm_compact::fieldValue(field, record);
    CrmDetailScaffold::Inputs in;
    in.title = name.value_or(title_.value_or(QStringLiteral("Lead Details")));
    in.avatarText = in.title;
    const std::optional<QString> job = crm_compact::memberText(record, "job_title");
    const std::optional<QString> company = crm_compact::memberText(record, "lead_company");
    // Job "Manager" and company "Acme" give both, joined by a middle dot. With just one of them
    // that one stands alone, with neither the email is used, and last the words "Lead profile".
    if (job && company)
        in.subtitle = *job + QStringLiteral(" \u00B7 ") + *company;
    else
        in.subtitle =
            job ? *job
                : company.value_or(crm_compact::memberText(record, "email").value_or(QStringLiteral("Lead profile")));
    if (record) {
        in.statusLabel = crm_compact::statusName(*record, "lead_status").value_or(QString());
        in.statusColor = crm_compact::colorOf(crm_compact::statusColorText(*record, "lead_status"));
    }
    const QString phone = crm_compact::memberText(record, "phone")
                              .value_or(crm_compact::memberText(record, "mobile").value_or(QString()));
    // The number to dial is set even when phones are hidden; only the displayed one is withheld,
    // so calling does not depend on the visibility right.
    if (showPhones)
        in.visiblePhone = phone;
    in.callPhone = phone;
    in.email = crm_compact::memberText(record, "email").value_or(QString());
    // The heading is not reused here, because its last resort "Lead Details" names the page and
    // not a person. A name of spaces only is trimmed to nothing and falls through to the title,
    // then to "Lead".
    in.callName = name.value_or(QString()).trimmed();
    if (in.callName.isEmpty())
        in.callName = title_.value_or(QString()).trimmed();
    if (in.callName.isEmpty())
        in.callName = QStringLiteral("Lead");
    in.panels = crm_compact::buildPanels(state.leadFields, record, showPhones);
    in.isLoading = state.isLoadingLead;
    // Content is judged by the fields and not by the record, so a record without fields still
    // counts as having none.
    in.hasContent = !state.leadFields.isEmpty();
    in.errorText = state.leadError;
    if (scaffold_)
        scaffold_->show(in);
}
