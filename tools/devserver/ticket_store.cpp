/*
 * Serves a small ticket API from JSON documents held in memory, one per tenant. Fixture files fill
 * the map at load, and route() then picks a handler by method and path, after ticketsOf() has made
 * sure that the keys the handlers index exist. Handlers change the tenant's document in place, so
 * later requests see the change, but it is not written back to the fixtures. Stored rows keep just
 * the status id; the status record is built on a copy for each reply.
 */
#include "ticket_store.h"

#include "dev_paging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace {

using Json = TicketStore::Json;

// The map goes under data.user, so statuses {"1": "Open"} are sent as "data": {"user": {"1":
// "Open"}}.
Json ticketLookup(const Json &map, const char *message) {
    return Json{{"status", true}, {"data", {{"user", map}}}, {"message", message}, {"errors", Json::array()}};
}

// Returns the decoded value of the first pair whose decoded key matches. An absent key, a key
// without "=" and an empty value all give an empty string, so callers can't tell them apart.
QString ticketQueryValue(const QString &query, const QString &key) {
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype at = pair.indexOf(QLatin1Char('='));
        if (QUrl::fromPercentEncoding((at < 0 ? pair : pair.left(at)).toUtf8()) != key)
            continue;
        QString value = at < 0 ? QString() : pair.mid(at + 1);
        // This must come before percent-decoding, or an encoded plus would turn into a space too:
        // "a+b%2Bc" becomes "a%20b%2Bc" and then "a b+c".
        value.replace(QLatin1Char('+'), QLatin1String("%20"));
        return QUrl::fromPercentEncoding(value.toUtf8());
    }
    return {};
}

// The whole rest of the path has to be a number: "/api/tickets/update/3" gives 3, while "3/x" or
// nothing after the prefix gives no id.
std::optional<int64_t> ticketIdAfter(const QString &path, const char *prefix) {
    if (!path.startsWith(QLatin1String(prefix)))
        return std::nullopt;
    bool ok = false;
    const qlonglong id = path.mid(int(qstrlen(prefix))).toLongLong(&ok);
    return ok ? std::optional<int64_t>(id) : std::nullopt;
}

// Brings ids to one form for comparing and for map keys: the number 3 and the string "3" both give
// "3". Null, booleans, arrays and objects give an empty string.
QString ticketText(const Json &value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return value.is_number() ? QString::fromStdString(value.dump()) : QString();
}

// The row as the list shows it, with its status record.
Json ticketListed(Json row, const Json &statuses) {
    // The row came in by value, so adding the record leaves the stored ticket as it was.
    const Json id = row.value("ticket_status_id", Json());
    Json status;
    const std::string key = ticketText(id).toStdString();
    // A missing or unknown status id leaves the record null. For a known one the system name is
    // derived from the display name, so "In Progress" becomes "in_progress".
    if (!key.empty() && statuses.contains(key))
        status = Json{{"id", id},
                      {"name", statuses[key]},
                      {"created_at", "2026-01-01T08:00:00.000000Z"},
                      {"updated_at", "2026-01-01T08:00:00.000000Z"},
                      {"deleted_at", nullptr},
                      {"company_id", 1},
                      {"system_name", QString::fromStdString(statuses[key].get<std::string>())
                                          .toLower()
                                          .replace(QLatin1Char(' '), QLatin1Char('_'))
                                          .toStdString()}};
    row["ticket_status"] = status;
    return row;
}

// Only null and whitespace-only strings count as blank; a number or a boolean, even 0 or false,
// counts as filled in.
bool ticketBlank(const Json &value) {
    return value.is_null() ||
           (value.is_string() && QString::fromStdString(value.get<std::string>()).trimmed().isEmpty());
}

} // namespace

void TicketStore::load(const QString &fixturesDir) {
    const QDir dir(QDir(fixturesDir).filePath(QStringLiteral("tickets")));
    // A missing directory lists no files, so the store just starts empty.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        // The tenant key is the lower-cased file name without its last suffix: "Acme.json" is
        // stored as "acme". Malformed JSON throws nlohmann's parse_error, which does not derive
        // from std::runtime_error.
        tenants_[QFileInfo(name).completeBaseName().toLower().toStdString()] =
            Json::parse(file.readAll().toStdString());
    }
}

// Finds the tenant by its exact name, so the caller must pass it in lower case to reach a loaded
// fixture. An unknown tenant gets an empty document, which stays in the map and can take new
// tickets.
Json &TicketStore::ticketsOf(const QString &tenant) {
    Json &store = tenants_[tenant.toStdString()];
    if (!store.is_object())
        store = Json::object();
    if (!store.contains("tickets"))
        store["tickets"] = Json::array();
    for (const char *map : {"statuses", "priorities", "severities", "categories"})
        if (!store.contains(map))
            store[map] = Json::object();
    if (!store.contains("fields"))
        store["fields"] = Json::object();
    return store;
}

