#pragma once

#include "Features/crm_features/shared/data/crm_lookup.h"
#include "Features/crm_features/shared/data/crm_message.h"
#include "Features/crm_features/shared/data/crm_paging.h"
#include "Features/crm_features/shared/data/crm_record.h"

#include <QList>

// A lead status or look-up: {id, name, created_at, updated_at, deleted_at, icon, color, company_id,
// system_name}. Look-up lists built here hold only id and name.
class LeadStatus : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static LeadStatus fromJson(const Json &json);
    static LeadStatus of(int64_t id, const QString &name);

    std::optional<int64_t> id() const { return integer("id"); }
    std::optional<QString> name() const { return text("name"); }
    std::optional<QString> color() const { return text("color"); }
};

// One row of the leads list, its 44 keys in the server's order.
class Lead : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();
    static Lead fromJson(const Json &json);
    // A lead known only by its id.
    static Lead withId(int64_t id);

    std::optional<int64_t> id() const { return integer("id"); }
    std::optional<QString> fullName() const { return text("full_name"); }
    std::optional<QString> phone() const { return text("phone"); }
    std::optional<QString> mobile() const { return text("mobile"); }
    std::optional<int64_t> leadStatusId() const { return integer("lead_status_id"); }
};

// One page object of the leads list: the paging keys with paginator links around its rows, then three
// page-level look-ups. The leads copy of the contacts' PaginationData.
class LeadsPaginationData : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();
    static LeadsPaginationData fromJson(const Json &json);

    std::optional<int64_t> currentPage() const { return integer("current_page"); }
    std::optional<int64_t> lastPage() const { return integer("last_page"); }
    std::optional<QString> nextPageUrl() const { return text("next_page_url"); }
    std::optional<int64_t> total() const { return integer("total"); }
    QList<Lead> data() const { return crm::recordsOf<Lead>(value("data")); }
};

// The answer of GET "/leads": the paged list envelope with paginator links and page-level look-ups.
class LeadsResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static LeadsResponse fromJson(const Json &json);

    // Every page object as read; the server sends one.
    QList<LeadsPaginationData> pages() const { return crm::recordsOf<LeadsPaginationData>(value("data")); }
    std::optional<Message> message() const { return recordAt<Message>("message"); }
    // The rows of the first page object; empty without one.
    QList<Lead> leads() const;
    CrmPageInfo pageInfo() const { return CrmPageInfo::fromEnvelope(json_); }
};

// The answer of GET "/leads/all-statuses" and of GET "/contacts/all-statuses".
class LeadsStatusResponse : public CrmLookupAnswer {
public:
    using CrmLookupAnswer::CrmLookupAnswer;
    static LeadsStatusResponse fromJson(const Json &json) { return LeadsStatusResponse(read(json)); }

    std::optional<LeadStatusData> data() const { return recordAt<LeadStatusData>("data"); }
};
