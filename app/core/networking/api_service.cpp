/*
 * Builds the paths, queries and bodies of the server's endpoints and sends them through an
 * HttpClient. An endpoint method joins a path with encoded query pairs, and urlFor puts the base
 * URL in front. POST and DELETE run through sendWithConsoleLines, which prints the exchange and
 * wraps unexpected standard exceptions in HttpException, while get and getDirect hand the request
 * straight to the client. Create and update calls first pass their fields through _compactPayload.
 * The base URL is set at construction, so a changed address takes effect after refreshBaseUrl.
 */
#include "core/networking/api_service.h"

#include "core/networking/base_url.h"
#include "core/networking/log_redaction.h"
#include "core/utils/print_line.h"

namespace {

// Escapes a slash or question mark in the value, so it can neither split the path nor start a
// query. A space becomes %20 here, whereas formEncode writes a plus. The result is pure ASCII, so
// the Latin-1 conversion loses nothing.
QString segment(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }
QString segment(int64_t id) { return QString::number(id); }

// Unset, empty and whitespace-only text all count as blank, and the callers then leave the filter
// out.
bool isBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

// The literal text "null - null" counts as no range; without this test it would be sent as a
// filter value.
bool hasDateRange(const std::optional<QString> &dateRange) {
    return !isBlank(dateRange) && *dateRange != QLatin1String("null - null");
}

// The pairs must already be encoded, since they are merely joined: "/leads" with page=2 and
// per_page=20 gives "/leads?page=2&per_page=20". An empty list leaves the path without a trailing
// question mark.
QString withQuery(const QString &path, const QStringList &pairs) {
    return pairs.isEmpty() ? path : path + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

// The key is written as it stands, so it must need no escaping; the caller encodes the value.
QString pair(const char *key, const QString &encodedValue) {
    return QLatin1String(key) + QLatin1Char('=') + encodedValue;
}

// Contacts and leads share this builder; statusKey is there because they name their status filter
// differently. Page and size are sent in every case, the filters when they hold something.
QStringList crmListPairs(const CrmListQuery &query, const char *statusKey) {
    QStringList pairs{pair("page", QString::number(query.page)), pair("per_page", QString::number(query.perPage))};
    if (!isBlank(query.search))
        pairs << pair("search", ApiService::formEncode(query.search->trimmed()));
    // The ids are joined before encoding, so the comma is escaped as well: 3 and 7 go out as
    // 3%2C7.
    if (query.statusIds && !query.statusIds->isEmpty())
        pairs << pair(statusKey, ApiService::formEncode(query.statusIds->join(QLatin1Char(','))));
    if (!isBlank(query.phone))
        pairs << pair("phone", ApiService::formEncode(query.phone->trimmed()));
    return pairs;
}

// Shared by the attendance list and its summary, so both filter alike. An empty extension means no
// filter here, while _buildQueryParams goes by whether the optional is set.
QStringList attendanceFilterPairs(const std::optional<QString> &dateRange, const QString &groupExt,
                                  const QString &userExt) {
    QStringList pairs;
    if (hasDateRange(dateRange))
        pairs << pair("daterange", ApiService::formEncode(*dateRange));
    if (!userExt.isEmpty())
        pairs << pair("user_ext", ApiService::formEncode(userExt));
    if (!groupExt.isEmpty())
        pairs << pair("group_ext", ApiService::formEncode(groupExt));
    return pairs;
}

} // namespace

// An address passed in wins; getBaseUrl() is asked when there is none. The dereference relies on
// adjustUrl giving a value for a set input. The client is kept as a pointer, so it must outlive
// the service.
ApiService::ApiService(HttpClient &client, std::optional<QString> baseUrl)
    : client_(&client), baseUrl_(*adjustUrl(baseUrl ? baseUrl : std::optional<QString>(getBaseUrl()))) {}

// Reads the address anew, which also replaces one passed to the constructor. A request already
// sent keeps its old URL.
void ApiService::refreshBaseUrl() {
    baseUrl_ = *adjustUrl(getBaseUrl());
    printLine(QStringLiteral("ApiService baseUrl refreshed to: ") + baseUrl_);
}

// Expects encoded text, which is why the query helpers escape their values first: %2C stays an
// escaped comma. Nothing is put between base and path, so each path brings its own leading slash.
QUrl ApiService::urlFor(const QString &pathAndQuery) const {
    return QUrl::fromEncoded((baseUrl_ + pathAndQuery).toUtf8());
}

// Spaces become plus signs after the percent-encoding, not before. A plus in the value is %2B by
// then, so the two stay distinct: "a +b" gives a+%2Bb.
QString ApiService::formEncode(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value).replace("%20", "+"));
}

