/*
 * Keeps each tenant's call logs in memory and answers the requests that list, read, create, change
 * and delete them. load() fills the state from the fixtures, the setters replace or extend parts
 * of it, and route() both reads and changes it; nothing is written back to disk. A call log sits
 * in one of three places: the listed rows, the unlisted ones or the carried calls of an extension.
 * Lookup, deletion and the choice of a new id go through all three, so an id means the same call
 * log wherever it is kept.
 */
#include "call_log_store.h"

#include "dev_paging.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <stdexcept>

namespace {

using Json = CallLogStore::Json;

// A file that does not exist reads as an empty object, so callers fall back to their defaults. One
// that exists but cannot be opened or parsed throws.
Json readJsonFile(const QString &path) {
    QFile file(path);
    if (!file.exists())
        return Json::object();
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return Json::parse(file.readAll().toStdString());
}

// The columns the list shows for a row, in the server's manner.
Json withIndexFields(Json row) {
    // The row was passed by value, so the stored call log never gains "index_fields". A column the
    // row lacks is still listed, with a null value.
    Json fields = Json::array();
    for (const auto &[key, label] : {std::pair{"phone_number", "Phone"},
                                     {"direction", "Direction"},
                                     {"status", "Status"},
                                     {"call_date", "Call Date"}})
        fields.push_back(Json{{"key", key}, {"label", label}, {"value", row.value(key, Json())}});
    row["index_fields"] = fields;
    return row;
}

// The whole rest of the path must be a number: "/api/calllogs/get/12" gives 12, while an empty
// rest, "12/x" or a number too large gives none.
std::optional<int64_t> idAfterPrefix(const QString &path, const char *prefix) {
    if (!path.startsWith(QLatin1String(prefix)))
        return std::nullopt;
    bool ok = false;
    const qlonglong id = path.mid(int(qstrlen(prefix))).toLongLong(&ok);
    return ok ? std::optional<int64_t>(id) : std::nullopt;
}

// On success the message is an object inside "message"; the 404 answers in route() use a plain
// string there.
Json answer(const Json &data, const char *message) {
    return Json{{"status", true}, {"data", data}, {"message", {{"message", message}}}, {"errors", Json::array()}};
}

} // namespace

void CallLogStore::load(const QString &fixturesDir) {
    const QDir dir(fixturesDir);
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        // Tenants are stored in lower case, and tenantOf() does not convert, so callers must pass
        // the name in lower case to reach a loaded fixture.
        const QString tenant = QFileInfo(name).completeBaseName().toLower();
        Tenant &state = tenantOf(tenant);
        state.rows = readJsonFile(dir.filePath(name)).value("call_logs", Json::array());
        // The second file has the same name in the crm folder and is optional; without it the
        // unlisted rows and the form are empty.
        const Json crm = readJsonFile(dir.filePath(QStringLiteral("crm/") + name));
        state.unlisted = crm.value("call_logs", Json::array());
        state.form = crm.value("call_log_fields", Json::object());
    }
}

// An unknown tenant is created empty on first use. References into the map stay valid when other
// tenants are added.
CallLogStore::Tenant &CallLogStore::tenantOf(const QString &tenant) { return tenants_[tenant.toStdString()]; }

// Searches listed, unlisted, then carried rows and returns the first match, or null. The pointer
// leads into the stored list, so a caller can edit the row in place, but must not keep it once
// rows are added or removed.
Json *CallLogStore::find(Tenant &tenant, int64_t id) {
    for (Json *rows : {&tenant.rows, &tenant.unlisted})
        for (Json &row : *rows)
            if (row.value("id", Json()) == Json(id))
                return &row;
    for (auto &[extension, rows] : tenant.carried)
        for (Json &row : rows)
            if (row.value("id", Json()) == Json(id))
                return &row;
    return nullptr;
}

// Looks at all three places so that top + 1 is free everywhere. Ids that are not integers are
// skipped, and with no rows the result is 0, making the first id 1. Deleting the row with the
// highest id makes that number available again.
int64_t CallLogStore::topId(const Tenant &tenant) {
    int64_t top = 0;
    auto scan = [&top](const Json &rows) {
        for (const Json &row : rows)
            if (row.value("id", Json()).is_number_integer())
                top = std::max(top, row["id"].get<int64_t>());
    };
    scan(tenant.rows);
    scan(tenant.unlisted);
    for (const auto &[extension, rows] : tenant.carried)
        scan(rows);
    return top;
}

void CallLogStore::addCarriedCall(const QString &tenant, const std::string &extension, Json row) {
    Tenant &state = tenantOf(tenant);
    // The id is set first so that it leads the keys, which keep their insertion order. An "id" in
    // the given row would overwrite it in the loop below.
    Json stored{{"id", topId(state) + 1}};
    for (const auto &[key, value] : row.items())
        stored[key] = value;
    Json &rows = state.carried[extension];
    // A new extension starts as null and has to become an array before the insert.
    if (!rows.is_array())
        rows = Json::array();
    // Inserting at the front keeps the newest call first.
    rows.insert(rows.begin(), std::move(stored));
}

