/*
 * Lets an agent create a contact through a form whose fields come from the cubit's state. The
 * constructor starts six fetches, and each state change runs render, which shows a loading view
 * until the last of them ends, then the form, an error with a retry, or a plain message. Edits
 * land in form_ through the form view; saving validates them and gives the payload to the cubit,
 * whose next state changes bring the outcome back to render. The opener's two callbacks decide
 * where the page goes, and showAddContactDialog supplies a pair that closes a side panel.
 */
#include "Features/crm_features/contacts_features/presentation/desktop/windows_add_contact_page.h"

#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_edit_contact_page.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/utils/run_detached.h"
#include "core/widgets/side_panel_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The form waits for all six loads because its selects draw on their results: one flag still set
// keeps the loading view up.
bool loadingAny(const AddContactState &state) {
    return state.isLoadingContactFields || state.isLoadingStatuses || state.isLoadingSource ||
           state.isLoadingLanguages || state.isLoadingCountries || state.isLoadingOwners;
}

// How the page's create ended; none while it runs.
std::optional<crm_section::WriteOutcome> createOutcome(const AddContactState &state) {
    // Checked first, since the success flag and the error text say how a create ended only once it
    // no longer runs.
    if (state.isAddingContactEmbedded)
        return std::nullopt;
    // An empty error text is replaced here, so a failed create still gives the bar something to
    // say.
    return crm_section::endedWrite(state.addContactEmbeddedSuccess, QStringLiteral("Contact created successfully!"),
                                   state.addContactEmbeddedError.isEmpty() ? crm::unknownErrorText
                                                                           : state.addContactEmbeddedError);
}

} // namespace

// The cubit, the late-writes helper and the stack belong to the page as Qt children, so nothing
// here deletes them by hand.
WindowsAddContactPage::WindowsAddContactPage(std::function<void()> onClose, std::function<void()> onSaved,
                                             QWidget *parent)
    : QWidget(parent), onClose_(std::move(onClose)), onSaved_(std::move(onSaved)), cubit_(new AddContactCubit(this)),
      lateWrites_(new crm_section::LateWrites(this)), stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("WindowsAddContactPage"));
    // Connected before the fetches start, so a state change they cause reaches render.
    connect(cubit_, &CubitBase::stateChanged, this, &WindowsAddContactPage::render);
    AddContactCubit *cubit = cubit_;
    lateWrites_->follow(
        cubit, [] { return contactRecordName(std::nullopt); }, [cubit] { return createOutcome(cubit->state()); });
    // The six fetches run side by side and may end in any order; loadingAny, not a chain of
    // awaits, tells when the form can be built.
    runDetached(cubit_->fetchContactFields());
    runDetached(cubit_->fetchContactStatuses());
    runDetached(cubit_->fetchContactSource());
    runDetached(cubit_->fetchLeadLanguages());
    runDetached(cubit_->fetchCountries());
    runDetached(cubit_->fetchLeadOwners());
    render();
}

// This runs before the QWidget base deletes the children, so the cubit and lateWrites_ are still
// alive when a running create is handed over.
WindowsAddContactPage::~WindowsAddContactPage() { lateWrites_->handOverOrClose(); }

void WindowsAddContactPage::reportLateWritesTo(QWidget *section, std::function<void()> reload) {
    lateWrites_->reportTo(section, std::move(reload));
}

void WindowsAddContactPage::setDatePicker(CrmDatePicker picker) {
    // Kept as well as passed on, because the form view is built only after loading; render gives
    // it the stored picker then.
    datePicker_ = std::move(picker);
    if (formView_)
        formView_->setDatePicker(datePicker_);
}