// Builds the query of the report endpoints. The range and extensions write a space as %20, the
// search as a plus: range "A - B", search "x y" and page 2 give daterange=A%20-%20B, search=x+y
// and page=2. The page is added unconditionally, so the list is never empty.
QStringList ApiService::_buildQueryParams(const ReportQuery &query) {
    QStringList pairs;
    if (hasDateRange(query.dateRange))
        pairs << pair("daterange", segment(*query.dateRange));
    // Tested for being set, not for being blank: an empty extension still goes out as "user_ext=".
    if (query.userExt)
        pairs << pair("user_ext", segment(*query.userExt));
    if (query.groupExt)
        pairs << pair("group_ext", segment(*query.groupExt));
    if (!isBlank(query.search))
        pairs << pair("search", formEncode(query.search->trimmed()));
    pairs << pair("page", QString::number(query.page));
    return pairs;
}

// With no keys to clear, a blank field leaves no trace in the body.
Json ApiService::_compactPayload(const Json &fields) { return _compactPayload(fields, {}); }

// Drops null and whitespace-only fields, except that a blank field named in clearedKeys is kept as
// null, so the body can tell an emptied field from one left alone. With "email" cleared, {"name":"
// ","email":"","age":0} becomes {"email":null,"age":0}. A cleared key that is absent from fields
// adds nothing.
Json ApiService::_compactPayload(const Json &fields, const QStringList &clearedKeys) {
    Json compacted = Json::object();
    for (const auto &[key, value] : fields.items()) {
        // Zero, false and empty arrays are not blank, and values inside nested objects are not
        // looked at. Text that is kept goes out untrimmed.
        const bool blank = value.is_null() ||
                           (value.is_string() && QString::fromStdString(value.get<std::string>()).trimmed().isEmpty());
        if (!blank)
            compacted[key] = value;
        else if (clearedKeys.contains(QString::fromStdString(key)))
            compacted[key] = nullptr;
    }
    return compacted;
}

// Generic steps

QCoro::Task<HttpResponse> ApiService::get(QString path) { return client_->get(urlFor(path)); }

QCoro::Task<HttpResponse> ApiService::post(QString path, Json body) {
    return sendWithConsoleLines("POST", std::move(path), std::move(body));
}

// The missing body is what makes sendWithConsoleLines send a DELETE; the method text does not
// decide it.
QCoro::Task<HttpResponse> ApiService::deleteResource(QString path) {
    return sendWithConsoleLines("DELETE", std::move(path), std::nullopt);
}

