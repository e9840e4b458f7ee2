#pragma once

#include "Features/crm_features/shared/data/crm_record.h"

#include <QList>

#include <cstdint>
#include <optional>

// The data of a look-up answer: {user: id text → name}, a name sent as a number read as its text.
class CrmLookupData : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();

    // The "user" map in the server's order; absent without one.
    std::optional<crm::TextEntries> user() const;
};

// The data of the statuses answer.
class LeadStatusData : public CrmLookupData {
public:
    using CrmLookupData::CrmLookupData;
    static LeadStatusData fromJson(const Json &json) { return LeadStatusData(crm::readRecord(json, schema())); }
};

// The data of the contact sources answer.
class LeadSourceData : public CrmLookupData {
public:
    using CrmLookupData::CrmLookupData;
    static LeadSourceData fromJson(const Json &json) { return LeadSourceData(crm::readRecord(json, schema())); }
};

// A look-up answer {status, data: {user: id text → name}, message, errors}: statuses, sources, countries,
// languages. A name sent as a number reads as its text; an entry whose name is an object or a list is left out.
class CrmLookupAnswer : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;

    // The "user" map in the server's order; absent when the answer has no data or no "user".
    std::optional<crm::TextEntries> user() const;

protected:
    static Json read(const Json &json);
};

// One entry of a look-up list: the id read from its key, and its name.
struct CrmLookupItem {
    int64_t id = 0;
    QString name;

    friend bool operator==(const CrmLookupItem &, const CrmLookupItem &) = default;
};

// The entries whose key is a decimal integer, in their order; any other key is skipped, never read as id 0.
QList<CrmLookupItem> crmLookupItems(const crm::TextEntries &entries);
