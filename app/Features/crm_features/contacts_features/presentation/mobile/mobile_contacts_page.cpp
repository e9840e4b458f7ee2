/*
 * Draws two contact screens for a narrow window: a list of cards and the details of one contact.
 * Each page creates a cubit that holds its state; a state change calls render(), which builds a
 * complete model from that state and hands it to the widget made inside scaffoldPage(). User
 * actions come back as callbacks stored in the binding, the cards or the details widget. Adding
 * and editing run as detached coroutines that wait for the form to close and then ask the cubit
 * for its rows again. Permissions and phone visibility are read anew on each render, so they are
 * not kept as members.
 */
#include "Features/crm_features/contacts_features/presentation/mobile/mobile_contacts_page.h"

#include "Features/crm_features/contacts_features/logic/add_contact_cubit.h"
#include "Features/crm_features/contacts_features/logic/display_contacts_cubit.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_add_contact_page.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_edit_contact_page.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/shared/presentation/compact_crm_list.h"
#include "Features/crm_features/shared/presentation/crm_detail_scaffold.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "core/utils/run_detached.h"

#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

QString contactCardTitle(const Contact &contact, bool showPhones) {
    const Json &row = contact.toJson();
    // Blank parts are filtered out before joining, so a contact with only the first name "Ana"
    // gives "Ana", without a trailing space, and one with neither name gives an empty string.
    const QString names =
        QStringList{contact.firstName().value_or(QString()).trimmed(), contact.lastName().value_or(QString()).trimmed()}
            .filter(QRegularExpression(QStringLiteral("\\S")))
            .join(QLatin1Char(' '));
    // The title candidates are the row's index entries, then the full name and the joined names.
    // The last argument is the negated flag: this helper is told to hide phones, not to show them.
    return crm_compact::recordTitle(crm_compact::indexEntriesOf(row), {contact.fullName().value_or(QString()), names},
                                    QStringLiteral("Unnamed contact"), !showPhones);
}

QList<crm_compact::CardField> contactCardLines(const Contact &contact, bool showPhones) {
    const Json &row = contact.toJson();
    // The first index entry is left out of the lines because contactCardTitle() already offers it
    // for the title. With one entry or none, mid(1) is empty, which leads to the fixed keys below.
    QList<crm_compact::CardField> lines =
        crm_compact::buildCardFieldsFromIndex(crm_compact::indexEntriesOf(row).mid(1), !showPhones);
    if (!lines.isEmpty())
        return lines;
    QList<std::pair<const char *, QString>> keys;
    // The "phone" label stays the same whichever key supplies the number: "phone" if the contact
    // has one, otherwise "mobile". With phones hidden neither key is added, so the fallback lines
    // start at the email.
    if (showPhones)
        keys << std::pair<const char *, QString>(contact.phone() ? "phone" : "mobile", QStringLiteral("phone"));
    keys << std::pair<const char *, QString>("email", QStringLiteral("email"))
         << std::pair<const char *, QString>("job_title", QStringLiteral("job title"))
         << std::pair<const char *, QString>("department", QStringLiteral("department"));
    return crm_compact::fallbackCardFields(row, keys);
}

} // namespace

MobileContactsPage::MobileContactsPage(QWidget *parent) : QWidget(parent), cubit_(new DisplayContactsCubit(this)) {
    setObjectName(QStringLiteral("MobileContactsPage"));
    CompactCrmList::Binding binding =
        recordListTexts(QStringLiteral("contacts"), QStringLiteral("Tap the + button to add your first contact."));
    bindListActions(binding, static_cast<CrmListCubit<Contact, ContactsResponse> *>(cubit_));
    // The binding is copied into the scaffold's lambda below, so each action has to be set before
    // that point; a later change would not reach the list.
    binding.add = [this] { addContact(); };
    crm_compact::scaffoldPage(this, nullptr, [this, binding](QWidget *parent) {
        list_ = new CompactCrmList(crm_compact::Palette::contacts(), binding, parent);
        return list_;
    });
    connect(cubit_, &CubitBase::stateChanged, this, &MobileContactsPage::render);
    // The signal reports only later changes, so the initial state is drawn by hand.
    render();
}

