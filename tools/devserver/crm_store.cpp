/*
 * Answers the CRM endpoints from JSON held in memory, one document per tenant. load fills the map
 * from the fixtures; route then fetches the tenant's document through crmOf, offers the request to
 * the lead form first and otherwise picks a handler by method and path, or returns nothing so the
 * caller can try elsewhere. The handlers work on the document by reference, so what create, update
 * and remove change is what the next read sees. The columns that lists add for display never enter
 * the stored rows.
 */
#include "crm_store.h"

#include "dev_paging.h"
#include "lead_form_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <set>
#include <stdexcept>

namespace {

using Json = CrmStore::Json;

// A look-up map goes out under data.user, whatever it holds, and "message" is a plain string here;
// the fields, create and update answers nest it in an object, so clients meet both shapes.
Json lookupAnswer(const Json &map, const char *message) {
    return Json{{"status", true}, {"data", {{"user", map}}}, {"message", message}, {"errors", Json::array()}};
}

Json notFound(const char *what) { return Json{{"status", false}, {"message", std::string(what) + " not found"}}; }

// Numbers come out as their digits, so a phone stored as 790000777 can be searched like one stored
// as text. Null, booleans, arrays and objects give an empty string.
QString lowerText(const Json &value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).toLower();
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return {};
}

// Drops plus signs, spaces and dashes, so "+962 79-000" and "96279000" compare equal.
QString digits(const QString &text) {
    QString only;
    for (const QChar c : text)
        if (c.isDigit())
            only += c;
    return only;
}

// A hit in one field is enough, anywhere in its text and in either case: "shop" finds "Workshop".
// An absent field reads as empty text, which cannot contain a non-empty search.
bool matchesSearch(const Json &row, const QString &search) {
    for (const char *key : {"full_name", "first_name", "last_name", "email", "phone", "mobile", "lead_company"}) {
        if (lowerText(row.value(key, Json())).contains(search.toLower()))
            return true;
    }
    return false;
}

// Compares the ends of the numbers in both directions, so a number with a country code meets one
// without: 962790000777 ends with 790000777, whichever of the two was stored.
bool matchesPhone(const Json &row, const QString &phone) {
    const QString wanted = digits(phone);
    // Every string ends with the empty one, so a search without digits would otherwise match each
    // row that has a number.
    if (wanted.isEmpty())
        return false;
    for (const char *key : {"phone", "mobile"}) {
        const QString have = digits(lowerText(row.value(key, Json())));
        if (!have.isEmpty() && (have.endsWith(wanted) || wanted.endsWith(have)))
            return true;
    }
    return false;
}

// A stored time as the server's lists write it: "2026-01-02T08:00:00.000000Z" as "2026-01-02 08:00".
Json listedDate(const Json &stored) {
    // Sixteen characters reach to the minutes and include the "T" at index 10 that is overwritten
    // below. A shorter text, or a value that is not a string, is listed as null.
    if (!stored.is_string() || stored.get<std::string>().size() < 16)
        return Json();
    std::string text = stored.get<std::string>().substr(0, 16);
    text[10] = ' ';
    return Json(text);
}

// The row as a list shows it: its server-chosen columns and its status record.
Json listed(Json row, const Json &statuses, const char *statusKey, const char *statusRecordKey) {
    const Json id = row.value(statusKey, Json());
    Json status;
    if (!id.is_null()) {
        // Status maps are keyed by text, so the number 2 is looked up as "2"; dump on a string
        // would add quotes, hence the two cases.
        const std::string key = id.is_string() ? id.get<std::string>() : id.dump();
        // Indexing a const Json with an absent key is undefined, so the key is checked first. An
        // unknown id leaves the status record null.
        if (statuses.contains(key))
            status = Json{{"id", id}, {"name", statuses[key]}, {"color", "#4A90E2"}};
    }
    row[statusRecordKey] = status;
    row["index_fields"] = Json::array(
        {Json{{"key", "full_name"}, {"label", "Name"}, {"value", row.value("full_name", Json())}},
         Json{{"key", "phone"}, {"label", "Phone"}, {"value", row.value("phone", Json())}},
         Json{{"key", "email"}, {"label", "Email"}, {"value", row.value("email", Json())}},
         Json{{"key", statusKey}, {"label", "Status"}, {"value", status.is_null() ? Json() : status["name"]}},
         Json{{"key", "created_at"}, {"label", "Created At"}, {"value", listedDate(row.value("created_at", Json()))}}});
    return row;
}

// One more than the highest integer id: 1 for an empty list, 8 after ids 3 and 7. Gaps are not
// filled, but deleting the highest row frees its id for the next one.
int64_t nextId(const Json &rows) {
    int64_t top = 0;
    for (const Json &row : rows)
        if (row.value("id", Json()).is_number_integer())
            top = std::max(top, row["id"].get<int64_t>());
    return top + 1;
}