// Sends a POST when there is a body and a DELETE when there is none. The method text serves the
// printed line and the request recorded in a failure, so it has to agree with the body. Parameters
// are taken by value because the coroutine suspends and a reference could outlive its object.
QCoro::Task<HttpResponse> ApiService::sendWithConsoleLines(QByteArray method, QString path, std::optional<Json> body) {
    printLine(QStringLiteral("Making %1 request to: ").arg(QString::fromLatin1(method)) +
              redaction::urlForLog(urlFor(path)));
    if (body)
        printLine(QStringLiteral("Request data: ") + redaction::requestBodyForLog(*body));
    // Declared outside the try block so that the code after it can use the answer.
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    try {
        // Named first: a conditional inside a co_await operand is one of g++ 12's triggers (CONVENTIONS.md).
        QCoro::Task<HttpResponse> request =
            body ? client_->post(urlFor(path), *body) : client_->deleteResource(urlFor(path));
        response = co_await std::move(request);
    } catch (...) {
        // The exception is kept and rethrown below, where it is sorted by type.
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const HttpException &error) {
            // This handler stands before the one for std::exception, so a client failure keeps its
            // kind and response instead of being wrapped again.
            printLine(QStringLiteral("HttpClientException occurred: ") + error.message());
            printLine(QStringLiteral("Response data: ") +
                      (error.response() ? redaction::bodyForLog(error.response()->body) : QStringLiteral("null")));
            throw;
        } catch (const std::exception &error) {
            printLine(QStringLiteral("Unexpected error: ") + QString::fromUtf8(error.what()));
            // The text goes on the failure too: holders that word a failure read it there.
            const QString text = QString::fromUtf8(error.what());
            // The wrapper carries no response and no code, and its request holds just the method
            // and the URL. Callers can thus handle one exception type for client failures and
            // unexpected standard exceptions alike.
            throw HttpException(HttpFailureKind::other, HttpRequest{method, urlFor(path), {}, std::nullopt},
                                std::nullopt, text, ApiErrorModel{text, std::nullopt});
        }
    }
    // Reached only after a successful await, since the failure branch above always throws;
    // response therefore holds a value.
    printLine(QStringLiteral("Response received: ") + redaction::bodyForLog(response->body));
    co_return std::move(*response);
}

QCoro::Task<HttpResponse> ApiService::getDirect(QString pathAndQuery) { return client_->get(urlFor(pathAndQuery)); }

// Sign-in and agent

QCoro::Task<HttpResponse> ApiService::login(const Json &body) { return post(QStringLiteral("/login"), body); }
// The empty object matters: without a body sendWithConsoleLines would send a DELETE.
QCoro::Task<HttpResponse> ApiService::logout() { return post(QStringLiteral("/logout"), Json::object()); }
QCoro::Task<HttpResponse> ApiService::getPermissions() { return get(QStringLiteral("/permissions")); }
QCoro::Task<HttpResponse> ApiService::getUserStatus() { return get(QStringLiteral("/user-status")); }
// post takes its body by value, so the caller's object need not outlive the request.
QCoro::Task<HttpResponse> ApiService::updateStatus(const Json &body) {
    return post(QStringLiteral("/operations/status/update"), body);
}
QCoro::Task<HttpResponse> ApiService::getDashboardData() { return get(QStringLiteral("/ccDashboard")); }
QCoro::Task<HttpResponse> ApiService::logCall(const Json &body) { return post(QStringLiteral("/calls/log"), body); }

// Call logs

QCoro::Task<HttpResponse> ApiService::getCallHistory() {
    const QString path = QStringLiteral("/calllogs?per_page=200&page=1");
    // getDirect prints nothing itself, so the line for this request is written here.
    printLine(QStringLiteral("Making GET request to: ") + redaction::urlForLog(urlFor(path)));
    return getDirect(path);
}
// Unfiltered list with a fixed size of 15 per page.
QCoro::Task<HttpResponse> ApiService::getCallLogs(int page) {
    return get(withQuery(QStringLiteral("/calllogs"),
                         {pair("page", QString::number(page)), pair("per_page", QStringLiteral("15"))}));
}
// Takes the page and the search from query; its perPage, statusIds and phone have no effect here.
// The size is the same 15 as in the unfiltered overload, and the status is a text of its own
// rather than a list of ids.
QCoro::Task<HttpResponse> ApiService::getCallLogs(const CrmListQuery &query, const std::optional<QString> &status) {
    QStringList pairs{pair("page", QString::number(query.page)), pair("per_page", QStringLiteral("15"))};
    if (!isBlank(query.search))
        pairs << pair("search", formEncode(query.search->trimmed()));
    if (!isBlank(status))
        pairs << pair("status", formEncode(status->trimmed()));
    return get(withQuery(QStringLiteral("/calllogs"), pairs));
}
QCoro::Task<HttpResponse> ApiService::getActiveLinkedId() { return get(QStringLiteral("/calllogs/active-linkedid")); }
QCoro::Task<HttpResponse> ApiService::getCallLogFields() { return get(QStringLiteral("/calllogs/fields")); }
QCoro::Task<HttpResponse> ApiService::getCallLog(int64_t id) {
    return get(QStringLiteral("/calllogs/get/") + segment(id));
}
QCoro::Task<HttpResponse> ApiService::addCallLog(const Json &fields) {
    return post(QStringLiteral("/calllogs/create"), _compactPayload(fields));
}
// Blank fields are left out of the body, so this overload cannot ask for a stored value to be
// emptied; the one with clearedKeys can.
QCoro::Task<HttpResponse> ApiService::editCallLog(const Json &fields, int64_t id) {
    return post(QStringLiteral("/calllogs/update/") + segment(id), _compactPayload(fields));
}
// With "note" in clearedKeys, {"note":"","name":"x"} is posted as {"note":null,"name":"x"}.
QCoro::Task<HttpResponse> ApiService::editCallLog(const Json &fields, int64_t id, const QStringList &clearedKeys) {
    return post(QStringLiteral("/calllogs/update/") + segment(id), _compactPayload(fields, clearedKeys));
}
QCoro::Task<HttpResponse> ApiService::deleteCallLog(int64_t id) {
    return deleteResource(QStringLiteral("/calllogs/delete/") + segment(id));
}