// The keys are the field names the form looks its choices up by.
record_form::FallbackItems WindowsAddContactPage::contactFallbacks(const AddContactState &state) {
    record_form::FallbackItems items;
    items.insert(QStringLiteral("contact_status_id"), record_form::toDropdownItems(state.leadStatuses));
    items.insert(QStringLiteral("contact_source_id"), record_form::toDropdownItems(state.leadSources));
    items.insert(QStringLiteral("language_id"), record_form::toDropdownItems(state.leadLanguages));
    items.insert(QStringLiteral("country_id"), record_form::toDropdownItems(state.leadCountries));
    // Without loaded owners the key is left out altogether, rather than inserted with an empty
    // list.
    if (state.leadOwners)
        items.insert(QStringLiteral("force_assigned"),
                     record_form::ownerItems(state.leadOwners->users(), state.leadOwners->groups()));
    return items;
}

// Runs on each state change, so it works by comparing with the last run: wasLoading_ marks the end
// of loading, wasAdding_ the end of a create. Anything that replaces the form must stay behind the
// first of these, or a state change during a save would wipe what the agent typed.
void WindowsAddContactPage::render() {
    const AddContactState &state = cubit_->state();
    const bool loading = loadingAny(state);
    auto replace = [this](QWidget *view) {
        // Empties the stack before adding the new view, so it holds one view at a time. When the
        // form page goes, the three pointers into it are cleared too, as other methods test them
        // before use.
        while (stack_->count() > 0) {
            QWidget *old = stack_->widget(0);
            stack_->removeWidget(old);
            if (old == formPage_) {
                formPage_ = nullptr;
                formView_ = nullptr;
                save_ = nullptr;
            }
            // Deleted later, not at once, because the call may come from a button inside the old
            // view, such as the error view's retry.
            old->deleteLater();
        }
        stack_->addWidget(view);
        stack_->setCurrentWidget(view);
    };
    if (loading) {
        // wasLoading_ starts out true, so the empty stack is what brings up the first loading
        // view; further changes while loading leave that view in place.
        if (!wasLoading_ || stack_->count() == 0)
            replace(crm_page::loadingView(QStringLiteral("Loading form data..."), this));
        wasLoading_ = true;
        return;
    }
    // True for one render per load: with loads ending one by one, the first five ends still return
    // above and the sixth gets here with wasLoading_ set.
    const bool justLoaded = wasLoading_;
    wasLoading_ = false;
    if (state.contactFields.isEmpty()) {
        // The error or message for missing fields is already up from the render that ended the
        // load.
        if (!justLoaded)
            return;
        // A failure without a text still reads as one, never as a form without fields.
        if (state.contactFieldsFailed || !state.contactFieldsError.isEmpty()) {
            const QString detail =
                state.contactFieldsError.isEmpty() ? crm::unknownErrorText : state.contactFieldsError;
            // The retry fetches the fields alone; the other five lists stay as they were loaded.
            // It sets the loading flag again, so its end counts as just loaded.
            QPointer<AddContactCubit> cubit(cubit_);
            replace(crm_page::errorView(
                QStringLiteral("Failed to load contact fields"), detail,
                [cubit] {
                    if (cubit)
                        runDetached(cubit->fetchContactFields());
                },
                this));
        } else {
            replace(crm_page::messageView(QStringLiteral("No creatable fields available"), this));
        }
        return;
    }
    if (justLoaded) {
        // The description goes in before the view is built over form_, which the view reaches by
        // pointer.
        form_.setDescription(state.contactFields, state.contactRules, contactFallbacks(state));
        auto *page = new QWidget(this);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Must come before formPage_, formView_ and save_ are set: dropping an older form page
        // clears all three, and would wipe new values set earlier.
        replace(page);
        formPage_ = page;
        column->addWidget(buildHeader());
        formView_ = new RecordFormView(&form_, page);
        formView_->setDatePicker(datePicker_);
        // Stays set once an edit has come, even if the agent types the old value back.
        connect(formView_, &RecordFormView::edited, this, [this] { changed_ = true; });
        column->addWidget(formView_, 1);
    }
    if (save_)
        save_->setBusy(state.isAddingContactEmbedded, QStringLiteral("Saving..."));

    // One-shot outcomes: only the end of a create that this page saw start counts.
    const bool finished = wasAdding_ && !state.isAddingContactEmbedded;
    // Stored before the early return, so the next run can see the change. A create gives false,
    // true, false: the middle run stores true, and the last one finds the end.
    wasAdding_ = state.isAddingContactEmbedded;
    if (!finished)
        return;
    // The create no longer runs at this point, so createOutcome has a value and can be read
    // without a check.
    const std::optional<crm_section::WriteOutcome> outcome = createOutcome(state);
    crm_page::showBar(this, outcome->text, outcome->saved);
    // Called last, since the opener's callback may take the page away; a failed create skips it
    // and leaves the form open with its input.
    if (outcome->saved && onSaved_)
        onSaved_();
}

