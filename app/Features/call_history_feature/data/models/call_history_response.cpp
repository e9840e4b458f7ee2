/*
 * Reads the history answer from the top down: the answer reads its pages, each page its rows. The
 * strict readers throw on a value of the wrong kind, and nothing here catches it, so a caller gets
 * a complete answer or an exception, never part of one. Absent fields and nulls both become
 * absent, and the toJson methods write those as null.
 */
#include "Features/call_history_feature/data/models/call_history_response.h"

#include "Features/call_history_feature/data/models/strict_json_fields.h"

namespace {

using json::textOrNull;
using strict_json::integerOrNull;

} // namespace

CallHistoryMessage CallHistoryMessage::fromJson(const Json &json) {
    strict_json::requireObject(json, "the message");
    return CallHistoryMessage{strict_json::text(json, "message")};
}

Json CallHistoryMessage::toJson() const { return Json{{"message", textOrNull(message)}}; }

CallHistoryPagination CallHistoryPagination::fromJson(const Json &json) {
    strict_json::requireObject(json, "a call history page");
    CallHistoryPagination page;
    page.currentPage = strict_json::integer(json, "current_page");
    // A missing or null "data" gives a null pointer here, and the page then simply has no rows; a
    // value that is not a list throws.
    if (const Json *rows = strict_json::list(json, "data")) {
        for (const Json &row : *rows)
            page.data << CallHistoryItem::fromJson(row);
    }
    page.firstPageUrl = strict_json::text(json, "first_page_url");
    page.from = strict_json::integer(json, "from");
    page.lastPage = strict_json::integer(json, "last_page");
    page.lastPageUrl = strict_json::text(json, "last_page_url");
    page.nextPageUrl = strict_json::text(json, "next_page_url");
    page.path = strict_json::text(json, "path");
    page.perPage = strict_json::integer(json, "per_page");
    page.prevPageUrl = strict_json::text(json, "prev_page_url");
    page.to = strict_json::integer(json, "to");
    page.total = strict_json::integer(json, "total");
    return page;
}

Json CallHistoryPagination::toJson() const {
    // Starts as an array, not a null value, so a page without rows is written as [].
    Json rows = Json::array();
    for (const CallHistoryItem &item : data)
        rows.push_back(item.toJson());
    Json json = Json::object();
    json["current_page"] = integerOrNull(currentPage);
    json["data"] = std::move(rows);
    json["first_page_url"] = textOrNull(firstPageUrl);
    json["from"] = integerOrNull(from);
    json["last_page"] = integerOrNull(lastPage);
    json["last_page_url"] = textOrNull(lastPageUrl);
    json["next_page_url"] = textOrNull(nextPageUrl);
    json["path"] = textOrNull(path);
    json["per_page"] = integerOrNull(perPage);
    json["prev_page_url"] = textOrNull(prevPageUrl);
    json["to"] = integerOrNull(to);
    json["total"] = integerOrNull(total);
    return json;
}

CallHistoryResponse CallHistoryResponse::fromJson(const Json &json) {
    strict_json::requireObject(json, "the call history answer");
    CallHistoryResponse response;
    // Absent or null leaves the status absent. A number or text such as 1 or "true" throws, since
    // no conversion to bool is tried.
    if (const Json *status = json::field(json, "status"); status && !status->is_null()) {
        if (!status->is_boolean())
            throw json::JsonError("\"status\" is not a bool");
        response.status = status->get<bool>();
    }
    if (const Json *pages = strict_json::list(json, "data")) {
        for (const Json &page : *pages)
            response.data << CallHistoryPagination::fromJson(page);
    }
    if (const Json *message = json::field(json, "message"); message && !message->is_null())
        response.message = CallHistoryMessage::fromJson(*message);
    // Copied whatever its kind, so this field cannot fail the parse.
    if (const Json *errors = json::field(json, "errors"))
        response.errors = *errors;
    return response;
}

QList<CallHistoryItem> CallHistoryResponse::calls() const {
    // Rows of later pages are not returned, though a bad row in one still fails the parse. The
    // check is needed because constFirst() must not be called on an empty list.
    return data.isEmpty() ? QList<CallHistoryItem>() : data.constFirst().data;
}
