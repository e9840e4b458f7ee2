/*
 * Drives the add and edit lead forms: a method hands run a request, the state members it owns and
 * a function that writes the answer into the state. run publishes busy, opens the session's
 * ApiService, awaits the request and publishes either the error or the applied answer. Look-ups go
 * through runLookup instead, which counts the requests still out, since several overlap. Both
 * build on the state as it is when they publish, so overlapping requests do not undo each other's
 * changes.
 */
#include "Features/crm_features/leads_features/logic/lead_form_cubits.h"

#include "Features/crm_features/leads_features/data/lead_form_repos.h"
#include "Features/crm_features/shared/data/crm_lookup.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/data/dial_repo_imp.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "core/networking/api_service.h"
#include "core/utils/run_detached.h"

#include <QPointer>
#include <QStringList>

namespace lead_form_detail {

QList<LeadStatus> lookupList(const std::optional<crm::TextEntries> &entries) {
    QList<LeadStatus> list;
    if (entries)
        for (const CrmLookupItem &item : crmLookupItems(*entries))
            list << LeadStatus::of(item.id, item.name);
    return list;
}

// Missing and null both give nullopt, while an empty string comes back as an empty text, which is
// why addLead tests for both.
std::optional<QString> textIn(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return json::text(*value);
}

// Accepts a JSON integer or a text that is a whole number after trimming: " 42 " gives 42, while
// "" and "4x" give nullopt.
std::optional<int64_t> wholeNumberIn(const Json &object, const char *key) {
    const Json *value = json::field(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<int64_t>();
    bool ok = false;
    const qlonglong number = json::text(*value).trimmed().toLongLong(&ok);
    return ok ? std::optional<int64_t>(number) : std::nullopt;
}

} // namespace lead_form_detail

using lead_form_detail::lookupList;
using lead_form_detail::textIn;
using lead_form_detail::wholeNumberIn;

// The member pointers in Operation let one body serve the different form requests. The lambdas are
// taken by value, so they live in the coroutine and apply can still run after the caller has
// returned. On a closed cubit nothing is published, neither at the start nor when the answer
// comes.
template <typename State>
template <typename T, typename Call, typename Apply>
QCoro::Task<void> LeadFormCubit<State>::run(Operation operation, Call call, Apply apply) {
    if (this->isClosed())
        co_return;
    // Busy, the cleared error and the reset success flag go out in one emission, so the last
    // outcome does not show beside the new request.
    State starting = this->state();
    starting.*operation.busy = true;
    starting.*operation.error = QString();
    if (operation.success)
        starting.*operation.success = false;
    this->emit(std::move(starting));

    // Success passes an empty text and so clears the error; a failure with an empty text leaves
    // the error as it stands.
    auto settled = [operation](State state, const QString &error, bool succeeded) {
        state.*operation.busy = false;
        if (!error.isEmpty() || succeeded)
            state.*operation.error = error;
        if (operation.success)
            state.*operation.success = succeeded;
        return state;
    };
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        this->emit(settled(this->state(), crmMissingSessionText, false));
        co_return;
    }
    // The cubit can be destroyed during the await, so self is tested before isClosed() touches the
    // object.
    QPointer<CubitBase> self(this);
    QCoro::Task<crm::Settled<T>> request = crm::settle(call(*api));
    const crm::Settled<T> outcome = co_await std::move(request);
    if (!self || this->isClosed())
        co_return;
    if (const std::optional<QString> failure = outcome.failureText()) {
        this->emit(settled(this->state(), *failure, false));
        co_return;
    }
    // Read again after the await: a look-up may have published in the meantime, and building on
    // the earlier state would drop its list.
    State next = this->state();
    apply(next, *outcome.value());
    this->emit(settled(std::move(next), QString(), true));
}

