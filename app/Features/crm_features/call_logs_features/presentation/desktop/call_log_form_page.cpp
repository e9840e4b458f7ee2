/*
 * Runs the add and edit page of a call log, from the first load to the end of a save. With a call
 * log id it edits and also needs the stored record; without one it starts from the prefill. State
 * changes of the cubit drive render, which swaps loading, error and form views until the form is
 * filled, and afterwards only updates the save button and reports outcomes. Chosen dates and leads
 * are written into form_, from which the form view is then rebuilt. The page can go away while a
 * picker is open, so that code checks a guarded pointer before touching members.
 */
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_form_page.h"

#include "Features/crm_features/call_logs_features/presentation/desktop/lead_picker.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/utils/clock.h"
#include "core/utils/run_detached.h"
#include "core/widgets/left_to_right.h"
#include "core/widgets/modal_barrier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The mask has eight dots whatever the number, so its length gives nothing away.
const QString maskedNumber = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");

// A stored text in the form yyyy-MM-dd, with a time after a blank or a T, as a date; invalid otherwise.
QDate dateOfText(const QString &text) {
    // The first ten characters are enough: "2025-03-04T10:15:30" is read as 2025-03-04. Empty or
    // differently written text gives an invalid date, which pickDate replaces with today.
    return QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
}

QString callLogSavedText(bool edit) {
    return edit ? QStringLiteral("Call log updated successfully!") : QStringLiteral("Call log created successfully!");
}

// Gives no outcome while the save is out, then its success or error text. The returned function
// holds the bare cubit pointer, so it may be called only while the cubit lives.
crm_section::WriteOutcomeOf callLogSaveOutcome(AddCallLogCubit *cubit, bool edit) {
    return [cubit, edit]() -> std::optional<crm_section::WriteOutcome> {
        const AddCallLogState &state = cubit->state();
        if (state.isSubmitting)
            return std::nullopt;
        return crm_section::endedWrite(state.isSuccess, callLogSavedText(edit), state.errorMessage);
    };
}

} // namespace

// Returns the time only when the card is accepted. The card is held by a guarded pointer because
// its parent may delete it while it is open; deleting a null pointer afterwards does nothing.
std::optional<QTime> pickTimeOfDay(QWidget *context, QTime initial) {
    QVBoxLayout *column = nullptr;
    const QPointer<QDialog> card = pickerCard(context, QStringLiteral("callLogTimePicker"), &column);
    auto *time = new QTimeEdit(initial, card);
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    keepLeftToRight(time); // 13:48, never 48:13 in Arabic
    column->addWidget(time);
    std::optional<QTime> picked;
    if (runPickerCard(card, column, context, QStringLiteral("Time")))
        picked = time->time();
    delete card.data();
    return picked;
}

QString callLogRecordName(std::optional<int64_t> id) {
    return id ? QStringLiteral("Call Log #") + QString::number(*id) : QStringLiteral("Add Call Log");
}

CallLogFormPage::CallLogFormPage(std::optional<int64_t> callLogId, CallLogForm::Prefill prefill,
                                 std::function<void()> onClose, std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent), callLogId_(callLogId), prefill_(std::move(prefill)), onClose_(std::move(onClose)),
      onSaved_(std::move(onSaved)), cubit_(new AddCallLogCubit(this)), stack_(new QStackedLayout(this)),
      lateWrites_(new crm_section::LateWrites(this)) {
    setObjectName(isEdit() ? QStringLiteral("WindowsEditCallLogPage") : QStringLiteral("WindowsAddCallLogPage"));
    // Connected before reload starts the first request, so no state change of that load is missed.
    connect(cubit_, &CubitBase::stateChanged, this, &CallLogFormPage::render);
    lateWrites_->follow(
        cubit_, [record = callLogRecordName(callLogId_)] { return record; }, callLogSaveOutcome(cubit_, isEdit()));
    reload();
}

CallLogFormPage::~CallLogFormPage() {
    // The search stands on the window's barrier, not inside the page: it goes with the page it fills.
    delete leadDialog_.data();
    cancelLeadSearch();
    lateWrites_->handOverOrClose();
}

