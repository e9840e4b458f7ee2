/*
 * Runs the contact form's requests through one coroutine, run, which marks an operation busy,
 * opens an API client, awaits the reply, lets the caller's function write it into the state and
 * then settles the operation. Constants made of member pointers tell run which flags and error
 * text belong to which request. Two members outlast a request: the id of the loaded contact, which
 * an update checks first, and a flag that keeps field descriptions from replacing the contact's
 * own fields. The state is read again after the wait, so requests that overlap keep each other's
 * results.
 */
#include "Features/crm_features/contacts_features/logic/add_contact_cubit.h"

#include "Features/crm_features/contacts_features/data/add_contact_repo_imp.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/data/dial_repo_imp.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "core/networking/api_service.h"

#include <QPointer>

// The members one operation owns in the state.
struct AddContactCubit::Operation {
    bool AddContactState::*busy;
    QString AddContactState::*error;
    // Null for an operation without a success signal, so code that writes through it has to test
    // it first; the same holds for failed.
    bool AddContactState::*success = nullptr;
    bool AddContactState::*failed = nullptr;
};

namespace {

using ContactFormState = AddContactState;
using ContactFormOperation = AddContactCubit::Operation;

// Carries a failed flag, so a page can tell that the request failed even when the error text is
// empty.
const ContactFormOperation fieldsOperation{&ContactFormState::isLoadingContactFields,
                                           &ContactFormState::contactFieldsError, nullptr,
                                           &ContactFormState::contactFieldsFailed};
const ContactFormOperation statusesOperation{&ContactFormState::isLoadingStatuses, &ContactFormState::statusError};
const ContactFormOperation sourcesOperation{&ContactFormState::isLoadingSource, &ContactFormState::sourceError};
const ContactFormOperation languagesOperation{&ContactFormState::isLoadingLanguages, &ContactFormState::languageError};
const ContactFormOperation countriesOperation{&ContactFormState::isLoadingCountries, &ContactFormState::countryError};
const ContactFormOperation ownersOperation{&ContactFormState::isLoadingOwners, &ContactFormState::ownerError};
const ContactFormOperation contactOperation{&ContactFormState::isLoadingContact, &ContactFormState::contactError};
const ContactFormOperation createOperation{&ContactFormState::isAddingContactEmbedded,
                                           &ContactFormState::addContactEmbeddedError,
                                           &ContactFormState::addContactEmbeddedSuccess};
const ContactFormOperation updateOperation{&ContactFormState::isUpdatingContact, &ContactFormState::updateContactError,
                                           &ContactFormState::updateContactSuccess};

// Works on its own copy of the state and returns it for emit. A success passes an empty error,
// which wipes the text of an earlier failure.
ContactFormState settledContactForm(ContactFormState state, const ContactFormOperation &operation, const QString &error,
                                    bool succeeded) {
    // The dot binds tighter than .*, so this reads as state.*(operation.busy).
    state.*operation.busy = false;
    state.*operation.error = error;
    if (operation.success)
        state.*operation.success = succeeded;
    if (operation.failed)
        state.*operation.failed = !succeeded;
    return state;
}

} // namespace

// T is the response type, call starts the request on the API client it is given, and apply writes
// the answer into a copy of the state. Each path that emits the busy state also emits a settled
// one, unless the holder is closed or destroyed during the wait.
template <typename T, typename Call, typename Apply>
QCoro::Task<void> AddContactCubit::run(const Operation &operation, Call call, Apply apply) {
    if (isClosed())
        co_return;
    ContactFormState starting = state();
    starting.*operation.busy = true;
    starting.*operation.error = QString();
    if (operation.success)
        starting.*operation.success = false;
    if (operation.failed)
        starting.*operation.failed = false;
    emit(std::move(starting));

    // Held in the coroutine frame until the request has ended, because call receives only a
    // reference to the service.
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        emit(settledContactForm(state(), operation, crmMissingSessionText, false));
        co_return;
    }
    // The holder can be destroyed while the request is pending; this pointer then turns null.
    QPointer<AddContactCubit> self(this);
    QCoro::Task<crm::Settled<T>> request = crm::settle(call(*api));
    const crm::Settled<T> outcome = co_await std::move(request);
    // Has to come before any use of a member after the wait, with self tested first because
    // isClosed() is itself called on the holder.
    if (!self || isClosed())
        co_return;
    std::optional<QString> failure = outcome.failureText();
    if (!failure) {
        try {
            // A fresh copy of the state: it includes what other operations published during the
            // wait, and if apply throws, its half-made changes to the copy are dropped and the
            // failure is settled below.
            ContactFormState next = state();
            apply(next, *outcome.value());
            emit(settledContactForm(std::move(next), operation, QString(), true));
            co_return;
        } catch (...) {
            failure = QStringLiteral("Unexpected error: ") + crm::errorTextOf(std::current_exception());
        }
    }
    emit(settledContactForm(state(), operation, *failure, false));
}

// Settles an operation as failed without opening the API or sending a request.
QCoro::Task<void> AddContactCubit::refuse(const Operation &operation, QString error) {
    if (isClosed())
        co_return;
    // Busy, then settled: a page that waits for the end of its request sees the refusal as that end.
    ContactFormState starting = state();
    starting.*operation.busy = true;
    if (operation.success)
        starting.*operation.success = false;
    emit(std::move(starting));
    emit(settledContactForm(state(), operation, error, false));
}

