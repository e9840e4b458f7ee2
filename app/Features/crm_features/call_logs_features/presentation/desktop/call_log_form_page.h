#pragma once

#include "Features/crm_features/call_logs_features/logic/add_call_log_cubit.h"
#include "Features/crm_features/call_logs_features/logic/call_log_form.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/lead_picker.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"

#include <QPointer>
#include <QTime>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class ClockTimer;
class CrmFilledButton;
class QStackedLayout;
class RecordFormView;
namespace crm_section {
class LateWrites;
}

// Asks the agent for a time of day, starting at initial; none when cancelled.
using CallLogTimePicker = std::function<std::optional<QTime>(QWidget *context, QTime initial)>;
std::optional<QTime> pickTimeOfDay(QWidget *context, QTime initial);

// A call log as its page names it, for an outcome shown once the page has gone: "Call Log #802", after the edit
// page's title; "Add Call Log", the add page's title, before the server has given it an id.
QString callLogRecordName(std::optional<int64_t> id);

// The call-log form page that the add and edit pages are: a header with Back, Cancel and Save over the form
// the server describes, one column up to 900 px and two above. It owns its form state holder, loads the
// empty form (add) or the stored call log (edit), and reports through onClose and onSaved.
class CallLogFormPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds leadSearchDelay{400};

    CallLogFormPage(std::optional<int64_t> callLogId, CallLogForm::Prefill prefill, std::function<void()> onClose,
                    std::function<void()> onSaved, QWidget *parent);
    ~CallLogFormPage() override;

    bool isEdit() const { return callLogId_.has_value(); }
    AddCallLogCubit *cubit() const { return cubit_; }
    const CallLogForm &form() const { return form_; }
    RecordFormView *formView() const { return formView_; }
    CrmFilledButton *saveButton() const { return save_; }
    LeadSearchDialog *leadDialog() const { return leadDialog_; }
    const CallLogForm::Prefill &prefill() const { return prefill_; }
    // Whether the agent has changed anything since the form was filled, and whether its save runs.
    bool isChanged() const { return changed_; }
    bool isSaving() const { return cubit_->state().isSubmitting; }
    // A save still running when the page goes is reported by host, which then calls reload.
    void reportLateWritesTo(QWidget *host, std::function<void()> reload);
    void setDatePicker(CrmDatePicker picker) { datePicker_ = std::move(picker); }
    void setTimePicker(CallLogTimePicker picker) { timePicker_ = std::move(picker); }

    void save();
    // Opens the lead search for the field key; nothing without the right to browse leads.
    void openLeadSearch(const QString &key);

private:
    void render();
    void showForm();
    void reactToOutcome(const AddCallLogState &state);
    QWidget *buildHeader();
    QWidget *inputFor(const record_form::Field &field, const std::optional<QString> &message, QWidget *parent);
    void pickDate(const QString &key, bool withTime);
    void scheduleLeadSearch(const QString &text);
    void cancelLeadSearch();
    // Whether the agent may list the tenant's leads.
    bool canBrowseLeads() const;
    void reload();

    std::optional<int64_t> callLogId_;
    CallLogForm::Prefill prefill_;
    std::function<void()> onClose_;
    std::function<void()> onSaved_;
    AddCallLogCubit *cubit_;
    CallLogForm form_;
    QStackedLayout *stack_;
    RecordFormView *formView_ = nullptr;
    CrmFilledButton *save_ = nullptr;
    QPointer<LeadSearchDialog> leadDialog_;
    QPointer<ClockTimer> leadSearchDebounce_;
    CrmDatePicker datePicker_ = pickDateWithCalendar;
    CallLogTimePicker timePicker_ = pickTimeOfDay;
    QString shownError_;
    bool saveSeen_ = false;
    bool changed_ = false;
    crm_section::LateWrites *lateWrites_;
};

// The page for a new call log, prefilled from a call when one was handed over.
class WindowsAddCallLogPage : public CallLogFormPage {
    Q_OBJECT
public:
    WindowsAddCallLogPage(CallLogForm::Prefill prefill, std::function<void()> onClose, std::function<void()> onSaved,
                          QWidget *parent = nullptr)
        : CallLogFormPage(std::nullopt, std::move(prefill), std::move(onClose), std::move(onSaved), parent) {}
};

// The page of one stored call log.
class WindowsEditCallLogPage : public CallLogFormPage {
    Q_OBJECT
public:
    WindowsEditCallLogPage(int64_t callLogId, std::function<void()> onClose, std::function<void()> onSaved,
                           QWidget *parent = nullptr)
        : CallLogFormPage(callLogId, {}, std::move(onClose), std::move(onSaved), parent) {}
};
