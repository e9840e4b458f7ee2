#pragma once

#include "Features/crm_features/contacts_features/data/contact_fields_meta.h"
#include "Features/crm_features/leads_features/data/lead_form_records.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/shared/data/crm_record.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What the contact add, edit and details pages show: the form's fields and rules, the contact, five look-up
// lists, and the create and update requests, each with its own busy flag and error text. The success flags
// are one-shot signals for the pages: true after a success until the next request of the same kind.
struct AddContactState {
    QList<ContactFieldMeta> contactFields;
    QList<ContactFieldRule> contactRules;
    bool isLoadingContactFields = false;
    QString contactFieldsError;
    // The last field request failed, also when its failure carried no text.
    bool contactFieldsFailed = false;
    std::optional<Json> contactData;
    bool isLoadingContact = false;
    QString contactError;
    QList<LeadStatus> leadStatuses;
    bool isLoadingStatuses = false;
    QString statusError;
    QList<LeadStatus> leadSources;
    bool isLoadingSource = false;
    QString sourceError;
    QList<LeadStatus> leadLanguages;
    bool isLoadingLanguages = false;
    QString languageError;
    QList<LeadStatus> leadCountries;
    bool isLoadingCountries = false;
    QString countryError;
    std::optional<OwendByResponse> leadOwners;
    bool isLoadingOwners = false;
    QString ownerError;
    bool isAddingContactEmbedded = false;
    bool addContactEmbeddedSuccess = false;
    QString addContactEmbeddedError;
    bool isUpdatingContact = false;
    bool updateContactSuccess = false;
    QString updateContactError;

    static AddContactState initial() { return {}; }
};

// The state holder behind the contact form pages. Every operation reads the session anew, publishes only
// while the holder is open, and never throws. Once a contact with fields of its own has arrived, the form
// works with those fields, whether the field descriptions answer before or after it; until then it works
// with the descriptions. The contact's own fields carry its values, which the descriptions do not.
class AddContactCubit : public Cubit<AddContactState> {
public:
    explicit AddContactCubit(QObject *parent = nullptr) : Cubit(AddContactState::initial(), parent) {}

    QCoro::Task<void> fetchContactFields();
    QCoro::Task<void> fetchContactStatuses();
    QCoro::Task<void> fetchContactSource();
    QCoro::Task<void> fetchLeadLanguages();
    QCoro::Task<void> fetchCountries();
    QCoro::Task<void> fetchLeadOwners();
    QCoro::Task<void> fetchContact(int64_t id);
    QCoro::Task<void> addContactEmbeddedWithData(Json fields);
    // fields: what the agent changed, a null for each key the agent emptied, which the server then clears.
    // Refused with contactNotLoadedText (busy, then settled with the text) until fetchContact has brought
    // this contact: the form the agent edits shows the stored contact.
    QCoro::Task<void> updateContactWithData(int64_t id, Json fields);
    // fetchContact has brought the contact with this id.
    bool hasContact(int64_t id) const { return loadedContactId_ == id; }

    static inline const QString contactNotLoadedText =
        QStringLiteral("The contact has not been loaded. Reload it before saving.");

    struct Operation;

private:
    template <typename T, typename Call, typename Apply>
    QCoro::Task<void> run(const Operation &operation, Call call, Apply apply);
    // The look-up list of an answer's "user" map, or the list unchanged when the answer has none.
    static void applyLookup(QList<LeadStatus> &list, const std::optional<crm::TextEntries> &entries);

    QCoro::Task<void> refuse(const Operation &operation, QString error);

    bool fieldsFromContact_ = false;
    std::optional<int64_t> loadedContactId_; // the id whose contact contactData holds
};