// An answer without entries keeps the old list, while one with an empty map empties it.
void AddContactCubit::applyLookup(QList<LeadStatus> &list, const std::optional<crm::TextEntries> &entries) {
    if (!entries)
        return;
    // Without this, fetching the same look-up twice would list its items twice.
    list.clear();
    for (const CrmLookupItem &item : crmLookupItems(*entries))
        list << LeadStatus::of(item.id, item.name);
}

QCoro::Task<void> AddContactCubit::fetchContactFields() {
    return run<ContactsFieldsResponse>(
        fieldsOperation, [](ApiService &api) { return AddContactRepoImp(api).getContactFields(); },
        [this](ContactFormState &next, const ContactsFieldsResponse &answer) {
            // Tested when the answer arrives, not when the request is sent, so a contact that
            // overtakes the descriptions still wins. The operation settles as a success either
            // way.
            if (fieldsFromContact_) // the contact's own fields decide the form
                return;
            // An answer without data empties both the fields and the rules.
            next.contactFields = answer.data ? answer.data->normalizedCreateUpdateFields() : QList<ContactFieldMeta>();
            next.contactRules = answer.data ? answer.data->rules : QList<ContactFieldRule>();
        });
}

QCoro::Task<void> AddContactCubit::fetchContactStatuses() {
    return run<LeadsStatusResponse>(
        statusesOperation, [](ApiService &api) { return AddContactRepoImp(api).getContactsStatus(); },
        [](ContactFormState &next, const LeadsStatusResponse &answer) {
            applyLookup(next.leadStatuses, answer.user());
        });
}

QCoro::Task<void> AddContactCubit::fetchContactSource() {
    return run<LeadsSourceResponse>(
        sourcesOperation, [](ApiService &api) { return AddContactRepoImp(api).getLeadSource(); },
        [](ContactFormState &next, const LeadsSourceResponse &answer) {
            applyLookup(next.leadSources, answer.user());
        });
}

QCoro::Task<void> AddContactCubit::fetchLeadLanguages() {
    return run<LanguageResponse>(
        languagesOperation, [](ApiService &api) { return DialRepoImp(api).getLanguages(); },
        [](ContactFormState &next, const LanguageResponse &answer) { applyLookup(next.leadLanguages, answer.user()); });
}

QCoro::Task<void> AddContactCubit::fetchCountries() {
    return run<CountryResponse>(
        countriesOperation, [](ApiService &api) { return DialRepoImp(api).getCountries(); },
        [](ContactFormState &next, const CountryResponse &answer) { applyLookup(next.leadCountries, answer.user()); });
}

QCoro::Task<void> AddContactCubit::fetchLeadOwners() {
    return run<OwendByResponse>(
        ownersOperation, [](ApiService &api) { return DialRepoImp(api).getOwendBy(); },
        [](ContactFormState &next, const OwendByResponse &answer) { next.leadOwners = answer; });
}

// Can settle without an error and still bring no contact, so hasContact, not an empty error text,
// tells whether the contact is there.
QCoro::Task<void> AddContactCubit::fetchContact(int64_t id) {
    return run<GetContactResponse>(
        contactOperation, [id](ApiService &api) { return AddContactRepoImp(api).getContact(id); },
        [this, id](ContactFormState &next, const GetContactResponse &answer) {
            if (!answer.data)
                return;
            // The contact and its id change together. If contact 7 is loaded and the answer for 8
            // holds no contact, both stay with 7, and an update of 8 is refused.
            if (answer.data->contact) {
                next.contactData = answer.data->contact;
                loadedContactId_ = id;
            }
            // A contact without fields of its own leaves the descriptions in charge. Once set, the
            // flag is not reset for the life of this holder.
            if (!answer.data->fields.isEmpty()) {
                next.contactFields = answer.data->fields;
                next.contactRules = answer.data->rules;
                fieldsFromContact_ = true;
            }
        });
}

// The answer's body is not used: run's success flag and error text carry the outcome.
QCoro::Task<void> AddContactCubit::addContactEmbeddedWithData(Json fields) {
    return run<AddContactResponse>(
        createOperation, [fields](ApiService &api) { return AddContactRepoImp(api).addContactWithData(fields); },
        [](ContactFormState &, const AddContactResponse &) {});
}

QCoro::Task<void> AddContactCubit::updateContactWithData(int64_t id, Json fields) {
    // An empty optional differs from every id, so this also refuses when no contact has been
    // loaded at all.
    if (loadedContactId_ != id)
        return refuse(updateOperation, contactNotLoadedText);
    // The null keys are passed by name as well as staying in fields: {"email": null, "city":
    // "Rome"} gives cleared = ["email"].
    QStringList cleared;
    if (fields.is_object())
        for (const auto &[key, value] : fields.items())
            if (value.is_null())
                cleared << QString::fromStdString(key);
    // A successful update leaves contactData as it was fetched; showing the stored result takes
    // another fetchContact.
    return run<AddContactResponse>(
        updateOperation,
        [id, fields, cleared](ApiService &api) {
            return AddContactRepoImp(api).updateContactWithData(fields, id, cleared);
        },
        [](ContactFormState &, const AddContactResponse &) {});
}