void CallLogFormPage::reportLateWritesTo(QWidget *host, std::function<void()> reload) {
    lateWrites_->reportTo(host, std::move(reload));
}

// Serves both the first load and the Retry button. The closing render draws the present state at
// once instead of waiting for the next change.
void CallLogFormPage::reload() {
    if (callLogId_)
        runDetached(cubit_->getCallLog(*callLogId_));
    else
        runDetached(cubit_->fetchFields());
    render();
}

// Has two phases. Until the form is filled, each state picks the loading, error or form view;
// after that the widgets stay, so later states such as lead search results cannot overwrite what
// the agent typed.
void CallLogFormPage::render() {
    const AddCallLogState &state = cubit_->state();
    auto replace = [this](QWidget *view) {
        while (stack_->count() > 0) {
            QWidget *old = stack_->widget(0);
            stack_->removeWidget(old);
            // Deletion is put off because Retry gets here from a click inside the very view being
            // replaced.
            old->deleteLater();
        }
        // Both pointers lead into the old view. Clearing them lets the null checks in render,
        // pickDate and save hold until a new form is built.
        formView_ = nullptr;
        save_ = nullptr;
        stack_->addWidget(view);
        stack_->setCurrentWidget(view);
    };
    if (!form_.prefilled()) {
        if (state.isLoading || stack_->count() == 0) {
            // The object name tells whether the loading view is already up, so repeated loading
            // states do not build it anew.
            if (!stack_->currentWidget() || stack_->currentWidget()->objectName() != QLatin1String("loadingView"))
                replace(crm_page::loadingView(isEdit() ? QStringLiteral("Loading call log data...")
                                                       : QStringLiteral("Loading form data..."),
                                              this));
            if (state.isLoading)
                return;
        }
        // An edit needs both the field list and the stored record; an add needs only a field list
        // that is not empty.
        const bool ready = state.fields && !state.fields->isEmpty() && (!isEdit() || state.callLogData);
        if (!ready) {
            // A load without data offers Retry, never a form whose save would post an empty record.
            const QString detail = !state.errorMessage.isEmpty() ? state.errorMessage
                                   : isEdit()                    ? QStringLiteral("The server sent no call log")
                                                                 : QStringLiteral("The server sent no form fields");
            QPointer<CallLogFormPage> self(this);
            replace(crm_page::errorView(
                isEdit() ? QStringLiteral("Failed to load call log") : QStringLiteral("Failed to load fields"), detail,
                [self] {
                    if (self)
                        self->reload();
                },
                this));
        } else {
            // The fields come first, since the stored record or the prefill is filled into them
            // and they settle which numbers are masked.
            form_.setFields(*state.fields, crmShouldShowPhones());
            if (isEdit())
                form_.fillFromStored(*state.callLogData);
            else
                form_.applyPrefill(prefill_, Clock::instance().now());
            auto *page = new QWidget(this);
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            // Must come before buildHeader and the new form view: replace clears save_ and
            // formView_, and would otherwise wipe the pointers just set.
            replace(page);
            column->addWidget(buildHeader());
            formView_ = new RecordFormView(&form_.form(), page);
            formView_->setFlatColumns(true);
            QPointer<CallLogFormPage> self(this);
            // Set before the first rebuild, so that lead, masked and date fields are already drawn
            // by inputFor.
            formView_->setInputFactory(
                [self](const record_form::Field &field, const std::optional<QString> &message, QWidget *parent) {
                    return self ? self->inputFor(field, message, parent) : nullptr;
                });
            formView_->rebuild();
            // Connected after the first rebuild, so drawing the loaded values cannot count as an
            // edit.
            connect(formView_, &RecordFormView::edited, this, [this] { changed_ = true; });
            column->addWidget(formView_, 1);
        }
    }
    if (save_)
        save_->setBusy(state.isSubmitting, QStringLiteral("Saving..."));
    reactToOutcome(state);
}

