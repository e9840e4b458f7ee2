#pragma once

#include "Features/crm_features/leads_features/data/lead_fields_meta.h"
#include "Features/crm_features/leads_features/data/lead_form_records.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The choices the lead forms offer besides the fields' own options: owners for "owned_by", and the
// statuses, countries and languages for selects that come without options.
struct LeadFormLookups {
    QList<LeadStatus> leadStatuses;
    QList<LeadStatus> leadSources;
    QList<LeadStatus> leadIndustries;
    QList<LeadStatus> leadRatings;
    QList<LeadStatus> leadLanguages;
    QList<LeadStatus> leadCountries;
    std::optional<OwendByResponse> leadOwners;
    int loadingLookups = 0; // requests still out
    QString lookupError;
};

struct AddLeadState {
    std::optional<LeadsResponse> leadsResponse;
    QList<Lead> allLeads;
    QList<Lead> filteredLeads; // always the same rows as allLeads
    bool isLoading = false;
    bool isLoadingMore = false;
    bool isAddingLead = false;
    bool addLeadSuccess = false;
    QString errorMessage;
    QString addLeadError;
    int64_t currentPage = 1;
    bool hasMoreData = true;
    LeadFormLookups lookups;
    QList<LeadFieldMeta> leadFields;
    QList<LeadFieldRule> leadRules;
    bool isLoadingLeadFields = false;
    QString leadFieldsError;
};

struct UpdateLeadState {
    bool isUpdating = false;
    bool updateSuccess = false;
    QString errorMessage;
    std::optional<Json> leadData;
    QList<LeadFieldMetaWithValue> leadFields;
    QList<LeadFieldRule> leadRules;
    bool isLoadingLead = false;
    QString leadError;
    LeadFormLookups lookups;
};

// What both lead form holders share: the session read before every request, publication only while open,
// and the look-up lists.
template <typename State>
class LeadFormCubit : public Cubit<State> {
public:
    using Cubit<State>::Cubit;

    // Owners, statuses, countries and languages, each applied as it arrives.
    void fetchLookups();

protected:
    // The members one operation owns in the state; success may be null.
    struct Operation {
        bool State::*busy;
        QString State::*error;
        bool State::*success = nullptr;
    };
    template <typename T, typename Call, typename Apply>
    QCoro::Task<void> run(Operation operation, Call call, Apply apply);
    template <typename T, typename Call, typename Apply>
    QCoro::Task<void> runLookup(Call call, Apply apply);
};

// The add-lead form: the field descriptions and the create. fetchLeads loads page 1 of the leads, so that a
// created lead can be put first among them; its page asks for them only with the right to browse leads.
class AddLeadCubit : public LeadFormCubit<AddLeadState> {
public:
    explicit AddLeadCubit(QObject *parent = nullptr);

    QCoro::Task<void> fetchLeads();
    QCoro::Task<void> fetchLeadFields();
    // fields: key to value; "full_name" is completed from the first and last name when it is missing.
    QCoro::Task<void> addLead(Json fields);

    // The row of a lead just created: the server's values, else those sent.
    static Lead newLeadRow(const std::optional<Json> &created, const Json &sent);
};

// The edit-lead form: one lead with its fields and values, and the update.
class UpdateLeadCubit : public LeadFormCubit<UpdateLeadState> {
public:
    explicit UpdateLeadCubit(QObject *parent = nullptr) : LeadFormCubit(UpdateLeadState{}, parent) {}

    QCoro::Task<void> fetchLead(int64_t id);
    // fields: key to value; a key holding null is sent as null, so the server empties that field.
    QCoro::Task<void> updateLeadWithData(int64_t id, Json fields);
};
