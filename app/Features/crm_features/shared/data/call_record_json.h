#pragma once

#include "core/utils/json_utils.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>

// Strict reading of the reporting server's call-record answers. A value of the wrong JSON type makes the
// whole page unreadable: json::JsonError, whose text names the key but never the value (numbers and names
// of callers must not reach the console).
namespace call_json {

// A JSON string, or none when the key is absent or null.
std::optional<QString> text(const Json &object, const char *key);
// The first key that is present and not null, read as text (an empty text stands).
std::optional<QString> firstText(const Json &object, std::initializer_list<const char *> keys);
// A JSON number truncated to an integer, or fallback when absent or null. A number beyond the 64-bit range
// makes the page unreadable, like a value of the wrong type.
int64_t wholeNumber(const Json &object, const char *key, int64_t fallback);
// Any JSON value in its text form, or none when absent or null.
std::optional<QString> anyAsText(const Json &object, const char *key);
// A JSON boolean, or none when absent or null.
std::optional<bool> flag(const Json &object, const char *key);
// Checks that the key is a number, or absent or null.
void requireNumberOrAbsent(const Json &object, const char *key);
// When "filters" of object is an object, checks that each of keys is a text, or absent or null.
void requireTextFilters(const Json &object, std::initializer_list<const char *> keys);

Json textOrNull(const std::optional<QString> &value);

// The three nestings of a page answer: {data: {data: page}}, {data: page} and the bare page object.
struct PageFrame {
    const Json *top;
    const Json *level; // top's "data" when that is an object, else top
    const Json *page;  // level's "data" when that is an object, else level
};
PageFrame frameOf(const Json &top);

// The rows of the page object's "data" list: each object element read by Row::fromJson, everything else
// skipped; no rows when "data" is not a list.
template <typename Row>
QList<Row> rowsOf(const Json &page) {
    QList<Row> rows;
    const Json *list = json::field(page, "data");
    if (!list || !list->is_array())
        return rows;
    for (const Json &element : *list) {
        if (element.is_object())
            rows << Row::fromJson(element);
    }
    return rows;
}

} // namespace call_json

// One page of a call list as every reporting endpoint answers it.
template <typename Row>
struct CallPage {
    std::optional<bool> status;
    QList<Row> calls;
    int64_t currentPage = 1;
    int64_t lastPage = 1;

    friend bool operator==(const CallPage &, const CallPage &) = default;

protected:
    // The common reading; the caller has already checked its list's dropped values on frame.
    static CallPage readPage(const call_json::PageFrame &frame) {
        CallPage page;
        page.status = call_json::flag(*frame.top, "status");
        call_json::requireNumberOrAbsent(*frame.page, "total");
        call_json::requireNumberOrAbsent(*frame.page, "per_page");
        page.calls = call_json::rowsOf<Row>(*frame.page);
        page.currentPage = call_json::wholeNumber(*frame.page, "current_page", 1);
        page.lastPage = call_json::wholeNumber(*frame.page, "last_page", 1);
        return page;
    }
};
