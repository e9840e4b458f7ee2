#pragma once

#include "Features/crm_features/contacts_features/logic/add_contact_cubit.h"
#include "Features/crm_features/shared/logic/record_form.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class CrmFilledButton;
class QStackedLayout;
class RecordFormView;

namespace crm_section {
class LateWrites;
}
// The page where an agent creates a contact: the server-described form under a header with Back, Cancel and
// Save. It owns its form state holder; onClose and onSaved, given by the opener, decide where it goes.
class WindowsAddContactPage : public QWidget {
    Q_OBJECT
public:
    WindowsAddContactPage(std::function<void()> onClose, std::function<void()> onSaved, QWidget *parent = nullptr);
    ~WindowsAddContactPage() override;

    AddContactCubit *cubit() const { return cubit_; }
    RecordFormView *formView() const { return formView_; }
    CrmFilledButton *saveButton() const { return save_; }
    void setDatePicker(CrmDatePicker picker);

    // Where a create still running when the page goes reports (see crm_section::LateWrites).
    void reportLateWritesTo(QWidget *section, std::function<void()> reload);
    // Whether the agent has changed anything in the form, and whether its create runs.
    bool isChanged() const { return changed_; }
    bool isSaving() const { return cubit_->state().isAddingContactEmbedded; }

    // The choices a select falls back to when its own options are empty.
    static record_form::FallbackItems contactFallbacks(const AddContactState &state);

private:
    void render();
    void saveContact();
    QWidget *buildHeader();

    std::function<void()> onClose_;
    std::function<void()> onSaved_;
    AddContactCubit *cubit_;
    crm_section::LateWrites *lateWrites_;
    record_form::Form form_;
    QStackedLayout *stack_;
    QWidget *formPage_ = nullptr;
    RecordFormView *formView_ = nullptr;
    CrmFilledButton *save_ = nullptr;
    CrmDatePicker datePicker_ = pickDateWithCalendar;
    bool wasLoading_ = true;
    bool wasAdding_ = false;
    bool changed_ = false;
};

// Opens the page in the window's side panel, 700 px wide and closed by a click beside it; both closing and
// saving close the panel. Completes when the panel closes, at once without "contacts.create".
QCoro::Task<void> showAddContactDialog(QWidget *context);
