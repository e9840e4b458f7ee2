#pragma once

#include "Features/crm_features/contacts_features/data/contacts_response.h"

#include <QPointer>
#include <QWidget>

class AddContactCubit;
class CompactCrmList;
class CrmDetailScaffold;
class DisplayContactsCubit;

// The contacts list for a narrow window: header, search, status chips and one card per contact, with pull
// to refresh, paging, swipe to delete, the side-panel add and edit forms, a call button per card and the
// details page on a tap. The screen of the route "/displayContacts".
class MobileContactsPage : public QWidget {
public:
    explicit MobileContactsPage(QWidget *parent = nullptr);
    ~MobileContactsPage() override;

    DisplayContactsCubit *cubit() const { return cubit_; }
    CompactCrmList *list() const { return list_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void addContact();
    void editContactCard(const Contact &contact);
    void openDetails(int64_t id, const QString &title);

    DisplayContactsCubit *cubit_;
    CompactCrmList *list_ = nullptr;
};

// The read-only details of one contact, from the record and its described fields.
class ContactDetailsPage : public QWidget {
public:
    ContactDetailsPage(int64_t contactId, std::optional<QString> fallbackTitle, QWidget *parent = nullptr);
    ~ContactDetailsPage() override;

    AddContactCubit *cubit() const { return cubit_; }
    CrmDetailScaffold *scaffold() const { return scaffold_; }

private:
    void render();

    int64_t contactId_;
    std::optional<QString> fallbackTitle_;
    AddContactCubit *cubit_;
    CrmDetailScaffold *scaffold_ = nullptr;
};
