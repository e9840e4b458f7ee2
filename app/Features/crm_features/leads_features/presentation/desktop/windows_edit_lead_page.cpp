/*
 * Loads a stored lead, fills the form from it once and sends back only what differs. render runs
 * on every cubit state; its first pass with the form up prefills it and keeps the payload in
 * shown_ as the baseline that save compares with. An owner matched on a later pass is added to
 * that baseline, so it does not look like an edit. prefilledKeys_ lets save tell an emptied field
 * from one that never held a value.
 */
#include "Features/crm_features/leads_features/presentation/desktop/windows_edit_lead_page.h"

#include "Features/crm_features/leads_features/logic/lead_form_prefill.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"

#include <QPointer>

namespace {

const QString leadUpdatedText = QStringLiteral("Lead updated successfully!");

// Reads errorMessage, the update's own error; leadError belongs to loading and is shown by render
// instead.
crm_section::WriteOutcomeOf leadUpdateOutcome(UpdateLeadCubit *cubit) {
    return [cubit]() -> std::optional<crm_section::WriteOutcome> {
        const UpdateLeadState &state = cubit->state();
        if (state.isUpdating)
            return std::nullopt;
        return crm_section::endedWrite(state.updateSuccess, leadUpdatedText, state.errorMessage);
    };
}

} // namespace

WindowsEditLeadPage::WindowsEditLeadPage(Lead lead, std::function<void()> onClose, std::function<void()> onSaved,
                                         QWidget *parent)
    : LeadFormPageFrame(std::move(onClose), std::move(onSaved), parent), lead_(std::move(lead)),
      cubit_(new UpdateLeadCubit(this)) {
    setObjectName(QStringLiteral("WindowsEditLeadPage"));
    connect(cubit_, &CubitBase::stateChanged, this, &WindowsEditLeadPage::render);
    followSave(cubit_, leadRecordName(lead_), leadUpdateOutcome(cubit_));
    // Without an id nothing is fetched, and render shows an error whose Retry does nothing.
    if (const auto id = lead_.id())
        runDetached(cubit_->fetchLead(*id));
    cubit_->fetchLookups();
    render();
}

QString leadShownName(const Lead &lead) {
    return lead.fullName().value_or(lead.text("first_name").value_or(QString()));
}

// No lead at all means one being created. A lead without a name and with id 42 gives "Lead #42".
QString leadRecordName(const std::optional<Lead> &lead) {
    if (!lead)
        return QStringLiteral("Add New Lead");
    const QString name = leadShownName(*lead);
    if (!name.isEmpty())
        return QStringLiteral("Lead ") + firstStrongIsolated(name); // the server's name, in its own direction
    const std::optional<int64_t> id = lead->id();
    return QStringLiteral("Lead #") + (id ? QString::number(*id) : QString());
}

WindowsEditLeadPage::~WindowsEditLeadPage() { handOverSaveOrClose(); }

QString WindowsEditLeadPage::subtitle() const {
    const QString name = leadShownName(lead_);
    return QStringLiteral("Update details for ") + (name.isEmpty() ? QStringLiteral("this lead") : name);
}

// Used for showing and for saving alike, so a read-only field, or a phone field while numbers are
// hidden, is neither displayed nor put into the update.
QList<LeadFieldMeta> WindowsEditLeadPage::visibleEditableFields(const QList<LeadFieldMeta> &fields) const {
    const bool showPhones = crmShouldShowPhones();
    QList<LeadFieldMeta> visible;
    for (const LeadFieldMeta &field : fields)
        if (!field.readonly && (showPhones || !crmIsPhoneDescriptor(field.key, field.label, field.type)))
            visible << field;
    return visible;
}