// Contacts

QCoro::Task<HttpResponse> ApiService::getContacts(const CrmListQuery &query) {
    // Statuses 3 and 7 on page 1 with 20 per page give
    // /contacts?page=1&per_page=20&contact_status_id=3%2C7.
    return get(withQuery(QStringLiteral("/contacts"), crmListPairs(query, "contact_status_id")));
}
QCoro::Task<HttpResponse> ApiService::getContactsSource() { return get(QStringLiteral("/contacts/all-sources")); }
QCoro::Task<HttpResponse> ApiService::getContactsStatus() { return get(QStringLiteral("/contacts/all-statuses")); }
QCoro::Task<HttpResponse> ApiService::getContactFields() { return get(QStringLiteral("/contacts/fields")); }
QCoro::Task<HttpResponse> ApiService::getContact(int64_t id) {
    return get(QStringLiteral("/contacts/get/") + segment(id));
}
QCoro::Task<HttpResponse> ApiService::addContactData(const Json &fields) {
    return post(QStringLiteral("/contacts/create"), _compactPayload(fields));
}
// The id comes first here and in updateLead, whereas editCallLog and editTicket take the fields
// first.
QCoro::Task<HttpResponse> ApiService::updateContactData(int64_t id, const Json &fields) {
    return post(QStringLiteral("/contacts/update/") + segment(id), _compactPayload(fields));
}
QCoro::Task<HttpResponse> ApiService::updateContactData(int64_t id, const Json &fields,
                                                        const QStringList &clearedKeys) {
    return post(QStringLiteral("/contacts/update/") + segment(id), _compactPayload(fields, clearedKeys));
}
QCoro::Task<HttpResponse> ApiService::deleteContact(int64_t id) {
    return deleteResource(QStringLiteral("/contacts/delete/") + segment(id));
}

// Leads and CRM look-ups

