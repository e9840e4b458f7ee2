/*
 * Reads the paging facts of a list answer from its first page object, then settles them against
 * the page asked for. Nothing here throws on a missing or oddly typed number; it stays absent
 * until crmPaging fills it in.
 */
#include "Features/crm_features/shared/data/crm_paging.h"
#include "core/utils/whole_number.h"

CrmPageInfo CrmPageInfo::fromEnvelope(const Json &envelope) {
    CrmPageInfo info;
    const Json *pages = json::field(envelope, "data");
    if (!pages || !pages->is_array() || pages->empty() || !pages->front().is_object())
        return info;
    const Json &first = pages->front();
    info.present = true;
    // A page number past 64 bits counts as absent rather than wrapping to a negative page.
    if (const Json *current = json::field(first, "current_page"); current && current->is_number_integer())
        info.currentPage = json::wholeNumber(*current);
    if (const Json *last = json::field(first, "last_page"); last && last->is_number_integer())
        info.lastPage = json::wholeNumber(*last);
    const Json *next = json::field(first, "next_page_url");
    info.hasNextPageUrl = next && !next->is_null();
    return info;
}

CrmPaging crmPaging(int64_t requestedPage, const CrmPageInfo &page) {
    // Absent numbers fall back to the requested page. Asked for page 2 with last_page 5 and no
    // current_page: 2 < 5, so more follow.
    const int64_t current = page.present ? page.currentPage.value_or(requestedPage) : requestedPage;
    const int64_t last = page.present ? page.lastPage.value_or(requestedPage) : requestedPage;
    return CrmPaging{current, (page.present && page.hasNextPageUrl) || current < last};
}