// Numbers are compared by value, while an id stored as the string "3" does not equal 3. The
// pointer leads into the array and holds only until rows are added or erased.
Json *findRow(Json &rows, int64_t id) {
    for (Json &row : rows)
        if (row.value("id", Json()) == Json(id))
            return &row;
    return nullptr;
}

// The number at the end of a path after prefix, such as 3 of "/api/contacts/get/3".
std::optional<int64_t> idAfter(const QString &path, const char *prefix) {
    if (!path.startsWith(QLatin1String(prefix)))
        return std::nullopt;
    bool ok = false;
    // The whole rest of the path has to be a number: "3" gives 3, while "", "3/notes" and "all"
    // give none.
    const qlonglong id = path.mid(int(qstrlen(prefix))).toLongLong(&ok);
    return ok ? std::optional<int64_t>(id) : std::nullopt;
}

// A null or missing part counts as empty, so a row with only a first name gets it without a
// trailing space.
void fillFullName(Json &row) {
    const std::string first = row.value("first_name", Json()).is_string() ? row["first_name"].get<std::string>() : "";
    const std::string last = row.value("last_name", Json()).is_string() ? row["last_name"].get<std::string>() : "";
    row["full_name"] = last.empty() ? first : first + " " + last;
}

// One value of a form-encoded query: "+" is a space, "%2B" a plus sign.
QString formValue(const QString &query, const QString &key) {
    // The first pair with the name wins. A missing name and an empty value both give empty text,
    // which list takes as no filter.
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype at = pair.indexOf(QLatin1Char('='));
        const QString name = at < 0 ? pair : pair.left(at);
        if (QUrl::fromPercentEncoding(name.toUtf8()) != key)
            continue;
        QString value = at < 0 ? QString() : pair.mid(at + 1);
        // This has to come before decoding, since afterwards a "+" from "%2B" could not be told
        // from one that means a space: "%2B962+79" gives "+962 79".
        value.replace(QLatin1Char('+'), QLatin1String("%20"));
        return QUrl::fromPercentEncoding(value.toUtf8());
    }
    return {};
}

} // namespace

void CrmStore::load(const QString &fixturesDir) {
    const QDir dir(QDir(fixturesDir).filePath(QStringLiteral("crm")));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        // The tenant is the file name in lower case without its ".json". Loading again replaces
        // its document, and with it the changes requests have made; malformed JSON throws from
        // parse.
        tenants_[QFileInfo(name).completeBaseName().toLower().toStdString()] =
            Json::parse(file.readAll().toStdString());
    }
}

// Makes sure the lists and maps the handlers index are present, creating the tenant if needed.
// ordered_json keeps an object's members in a vector, so adding a missing key later, while a
// handler holds a reference to another member, could move what that reference points at.
Json &CrmStore::crmOf(const QString &tenant) {
    Json &crm = tenants_[tenant.toStdString()];
    if (!crm.is_object())
        crm = Json::object();
    for (const char *list : {"contacts", "leads", "call_logs"})
        if (!crm.contains(list))
            crm[list] = Json::array();
    for (const char *map : {"contact_statuses", "contact_sources", "lead_statuses", "countries", "languages"})
        if (!crm.contains(map))
            crm[map] = Json::object();
    if (!crm.contains("owners"))
        crm["owners"] = Json{{"Users", Json::object()}, {"Groups", Json::object()}};
    return crm;
}