// Reports the end of a save once. A submitting state sets saveSeen_, the next state that is not
// submitting counts as the end and clears it, and a lead search state after that finds it false
// and shows no second message.
void CallLogFormPage::reactToOutcome(const AddCallLogState &state) {
    if (state.isSubmitting)
        saveSeen_ = true;
    const bool saveEnded = saveSeen_ && !state.isSubmitting;
    if (saveEnded)
        saveSeen_ = false;
    if (saveEnded && state.isSuccess) {
        crm_page::showBar(this, callLogSavedText(isEdit()), true);
        // The last step on this path, as the callback may close the page; nothing here or in
        // render touches a member afterwards.
        if (onSaved_)
            onSaved_();
        return;
    }
    if (saveEnded && state.errorMessage.isEmpty()) {
        // A failure that carries no text still ends visibly.
        crm_page::showBar(this, crm::unknownErrorText, false);
        return;
    }
    // Each error shows once, however many snapshots carry it.
    if (state.errorMessage.isEmpty()) {
        // A state without an error forgets the last one, so the same text can be shown again if it
        // comes back later.
        shownError_.clear();
    } else if (!state.isSubmitting && state.errorMessage != shownError_) {
        shownError_ = state.errorMessage;
        crm_page::showBar(this, state.errorMessage, false);
    }
}

// Also sets save_, which render uses to show that a save is running. Back and Cancel do the same
// thing: both call onClose_.
QWidget *CallLogFormPage::buildHeader() {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("callLogFormHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 24, 12);
    row->setSpacing(14);
    auto *back = new WindowsIconButton(CrmIcon::back, QStringLiteral("Back"), 40, std::nullopt, header);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
    });
    row->addWidget(back);
    row->addWidget(crm_page::iconBadge(isEdit() ? CrmIcon::edit : CrmIcon::phone, crm_colors::green, 44, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(isEdit() ? QStringLiteral("Edit Call Log") : QStringLiteral("Add Call Log"), header);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 20px; font-weight: 700; }").arg(look.text.name()));
    auto *subtitle = new QLabel(isEdit() ? QStringLiteral("Update the call log details")
                                         : QStringLiteral("Fill in the details to create a new call log"),
                                header);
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
    save_ = new CrmFilledButton(CrmIcon::save, isEdit() ? QStringLiteral("Update") : QStringLiteral("Save"), header);
    save_->setObjectName(QStringLiteral("saveButton"));
    connect(save_, &QAbstractButton::clicked, this, &CallLogFormPage::save);
    row->addWidget(save_);
    return header;
}

// Builds the inputs this page draws itself and returns null for other fields. The order matters: a
// lead key is taken first, then a masked field, so a hidden number gets the mask whatever its
// kind.
QWidget *CallLogFormPage::inputFor(const record_form::Field &field, const std::optional<QString> &message,
                                   QWidget *parent) {
    const QString key = field.key;
    if (CallLogForm::isLeadKey(key)) {
        // Without the right to browse leads the field opens no search; a lead already on the record still
        // shows and is saved with it.
        const bool locked = field.meta.readonly || !canBrowseLeads();
        auto *lead = new LeadPickerField(field.displayLabel, field.required, locked, form_.leadName(key),
                                         form_.lastLeadName(), message, parent);
        connect(lead, &LeadPickerField::opened, this, [this, key] { openLeadSearch(key); });
        return lead;
    }
    if (form_.isMasked(key)) {
        // The number stays in the form for saving; the box only ever holds the mask, so nothing can be copied.
        auto *masked =
            new CrmTextInput(field.displayLabel, field.required, CrmIcon::phone, 1, CrmTextInput::Hint::phone, parent);
        // An empty box means that no number is held; the dots mean that there is one.
        masked->setText(form_.form().text(key).trimmed().isEmpty() ? QString() : maskedNumber);
        masked->lineEdit()->setReadOnly(true);
        masked->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
        masked->setMessage(message);
        return masked;
    }
    const bool withTime = field.kind == QLatin1String("datetime");
    if (field.kind == QLatin1String("date") || withTime) {
        auto *date =
            new CrmDateInput(field.displayLabel, field.required,
                             withTime ? QStringLiteral("Select date & time") : QStringLiteral("Select date"), parent);
        date->setText(form_.form().text(key));
        date->setMessage(message);
        date->setEnabled(!field.meta.readonly);
        connect(date, &CrmDateInput::opened, this, [this, key, withTime] { pickDate(key, withTime); });
        return date;
    }
    return nullptr;
}

