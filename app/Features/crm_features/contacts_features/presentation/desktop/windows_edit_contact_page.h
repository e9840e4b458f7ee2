#pragma once

#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/contacts_features/logic/add_contact_cubit.h"
#include "Features/crm_features/contacts_features/logic/edit_contact_form.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CrmFilledButton;
namespace crm_section {
class LateWrites;
}
class QScrollArea;
class QStackedLayout;

// A contact as its page names it, for an outcome shown once the page has gone: "Contact #7", as the edit page's
// id chip reads; "Add New Contact", the add page's title, before the server has given it an id.
QString contactRecordName(std::optional<int64_t> id);

// The page where an agent edits one contact: fixed sections for the standard keys and the custom fields the
// server describes, all filled from the stored contact as fetched (the list row only names the contact). The
// form shows once that contact has loaded; a failed load offers Retry. It owns its form state holder;
// onClose and onSaved, given by the opener, decide where it goes.
class WindowsEditContactPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int twoColumnWidth = 900;

    WindowsEditContactPage(Contact contact, std::function<void()> onClose, std::function<void()> onSaved,
                           QWidget *parent = nullptr);
    ~WindowsEditContactPage() override;

    AddContactCubit *cubit() const { return cubit_; }
    const edit_contact::EditContactForm &form() const { return form_; }
    CrmFilledButton *updateButton() const { return update_; }
    void setDatePicker(CrmDatePicker picker) { datePicker_ = std::move(picker); }

    // Where an update still running when the page goes reports (see crm_section::LateWrites).
    void reportLateWritesTo(QWidget *section, std::function<void()> reload);
    // Whether the form holds a change the agent made, judged against what it showed; and whether its update runs.
    bool isChanged() const;
    bool isSaving() const { return cubit_->state().isUpdatingContact; }
    QWidget *inputFor(const QString &key) const { return inputs_.value(key); }
    // Section keys per column, top to bottom.
    QList<QStringList> sectionColumns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Shown { nothing, loading, failed, form };

    void render();
    void replaceShown(QWidget *view, Shown shown);
    void rebuildForm();
    QWidget *buildHeader();
    QWidget *buildSection(const edit_contact::FixedSection &section);
    QWidget *buildCustomSection();
    QWidget *buildFixedInput(const edit_contact::FixedField &field, QWidget *parent);
    QWidget *buildCustomInput(const record_form::Field &field, QWidget *parent);
    QWidget *sectionCard(const QString &key, const QString &title, const QList<QWidget *> &rows);
    void updateContact();
    std::optional<QString> messageFor(const QString &key) const;

    Contact contact_;
    std::function<void()> onClose_;
    std::function<void()> onSaved_;
    AddContactCubit *cubit_;
    crm_section::LateWrites *lateWrites_;
    edit_contact::EditContactForm form_;
    QStackedLayout *stack_;
    QWidget *formPage_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    CrmFilledButton *update_ = nullptr;
    CrmDatePicker datePicker_ = pickDateWithCalendar;
    QHash<QString, bool> expanded_;
    QHash<QString, QString> messages_;
    QHash<QString, QPointer<QWidget>> inputs_;
    QList<QStringList> columns_;
    Shown shown_ = Shown::nothing;
    QString failedDetail_;
    bool wasUpdating_ = false;
    int builtColumns_ = 0;
};

// Opens the page for contact in the window's side panel, 700 px wide; both closing and saving close the
// panel. Completes when the panel closes, at once without "contacts.update".
QCoro::Task<void> editContact(QWidget *context, Contact contact);