QCoro::Task<HttpResponse> ApiService::getLeads(const CrmListQuery &query) {
    // Builds the same query as getContacts apart from the name of the status filter.
    return get(withQuery(QStringLiteral("/leads"), crmListPairs(query, "lead_status_id")));
}
QCoro::Task<HttpResponse> ApiService::getLeadsStatus() { return get(QStringLiteral("/leads/all-statuses")); }
QCoro::Task<HttpResponse> ApiService::getLeadFields() { return get(QStringLiteral("/leads/fields")); }
QCoro::Task<HttpResponse> ApiService::getLead(int64_t id) { return get(QStringLiteral("/leads/get/") + segment(id)); }
QCoro::Task<HttpResponse> ApiService::addLead(const Json &fields) {
    return post(QStringLiteral("/leads/create"), _compactPayload(fields));
}
QCoro::Task<HttpResponse> ApiService::updateLead(int64_t id, const Json &fields) {
    return post(QStringLiteral("/leads/update/") + segment(id), _compactPayload(fields));
}
// A blank field has to be listed in clearedKeys to reach the server as null; otherwise it is
// dropped.
QCoro::Task<HttpResponse> ApiService::updateLead(int64_t id, const Json &fields, const QStringList &clearedKeys) {
    return post(QStringLiteral("/leads/update/") + segment(id), _compactPayload(fields, clearedKeys));
}
QCoro::Task<HttpResponse> ApiService::deleteLead(int64_t id) {
    return deleteResource(QStringLiteral("/leads/delete/") + segment(id));
}
QCoro::Task<HttpResponse> ApiService::getOwnedBy() { return get(QStringLiteral("/all-owned-by")); }
QCoro::Task<HttpResponse> ApiService::getCountries() { return get(QStringLiteral("/all-countries")); }
QCoro::Task<HttpResponse> ApiService::getLanguages() { return get(QStringLiteral("/all-languages")); }

// Tickets

QCoro::Task<HttpResponse> ApiService::getTickets(int page, const QString &search, const QString &statusId) {
    // search and statusId are plain strings, so blank text stands for no filter, and both are
    // trimmed before encoding. Page 2 with search " a b " gives
    // /tickets?page=2&per_page=20&search=a+b.
    QStringList pairs{pair("page", QString::number(page)), pair("per_page", QStringLiteral("20"))};
    if (!search.trimmed().isEmpty())
        pairs << pair("search", formEncode(search.trimmed()));
    if (!statusId.trimmed().isEmpty())
        pairs << pair("ticket_status_id", formEncode(statusId.trimmed()));
    return get(withQuery(QStringLiteral("/tickets"), pairs));
}
QCoro::Task<HttpResponse> ApiService::getTicketsStatus() { return get(QStringLiteral("/tickets/all-statuses")); }
QCoro::Task<HttpResponse> ApiService::getTicketCategory() { return get(QStringLiteral("/tickets/all-categories")); }
QCoro::Task<HttpResponse> ApiService::getTicketsSeverities() { return get(QStringLiteral("/tickets/all-severities")); }
QCoro::Task<HttpResponse> ApiService::getTicketsPriorities() { return get(QStringLiteral("/tickets/all-priorities")); }
QCoro::Task<HttpResponse> ApiService::getTicketFields() { return get(QStringLiteral("/tickets/fields")); }
QCoro::Task<HttpResponse> ApiService::addTicket(const Json &ticket) {
    return post(QStringLiteral("/tickets/create"), _compactPayload(ticket));
}
QCoro::Task<HttpResponse> ApiService::editTicket(const Json &ticket, int64_t id) {
    return post(QStringLiteral("/tickets/update/") + segment(id), _compactPayload(ticket));
}
// The clearedKeys are matched by exact name against the top-level keys of ticket.
QCoro::Task<HttpResponse> ApiService::editTicket(const Json &ticket, int64_t id, const QStringList &clearedKeys) {
    return post(QStringLiteral("/tickets/update/") + segment(id), _compactPayload(ticket, clearedKeys));
}
QCoro::Task<HttpResponse> ApiService::deleteTicket(int64_t id) {
    return deleteResource(QStringLiteral("/tickets/delete/") + segment(id));
}

// Reporting

