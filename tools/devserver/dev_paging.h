#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The paged list envelope of the contact-centre lists: {status, data: [page object], message, errors}, the
// page object holding the rows of page `page` of `rows` at `perPage` a page, with links under `path`.
inline nlohmann::ordered_json pagedEnvelope(const nlohmann::ordered_json &rows, int page, int perPage,
                                            const std::string &path, const std::string &message) {
    using Json = nlohmann::ordered_json;
    const int total = int(rows.size());
    const int lastPage = std::max(1, (total + perPage - 1) / perPage);
    const int first = (page - 1) * perPage;
    Json pageRows = Json::array();
    for (int i = first; i < std::min(total, first + perPage); ++i)
        pageRows.push_back(rows[size_t(i)]);
    auto pageUrl = [&](int number) { return path + "?page=" + std::to_string(number); };
    const Json pageObject{{"current_page", page},
                          {"data", pageRows},
                          {"first_page_url", pageUrl(1)},
                          {"from", pageRows.empty() ? Json() : Json(first + 1)},
                          {"last_page", lastPage},
                          {"last_page_url", pageUrl(lastPage)},
                          {"next_page_url", page < lastPage ? Json(pageUrl(page + 1)) : Json()},
                          {"path", path},
                          {"per_page", perPage},
                          {"prev_page_url", page > 1 ? Json(pageUrl(page - 1)) : Json()},
                          {"to", pageRows.empty() ? Json() : Json(first + int(pageRows.size()))},
                          {"total", total}};
    return Json{{"status", true},
                {"data", Json::array({pageObject})},
                {"message", {{"message", message}}},
                {"errors", Json::array()}};
}
