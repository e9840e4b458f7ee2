/*
 * Sets down the shape of the ticket answers as schemas, turns JSON into records checked against
 * them, and builds the JSON body of a create or update. A fromJson hands the answer and its schema
 * to crm::readRecord and wraps what comes back; the getters then read it by the keys the schema
 * lists, so a key must be renamed in both places. Schemas refer to each other by address, and each
 * is a function's static: it is built at its first use, before the schema that points to it, and
 * lives until the program ends.
 */
#include "Features/crm_features/tickets_features/data/ticket_records.h"

#include "Features/crm_features/shared/data/crm_schemas.h"

namespace {

using crm::FieldKind;
using crm::RecordSchema;

const RecordSchema &ticketMessageSchema() {
    static const RecordSchema schema{"a ticket message", {{"message", FieldKind::exactText}}};
    return schema;
}

const RecordSchema &ticketLinkSchema() {
    static const RecordSchema schema{
        "a tickets link",
        {{"url", FieldKind::exactText}, {"label", FieldKind::exactText}, {"active", FieldKind::exactFlag}}};
    return schema;
}

// The map goes from id text to name, such as {"3": "Open"}; TicketLookupAnswer::user() hands out
// its entries.
const RecordSchema &ticketLookupDataSchema() {
    static const RecordSchema schema{"ticket look-up data", {{"user", FieldKind::exactTextMap}}};
    return schema;
}

// An unset value becomes JSON null, while a set but empty text stays "" and a zero stays 0, so
// unset and empty remain apart in the body.
Json ticketOptional(const std::optional<QString> &text) { return text ? Json(text->toStdString()) : Json(); }
Json ticketOptional(const std::optional<int64_t> &number) { return number ? Json(*number) : Json(); }

} // namespace

// Ticket::schema() points here for its nested "ticket_status". The getters read only the id and
// the name, yet the other keys count too: a number in "deleted_at" makes the whole answer
// unreadable.
const RecordSchema &TicketStatus::schema() {
    using K = FieldKind;
    static const RecordSchema schema{"a ticket status",
                                     {{"id", K::exactInteger},
                                      {"name", K::exactText},
                                      {"created_at", K::exactText},
                                      {"updated_at", K::exactText},
                                      {"deleted_at", K::exactText},
                                      {"company_id", K::exactInteger},
                                      {"system_name", K::exactText}}};
    return schema;
}

const RecordSchema &Ticket::schema() {
    using K = FieldKind;
    static const RecordSchema schema{"a ticket",
                                     {{"id", K::exactInteger},
                                      {"name", K::exactText},
                                      {"due_date", K::exactText},
                                      {"owned_by_type", K::exactText},
                                      {"owned_by_id", K::exactInteger},
                                      {"ticket_priority_id", K::exactInteger},
                                      {"ticket_status_id", K::exactInteger},
                                      {"ticket_severity_id", K::exactInteger},
                                      {"ticket_category_id", K::exactInteger},
                                      {"description", K::exactText},
                                      {"resolution", K::exactText},
                                      {"notes", K::exactText},
                                      {"created_at", K::exactText},
                                      {"updated_at", K::exactText},
                                      {"deleted_at", K::exactText},
                                      {"contact_id", K::exactInteger},
                                      {"account_id", K::exactInteger},
                                      {"company_id", K::exactInteger},
                                      {"parent_id", K::exactInteger},
                                      {"ticket_owner_id", K::exactInteger},
                                      {"lead_id", K::exactInteger},
                                      {"ticket_status", K::record, &TicketStatus::schema()}}};
    return schema;
}

// None has two causes here: a ticket without the nested record, and a record without a name. The
// ticket's own "ticket_status_id" may be set in either case.
std::optional<QString> Ticket::statusName() const {
    const std::optional<TicketStatus> status = ticketStatus();
    return status ? status->name() : std::nullopt;
}

const RecordSchema &TicketsPaginationData::schema() {
    using K = FieldKind;
    static const RecordSchema schema{"a tickets page",
                                     {{"current_page", K::exactInteger},
                                      {"data", K::exactRecordList, &Ticket::schema()},
                                      {"first_page_url", K::exactText},
                                      {"from", K::exactInteger},
                                      {"last_page", K::exactInteger},
                                      {"last_page_url", K::exactText},
                                      {"next_page_url", K::exactText},
                                      {"path", K::exactText},
                                      {"per_page", K::exactInteger},
                                      {"prev_page_url", K::exactText},
                                      {"to", K::exactInteger},
                                      {"total", K::exactInteger},
                                      {"links", K::exactRecordList, &ticketLinkSchema()}}};
    return schema;
}