void WindowsEditLeadPage::render() {
    const UpdateLeadState &state = cubit_->state();
    // Checked first because the retry path below dereferences the id.
    if (!lead_.id()) {
        showError(QStringLiteral("Failed to load lead data"), QStringLiteral("The lead has no id."), [] {});
        return;
    }
    if (state.isLoadingLead) {
        showLoading(QStringLiteral("Loading lead data..."));
        return;
    }
    if (state.leadFields.isEmpty() && !state.leadError.isEmpty()) {
        QPointer<UpdateLeadCubit> cubit(cubit_);
        // The id is copied into the callback, so a retry needs nothing from the page itself.
        const int64_t id = *lead_.id();
        showError(QStringLiteral("Failed to load lead data"), state.leadError, [cubit, id] {
            if (cubit)
                runDetached(cubit->fetchLead(id));
        });
        return;
    }
    const bool first = !isFormShown();
    showForm({QStringLiteral("Edit Lead"), subtitle(), QStringLiteral("Update Lead"), QStringLiteral("Update Lead"),
              CrmIcon::edit},
             visibleEditableFields(state.leadFields), state.leadRules, state.lookups);
    const QString ownerKey = form().formRules().ownerKey;
    // Runs once, so later states cannot overwrite edits, and after showForm, which gives the form
    // the items that owners are matched against. It receives all fields, not just the visible
    // ones.
    if (!prefilled_) {
        prefilled_ = true;
        prefilledKeys_ = lead_form_prefill::prefill(form(), state.leadFields, state.leadData);
        ownerOpen_ = !prefilledKeys_.contains(ownerKey);
        // The baseline is the form's own payload, not the raw lead, so both sides of the later
        // comparison have the same format: a date already cut to its day does not count as
        // changed.
        shown_ = form().payload();
    }
    // The owners may be listed after the lead arrived: the stored owner is matched again until found or
    // until the agent picks one.
    if (ownerOpen_ && form().selected(ownerKey))
        ownerOpen_ = false;
    // showForm built the inputs before the values were prefilled, so the first pass needs a
    // rebuild to show them.
    bool rebuild = first;
    if (ownerOpen_ && lead_form_prefill::prefillOwner(form(), state.leadFields, state.leadData)) {
        ownerOpen_ = false;
        prefilledKeys_.insert(ownerKey);
        // Only the owner's entry goes into the baseline. Taking the whole payload would also
        // absorb edits made while the owners were loading, and save would then treat them as
        // unchanged.
        const Json now = form().payload();
        if (const Json *owner = json::field(now, ownerKey.toStdString()))
            shown_[ownerKey.toStdString()] = *owner;
        rebuild = true;
    }
    if (rebuild)
        formView()->rebuild();
    setSaving(state.isUpdating);
    // Looks for the pass where updating turns from true to false; other state changes report
    // nothing.
    const bool finished = wasUpdating_ && !state.isUpdating;
    wasUpdating_ = state.isUpdating;
    if (finished)
        reportSaved(state.updateSuccess, leadUpdatedText, state.errorMessage);
}

void WindowsEditLeadPage::save() {
    if (!formView() || !lead_.id() || cubit_->state().isUpdating || !formView()->validate())
        return;
    // Only the fields shown are sent, and of those only what the agent changed: an untouched value stays on
    // the server exactly as stored (a date keeps its time). One that held a value and was emptied is cleared.
    const QList<LeadFieldMeta> visible = visibleEditableFields(cubit_->state().leadFields);
    // Phone visibility may have changed since the form was shown, so the form gets the current
    // field list before its payload is read, and the loop below walks that same list.
    form().setDescription(visible, cubit_->state().leadRules, leadFallbacks(cubit_->state().lookups));
    Json body = form().payload();
    for (const LeadFieldMeta &field : visible) {
        // If "title" was prefilled with "CEO" and then emptied, the payload lacks it and null is
        // added to clear it. A field that was blank from the start is not in prefilledKeys_ and
        // stays out of the body.
        const std::string key = field.key.value_or(QString()).toStdString();
        if (!key.empty() && prefilledKeys_.contains(QString::fromStdString(key)) && !body.contains(key))
            body[key] = nullptr;
    }
    runDetached(cubit_->updateLeadWithData(*lead_.id(), record_form::changedValues(shown_, body)));
}