// The cubit is closed in the destructor body, while the page's own members still exist.
MobileContactsPage::~MobileContactsPage() { cubit_->close(); }

void MobileContactsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Cards are built for the permissions of the moment, so a permission change must trigger a
    // render, and so must each new showing of the page.
    crm_compact::followPermissions(this, [this] { render(); });
    render();
}

void MobileContactsPage::render() {
    const DisplayContactsState &state = cubit_->state();
    const bool showPhones = crmShouldShowPhones();
    CompactCrmList::Model model = listModelOf(state, crm_page::hasPermission(this, QStringLiteral("contacts.create")));
    const bool canEdit = crm_page::hasPermission(this, QStringLiteral("contacts.update"));
    const bool canDelete = crm_page::hasPermission(this, QStringLiteral("contacts.destroy"));
    // The key spells out what the cards are built from: three flags as digits, then the JSON of
    // each row. Phones shown, editing allowed and deleting not allowed starts it with "110". A
    // changed flag or row therefore gives a different key.
    model.cardsKey = QStringLiteral("%1%2%3").arg(showPhones).arg(canEdit).arg(canDelete);
    QPointer<MobileContactsPage> self(this);
    for (const Contact &contact : state.filteredRows) {
        const Json &row = contact.toJson();
        model.cardsKey += QString::fromStdString(row.dump());
        const std::optional<int64_t> id = contact.id();
        const QString title = contactCardTitle(contact, showPhones);
        CompactCrmList::Card card = recordCard(
            this, row, id, title, contactCardLines(contact, showPhones),
            {QStringLiteral("contact_"), "contact_status", QStringLiteral("Call contact"), QColor(0x10, 0xB9, 0x81)},
            canEdit);
        // The contact is captured by value, since the loop's reference points into the cubit's
        // state and the callback runs later.
        card.actions.edit = [self, contact] {
            if (self)
                self->editContactCard(contact);
        };
        // Tap and swipe address the contact by its id, so a row without one gets neither gesture.
        if (id) {
            card.actions.gestures.tap = [self, id, title] {
                if (self)
                    self->openDetails(*id, title);
            };
            if (canDelete)
                card.actions.gestures.swipe =
                    swipeToDelete(this, QString::number(*id), [](QWidget *page, QString idText) {
                        return WindowsContactsView::confirmDelete(
                            page, static_cast<MobileContactsPage *>(page)->cubit(), std::move(idText));
                    });
        }
        model.cards << card;
    }
    // render() may be called while the scaffold has not yet set list_.
    if (list_)
        list_->show(model);
}

void MobileContactsPage::addContact() {
    if (!crm_page::hasPermission(this, QStringLiteral("contacts.create")))
        return;
    // The page goes in as a parameter, not as a capture: parameters are copied into the coroutine
    // frame, while captures would die with the temporary lambda at the first suspension.
    runDetached([](QPointer<MobileContactsPage> self) -> QCoro::Task<void> {
        QCoro::Task<void> shown = showAddContactDialog(self);
        co_await std::move(shown);
        // The page may have been destroyed while the dialog was open. The task carries no result,
        // so the rows are fetched again whether a contact was added or the dialog was just closed.
        if (self)
            runDetached(self->cubit()->fetchLeads(1));
    }(this));
}

void MobileContactsPage::editContactCard(const Contact &contact) {
    // Checked again on the click, because the card may have been built before the permission
    // changed.
    if (!crm_page::hasPermission(this, QStringLiteral("contacts.update")))
        return;
    // The contact is copied into the coroutine frame, so the caller's reference need not outlive
    // the open panel.
    runDetached([](QPointer<MobileContactsPage> self, Contact contact) -> QCoro::Task<void> {
        QCoro::Task<void> shown = editContact(self, std::move(contact));
        co_await std::move(shown);
        if (self)
            runDetached(self->cubit()->fetchLeads(1));
    }(this, contact));
}

void MobileContactsPage::openDetails(int64_t id, const QString &title) {
    // The card's title travels along as the heading to show until the record supplies a name.
    crm_compact::pushPage(this, [id, title] { return new ContactDetailsPage(id, title); });
}

