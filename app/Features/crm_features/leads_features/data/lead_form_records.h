#pragma once

#include "Features/crm_features/shared/data/crm_lookup.h"
#include "Features/crm_features/shared/data/crm_record.h"

// The answer of POST "/leads/create": {status, data: the created lead (38 keys), message {message}, errors}.
class AddLeadResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static AddLeadResponse fromJson(const Json &json);
};

// The answer of POST "/leads/update/" + id: {status, data: the updated lead (39 keys), message, errors}.
class LeadsUpdateResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static LeadsUpdateResponse fromJson(const Json &json);
};

// The answer of GET "/all-owned-by": {status, data: {user: {Users: key → name, Groups: key → name}}, ...},
// users and groups apart, each in the server's order.
class OwendByResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static OwendByResponse fromJson(const Json &json);

    crm::TextEntries users() const { return group("Users"); }
    crm::TextEntries groups() const { return group("Groups"); }

private:
    crm::TextEntries group(const char *key) const;
};

// The answer of GET "/all-countries".
class CountryResponse : public CrmLookupAnswer {
public:
    using CrmLookupAnswer::CrmLookupAnswer;
    static CountryResponse fromJson(const Json &json) { return CountryResponse(read(json)); }
};

// The answer of GET "/all-languages".
class LanguageResponse : public CrmLookupAnswer {
public:
    using CrmLookupAnswer::CrmLookupAnswer;
    static LanguageResponse fromJson(const Json &json) { return LanguageResponse(read(json)); }
};