std::optional<TicketStore::Reply> TicketStore::route(const Request &request) {
    const QString &path = request.path;
    // Tested before ticketsOf(), so that requests for other paths don't add tenants to the map.
    if (!path.startsWith(QLatin1String("/api/tickets")))
        return std::nullopt;
    Json &store = ticketsOf(request.tenant);
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    if (get && path == QLatin1String("/api/tickets"))
        return list(store, request);
    if (get && path == QLatin1String("/api/tickets/all-statuses"))
        return Reply{200, ticketLookup(store["statuses"], "Statuses retrieved")};
    if (get && path == QLatin1String("/api/tickets/all-priorities"))
        return Reply{200, ticketLookup(store["priorities"], "Priorities retrieved")};
    if (get && path == QLatin1String("/api/tickets/all-severities"))
        return Reply{200, ticketLookup(store["severities"], "Severities retrieved")};
    if (get && path == QLatin1String("/api/tickets/all-categories"))
        return Reply{200, ticketLookup(store["categories"], "Categories retrieved")};
    if (get && path == QLatin1String("/api/tickets/fields"))
        return Reply{200, Json{{"status", true},
                               {"data", store["fields"]},
                               {"message", {{"message", "Fields retrieved"}}},
                               {"errors", Json::array()}}};
    if (post && path == QLatin1String("/api/tickets/create"))
        return create(store, request);
    // An id that doesn't parse falls through to the empty result at the end, whereas a valid
    // number without a ticket gets a 404 from the handler.
    if (const auto id = ticketIdAfter(path, "/api/tickets/update/"); post && id)
        return update(store, request, *id);
    if (const auto id = ticketIdAfter(path, "/api/tickets/delete/"); request.method == "DELETE" && id)
        return remove(store, *id);
    return std::nullopt;
}

TicketStore::Reply TicketStore::list(Json &store, const Request &request) {
    // toInt() gives 0 for missing or malformed text, so those, zero and negative numbers all
    // become 1.
    const int perPage = std::max(1, ticketQueryValue(request.query, QStringLiteral("per_page")).toInt());
    const int page = std::max(1, ticketQueryValue(request.query, QStringLiteral("page")).toInt());
    const QString search = ticketQueryValue(request.query, QStringLiteral("search")).trimmed().toLower();
    const QString status = ticketQueryValue(request.query, QStringLiteral("ticket_status_id")).trimmed();
    Json rows = Json::array();
    for (const Json &row : store["tickets"]) {
        // Compared as text, so a stored 2 and a stored "2" both match ticket_status_id=2.
        if (!status.isEmpty() && ticketText(row.value("ticket_status_id", Json())) != status)
            continue;
        if (!search.isEmpty()) {
            bool found = false;
            // A case-insensitive substring match, on the id as well: searching for "2" finds
            // ticket 12.
            for (const char *key : {"name", "description", "id"})
                found = found || ticketText(row.value(key, Json())).toLower().contains(search);
            if (!found)
                continue;
        }
        // Paging is left to pagedEnvelope(), which gets every match along with the page and its
        // size.
        rows.push_back(ticketListed(row, store["statuses"]));
    }
    return Reply{200, pagedEnvelope(rows, page, perPage, request.base + "/tickets", "Tickets retrieved")};
}

TicketStore::Reply TicketStore::create(Json &store, const Request &request) {
    // Checked before anything is changed, so a 422 leaves the tenant's tickets as they were.
    if (ticketBlank(request.body.value("name", Json())))
        return Reply{422, Json{{"message", "The name field is required."},
                               {"errors", {{"name", Json::array({"The name field is required."})}}}}};
    Json &rows = store["tickets"];
    // One above the highest integer id: 3 and 7 give 8, and an empty list gives 1. Deleting the
    // highest ticket frees its id for the next create.
    int64_t next = 1;
    for (const Json &row : rows)
        if (row.value("id", Json()).is_number_integer())
            next = std::max(next, row["id"].get<int64_t>() + 1);
    // The id is set first and one in the body is skipped, so a client can't choose it.
    Json row{{"id", next}};
    for (const auto &[key, value] : request.body.items())
        if (key != "id")
            row[key] = value;
    // Set after the body is copied, so these fixed times win over any that were sent.
    row["created_at"] = "2026-01-05T09:00:00.000000Z";
    row["updated_at"] = "2026-01-05T09:00:00.000000Z";
    rows.push_back(row);
    return Reply{200, Json{{"status", true},
                           {"data", ticketListed(row, store["statuses"])},
                           {"message", {{"message", "Ticket created successfully"}}},
                           {"errors", Json::array()}}};
}

TicketStore::Reply TicketStore::update(Json &store, const Request &request, int64_t id) {
    for (Json &row : store["tickets"]) {
        // Compared as JSON numbers: a ticket whose stored id is the string "3" isn't matched by 3.
        if (row.value("id", Json()) != Json(id))
            continue;
        // A key sent as null is cleared; a key not sent keeps its value.
        for (const auto &[key, value] : request.body.items())
            if (key != "id")
                row[key] = value;
        row["updated_at"] = "2026-01-05T10:00:00.000000Z";
        return Reply{200, Json{{"status", true},
                               {"data", ticketListed(row, store["statuses"])},
                               {"message", {{"message", "Ticket updated successfully"}}},
                               {"errors", Json::array()}}};
    }
    return Reply{404, Json{{"status", false}, {"message", "Ticket not found"}}};
}

TicketStore::Reply TicketStore::remove(Json &store, int64_t id) {
    Json &rows = store["tickets"];
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it->value("id", Json()) == Json(id)) {
            // Erasing invalidates the iterator, so the loop must not go on after it.
            rows.erase(it);
            return Reply{200, Json{{"status", true}, {"message", "Ticket deleted successfully"}}};
        }
    }
    return Reply{404, Json{{"status", false}, {"message", "Ticket not found"}}};
}
