#pragma once

#include "Features/crm_features/contacts_features/data/contact_fields_meta.h"
#include "Features/crm_features/shared/data/crm_lookup.h"
#include "Features/crm_features/shared/data/crm_paging.h"
#include "Features/crm_features/shared/data/crm_record.h"

#include <QList>
#include <QString>

#include <optional>

// Ticket answers are taken whole or not at all: a value of another kind than its key holds (a text id, a
// number where a flag belongs, a row that is no object) makes the whole answer unreadable.

// The status record nested in a ticket.
class TicketStatus : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();
    static TicketStatus fromJson(const Json &json) { return TicketStatus(crm::readRecord(json, schema())); }

    std::optional<int64_t> id() const { return integer("id"); }
    std::optional<QString> name() const { return text("name"); }
};

// One ticket as the list and the create and update answers carry it.
class Ticket : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();
    static Ticket fromJson(const Json &json) { return Ticket(crm::readRecord(json, schema())); }

    std::optional<int64_t> id() const { return integer("id"); }
    std::optional<QString> name() const { return text("name"); }
    std::optional<QString> dueDate() const { return text("due_date"); }
    std::optional<QString> ownedByType() const { return text("owned_by_type"); }
    std::optional<int64_t> ownedById() const { return integer("owned_by_id"); }
    std::optional<int64_t> priorityId() const { return integer("ticket_priority_id"); }
    std::optional<int64_t> statusId() const { return integer("ticket_status_id"); }
    std::optional<int64_t> severityId() const { return integer("ticket_severity_id"); }
    std::optional<int64_t> categoryId() const { return integer("ticket_category_id"); }
    std::optional<QString> description() const { return text("description"); }
    std::optional<QString> resolution() const { return text("resolution"); }
    std::optional<QString> notes() const { return text("notes"); }
    std::optional<QString> createdAt() const { return text("created_at"); }
    std::optional<int64_t> ticketOwnerId() const { return integer("ticket_owner_id"); }
    std::optional<TicketStatus> ticketStatus() const { return recordAt<TicketStatus>("ticket_status"); }
    // The nested status record's name; none without one.
    std::optional<QString> statusName() const;
};

// One page object of the tickets list.
class TicketsPaginationData : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();

    QList<Ticket> data() const { return crm::recordsOf<Ticket>(value("data")); }
};

// The answer of GET "/tickets".
class TicketsResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    // json::JsonError for an answer that is not wholly of the expected shape.
    static TicketsResponse fromJson(const Json &json);

    QList<TicketsPaginationData> pages() const { return crm::recordsOf<TicketsPaginationData>(value("data")); }
    // The rows of the first page object; empty without one.
    QList<Ticket> tickets() const;
    CrmPageInfo pageInfo() const { return CrmPageInfo::fromEnvelope(json_); }
};

// A ticket look-up answer (statuses, priorities, severities, categories): {status, data: {user: id text →
// name}, message, errors}, every name a text.
class TicketLookupAnswer : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static TicketLookupAnswer fromJson(const Json &json);

    // The "user" entries in the server's order; none without "data" or "user".
    std::optional<crm::TextEntries> user() const;
};

// The answer of a ticket create or update: {status, data: the ticket, message, errors}.
class TicketWriteAnswer : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static TicketWriteAnswer fromJson(const Json &json);

    std::optional<Ticket> data() const { return recordAt<Ticket>("data"); }
};

// The ticket form's field metadata has the contact form's shape without panels and rules.
using TicketFieldMeta = ContactFieldMeta;
using TicketFieldOption = ContactFieldOption;
using TicketsFieldsData = ContactsFieldsData;
using TicketsFieldsResponse = ContactsFieldsResponse;

// An option's id: a JSON integer, or a text holding a decimal integer; none otherwise (12.0 included).
std::optional<int64_t> ticketOptionId(const Json &id);

// The create and update body: fifteen keys in a fixed order, each optional.
struct AddTicketRequestBody {
    std::optional<QString> name;
    std::optional<QString> dueDate; // yyyy-MM-dd
    std::optional<QString> ownedBy; // an owner key of the owner look-up
    std::optional<QString> description;
    std::optional<QString> resolution;
    std::optional<QString> notes;
    std::optional<int64_t> contactId;
    std::optional<int64_t> accountId;
    std::optional<int64_t> leadId;
    std::optional<int64_t> parentId;
    std::optional<int64_t> ticketOwnerId;
    std::optional<int64_t> ticketPriorityId;
    std::optional<int64_t> ticketStatusId;
    std::optional<int64_t> ticketSeverityId;
    std::optional<int64_t> ticketCategoryId;

    // All fifteen keys in their order, an empty field as null; the request leaves out nulls and blank texts.
    Json toJson() const;

    friend bool operator==(const AddTicketRequestBody &, const AddTicketRequestBody &) = default;
};
using EditTicketRequestBody = AddTicketRequestBody;