// Asks for the day and, for a date-time field, then for the time. Nothing is written until both
// are given, so cancelling the time also drops the chosen day and leaves the old value in place.
void CallLogFormPage::pickDate(const QString &key, bool withTime) {
    QPointer<CallLogFormPage> self(this);
    const QDate written = dateOfText(form_.form().text(key));
    const std::optional<QDate> day =
        datePicker_(this, written.isValid() ? written : QDate::currentDate(), QDate(2000, 1, 1), QDate(2100, 1, 1));
    // The page may have been destroyed while the picker was open, so self is tested before any
    // member is used.
    if (!self || !day || !day->isValid())
        return;
    QString text = day->toString(QStringLiteral("yyyy-MM-dd"));
    if (withTime) {
        const std::optional<QTime> time = timePicker_(this, Clock::instance().now().time());
        if (!self || !time || !time->isValid())
            return;
        // A day of 2026-03-07 and a time of 09:05 give "2026-03-07 09:05"; seconds are not
        // written.
        text += QLatin1Char(' ') + time->toString(QStringLiteral("HH:mm"));
    }
    // The value goes into the form before the rebuild, because inputFor reads the text from there.
    form_.form().setText(key, text);
    changed_ = true;
    if (formView_)
        formView_->rebuild();
}

bool CallLogFormPage::canBrowseLeads() const { return crm_page::hasPermission(this, QStringLiteral("leads.browse")); }

// Opens one search at a time and remembers through key which lead field the choice belongs to, as
// a form may have more than one.
void CallLogFormPage::openLeadSearch(const QString &key) {
    // The right may have gone since the form was drawn.
    if (leadDialog_ || !canBrowseLeads())
        return;
    // An empty search goes out at once, so the dialog has leads to offer before anything is typed.
    runDetached(cubit_->fetchLeads(QString()));
    auto *dialog = new LeadSearchDialog(cubit_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    leadDialog_ = dialog;
    QPointer<CallLogFormPage> self(this);
    connect(dialog, &LeadSearchDialog::searchEdited, this, &CallLogFormPage::scheduleLeadSearch);
    connect(dialog, &LeadSearchDialog::chosen, this, [this, key](const Lead &lead) {
        form_.chooseLead(key, lead);
        changed_ = true;
        if (formView_)
            formView_->rebuild();
    });
    // A search still waiting or out when the dialog closes changes nothing.
    connect(dialog, &QDialog::finished, this, [self] {
        if (!self)
            return;
        self->cancelLeadSearch();
        self->cubit_->stopLeadSearches();
    });
    ModalBarrier::open(dialog, this, {0.5, true, QStringLiteral("Select Lead")});
}

// Each edit drops the waiting timer and starts a new one. Typing "a", "an", "ann" with pauses
// shorter than leadSearchDelay sends a single request, for "ann".
void CallLogFormPage::scheduleLeadSearch(const QString &text) {
    cancelLeadSearch();
    QPointer<CallLogFormPage> self(this);
    leadSearchDebounce_ = timers::singleShot(this, leadSearchDelay, [self, text] {
        if (self)
            runDetached(self->cubit_->fetchLeads(text));
    });
}

// Stops only a search that has not been sent yet; one already out is ended by stopLeadSearches.
// Clearing the pointer makes a repeated call harmless.
void CallLogFormPage::cancelLeadSearch() {
    if (leadSearchDebounce_) {
        leadSearchDebounce_->stop();
        leadSearchDebounce_->deleteLater();
    }
    leadSearchDebounce_ = nullptr;
}

// Does nothing before the form is built or while a save is out, so a second click cannot send the
// record twice. The result comes back through the cubit's state and is reported by reactToOutcome.
void CallLogFormPage::save() {
    if (!formView_ || cubit_->state().isSubmitting)
        return;
    if (!formView_->validate())
        return;
    if (callLogId_) {
        // The emptied keys travel beside the body, so the cubit is told which fields the agent
        // cleared on purpose.
        auto [body, cleared] = form_.updatePayload();
        runDetached(cubit_->editCallLog(*callLogId_, std::move(body), std::move(cleared)));
    } else {
        runDetached(cubit_->addCallLog(form_.createPayload(prefill_)));
    }
}