void CallLogStore::setRows(const QString &tenant, Json rows) { tenantOf(tenant).rows = std::move(rows); }
void CallLogStore::addRow(const QString &tenant, Json row) { tenantOf(tenant).rows.push_back(std::move(row)); }
void CallLogStore::setForm(const QString &tenant, Json form) { tenantOf(tenant).form = std::move(form); }
void CallLogStore::setActiveLinkedId(const QString &tenant, std::optional<std::string> linkedId) {
    tenantOf(tenant).activeLinkedId = std::move(linkedId);
}

std::optional<CallLogStore::Reply> CallLogStore::route(const QString &tenant, const QByteArray &method,
                                                       const QString &path, const QString &query, const Json &body,
                                                       const std::string &base, const std::string &extension) {
    // This creates the tenant if needed, so an unknown one gets an empty list, not an empty
    // result.
    Tenant &state = tenantOf(tenant);
    const bool get = method == "GET";
    const bool post = method == "POST";
    if (get && path == QLatin1String("/api/calllogs")) {
        // The search and status keys are not applied, like on servers that ignore them.
        const QUrlQuery keys(query);
        // An absent or unreadable number converts to 0 and is raised to 1, so without "per_page" a
        // page holds one row.
        const int perPage = std::max(1, keys.queryItemValue(QStringLiteral("per_page")).toInt());
        const int page = std::max(1, keys.queryItemValue(QStringLiteral("page")).toInt());
        Json rows = Json::array();
        // Carried calls go in before the fixture rows, and only those of the caller's own
        // extension.
        if (const auto carried = state.carried.find(extension); !extension.empty() && carried != state.carried.end())
            for (const Json &row : carried->second)
                rows.push_back(withIndexFields(row));
        for (const Json &row : state.rows)
            rows.push_back(withIndexFields(row));
        return Reply{200, pagedEnvelope(rows, page, perPage, base + "/calllogs", "Call logs retrieved")};
    }
    if (get && path == QLatin1String("/api/calllogs/active-linkedid")) {
        // Without an active call the answer still has status 200, with null as its data.
        const Json data = state.activeLinkedId ? Json{{"linkedid", *state.activeLinkedId}} : Json();
        return Reply{200, answer(data, "Active call")};
    }
    if (get && path == QLatin1String("/api/calllogs/fields"))
        return Reply{200, answer(state.form, "Fields retrieved")};
    if (const auto id = idAfterPrefix(path, "/api/calllogs/get/"); get && id) {
        const Json *row = find(state, *id);
        if (!row)
            return Reply{404, Json{{"status", false}, {"message", "Call log not found"}}};
        // The form parts travel with the call log, and each falls back to an empty value if the
        // form lacks it.
        return Reply{200, answer(Json{{"call_log", *row},
                                      {"fields", state.form.value("fields", Json::array())},
                                      {"field_map", state.form.value("field_map", Json::object())},
                                      {"rules", state.form.value("rules", Json::array())}},
                                 "Call log retrieved")};
    }
    if (post && path == QLatin1String("/api/calllogs/create")) {
        // The body is recorded before anything is changed, exactly as sent, including an "id" that
        // is ignored below.
        state.posted.push_back({path.toStdString(), body});
        Json row{{"id", topId(state) + 1}};
        for (const auto &[key, value] : body.items())
            if (key != "id")
                row[key] = value;
        // A fixed time keeps the answer independent of the clock; it also replaces a "created_at"
        // from the body.
        row["created_at"] = "2026-01-05T09:00:00.000000Z";
        // New call logs join the end of the listed rows, so the next list request shows them.
        state.rows.push_back(row);
        return Reply{200, answer(row, "Call log created successfully")};
    }
    if (const auto id = idAfterPrefix(path, "/api/calllogs/update/"); post && id) {
        // Recorded before the lookup, so an update of an unknown id is kept in posted too.
        state.posted.push_back({path.toStdString(), body});
        Json *row = find(state, *id);
        if (!row)
            return Reply{404, Json{{"status", false}, {"message", "Call log not found"}}};
        // Keys not sent keep their value, and the id cannot be changed.
        for (const auto &[key, value] : body.items()) // a key sent as null is cleared
            if (key != "id")
                (*row)[key] = value;
        return Reply{200, answer(*row, "Call log updated successfully")};
    }
    if (const auto id = idAfterPrefix(path, "/api/calllogs/delete/"); method == "DELETE" && id) {
        // Erasing needs the list that owns the row, which find() does not tell, so the lists are
        // searched here directly. Deletions are not recorded in posted.
        std::vector<Json *> lists{&state.rows, &state.unlisted};
        for (auto &[carriedExtension, rows] : state.carried)
            lists.push_back(&rows);
        for (Json *rows : lists)
            for (auto it = rows->begin(); it != rows->end(); ++it)
                if (it->value("id", Json()) == Json(*id)) {
                    // Erasing invalidates the iterator, so the loop has to be left at once; only
                    // the first match is removed.
                    rows->erase(it);
                    return Reply{200, Json{{"status", true}, {"message", "Call log deleted successfully"}}};
                }
        return Reply{404, Json{{"status", false}, {"message", "Call log not found"}}};
    }
    // A known path with another method, or with an id that is not a number, also ends here.
    return std::nullopt;
}