// The message is a record in this answer, a text in a look-up answer and of any kind in a write
// answer, so the three envelopes can't share one schema.
TicketsResponse TicketsResponse::fromJson(const Json &json) {
    static const RecordSchema envelope{"the tickets answer",
                                       {{"status", FieldKind::exactFlag},
                                        {"data", FieldKind::pageList, &TicketsPaginationData::schema()},
                                        {"message", FieldKind::record, &ticketMessageSchema()},
                                        {"errors", FieldKind::list}}};
    return TicketsResponse(crm::readRecord(json, envelope));
}

// Later page objects are left out, and the emptiness check must come first, since constFirst() may
// not be called on an empty list.
QList<Ticket> TicketsResponse::tickets() const {
    const QList<TicketsPaginationData> all = pages();
    return all.isEmpty() ? QList<Ticket>() : all.constFirst().data();
}

TicketLookupAnswer TicketLookupAnswer::fromJson(const Json &json) {
    static const RecordSchema answer{"a ticket look-up answer",
                                     {{"status", FieldKind::exactFlag},
                                      {"data", FieldKind::record, &ticketLookupDataSchema()},
                                      {"message", FieldKind::exactText},
                                      {"errors", FieldKind::list}}};
    return TicketLookupAnswer(crm::readRecord(json, answer));
}

// Each level is checked before the next is read, as either key may be absent. An empty "user"
// object is still an object, so it goes on to crm::textEntries instead of counting as none.
std::optional<crm::TextEntries> TicketLookupAnswer::user() const {
    const Json *data = value("data");
    const Json *user = data ? json::field(*data, "user") : nullptr;
    if (!user || !user->is_object())
        return std::nullopt;
    return crm::textEntries(user);
}

TicketWriteAnswer TicketWriteAnswer::fromJson(const Json &json) {
    static const RecordSchema answer{"a ticket write answer",
                                     {{"status", FieldKind::exactFlag},
                                      {"data", FieldKind::record, &Ticket::schema()},
                                      {"message", FieldKind::any},
                                      {"errors", FieldKind::list}}};
    return TicketWriteAnswer(crm::readRecord(json, answer));
}

// Tells apart the kinds an option's id may come in: 7 and "7" both give 7, while null, 12.0 and
// "high" give none. AddTicketCubit::optionsAsLookupItems() drops the options that give none.
std::optional<int64_t> ticketOptionId(const Json &id) {
    if (id.is_number_integer())
        return id.get<int64_t>();
    // Floats are turned away before the text parse, so that no float's printed form can be taken
    // for an id.
    if (id.is_null() || id.is_number_float())
        return std::nullopt;
    bool ok = false;
    // The flag is what tells a failed parse from a real zero: toLongLong() returns 0 for both "0"
    // and "high", but sets ok only for the first. A number too large for 64 bits fails as well.
    const qlonglong number = json::text(id).toLongLong(&ok);
    return ok ? std::optional<int64_t>(number) : std::nullopt;
}

// Unset fields are written too, as null, so create and update pass on the same set of keys. The
// owner goes out as one "owned_by" text, though a ticket comes back with "owned_by_type" and
// "owned_by_id".
Json AddTicketRequestBody::toJson() const {
    return Json{{"name", ticketOptional(name)},
                {"due_date", ticketOptional(dueDate)},
                {"owned_by", ticketOptional(ownedBy)},
                {"description", ticketOptional(description)},
                {"resolution", ticketOptional(resolution)},
                {"notes", ticketOptional(notes)},
                {"contact_id", ticketOptional(contactId)},
                {"account_id", ticketOptional(accountId)},
                {"lead_id", ticketOptional(leadId)},
                {"parent_id", ticketOptional(parentId)},
                {"ticket_owner_id", ticketOptional(ticketOwnerId)},
                {"ticket_priority_id", ticketOptional(ticketPriorityId)},
                {"ticket_status_id", ticketOptional(ticketStatusId)},
                {"ticket_severity_id", ticketOptional(ticketSeverityId)},
                {"ticket_category_id", ticketOptional(ticketCategoryId)}};
}