// The count goes up only once a session is there, so the early return without one needs no
// matching decrement. Four look-ups started together take loadingLookups to 4, and while the cubit
// stays open each outcome, good or bad, lowers it by one.
template <typename State>
template <typename T, typename Call, typename Apply>
QCoro::Task<void> LeadFormCubit<State>::runLookup(Call call, Apply apply) {
    if (this->isClosed())
        co_return;
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api) {
        State next = this->state();
        next.lookups.lookupError = crmMissingSessionText;
        this->emit(std::move(next));
        co_return;
    }
    State starting = this->state();
    ++starting.lookups.loadingLookups;
    this->emit(std::move(starting));
    QPointer<CubitBase> self(this);
    QCoro::Task<crm::Settled<T>> request = crm::settle(call(*api));
    const crm::Settled<T> outcome = co_await std::move(request);
    if (!self || this->isClosed())
        co_return;
    State next = this->state();
    --next.lookups.loadingLookups;
    if (const std::optional<QString> failure = outcome.failureText())
        next.lookups.lookupError = *failure;
    else
        apply(next.lookups, *outcome.value());
    this->emit(std::move(next));
}

// The four requests run detached and apart, so a failed country list still leaves the owners
// usable. Owners are kept as the whole answer because users and groups are read from it
// separately; the others become lists of id and name.
template <typename State>
void LeadFormCubit<State>::fetchLookups() {
    runDetached(runLookup<OwendByResponse>(
        [](ApiService &api) { return DialRepoImp(api).getOwendBy(); },
        [](LeadFormLookups &lookups, const OwendByResponse &answer) { lookups.leadOwners = answer; }));
    runDetached(runLookup<LeadsStatusResponse>([](ApiService &api) { return DialRepoImp(api).getLeadStatuses(); },
                                               [](LeadFormLookups &lookups, const LeadsStatusResponse &answer) {
                                                   lookups.leadStatuses = lookupList(answer.user());
                                               }));
    runDetached(runLookup<CountryResponse>([](ApiService &api) { return DialRepoImp(api).getCountries(); },
                                           [](LeadFormLookups &lookups, const CountryResponse &answer) {
                                               lookups.leadCountries = lookupList(answer.user());
                                           }));
    runDetached(runLookup<LanguageResponse>([](ApiService &api) { return DialRepoImp(api).getLanguages(); },
                                            [](LeadFormLookups &lookups, const LanguageResponse &answer) {
                                                lookups.leadLanguages = lookupList(answer.user());
                                            }));
}

// fetchLookups is defined in this source file, so callers elsewhere link only if both states are
// instantiated here. run and runLookup are templates of their own, instantiated by the calls in
// this file.
template class LeadFormCubit<AddLeadState>;
template class LeadFormCubit<UpdateLeadState>;

AddLeadCubit::AddLeadCubit(QObject *parent) : LeadFormCubit(AddLeadState{}, parent) {}

QCoro::Task<void> AddLeadCubit::fetchLeads() {
    return run<LeadsResponse>(
        {&AddLeadState::isLoading, &AddLeadState::errorMessage},
        [](ApiService &api) { return AddLeadRepoImp(api).getLeads(); },
        [](AddLeadState &next, const LeadsResponse &answer) {
            next.leadsResponse = answer;
            next.allLeads = answer.leads();
            next.filteredLeads = next.allLeads;
            next.isLoadingMore = false;
            next.currentPage = 1;
            next.hasMoreData = !next.allLeads.isEmpty();
        });
}

QCoro::Task<void> AddLeadCubit::fetchLeadFields() {
    return run<LeadsFieldsResponse>(
        {&AddLeadState::isLoadingLeadFields, &AddLeadState::leadFieldsError},
        [](ApiService &api) { return AddLeadRepoImp(api).getLeadFields(); },
        [](AddLeadState &next, const LeadsFieldsResponse &answer) {
            next.leadFields = answer.data ? answer.data->normalizedCreateUpdateFields() : QList<LeadFieldMeta>();
            next.leadRules = answer.data ? answer.data->rules : QList<LeadFieldRule>();
        });
}

// The object check comes first because writing full_name by key needs an object. The names " Ann "
// and "Lee" compose to "Ann Lee", and a first name alone to "Ann" without the joining space; with
// neither, full_name is left as it was.
QCoro::Task<void> AddLeadCubit::addLead(Json fields) {
    if (!fields.is_object())
        fields = Json::object();
    const std::optional<QString> fullName = textIn(fields, "full_name");
    if (!fullName || fullName->isEmpty()) {
        const QString composed = (textIn(fields, "first_name").value_or(QString()).trimmed() + QLatin1Char(' ') +
                                  textIn(fields, "last_name").value_or(QString()).trimmed())
                                     .trimmed();
        if (!composed.isEmpty())
            fields["full_name"] = composed.toStdString();
    }
    return run<AddLeadResponse>(
        {&AddLeadState::isAddingLead, &AddLeadState::addLeadError, &AddLeadState::addLeadSuccess},
        [fields](ApiService &api) { return DialRepoImp(api).addLead(fields); },
        [fields](AddLeadState &next, const AddLeadResponse &answer) {
            const Json *created = answer.value("data");
            const Lead row =
                newLeadRow(created && created->is_object() ? std::optional<Json>(*created) : std::nullopt, fields);
            // The new row goes first, and both lists get the same rows, which keeps them equal
            // without loading the page again.
            QList<Lead> rows{row};
            rows << next.allLeads;
            next.allLeads = rows;
            next.filteredLeads = std::move(rows);
        });
}

