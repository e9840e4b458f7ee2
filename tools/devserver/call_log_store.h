#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The call logs of every tenant: the list (the tenant fixture's "call_logs", with each row's display columns
// in "index_fields"), the stored call logs behind the form (also those of fixtures/crm/<tenant>.json), the
// form's field descriptions, the linked id of the agent's active call, and every create and update body as it
// arrived, for tests to read. Tests may replace the list, the form and the linked id. The calls the SIP
// server carried are listed too, each to the extensions on its two ends, newest first and before the
// fixture's rows.
class CallLogStore {
public:
    using Json = nlohmann::ordered_json;

    struct Reply {
        int status = 200;
        Json body;
    };
    struct Posted {
        std::string path; // such as "/api/calllogs/update/9001"
        Json body;
    };

    // Throws std::runtime_error when a fixture cannot be read.
    void load(const QString &fixturesDir);
    // The answer of a call-log endpoint; none for another path.
    // `extension` is the signed-in user's ("" for none): its carried calls lead the list.
    std::optional<Reply> route(const QString &tenant, const QByteArray &method, const QString &path,
                               const QString &query, const Json &body, const std::string &base,
                               const std::string &extension = {});

    // The listed rows from now on (stored call logs are kept).
    void setRows(const QString &tenant, Json rows);
    // Adds a stored call log that the list shows too.
    void addRow(const QString &tenant, Json row);
    // A carried call of the extension (a row without "id"; it is given the next one).
    void addCarriedCall(const QString &tenant, const std::string &extension, Json row);
    // The form's {fields, field_map, rules} from now on.
    void setForm(const QString &tenant, Json form);
    // What GET "/calllogs/active-linkedid" names; none answers without data.
    void setActiveLinkedId(const QString &tenant, std::optional<std::string> linkedId);
    const std::vector<Posted> &posted(const QString &tenant) { return tenantOf(tenant).posted; }

private:
    struct Tenant {
        Json rows = Json::array();           // listed
        Json unlisted = Json::array();       // stored, not in the list
        std::map<std::string, Json> carried; // extension → its carried calls, newest first
        Json form = Json::object();
        std::optional<std::string> activeLinkedId;
        std::vector<Posted> posted;
    };
    Tenant &tenantOf(const QString &tenant);
    Json *find(Tenant &tenant, int64_t id);
    static int64_t topId(const Tenant &tenant);

    std::map<std::string, Tenant> tenants_;
};