QCoro::Task<HttpResponse> ApiService::getAnswered(const std::optional<QString> &dateRange, int page,
                                                  const std::optional<QString> &search) {
    // The braces fill ReportQuery by position: range, page, group extension, search, user
    // extension. Both extensions stay unset here and are not sent. The group and user slots take
    // the same kind of value, so a swap would still compile.
    return getDirect(
        withQuery(QStringLiteral("/reporting/inbound"), _buildQueryParams({dateRange, page, {}, search, {}})));
}
QCoro::Task<HttpResponse> ApiService::getMissed(const std::optional<QString> &dateRange, int page,
                                                const std::optional<QString> &search) {
    return getDirect(
        withQuery(QStringLiteral("/reporting/missed"), _buildQueryParams({dateRange, page, {}, search, {}})));
}
QCoro::Task<HttpResponse> ApiService::getOutbound(const std::optional<QString> &dateRange, int page,
                                                  const std::optional<QString> &search) {
    return getDirect(
        withQuery(QStringLiteral("/reporting/outbound"), _buildQueryParams({dateRange, page, {}, search, {}})));
}
// The id travels in the path, where a slash is escaped: "+20/5" becomes +20%2F5. The body is an
// empty object because post needs one.
QCoro::Task<HttpResponse> ApiService::markMissedDone(const QString &id) {
    // A number's leading "+" is valid in a path segment and stays readable.
    return post(QStringLiteral("/reporting/missed-done/") + QString::fromLatin1(QUrl::toPercentEncoding(id, "+")),
                Json::object());
}
// The page is fixed at 1 and there is no search. Pass an unset extension for no filter, since an
// empty one is still sent.
QCoro::Task<HttpResponse> ApiService::getPerformance(const std::optional<QString> &dateRange,
                                                     const std::optional<QString> &groupExt,
                                                     const std::optional<QString> &userExt) {
    return getDirect(
        withQuery(QStringLiteral("/reporting/performance"), _buildQueryParams({dateRange, 1, groupExt, {}, userExt})));
}
QCoro::Task<HttpResponse> ApiService::getOutPerformance(const std::optional<QString> &dateRange,
                                                        const std::optional<QString> &groupExt,
                                                        const std::optional<QString> &userExt) {
    return getDirect(withQuery(QStringLiteral("/reporting/outPerformance"),
                               _buildQueryParams({dateRange, 1, groupExt, {}, userExt})));
}
QCoro::Task<HttpResponse> ApiService::getAgentGroup() { return get(QStringLiteral("/reporting/attendance/groups")); }
QCoro::Task<HttpResponse> ApiService::getAgentUsers() { return get(QStringLiteral("/reporting/attendance/users")); }
// The range is the one thing that varies; without it the request is /reporting/inDist?page=1.
QCoro::Task<HttpResponse> ApiService::getInTraffic(const std::optional<QString> &dateRange) {
    return getDirect(withQuery(QStringLiteral("/reporting/inDist"), _buildQueryParams({dateRange, 1, {}, {}, {}})));
}
QCoro::Task<HttpResponse> ApiService::getOutTraffic(const std::optional<QString> &dateRange) {
    return getDirect(withQuery(QStringLiteral("/reporting/outDist"), _buildQueryParams({dateRange, 1, {}, {}, {}})));
}
// Uses the same path as getAttendanceLogsPaginated, but with page 1, no page size and no extension
// filters.
QCoro::Task<HttpResponse> ApiService::getAttendence(const std::optional<QString> &dateRange) {
    return getDirect(withQuery(QStringLiteral("/reporting/attendance"), _buildQueryParams({dateRange, 1, {}, {}, {}})));
}
QCoro::Task<HttpResponse> ApiService::getAttendanceLogsPaginated(const std::optional<QString> &dateRange,
                                                                 const QString &groupExt, int page,
                                                                 const QString &userExt) {
    QStringList pairs{pair("page", QString::number(page)), pair("per_page", QStringLiteral("15"))};
    // Page 3 with group 200, no range and no user gives page=3&per_page=15&group_ext=200.
    pairs << attendanceFilterPairs(dateRange, groupExt, userExt);
    return getDirect(withQuery(QStringLiteral("/reporting/attendance"), pairs));
}
// No page is sent, so without filters the list of pairs is empty and withQuery returns the bare
// path.
QCoro::Task<HttpResponse> ApiService::getAttendanceSummary(const std::optional<QString> &dateRange,
                                                           const QString &groupExt, const QString &userExt) {
    return getDirect(withQuery(QStringLiteral("/reporting/attendance/summary"),
                               attendanceFilterPairs(dateRange, groupExt, userExt)));
}