std::optional<CrmStore::Reply> CrmStore::route(const Request &request) {
    Json &crm = crmOf(request.tenant);
    const QString &path = request.path;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    const bool del = request.method == "DELETE";
    // Asked before the fixed paths, so a path the lead form answers never reaches the tests below.
    if (auto reply = routeLeadForm(crm, request))
        return reply;

    if (get && path == QLatin1String("/api/contacts"))
        return list(crm, request, "contacts", "contact_status_id", "contact_statuses", "contact_status",
                    request.base + "/contacts", "Contacts retrieved");
    if (get && path == QLatin1String("/api/leads"))
        return list(crm, request, "leads", "lead_status_id", "lead_statuses", "lead_status", request.base + "/leads",
                    "Leads retrieved");
    if (get && path == QLatin1String("/api/contacts/all-statuses"))
        return Reply{200, lookupAnswer(crm["contact_statuses"], "Statuses retrieved")};
    if (get && path == QLatin1String("/api/contacts/all-sources"))
        return Reply{200, lookupAnswer(crm["contact_sources"], "Sources retrieved")};
    if (get && path == QLatin1String("/api/leads/all-statuses"))
        return Reply{200, lookupAnswer(crm["lead_statuses"], "Statuses retrieved")};
    if (get && path == QLatin1String("/api/all-countries"))
        return Reply{200, lookupAnswer(crm["countries"], "Countries retrieved")};
    if (get && path == QLatin1String("/api/all-languages"))
        return Reply{200, lookupAnswer(crm["languages"], "Languages retrieved")};
    if (get && path == QLatin1String("/api/all-owned-by"))
        return Reply{200, lookupAnswer(crm["owners"], "Owners retrieved")};
    if (get && path == QLatin1String("/api/contacts/fields"))
        return Reply{200, Json{{"status", true},
                               {"data", crm.value("contact_fields", Json::object())},
                               {"message", {{"message", "Fields retrieved"}}},
                               {"errors", Json::array()}}};
    if (get && path == QLatin1String("/api/calllogs/fields"))
        return Reply{200, Json{{"status", true},
                               {"data", crm.value("call_log_fields", Json::object())},
                               {"message", {{"message", "Fields retrieved"}}},
                               {"errors", Json::array()}}};
    if (post && path == QLatin1String("/api/contacts/create"))
        return create(crm, request, "contacts", "Contact created successfully");
    if (post && path == QLatin1String("/api/leads/create"))
        return create(crm, request, "leads", "Lead created successfully");
    if (post && path == QLatin1String("/api/calllogs/create"))
        return create(crm, request, "call_logs", "Call log created successfully");
    // Both the id and the method must fit: a POST to a "get" path matches nothing from here on and
    // ends at the empty result.
    if (const auto id = idAfter(path, "/api/contacts/get/"); get && id)
        return contact(crm, *id);
    if (const auto id = idAfter(path, "/api/calllogs/get/"); get && id)
        return callLog(crm, *id);
    if (const auto id = idAfter(path, "/api/contacts/update/"); post && id)
        return update(crm, request, "contacts", *id, "Contact updated successfully");
    if (const auto id = idAfter(path, "/api/leads/update/"); post && id)
        return update(crm, request, "leads", *id, "Lead updated successfully");
    if (const auto id = idAfter(path, "/api/calllogs/update/"); post && id)
        return update(crm, request, "call_logs", *id, "Call log updated successfully");
    if (const auto id = idAfter(path, "/api/contacts/delete/"); del && id)
        return remove(crm, "contacts", *id, "Contact");
    if (const auto id = idAfter(path, "/api/leads/delete/"); del && id)
        return remove(crm, "leads", *id, "Lead");
    return std::nullopt;
}

CrmStore::Reply CrmStore::list(Json &crm, const Request &request, const char *rowsKey, const char *statusKey,
                               const char *statusesKey, const char *statusRecordKey, const std::string &listPath,
                               const char *message) {
    // toInt gives 0 for missing or unreadable text, and the floor of 1 turns that into one row a
    // page and the first page. It also keeps pagedEnvelope from dividing by zero.
    const int perPage = std::max(1, formValue(request.query, QStringLiteral("per_page")).toInt());
    const int page = std::max(1, formValue(request.query, QStringLiteral("page")).toInt());
    const QString search = formValue(request.query, QStringLiteral("search")).trimmed();
    const QString phone = formValue(request.query, QStringLiteral("phone")).trimmed();
    // Several statuses can be asked for at once, as "1,3", and a row needs one of them. The
    // search, phone and status filters all have to pass.
    std::set<std::string> statusIds;
    for (const QString &id :
         formValue(request.query, QString::fromLatin1(statusKey)).split(QLatin1Char(','), Qt::SkipEmptyParts))
        statusIds.insert(id.trimmed().toStdString());

    Json rows = Json::array();
    for (const Json &row : crm[rowsKey]) {
        if (!search.isEmpty() && !matchesSearch(row, search))
            continue;
        if (!phone.isEmpty() && !matchesPhone(row, phone))
            continue;
        // A row without a status becomes the text "null", so it drops out when the filter names
        // numeric ids.
        const Json status = row.value(statusKey, Json());
        if (!statusIds.empty() && !statusIds.count(status.is_string() ? status.get<std::string>() : status.dump()))
            continue;
        rows.push_back(listed(row, crm[statusesKey], statusKey, statusRecordKey));
    }
    // Paging comes last, so the total and the last page count the filtered rows, not the stored
    // ones.
    return Reply{200, pagedEnvelope(rows, page, perPage, listPath, message)};
}

