#pragma once

#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/tickets_features/logic/add_ticket_cubit.h"
#include "Features/crm_features/tickets_features/logic/ticket_form.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class CrmFilledButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The ticket form page: four sections of ten fixed controls whose labels and required marks come from the
// server's field metadata. It makes and closes its own form state holder and reports the outcome in the
// window's message bar. Without a ticket it creates one; with one it edits it.
class TicketFormPage : public QWidget {
    Q_OBJECT
public:
    ~TicketFormPage() override;

    AddTicketCubit *cubit() const { return cubit_; }
    const ticket_form::Values &values() const { return values_; }
    // Tests pick dates without the calendar.
    void setDatePicker(CrmDatePicker picker) { datePicker_ = std::move(picker); }

    // The control's input (CrmTextInput, CrmSelectInput or CrmDateInput), or its loading row.
    QWidget *input(ticket_form::Control control) const { return inputs_.value(control); }
    QString messageOf(ticket_form::Control control) const { return messages_.value(control); }
    CrmFilledButton *submitButton() const { return submit_; }
    QScrollArea *formScroll() const { return scroll_; }
    void submit();
    void pickDueDate();

protected:
    // compact: one column of sections under the opener's own title bar, with a full-width Save.
    TicketFormPage(std::optional<Ticket> ticket, std::function<void()> onClose, std::function<void()> onSaved,
                   QWidget *parent, bool compact = false);

private:
    void render();
    void rebuildForm();
    void arrangeCompact(QVBoxLayout *column, const std::function<QWidget *(ticket_form::Control)> &control);
    QWidget *buildHeader();
    QWidget *buildFooter();
    QWidget *buildIdCard(QWidget *parent);
    QWidget *section(const QString &title, CrmIcon icon, QWidget *parent, QVBoxLayout **body);
    QWidget *textControl(ticket_form::Control control, QWidget *parent);
    QWidget *lookupControl(ticket_form::Control control, QWidget *parent);
    QWidget *ownerControl(QWidget *parent);
    QWidget *dueDateControl(QWidget *parent);
    QString formSignature() const;
    void reactToOutcome();

    std::optional<Ticket> ticket_;
    bool compact_;
    std::function<void()> onClose_;
    std::function<void()> onSaved_;
    AddTicketCubit *cubit_;
    ticket_form::Values values_;
    bool ownerPicked_ = false;
    bool wasBusy_ = false;
    QHash<ticket_form::Control, QString> messages_;
    QHash<ticket_form::Control, QWidget *> inputs_;
    QScrollArea *scroll_ = nullptr;
    QWidget *form_ = nullptr;
    CrmFilledButton *submit_ = nullptr;
    CrmDatePicker datePicker_ = pickDateWithCalendar;
};

// The ticket edit page of the compact screens: the edit form in one column of sections, with Save beneath.
class CompactEditTicketForm : public TicketFormPage {
    Q_OBJECT
public:
    CompactEditTicketForm(const Ticket &ticket, std::function<void()> onClose, std::function<void()> onSaved,
                          QWidget *parent = nullptr)
        : TicketFormPage(ticket, std::move(onClose), std::move(onSaved), parent, true) {}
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
