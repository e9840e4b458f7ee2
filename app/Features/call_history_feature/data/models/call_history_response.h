#pragma once

#include "Features/call_history_feature/data/models/call_history_item.h"

#include <QList>

#include <optional>

struct CallHistoryMessage {
    std::optional<QString> message;

    static CallHistoryMessage fromJson(const Json &json);
    Json toJson() const;
};

// One page of the server's call log.
struct CallHistoryPagination {
    std::optional<int64_t> currentPage;
    QList<CallHistoryItem> data;
    std::optional<QString> firstPageUrl;
    std::optional<int64_t> from;
    std::optional<int64_t> lastPage;
    std::optional<QString> lastPageUrl;
    std::optional<QString> nextPageUrl;
    std::optional<QString> path;
    std::optional<int64_t> perPage;
    std::optional<QString> prevPageUrl;
    std::optional<int64_t> to;
    std::optional<int64_t> total;

    // Strict like CallHistoryItem: one bad row spoils the page.
    static CallHistoryPagination fromJson(const Json &json);
    Json toJson() const;
};

// The answer of the history request.
struct CallHistoryResponse {
    std::optional<bool> status;
    QList<CallHistoryPagination> data;
    std::optional<CallHistoryMessage> message;
    Json errors; // not interpreted

    static CallHistoryResponse fromJson(const Json &json);
    // The rows of the first page; empty without pages.
    QList<CallHistoryItem> calls() const;
};
