#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <string>

// The tickets of every tenant, seeded from fixtures/tickets/<tenant>.json: the tickets, their statuses,
// priorities, severities and categories, and the ticket form's field metadata. Creates, updates and deletes
// change them for the rest of the run; the list pages by per_page and page, searches subject, description
// and id, and filters by ticket_status_id.
class TicketStore {
public:
    using Json = nlohmann::ordered_json;

    struct Request {
        QString tenant;
        QByteArray method; // GET, POST, DELETE
        QString path;      // such as "/api/tickets/update/3"
        QString query;     // as sent, form-encoded
        Json body;         // the decoded JSON body, an empty object without one
        std::string base;  // "http://host:port/api"
    };
    struct Reply {
        int status = 200;
        Json body;
    };

    // Throws std::runtime_error when a fixture cannot be read; a tenant without one has no tickets.
    void load(const QString &fixturesDir);
    // The answer of a ticket endpoint; none for any other path.
    std::optional<Reply> route(const Request &request);

private:
    Json &ticketsOf(const QString &tenant);
    Reply list(Json &store, const Request &request);
    Reply create(Json &store, const Request &request);
    Reply update(Json &store, const Request &request, int64_t id);
    Reply remove(Json &store, int64_t id);

    std::map<std::string, Json> tenants_;
};