ContactDetailsPage::ContactDetailsPage(int64_t contactId, std::optional<QString> fallbackTitle, QWidget *parent)
    : QWidget(parent), contactId_(contactId), fallbackTitle_(std::move(fallbackTitle)),
      cubit_(new AddContactCubit(this)) {
    setObjectName(QStringLiteral("ContactDetailsPage"));
    QPointer<AddContactCubit> cubit(cubit_);
    crm_compact::scaffoldPage(this, nullptr, [this, cubit, contactId](QWidget *parent) {
        scaffold_ = new CrmDetailScaffold(
            crm_compact::Palette::contacts(),
            [cubit, contactId] {
                // The callback captures the guarded cubit and the id, not the page, so it does
                // nothing once the cubit is gone.
                if (cubit)
                    runDetached(cubit->fetchContact(contactId));
            },
            parent);
        return scaffold_;
    });
    // Connected before the fetch, because a QCoro task runs at once up to its first suspension and
    // could change the state there.
    connect(cubit_, &CubitBase::stateChanged, this, &ContactDetailsPage::render);
    runDetached(cubit_->fetchContact(contactId_));
    render();
}

ContactDetailsPage::~ContactDetailsPage() { cubit_->close(); }

void ContactDetailsPage::render() {
    const AddContactState &state = cubit_->state();
    const std::optional<Json> &record = state.contactData;
    const bool showPhones = crmShouldShowPhones();
    // Finds the first described field with this key that yields a value; a matching field without
    // one does not end the search.
    auto described = [&](const char *key) -> std::optional<QString> {
        for (const ContactFieldMeta &field : state.contactFields)
            if (field.key == QLatin1String(key))
                if (auto value = crm_compact::fieldValue(field, record))
                    return value;
        return std::nullopt;
    };
    std::optional<QString> name = crm_compact::memberText(record, "full_name");
    if (!name)
        name = described("full_name");
    CrmDetailScaffold::Inputs in;
    // The heading falls from the record's "full_name" to the described field, then the title given
    // by the opener, then the fixed text.
    in.title = name.value_or(fallbackTitle_.value_or(QStringLiteral("Contact Details")));
    in.avatarText = in.title;
    const std::optional<QString> job = crm_compact::memberText(record, "job_title");
    const std::optional<QString> department = crm_compact::memberText(record, "department");
    // A job "Engineer" in department "Sales" reads "Engineer · Sales". With one of them missing
    // the other stands alone; with both missing the email is used, then the fixed text.
    if (job && department)
        in.subtitle = *job + QStringLiteral(" \u00B7 ") + *department;
    else
        in.subtitle = job ? *job
                          : department.value_or(
                                crm_compact::memberText(record, "email").value_or(QStringLiteral("Contact profile")));
    if (record) {
        // The presence of the key decides, not its value: a null "contact_status" still keeps
        // "lead_status" from being used.
        const char *statusKey = record->contains("contact_status") ? "contact_status" : "lead_status";
        in.statusLabel = crm_compact::statusName(*record, statusKey).value_or(QString());
        in.statusColor = crm_compact::colorOf(crm_compact::statusColorText(*record, statusKey));
    }
    const QString phone = crm_compact::memberText(record, "phone")
                              .value_or(crm_compact::memberText(record, "mobile").value_or(QString()));
    // With numbers hidden the details offer no way to call: the number only ever reaches the Call action
    // through the one that shows it.
    if (showPhones)
        in.visiblePhone = phone;
    in.email = crm_compact::memberText(record, "email").value_or(QString());
    // Uses only a name found in the data, so the title's fallback texts are never passed on as the
    // name of the person called.
    in.callName = name.value_or(QString());
    // Takes the flag as it is, unlike the card helpers above, which take its negation.
    in.panels = crm_compact::buildPanels(state.contactFields, record, showPhones);
    in.isLoading = state.isLoadingContact;
    // Content is judged by the described fields, so a record that arrives without them does not
    // count as content.
    in.hasContent = !state.contactFields.isEmpty();
    in.errorText = state.contactError;
    if (scaffold_)
        scaffold_->show(in);
}
