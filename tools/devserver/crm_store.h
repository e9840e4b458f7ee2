#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <map>
#include <optional>
#include <string>

// The CRM of every tenant, seeded from fixtures/crm/<tenant>.json: contacts, leads, their statuses and
// sources, the owner, country and language look-ups, the contact form's field descriptions and the call-log
// form. Creates, updates and deletes change it for the rest of the run; lists page by per_page and page.
class CrmStore {
public:
    using Json = nlohmann::ordered_json;

    struct Request {
        QString tenant;
        QByteArray method; // GET, POST, DELETE
        QString path;      // such as "/api/contacts/get/3"
        QString query;     // as sent, form-encoded
        Json body;         // the decoded JSON body, an empty object without one
        std::string base;  // "http://host:port/api"
    };
    struct Reply {
        int status = 200;
        Json body;
    };

    // Throws std::runtime_error when a fixture cannot be read; a tenant without one has an empty CRM.
    void load(const QString &fixturesDir);
    // The answer of a CRM endpoint; none for a path the CRM does not serve.
    std::optional<Reply> route(const Request &request);

private:
    Json &crmOf(const QString &tenant);
    Reply list(Json &crm, const Request &request, const char *rowsKey, const char *statusKey, const char *statusesKey,
               const char *statusRecordKey, const std::string &listPath, const char *message);
    Reply create(Json &crm, const Request &request, const char *rowsKey, const char *message);
    Reply update(Json &crm, const Request &request, const char *rowsKey, int64_t id, const char *message);
    Reply remove(Json &crm, const char *rowsKey, int64_t id, const char *message);
    Reply contact(Json &crm, int64_t id);
    Reply callLog(Json &crm, int64_t id);

    std::map<std::string, Json> tenants_;
};