CrmStore::Reply CrmStore::create(Json &crm, const Request &request, const char *rowsKey, const char *message) {
    Json &rows = crm[rowsKey];
    // Contacts and leads need a first name that is not blank; call logs go without this check and
    // without full_name. The refusal comes before anything is stored.
    if (std::string(rowsKey) != "call_logs") {
        const Json first = request.body.value("first_name", Json());
        if (!first.is_string() || QString::fromStdString(first.get<std::string>()).trimmed().isEmpty())
            return Reply{422, Json{{"message", "The first name field is required."},
                                   {"errors", {{"first_name", Json::array({"The first name field is required."})}}}}};
    }
    Json row{{"id", nextId(rows)}};
    // An "id" in the body is dropped, so it cannot clash with the one just chosen. full_name is
    // filled after this copy and so replaces one that was sent.
    for (const auto &[key, value] : request.body.items())
        if (key != "id")
            row[key] = value;
    if (std::string(rowsKey) != "call_logs")
        fillFullName(row);
    // Fixed stamps make a created row look the same in each run; update writes a time one hour
    // later, so a changed row can be told from a new one.
    row["created_at"] = "2026-01-05T09:00:00.000000Z";
    row["updated_at"] = "2026-01-05T09:00:00.000000Z";
    rows.push_back(row);
    return Reply{200,
                 Json{{"status", true}, {"data", row}, {"message", {{"message", message}}}, {"errors", Json::array()}}};
}

CrmStore::Reply CrmStore::update(Json &crm, const Request &request, const char *rowsKey, int64_t id,
                                 const char *message) {
    Json *row = findRow(crm[rowsKey], id);
    if (!row)
        return Reply{404, notFound("Record")};
    // A key sent as null is cleared; a key not sent keeps its value. A custom value kept in "custom_fields"
    // changes there too, so a read after the update sees it.
    for (const auto &[key, value] : request.body.items()) {
        // The path names the record, and an id in the body cannot renumber it.
        if (key == "id")
            continue;
        (*row)[key] = value;
        // Looked up after the assignment above, which may add a key and so move the row's members.
        // A body that sends "custom_fields" itself replaces the whole object, and later keys in
        // the body are matched against the new one.
        if (Json *custom = row->contains("custom_fields") ? &(*row)["custom_fields"] : nullptr;
            custom && custom->is_object() && custom->contains(key))
            (*custom)[key] = value;
    }
    // Worked out again even if no name was sent, so a name cleared with null drops out of
    // full_name.
    if (std::string(rowsKey) != "call_logs")
        fillFullName(*row);
    (*row)["updated_at"] = "2026-01-05T10:00:00.000000Z";
    return Reply{
        200, Json{{"status", true}, {"data", *row}, {"message", {{"message", message}}}, {"errors", Json::array()}}};
}

CrmStore::Reply CrmStore::remove(Json &crm, const char *rowsKey, int64_t id, const char *what) {
    Json &rows = crm[rowsKey];
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it->value("id", Json()) == Json(id)) {
            // Erasing invalidates the iterator, so the loop ends here, with the first row that has
            // the id.
            rows.erase(it);
            return Reply{200, Json{{"status", true}, {"message", std::string(what) + " deleted successfully"}}};
        }
    }
    return Reply{404, notFound(what)};
}

CrmStore::Reply CrmStore::contact(Json &crm, int64_t id) {
    const Json *row = findRow(crm["contacts"], id);
    if (!row)
        return Reply{404, notFound("Contact")};
    const Json descriptions = crm.value("contact_fields", Json::object());
    Json fields = Json::array();
    // Each description is copied before it gets the contact's value, so the stored form carries
    // nothing from one contact to the next. A field the contact lacks is sent as null.
    for (Json field : descriptions.value("fields", Json::array())) {
        const std::string key = field.value("key", "");
        field["value"] = row->value(key, Json());
        field["display_value"] = row->value(key, Json());
        fields.push_back(field);
    }
    return Reply{200, Json{{"status", true},
                           {"data",
                            {{"contact", *row},
                             {"fields", fields},
                             {"field_map", Json::object()},
                             {"rules", descriptions.value("rules", Json::array())}}},
                           {"message", {{"message", "Contact retrieved"}}},
                           {"errors", Json::array()}}};
}

CrmStore::Reply CrmStore::callLog(Json &crm, int64_t id) {
    const Json *row = findRow(crm["call_logs"], id);
    if (!row)
        return Reply{404, notFound("Call log")};
    // Unlike in contact, the fields go out without values, which are in "call_log" only. Without a
    // form in the fixture, "fields" and "rules" are empty lists.
    const Json form = crm.value("call_log_fields", Json::object());
    return Reply{200, Json{{"status", true},
                           {"data",
                            {{"call_log", *row},
                             {"fields", form.value("fields", Json::array())},
                             {"field_map", form.value("field_map", Json::object())},
                             {"rules", form.value("rules", Json::array())}}}}};
}
