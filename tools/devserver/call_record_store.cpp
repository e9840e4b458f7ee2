/*
 * Builds three call lists per tenant from a JSON fixture and answers the HTTP requests that read,
 * filter, page and mark them. load() has to come before addCarriedCall(), because it replaces a
 * tenant's lists as a whole, while addCarriedCall() puts finished calls in front of them. route()
 * picks the handler by path and method and hands it the tenant's records. Stored rows keep
 * recording paths without a host; the request's origin is added only to the copies sent out, and
 * recording() relies on that when it compares paths.
 */
#include "call_record_store.h"

#include "dev_paging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <random>
#include <stdexcept>

namespace {

using Json = CallRecordStore::Json;

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// Pads each part to two digits, so 3725 seconds become 01:02:05.
std::string clock(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

std::string text(const QDateTime &time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }

// The three lists of a period, generated from the fixture with a fixed seed so every run serves the same.
void generate(const Json &fixture, Json &answered, Json &missed, Json &outbound) {
    // The C++ standard fixes this engine's sequence. Each pick() takes the next number from it, so
    // adding, removing or moving one pick() changes the values generated after it.
    std::mt19937 random(20261001);
    // Gives 0 to count - 1. The count must be above zero, so a fixture that generates calls needs
    // at least one agent, one queue and one did.
    auto pick = [&random](int count) { return int(random() % uint32_t(count)); };
    const Json &agents = fixture.at("agents");
    const Json &queues = fixture.at("queues");
    const Json &dids = fixture.at("dids");
    const std::string repeatCaller = fixture.at("repeat_caller");
    const QDate from = QDate::fromString(QString::fromStdString(fixture.at("from")), Qt::ISODate);
    const int days = fixture.at("days");
    const int perDay = fixture.at("per_day");
    // Indexed by serial % 5 below, so two in five outbound calls are answered: remainders 0 and 1
    // are, 2 to 4 are not.
    const char *dispositions[] = {"ANSWERED", "ANSWERED", "NO ANSWER", "BUSY", "FAILED"};
    int serial = 0;
    // Both loops run backwards, which puts the latest day and slot first without sorting. serial
    // counts on across the days, so the ids made from it do not repeat within a fixture.
    for (int day = days - 1; day >= 0; --day) {
        for (int slot = perDay - 1; slot >= 0; --slot, ++serial) {
            // Spreads a day's calls over twelve hours from 08:00, each up to 299 seconds late.
            // With 48 calls a day the slots are 900 seconds apart, so slot 2 falls between
            // 08:30:00 and 08:34:59. Above 144 calls a day the slots are less than 300 seconds
            // apart and neighbours can end up out of order.
            const QDateTime time(from.addDays(day), QTime(8, 0).addSecs(slot * (12 * 3600 / perDay) + pick(300)));
            const Json &agent = agents[size_t(pick(int(agents.size())))];
            const Json &queue = queues[size_t(pick(int(queues.size())))];
            const std::string linkedId = "17650" + std::to_string(100000 + serial) + "." + std::to_string(serial);
            const std::string caller = "+9715" + std::to_string(10000000 + pick(9000000));
            const int ring = 3 + pick(25);
            const int talk = 20 + pick(600);
            // Serials 3, 10, 17 and so on have no recording. Of the rest, odd serials get .opus
            // and even ones .wav, and recording() chooses the file to send by that ending.
            const bool recorded = serial % 7 != 3;
            const std::string recording =
                recorded ? "/recordings/calls/" + linkedId + (serial % 2 ? ".opus" : ".wav") : std::string();
            answered.push_back(Json{{"call_time", text(time)},
                                    {"linkedid", linkedId},
                                    {"talk_time", clock(talk)},
                                    {"ring_time", clock(ring)},
                                    {"caller_number", caller},
                                    {"did", dids[size_t(pick(int(dids.size())))]},
                                    {"queue_description", queue.at("description")},
                                    {"enter_queuename", queue.at("name")},
                                    {"agent", agent.at("name")},
                                    {"hangup_by", serial % 3 ? "caller" : "agent"},
                                    {"survey", serial % 4 ? Json(1 + pick(5)) : Json()},
                                    {"transfers_count", serial % 9 ? 0 : 1},
                                    {"listen_url", recording},
                                    {"listen_status", recorded ? "available" : "missing"}});
            Json rings = Json::array();
            // One to three attempts, 20 seconds apart, going round the agents from serial on: with
            // four agents, serial 5 rings those at index 1, 2 and 3.
            for (int attempt = 0; attempt < 1 + serial % 3; ++attempt) {
                const Json &rung = agents[size_t((serial + attempt) % int(agents.size()))];
                rings.push_back(Json{{"agent", rung.at("name")},
                                     {"event", "RINGNOANSWER"},
                                     {"ring_duration", clock(10 + pick(20))},
                                     {"time", text(time.addSecs(attempt * 20))}});
            }
            missed.push_back(Json{{"call_time", text(time)},
                                  {"callid", linkedId},
                                  {"queuename", queue.at("name")},
                                  {"queue_name", queue.at("description")},
                                  {"hangup_type", serial % 2 ? "caller_abandon" : "timeout"},
                                  {"hangup_reason", serial % 2 ? "Caller hung up" : "No agent answered"},
                                  {"ring_duration", clock(ring * 3)},
                                  {"caller_number", serial % 10 == 0 ? repeatCaller : caller},
                                  {"ring_details", rings},
                                  {"done_by", Json()}});
            const std::string disposition = dispositions[serial % 5];
            // Without an answer there is no talk time and so no recording. An answered outbound
            // call has the same recording path as the answered row of its serial, which is where
            // recording() finds it.
            const int outTalk = disposition == "ANSWERED" ? talk : 0;
            outbound.push_back(Json{{"call_time", text(time)},
                                    {"linkedid", linkedId},
                                    {"total_duration", clock(ring + outTalk)},
                                    {"talk_time", clock(outTalk)},
                                    {"ring_time", clock(ring)},
                                    {"disposition", disposition},
                                    {"dialed_number", caller},
                                    {"agent_ext", agent.at("ext")},
                                    {"agent_name", agent.at("name")},
                                    {"queue_description", queue.at("description")},
                                    {"listen_url", outTalk > 0 && recorded ? Json(recording) : Json("")},
                                    {"listen_status", outTalk > 0 && recorded ? "available" : "missing"}});
        }
    }
}

std::optional<QDateTime> rangeEnd(const QString &text) {
    // A text that fits neither pattern, or names a day that does not exist, gives none, which
    // list() turns into a 422.
    for (const char *pattern : {"yyyy-M-d HH:mm:ss", "yyyy-MM-dd HH:mm:ss"}) {
        const QDateTime time = QDateTime::fromString(text.trimmed(), QString::fromLatin1(pattern));
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

// A missing, null or non-string field reads as empty text, so the null queue fields of carried
// calls simply fail to match a search.
QString fieldText(const Json &row, const char *key) {
    const Json value = row.value(key, Json());
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// One key list covers all three kinds of row, as a key the row lacks cannot match. The search must
// not be empty, since every text contains the empty one; list() checks that first.
bool matches(const Json &row, const QString &search) {
    for (const char *key : {"caller_number", "dialed_number", "agent", "agent_name", "queue_description", "queue_name",
                            "linkedid", "callid"}) {
        if (fieldText(row, key).contains(search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Changes its own copy, so the stored path stays as recording() needs it. An empty listen_url
// stays empty instead of turning into a link to the bare origin.
Json withOrigin(Json row, const std::string &origin) {
    if (row.contains("listen_url") && row["listen_url"].is_string() && !row["listen_url"].get<std::string>().empty())
        row["listen_url"] = origin + row["listen_url"].get<std::string>();
    return row;
}

QByteArray dumped(const Json &json) { return QByteArray::fromStdString(json.dump()); }

} // namespace

void CallRecordStore::load(const QString &fixturesDir) {
    const QDir dir(fixturesDir + QStringLiteral("/call_records"));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        // With exceptions switched off, bad JSON comes back as a discarded value, which lets the
        // error below name the file.
        const Json fixture = Json::parse(readFile(dir.filePath(name)).toStdString(), nullptr, false);
        if (fixture.is_discarded())
            throw std::runtime_error("unreadable call-record fixture " + name.toStdString());
        Records records;
        records.perPage = fixture.value("per_page", 25);
        generate(fixture, records.answered, records.missed, records.outbound);
        // The tenant is the file name without the five characters of ".json": acme.json serves the
        // tenant acme.
        tenants_[name.chopped(5)] = std::move(records);
    }
    if (tenants_.empty()) // a fixtures folder of its own, without call records
        return;
    wav_ = readFile(fixturesDir + QStringLiteral("/recordings/call.wav"));
    opus_ = readFile(fixturesDir + QStringLiteral("/recordings/call.opus"));
}

// A tenant not seen before is created by the map lookup, with empty lists and 25 rows a page. The
// row goes to the front whatever its call_time, so the list stays newest first only if calls are
// added in order.
void CallRecordStore::addCarriedCall(const QString &tenant, List list, Json row) {
    Records &records = tenants_[tenant];
    Json &rows = list == List::Answered ? records.answered : list == List::Missed ? records.missed : records.outbound;
    rows.insert(rows.begin(), std::move(row));
}

std::optional<CallRecordStore::Reply> CallRecordStore::route(const Request &request) {
    const QString path = request.url.path();
    const auto found = tenants_.find(request.tenant);
    const bool get = request.method == "GET";
    if (path.startsWith(QLatin1String("/recordings/calls/")) && get)
        return found == tenants_.end() ? Reply{404, dumped({{"message", "not_found"}})}
                                       : recording(found->second, request);
    if (!path.startsWith(QLatin1String("/api/reporting/")))
        return std::nullopt;
    // Shared by all tenants without records, so it must stay empty. Their lists come out empty,
    // and markDone() finds no row in it to change.
    static Records none;
    Records &records = found == tenants_.end() ? none : found->second;
    if (path == QLatin1String("/api/reporting/inbound") && get)
        return list(records.answered, records.perPage, request, "answered");
    if (path == QLatin1String("/api/reporting/missed") && get)
        return list(records.missed, records.perPage, request, "missed");
    if (path == QLatin1String("/api/reporting/outbound") && get)
        return list(records.outbound, records.perPage, request, "outbound");
    if (path.startsWith(QLatin1String("/api/reporting/missed-done/")) && request.method == "POST")
        return markDone(records, request);
    return std::nullopt;
}

// Filters first and pages afterwards, so pages are cut from the matching rows only. In the search,
// plus signs become spaces before percent-decoding: "call+back" looks for "call back", while
// "%2B971" still looks for "+971".
CallRecordStore::Reply CallRecordStore::list(const Json &rows, int perPage, const Request &request,
                                             const char *kind) const {
    const QUrlQuery query(request.url);
    // A missing, non-numeric, zero or negative page becomes page 1.
    const int page = std::max(1, query.queryItemValue(QStringLiteral("page")).toInt());
    // The search is form-encoded: "+" is a space.
    const QString search = QUrl::fromPercentEncoding(query.queryItemValue(QStringLiteral("search"), QUrl::FullyEncoded)
                                                         .replace(QLatin1Char('+'), QLatin1Char(' '))
                                                         .toUtf8());
    const QString range = query.queryItemValue(QStringLiteral("daterange"), QUrl::FullyDecoded);
    const QStringList ends = range.split(QStringLiteral(" - "));
    const auto start = ends.size() == 2 ? rangeEnd(ends[0]) : std::nullopt;
    const auto end = ends.size() == 2 ? rangeEnd(ends[1]) : std::nullopt;
    // An empty range means no date filter. Past this check start and end are both set or both
    // empty, so testing start alone is enough before end is read.
    if (!range.isEmpty() && (!start || !end))
        return Reply{422, dumped({{"status", false}, {"message", "The daterange is invalid."}})};

    Json selected = Json::array();
    for (const Json &row : rows) {
        if (start) {
            const QDateTime time =
                QDateTime::fromString(fieldText(row, "call_time"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // Both ends belong to the range. A start later than the end selects nothing and still
            // answers 200.
            if (time < *start || time > *end)
                continue;
        }
        if (!search.isEmpty() && !matches(row, search))
            continue;
        selected.push_back(withOrigin(row, request.origin));
    }
    const std::string listPath = request.origin + request.url.path().toStdString();
    Json pageObject = pagedEnvelope(selected, page, perPage, listPath, "")["data"][0];
    const Json filters{{"daterange", range.isEmpty() ? Json() : Json(range.toStdString())},
                       {"search", search.isEmpty() ? Json() : Json(search.toStdString())}};
    // Made a std::string so that == compares the text; between two char pointers it would compare
    // addresses.
    const std::string which = kind;
    if (which == "answered")
        return Reply{200, dumped({{"status", true},
                                  {"message", "Answered calls"},
                                  {"data", {{"filters", filters}, {"data", pageObject}}},
                                  {"errors", Json::array()}})};
    if (which == "missed") {
        pageObject["filters"] = Json{{"daterange", filters["daterange"]}, {"queuename", Json()}};
        pageObject["options"] = Json{{"queues", {{"support", "Customer Support"}, {"sales", "Sales"}}}};
        return Reply{200, dumped({{"status", true}, {"message", "Missed calls"}, {"data", pageObject}})};
    }
    pageObject["filters"] = filters;
    return Reply{200, dumped(pageObject)};
}

CallRecordStore::Reply CallRecordStore::markDone(Records &records, const Request &request) {
    // Cuts the prefix off the encoded path (sizeof also counts the closing zero byte, hence - 1)
    // and decodes the rest once: "%2B9715" becomes "+9715". A plain plus stays a plus here, unlike
    // in the search.
    const QString encoded = request.url.path(QUrl::FullyEncoded).mid(int(sizeof("/api/reporting/missed-done/") - 1));
    const std::string number = QUrl::fromPercentEncoding(encoded.toUtf8()).toStdString();
    int marked = 0;
    for (Json &row : records.missed) {
        // The whole number must be equal, leading plus included. A number without missed calls
        // still answers 200, with marked at 0.
        if (row.value("caller_number", Json()) == Json(number)) {
            row["done_by"] = request.agentName;
            ++marked;
        }
    }
    return Reply{200, dumped({{"status", true}, {"message", "Missed call marked as done"}, {"marked", marked}})};
}

CallRecordStore::Reply CallRecordStore::recording(const Records &records, const Request &request) const {
    const std::string path = request.url.path().toStdString();
    // Searching the answered calls is enough, as outbound rows reuse their paths. value() throws
    // if listen_url holds something other than a string, so rows without a recording must carry ""
    // and not null.
    for (const Json &row : records.answered) {
        if (row.value("listen_url", std::string()) != path)
            continue;
        if (path.ends_with(".opus"))
            return Reply{200, opus_, "audio/ogg"};
        return Reply{200, wav_, "audio/wav"};
    }
    return Reply{404, dumped({{"message", "not_found"}})};
}
