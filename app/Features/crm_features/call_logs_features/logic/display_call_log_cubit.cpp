/*
 * Feeds the shared CRM list with call logs through a source of plain functions: one loads a page,
 * one collects the chips, one deletes a row, and a row test decides what is shown. The search text
 * and chip go to the server with each page request and are applied again here to the rows that
 * come back. The constructor hands the source to the base class before it calls start. The loaders
 * keep nothing between calls; each builds its own repository on the service it is given.
 */
#include "Features/crm_features/call_logs_features/logic/display_call_log_cubit.h"

#include "Features/crm_features/call_logs_features/data/display_call_logs_repo.h"
#include "core/utils/json_utils.h"

#include <algorithm>
#include <set>

namespace {

using CallLogsListSource = CrmListSource<CallLog, CallLogsResponse>;

// The service comes by shared pointer and stays in the coroutine's frame, so the repository built
// on it remains usable while the request is out.
QCoro::Task<ApiResult<CallLogsResponse>> loadCallLogPage(std::shared_ptr<ApiService> api,
                                                         CallLogsListSource::PageRequest request) {
    DisplayCallLogsRepoImp repository(*api);
    QCoro::Task<ApiResult<CallLogsResponse>> loading =
        repository.getCallLogs(request.page, request.search, request.statusName);
    co_return co_await std::move(loading);
}

QCoro::Task<ApiResult<crm::TextEntries>> loadCallLogChips(std::shared_ptr<ApiService> api,
                                                          std::function<bool()> stillWanted) {
    DisplayCallLogsRepoImp repository(*api);
    // The chips of the first page that shows a row: a page of missed calls alone has none to give, and the list
    // passes over such pages as well.
    QStringList values;
    int page = 1;
    // The count is tested after a page has loaded, so 30 skips allow at most 31 requests: page 1
    // and 30 more.
    for (int skipsLeft = DisplayCallLogCubit::hiddenPageSkips;; --skipsLeft) {
        QCoro::Task<ApiResult<CallLogsResponse>> loading = repository.getCallLogs(page, std::nullopt, std::nullopt);
        const ApiResult<CallLogsResponse> answer = co_await std::move(loading);
        // A failure on a later page fails the whole chip load.
        if (!answer.value())
            co_return ApiResult<crm::TextEntries>::failure(*answer.error());
        const QList<CallLog> rows = answer.value()->callLogs();
        values = DisplayCallLogCubit::chipValuesOf(rows);
        const bool showsARow =
            std::any_of(rows.begin(), rows.end(), [](const CallLog &row) { return !row.isMissed(); });
        const CrmPaging paging = crmPaging(page, answer.value()->pageInfo());
        if (showsARow || !paging.hasMoreData || skipsLeft <= 0)
            break;
        // Asked only before a further page, so an answer already in hand is still used when the
        // list has closed.
        if (!stillWanted())
            co_return ApiResult<crm::TextEntries>::failure(
                ApiErrorModel{QStringLiteral("the call-log list closed"), std::nullopt});
        // Taking the larger number makes the loop move forward whatever page the server reports:
        // asked for 3 and told 1, it goes on to 4.
        page = int(std::max<int64_t>(paging.currentPage, page) + 1);
    }
    // The list holder orders chips by id: the position keeps the code-point order.
    crm::TextEntries chips;
    for (qsizetype i = 0; i < values.size(); ++i)
        chips.emplace_back(QString::number(i), values.at(i));
    co_return ApiResult<crm::TextEntries>::success(std::move(chips));
}

QCoro::Task<ApiResult<crm::Nothing>> deleteCallLogRow(std::shared_ptr<ApiService> api, int64_t id) {
    DisplayCallLogsRepoImp repository(*api);
    QCoro::Task<ApiResult<crm::Nothing>> deleting = repository.deleteCallLog(id);
    co_return co_await std::move(deleting);
}

bool containsText(const std::optional<QString> &text, const QString &needle) {
    return text && text->contains(needle, Qt::CaseInsensitive);
}

} // namespace

QStringList DisplayCallLogCubit::chipValuesOf(const QList<CallLog> &rows) {
    std::set<QString> values; // QString orders by UTF-16 code units: upper case before lower case
    for (const CallLog &row : rows) {
        if (row.isMissed())
            continue;
        // Trimming serves only the blank test. The text goes in as written, so "Busy" and "Busy "
        // give two chips.
        for (const std::optional<QString> &value : {row.outcome(), row.status()})
            if (value && !value->trimmed().isEmpty())
                values.insert(*value);
    }
    return QStringList(values.begin(), values.end());
}

// The chip must equal the outcome or the status exactly, while the search text may stand anywhere
// in a field and in either case. Without a chip or with a blank search, that test passes every
// row.
bool DisplayCallLogCubit::matches(const CallLog &row, const QString &search, const std::optional<QString> &status) {
    if (status && row.outcome() != status && row.status() != status)
        return false;
    const QString needle = search.trimmed();
    if (needle.isEmpty())
        return true;
    for (const auto &text :
         {row.phoneNumber(), row.subject(), row.notes(), row.direction(), row.outcome(), row.status(), row.linkedId()})
        if (containsText(text, needle))
            return true;
    for (const CallLogIndexField &field : row.indexFields()) {
        const Json value = field.valueJson();
        if (!value.is_null() && json::text(value).contains(needle, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

CallLogsListSource DisplayCallLogCubit::callLogsSource() {
    CallLogsListSource source;
    source.loadPage = loadCallLogPage;
    source.rowsOf = [](const CallLogsResponse &response) { return response.callLogs(); };
    source.loadStatuses = loadCallLogChips;
    source.deleteRow = deleteCallLogRow;
    // Missed calls are dropped here, after the page has arrived, which is why a full page can end
    // up showing no rows.
    source.keepRow = [](const CallLog &row, const CallLogsListSource::PageRequest &request) {
        return !row.isMissed() && matches(row, request.search.value_or(QString()), request.statusName);
    };
    source.emptyPageSkips = hiddenPageSkips;
    return source;
}

DisplayCallLogCubit::DisplayCallLogCubit(QObject *parent) : CrmListCubit(callLogsSource(), parent) { start(); }