QWidget *WindowsAddContactPage::buildHeader() {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("addContactHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 24, 12);
    row->setSpacing(14);
    auto *back = new WindowsIconButton(CrmIcon::back, QStringLiteral("Back to Contacts"), 40, std::nullopt, header);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
    });
    row->addWidget(back);
    row->addWidget(crm_page::iconBadge(CrmIcon::personAdd, crm_colors::green, 44, header));
    auto *titles = new QVBoxLayout;
    // This layout is made without a parent; addLayout below gives it to the row.
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Add New Contact"), header);
    title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 20px; font-weight: 700; }").arg(look.text.name()));
    auto *subtitle = new QLabel(QStringLiteral("Fill in the details to create a new contact"), header);
    subtitle->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
    crm_page::alignToStart(title);
    crm_page::alignToStart(subtitle);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    QPushButton *cancel = crm_page::textButton(QStringLiteral("Cancel"), header);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
    });
    row->addWidget(cancel);
    // Kept in save_ so that render can show it busy while the create runs.
    save_ = new CrmFilledButton(CrmIcon::check, QStringLiteral("Save Contact"), header);
    save_->setObjectName(QStringLiteral("saveButton"));
    connect(save_, &QAbstractButton::clicked, this, &WindowsAddContactPage::saveContact);
    row->addWidget(save_);
    return header;
}

// A press while a create runs is dropped, so a double click does not create two contacts.
void WindowsAddContactPage::saveContact() {
    if (!formView_ || cubit_->state().isAddingContactEmbedded)
        return;
    if (!formView_->validate())
        return;
    // Nothing is awaited here: render notices the end of the create through the state.
    runDetached(cubit_->addContactEmbeddedWithData(form_.payload()));
}

QCoro::Task<void> showAddContactDialog(QWidget *context) {
    // Checked before anything is built, so without the permission no page or panel appears.
    if (!crm_page::hasPermission(context, QStringLiteral("contacts.create")))
        co_return;
    // The callbacks are needed to construct the page they must find, so they share a pointer that
    // is filled in just afterwards. It turns null when the page is deleted, and a late call then
    // does nothing.
    auto page = std::make_shared<QPointer<QWidget>>();
    auto closePanel = [page] {
        if (WindowsSidePanelDialog *panel = *page ? WindowsSidePanelDialog::of(*page) : nullptr)
            panel->pop();
    };
    auto *form = new WindowsAddContactPage(closePanel, closePanel);
    *page = form;
    // The task is started here but awaited at the end, because the question before closing can be
    // attached only once the panel holds the page.
    QCoro::Task<std::any> shown = showWindowsSidePanelDialog(form, context, 700, true);
    // A changed contact asks before a backdrop click or Escape closes the panel; a save still running then reports
    // over what the panel lay on.
    if (*page)
        form->reportLateWritesTo(crm_section::askBeforePanelCloses(form, &WindowsContactsView::questionBeforeLeaving),
                                 nullptr);
    // Waiting comes last, so the function completes when the panel closes.
    co_await std::move(shown);
}
