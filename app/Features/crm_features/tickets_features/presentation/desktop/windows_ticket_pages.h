#pragma once

#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/crm_features/tickets_features/logic/add_ticket_cubit.h"
#include "Features/crm_features/tickets_features/logic/ticket_form.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CrmFilledButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// A ticket as its page names it, for an outcome shown once the page has gone: "Ticket #101", as the page's ID card
// reads; "New Ticket", the page's title, before the server has given it one.
QString ticketRecordName(std::optional<int64_t> id);

// How a ticket form's create or update ended (savedText on success); none while it runs.
crm_section::WriteOutcomeOf ticketWriteOutcome(AddTicketCubit *cubit, bool update, const QString &savedText);

// The ticket form page: four sections of ten fixed controls whose labels and required marks come from the
// server's field metadata. It makes and closes its own form state holder and reports the outcome in the
// window's message bar. Without a ticket it creates one; with one it edits it. The controls are made once;
// an answer that arrives later changes only the control it serves.
class TicketFormPage : public QWidget {
    Q_OBJECT
public:
    ~TicketFormPage() override;

    AddTicketCubit *cubit() const { return cubit_; }
    const ticket_form::Values &values() const { return values_; }
    // Tests pick dates without the calendar.
    void setDatePicker(CrmDatePicker picker) { datePicker_ = std::move(picker); }
    // A write still running when the page goes is reported by section, which then calls reload.
    void reportLateWritesTo(QWidget *section, std::function<void()> reload);
    // Whether the agent has changed anything in the form, and whether its create or update runs.
    bool isChanged() const { return changed_; }
    bool isSaving() const;

    // The control's input (CrmTextInput, CrmSelectInput or CrmDateInput), or its loading row.
    QWidget *input(ticket_form::Control control) const;
    QString messageOf(ticket_form::Control control) const { return messages_.value(control); }
    CrmFilledButton *submitButton() const { return submit_; }
    QScrollArea *formScroll() const { return scroll_; }
    void submit();
    void pickDueDate();

protected:
    TicketFormPage(std::optional<Ticket> ticket, std::function<void()> onClose, std::function<void()> onSaved,
                   QWidget *parent);

private:
    void render();
    void buildForm();
    QWidget *buildHeader();
    QWidget *buildFooter();
    QWidget *buildIdCard(QWidget *parent);
    QWidget *section(const QString &title, CrmIcon icon, QWidget *parent, QVBoxLayout **body);
    QWidget *textControl(ticket_form::Control control, QWidget *parent);
    QWidget *lookupControl(ticket_form::Control control, QWidget *parent);
    QWidget *dueDateControl(QWidget *parent);
    void refreshControl(ticket_form::Control control);
    void reactToOutcome();

    std::optional<Ticket> ticket_;
    std::function<void()> onClose_;
    std::function<void()> onSaved_;
    AddTicketCubit *cubit_;
    ticket_form::Values before_; // as the form showed them when it opened
    ticket_form::Values values_;
    bool ownerPicked_ = false;
    bool wasBusy_ = false;
    QHash<ticket_form::Control, QString> messages_;
    QHash<ticket_form::Control, QWidget *> inputs_;
    QHash<ticket_form::Control, QWidget *> loadingRows_; // of the drop-downs
    QScrollArea *scroll_ = nullptr;
    CrmFilledButton *submit_ = nullptr;
    CrmDatePicker datePicker_ = pickDateWithCalendar;
    bool changed_ = false;
    crm_section::LateWrites *lateWrites_;
};

// The page that creates a ticket.
class WindowsAddTicketPage : public TicketFormPage {
    Q_OBJECT
public:
    WindowsAddTicketPage(std::function<void()> onClose, std::function<void()> onSaved, QWidget *parent = nullptr)
        : TicketFormPage(std::nullopt, std::move(onClose), std::move(onSaved), parent) {}
};

// The page that changes one ticket, filled from it.
class WindowsEditTicketPage : public TicketFormPage {
    Q_OBJECT
public:
    WindowsEditTicketPage(const Ticket &ticket, std::function<void()> onClose, std::function<void()> onSaved,
                          QWidget *parent = nullptr)
        : TicketFormPage(ticket, std::move(onClose), std::move(onSaved), parent) {}
};
