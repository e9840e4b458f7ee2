#pragma once

#include "core/utils/json_utils.h"

#include <cstdint>
#include <optional>

// What one page answer says about the pages after it, from its first page object.
struct CrmPageInfo {
    bool present = false; // false when the answer's "data" is absent or an empty list
    std::optional<int64_t> currentPage;
    std::optional<int64_t> lastPage;
    bool hasNextPageUrl = false;

    // From a paged list envelope as its reader left it.
    static CrmPageInfo fromEnvelope(const Json &envelope);
};

struct CrmPaging {
    int64_t currentPage = 1;
    bool hasMoreData = false;
};

// The paging rule of every CRM list: the page delivered (else the one asked for) and whether more follow,
// by a next link or by a last page beyond the current one.
CrmPaging crmPaging(int64_t requestedPage, const CrmPageInfo &page);
