#pragma once

#include "Features/crm_features/leads_features/logic/lead_form_cubits.h"
#include "Features/crm_features/shared/logic/record_form.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/shared/presentation/crm_icons.h"
#include "Features/crm_features/shared/presentation/late_writes.h"

#include <QWidget>

#include <functional>

class CrmFilledButton;
class QStackedLayout;
class RecordFormView;

// What the add-lead and edit-lead pages share: the loading card, the error view with Retry, and the form
// under a header with Back, Cancel and the save button. The page decides what shows when.
class LeadFormPageFrame : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString subtitle;
        QString saveText;
        QString savingText;
        CrmIcon icon = CrmIcon::personAdd;
    };

    LeadFormPageFrame(std::function<void()> onClose, std::function<void()> onSaved, QWidget *parent);

    RecordFormView *formView() const { return formView_; }
    CrmFilledButton *saveButton() const { return save_; }
    record_form::Form &form() { return form_; }
    void setDatePicker(CrmDatePicker picker);
    void setOnSaved(std::function<void()> onSaved) { onSaved_ = std::move(onSaved); }
    // Whether the agent has changed anything in the form, and whether its save runs.
    bool isChanged() const { return changed_; }
    bool isSaving() const { return saving_; }
    // A save still running when the page goes is reported by host, which then calls reload.
    void reportLateWritesTo(QWidget *host, std::function<void()> reload);

    // The choices selects without options of their own offer, from the look-ups loaded.
    static record_form::FallbackItems leadFallbacks(const LeadFormLookups &lookups);

protected:
    void showLoading(const QString &text);
    void showError(const QString &title, const QString &detail, std::function<void()> retry);
    // Shows the form once; later calls only take new look-ups into the shown inputs.
    void showForm(const Texts &texts, QList<LeadFieldMeta> fields, QList<LeadFieldRule> rules,
                  const LeadFormLookups &lookups);
    bool isFormShown() const { return formView_ != nullptr; }
    void setSaving(bool saving);
    // After a save ends: the bar, then onSaved on success.
    void reportSaved(bool success, const QString &successText, const QString &error);
    virtual void save() = 0;
    // The page's save: cubit, a child of the page, runs it; record names it as leadRecordName does, and outcome
    // reads how it ended.
    void followSave(CubitBase *cubit, const QString &record, crm_section::WriteOutcomeOf outcome);
    // At the page's end: the host named by reportLateWritesTo takes the holder while its save runs, else it closes.
    void handOverSaveOrClose();

    std::function<void()> onClose_;
    std::function<void()> onSaved_;

private:
    void replace(QWidget *view);
    QWidget *buildHeader(const Texts &texts);

    record_form::Form form_;
    QStackedLayout *stack_;
    RecordFormView *formView_ = nullptr;
    CrmFilledButton *save_ = nullptr;
    QString savingText_;
    CrmDatePicker datePicker_ = pickDateWithCalendar;
    record_form::FallbackItems shownFallbacks_;
    bool changed_ = false;
    bool saving_ = false;
    crm_section::LateWrites *lateWrites_;
};
