/*
 * Creates a lead through AddLeadCubit, whose every state change runs render; that picks the
 * loading card, the error or the form and notices when a save has ended. Construction starts the
 * field and look-up requests, while the leads wait for the first show. A call's number rests in
 * prefillPhone_ until the form exists and then goes into its phone fields. Destruction hands a
 * running save over or closes it.
 */
#include "Features/crm_features/leads_features/presentation/desktop/windows_add_lead_page.h"

#include "Features/crm_features/leads_features/presentation/desktop/windows_edit_lead_page.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "core/utils/run_detached.h"

#include <QPointer>
#include <QShowEvent>

#include <utility>

namespace {

const QString leadCreatedText = QStringLiteral("Lead created successfully!");

// The returned function reads the cubit's state at each call, not a copy, and answers nothing
// while the lead is being added. It holds a plain pointer, so it may be called only while the
// cubit lives.
crm_section::WriteOutcomeOf leadCreateOutcome(AddLeadCubit *cubit) {
    return [cubit]() -> std::optional<crm_section::WriteOutcome> {
        const AddLeadState &state = cubit->state();
        if (state.isAddingLead)
            return std::nullopt;
        return crm_section::endedWrite(state.addLeadSuccess, leadCreatedText, state.addLeadError);
    };
}

} // namespace

WindowsAddLeadPage::WindowsAddLeadPage(std::function<void()> onClose, std::function<void()> onSaved,
                                       std::optional<QString> prefillPhone, bool hidePhoneFields, QWidget *parent)
    : LeadFormPageFrame(std::move(onClose), std::move(onSaved), parent), cubit_(new AddLeadCubit(this)),
      prefillPhone_(std::move(prefillPhone)), hidePhoneFields_(hidePhoneFields) {
    setObjectName(QStringLiteral("WindowsAddLeadPage"));
    // The test reads hidePhoneFields_ each time it runs, so a later setPrefill changes what is
    // hidden without setting a new test.
    form().setHidden([this](const record_form::Field &field) {
        return hidePhoneFields_ && !crmShouldShowPhones() &&
               crmIsPhoneDescriptor(field.meta.key, field.meta.label, field.meta.type);
    });
    // Connected before the requests start, so that no state change is missed; the render at the
    // end covers the state the cubit already has.
    connect(cubit_, &CubitBase::stateChanged, this, &WindowsAddLeadPage::render);
    followSave(cubit_, leadRecordName(std::nullopt), leadCreateOutcome(cubit_));
    runDetached(cubit_->fetchLeadFields());
    cubit_->fetchLookups();
    render();
}

void WindowsAddLeadPage::showEvent(QShowEvent *event) {
    LeadFormPageFrame::showEvent(event);
    // The holder's first page of leads, only for an agent who may browse them: the page is also reached with
    // leads.create alone. The rights are read from the window, which the page joins once it is shown.
    if (std::exchange(leadsAsked_, true))
        return;
    if (crm_page::hasPermission(this, QStringLiteral("leads.browse")))
        runDetached(cubit_->fetchLeads());
}

WindowsAddLeadPage::~WindowsAddLeadPage() { handOverSaveOrClose(); }

void WindowsAddLeadPage::setPrefill(const QString &phone, bool hidePhoneFields) {
    // The old number must be taken in the same step that stores the new one, because the loop
    // below needs it to recognise what the page wrote itself.
    const QString before = std::exchange(prefillPhone_, phone).value_or(QString()).trimmed();
    hidePhoneFields_ = hidePhoneFields;
    setProperty("handedOverPhone", phone);
    if (!formView())
        return; // the form takes it when it is first shown
    // Only what the page itself put there gives way: a number the agent typed is never overwritten.
    for (const char *key : {"phone", "mobile"}) {
        const QString shown = form().text(QLatin1String(key)).trimmed();
        // If the number before was 111, with "phone" showing 111 and "mobile" showing 222, only
        // "phone" takes the new number.
        if (shown.isEmpty() || shown == before)
            form().setText(QLatin1String(key), phone);
    }
    formView()->rebuild();
}

void WindowsAddLeadPage::applyPrefill() {
    if (!prefillPhone_)
        return;
    // Fills only blank inputs, so a value already in the form stays.
    for (const char *key : {"phone", "mobile"})
        if (form().text(QLatin1String(key)).trimmed().isEmpty())
            form().setText(QLatin1String(key), *prefillPhone_);
}

void WindowsAddLeadPage::render() {
    const AddLeadState &state = cubit_->state();
    if (state.isLoadingLeadFields) {
        showLoading(QStringLiteral("Loading form data..."));
        return;
    }
    // An error replaces the page only when there are no fields to show; with fields at hand the
    // form stays up.
    if (state.leadFields.isEmpty() && !state.leadFieldsError.isEmpty()) {
        // The retry callback belongs to the error view, so it watches the cubit and does nothing
        // once that is gone.
        QPointer<AddLeadCubit> cubit(cubit_);
        showError(QStringLiteral("Failed to load fields"), state.leadFieldsError, [cubit] {
            if (cubit)
                runDetached(cubit->fetchLeadFields());
        });
        return;
    }
    // Read before showForm, which makes the answer true. The number goes in on that first pass
    // alone; otherwise one the agent cleared would return with the next state change.
    const bool first = !isFormShown();
    showForm({QStringLiteral("Add New Lead"), QStringLiteral("Fill in the details to create a new lead"),
              QStringLiteral("Save Lead"), QStringLiteral("Saving..."), CrmIcon::personAdd},
             state.leadFields, state.leadRules, state.lookups);
    if (first) {
        applyPrefill();
        formView()->rebuild();
    }
    setSaving(state.isAddingLead);
    // True only on the pass where adding turns from true to false, so each save is reported once.
    // wasAdding_ is updated before reportSaved, whose callback could bring about another render.
    const bool finished = wasAdding_ && !state.isAddingLead;
    wasAdding_ = state.isAddingLead;
    if (finished)
        reportSaved(state.addLeadSuccess, leadCreatedText, state.addLeadError);
}

void WindowsAddLeadPage::save() {
    // Validation comes last, so it does not run while a lead is already being added.
    if (!formView() || cubit_->state().isAddingLead || !formView()->validate())
        return;
    runDetached(cubit_->addLead(form().payload()));
}
