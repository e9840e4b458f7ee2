#pragma once

#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/tickets_features/logic/compact_ticket_form.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class CrmFilledButton;
namespace crm_section {
class LateWrites;
}
class QScrollArea;
class QStackedLayout;

// The compact edit form of one ticket: five sections in one scrolling column with Save beneath, the loading
// view until contacts, owners, statuses and the metadata are in, and the load error with Retry. It makes and
// closes its own form state holder and reports the update in the window's message bar. The fields are made once;
// an answer that arrives later changes only the field it serves.
class EditTicketForm : public QWidget {
    Q_OBJECT
public:
    EditTicketForm(const Ticket &ticket, std::function<void()> onSaved, QWidget *parent = nullptr);
    ~EditTicketForm() override;

    AddTicketCubit *cubit() const { return cubit_; }
    const compact_ticket_form::Holders &holders() const { return holders_; }
    // A CrmTextInput or CrmSelectInput; none while the field is not shown.
    QWidget *input(compact_ticket_form::Field field) const;
    QString messageOf(compact_ticket_form::Field field) const { return messages_.value(field); }
    CrmFilledButton *saveButton() const { return save_; }
    // "loading", "error" or "form".
    QString bodyKind() const { return kind_; }
    // Tests pick dates without the calendar.
    void setDatePicker(CrmDatePicker picker) { datePicker_ = std::move(picker); }
    void pickDueDate();
    void save();
    // An update still running when the form goes is reported by section, which then calls reload.
    void reportLateWritesTo(QWidget *section, std::function<void()> reload);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The form's loads; the leads and the contacts only with the right to browse them.
    void startLoads();
    // Whether the agent may list the records field chooses from (only the lead and the contact need a right).
    bool mayBrowse(compact_ticket_form::Field field) const;
    void render();
    void buildForm();
    void refreshField(compact_ticket_form::Field field);
    QWidget *buildField(compact_ticket_form::Field field, QWidget *parent);
    QWidget *buildTextField(compact_ticket_form::Field field, QWidget *parent);
    QWidget *buildChoiceField(compact_ticket_form::Field field, QWidget *parent);
    void showMessages();
    void reactToOutcome();

    Ticket ticket_;
    std::function<void()> onSaved_;
    AddTicketCubit *cubit_;
    compact_ticket_form::Holders before_; // as the form showed them when it opened
    compact_ticket_form::Holders holders_;
    bool ownerPicked_ = false;
    bool wasUpdating_ = false;
    bool loadsStarted_ = false;
    QHash<compact_ticket_form::Field, QString> messages_;
    QHash<compact_ticket_form::Field, QWidget *> inputs_;
    QStackedLayout *stack_;
    QWidget *status_ = nullptr; // the loading or error view
    QScrollArea *scroll_;
    CrmFilledButton *save_ = nullptr;
    QString kind_;
    CrmDatePicker datePicker_ = pickDateWithCalendar;
    crm_section::LateWrites *lateWrites_;
};