// id, created_at and updated_at come from the server alone, so without a created record the row
// has no id. Text keys are always set, to an empty string if neither side has a value; number keys
// are left out instead. With lead_status_id null in created and "3" in sent, the row gets the
// number 3.
Lead AddLeadCubit::newLeadRow(const std::optional<Json> &created, const Json &sent) {
    static const char *const texts[] = {
        "first_name", "last_name",       "phone",        "email",          "job_title",       "lead_company",
        "website",    "description",     "fax",          "annual_revenue", "no_of_employees", "skype",
        "mobile",     "secondary_email", "twitter",      "facebook",       "addr_street",     "addr_state",
        "addr_city",  "addr_zip",        "capture_date", "birth_date"};
    static const char *const numbers[] = {"lead_status_id", "lead_source_id", "lead_industry_id",
                                          "lead_rating_id", "language_id",    "addr_country_id"};
    const Json server = created.value_or(Json::object());
    Json row = Json::object();
    for (const char *key : {"id", "created_at", "updated_at"})
        if (const Json *value = json::field(server, key); value && !value->is_null())
            row[key] = *value;
    for (const char *key : texts) {
        if (const Json *value = json::field(server, key); value && !value->is_null())
            row[key] = *value;
        else
            row[key] = textIn(sent, key).value_or(QString()).toStdString();
    }
    for (const char *key : numbers) {
        if (const Json *value = json::field(server, key); value && !value->is_null())
            row[key] = *value;
        else if (const auto number = wholeNumberIn(sent, key))
            row[key] = *number;
    }
    // The fallback reads the names from row, not from sent, so it has to come after the loop that
    // sets them.
    if (const Json *value = json::field(server, "full_name"); value && !value->is_null())
        row["full_name"] = *value;
    else
        row["full_name"] =
            (json::text(row["first_name"]) + QLatin1Char(' ') + json::text(row["last_name"])).trimmed().toStdString();
    return Lead::fromJson(row);
}

// leadData keeps its last value when the answer has no lead, but fields and rules are replaced
// either way, with empty lists if there is no data.
QCoro::Task<void> UpdateLeadCubit::fetchLead(int64_t id) {
    return run<GetLeadResponse>(
        {&UpdateLeadState::isLoadingLead, &UpdateLeadState::leadError},
        [id](ApiService &api) { return EditLeadRepoImp(api).getLead(id); },
        [](UpdateLeadState &next, const GetLeadResponse &answer) {
            if (answer.data && answer.data->lead)
                next.leadData = answer.data->lead;
            next.leadFields = answer.data ? answer.data->fields : QList<LeadFieldMetaWithValue>();
            next.leadRules = answer.data ? answer.data->rules : QList<LeadFieldRule>();
        });
}

// Null members are also listed by name: {"fax": null, "phone": "5"} gives cleared = ["fax"]. The
// answer is not stored, so leadData stays as fetchLead left it and only the busy, error and
// success members change.
QCoro::Task<void> UpdateLeadCubit::updateLeadWithData(int64_t id, Json fields) {
    QStringList cleared;
    if (fields.is_object())
        for (const auto &[key, value] : fields.items())
            if (value.is_null())
                cleared << QString::fromStdString(key);
    return run<LeadsUpdateResponse>(
        {&UpdateLeadState::isUpdating, &UpdateLeadState::errorMessage, &UpdateLeadState::updateSuccess},
        [id, fields, cleared](ApiService &api) { return DialRepoImp(api).updateLead(id, fields, cleared); },
        [](UpdateLeadState &, const LeadsUpdateResponse &) {});
}
