#pragma once

#include "Features/crm_features/shared/data/crm_message.h"
#include "Features/crm_features/shared/data/crm_paging.h"
#include "Features/crm_features/shared/data/crm_record.h"

#include <QList>

// {key, label, value}: one server-chosen display column of a contact row; value as it came.
class ContactIndexField : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static ContactIndexField fromJson(const Json &json);

    std::optional<QString> key() const { return text("key"); }
    std::optional<QString> label() const { return text("label"); }
    Json valueJson() const;
};

// A contact status or source: {id, name, created_at, updated_at, deleted_at, icon, color, company_id,
// system_name}.
class ContactStatus : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static ContactStatus fromJson(const Json &json);

    std::optional<int64_t> id() const { return integer("id"); }
    std::optional<QString> name() const { return text("name"); }
    std::optional<QString> color() const { return text("color"); }
};

// One row of the contacts list, with its 36 keys in the server's order.
class Contact : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    // The stored contact's columns in the server's order, "owned_by_type" to "contact_status"; the
    // form's ContactData has the same ones.
    static std::vector<crm::FieldRule> storedColumns();
    static const crm::RecordSchema &schema();
    static Contact fromJson(const Json &json);

    std::optional<int64_t> id() const { return integer("id"); }
    std::optional<QString> firstName() const { return text("first_name"); }
    std::optional<QString> lastName() const { return text("last_name"); }
    std::optional<QString> fullName() const { return text("full_name"); }
    std::optional<QString> phone() const { return text("phone"); }
    std::optional<QString> mobile() const { return text("mobile"); }
    std::optional<QString> email() const { return text("email"); }
    std::optional<int64_t> contactStatusId() const { return integer("contact_status_id"); }
    QList<ContactIndexField> indexFields() const;
    std::optional<ContactStatus> contactStatus() const;
    std::optional<ContactStatus> contactSource() const;
};

// One page object of the contacts list: the twelve paging keys around its rows, then four status records.
class PaginationData : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static const crm::RecordSchema &schema();
    static PaginationData fromJson(const Json &json);

    std::optional<int64_t> currentPage() const { return integer("current_page"); }
    std::optional<int64_t> lastPage() const { return integer("last_page"); }
    std::optional<QString> nextPageUrl() const { return text("next_page_url"); }
    std::optional<int64_t> total() const { return integer("total"); }
    QList<Contact> data() const { return crm::recordsOf<Contact>(value("data")); }
};

// The answer of GET "/contacts": the paged list envelope around pages of contacts. A row that cannot be
// read is dropped; an answer whose list cannot be read at all is an error (json::JsonError).
class ContactsResponse : public crm::CrmRecord {
public:
    using CrmRecord::CrmRecord;
    static ContactsResponse fromJson(const Json &json);

    // Every page object as read; the server sends one.
    QList<PaginationData> pages() const { return crm::recordsOf<PaginationData>(value("data")); }
    std::optional<Message> message() const { return recordAt<Message>("message"); }
    // The rows of the first page object; empty without one.
    QList<Contact> contacts() const;
    CrmPageInfo pageInfo() const { return CrmPageInfo::fromEnvelope(json_); }
};
