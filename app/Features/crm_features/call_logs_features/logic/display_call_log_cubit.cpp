#include "Features/crm_features/call_logs_features/logic/display_call_log_cubit.h"

#include "Features/crm_features/call_logs_features/data/display_call_logs_repo.h"
#include "core/utils/json_utils.h"

#include <set>

namespace {

using CallLogsListSource = CrmListSource<CallLog, CallLogsResponse>;

QCoro::Task<ApiResult<CallLogsResponse>> loadCallLogPage(std::shared_ptr<ApiService> api,
                                                         CallLogsListSource::PageRequest request) {
    DisplayCallLogsRepoImp repository(*api);
    QCoro::Task<ApiResult<CallLogsResponse>> loading =
        repository.getCallLogs(request.page, request.search, request.statusName);
    co_return co_await std::move(loading);
}

QCoro::Task<ApiResult<crm::TextEntries>> loadCallLogChips(std::shared_ptr<ApiService> api) {
    DisplayCallLogsRepoImp repository(*api);
    QCoro::Task<ApiResult<CallLogsResponse>> loading = repository.getCallLogs(1, std::nullopt, std::nullopt);
    const ApiResult<CallLogsResponse> answer = co_await std::move(loading);
    if (!answer.value())
        co_return ApiResult<crm::TextEntries>::failure(*answer.error());
    // The list holder orders chips by id: the position keeps the code-point order.
    crm::TextEntries chips;
    const QStringList values = DisplayCallLogCubit::chipValuesOf(answer.value()->callLogs());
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
        for (const std::optional<QString> &value : {row.outcome(), row.status()})
            if (value && !value->trimmed().isEmpty())
                values.insert(*value);
    }
    return QStringList(values.begin(), values.end());
}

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
    source.keepRow = [](const CallLog &row, const CallLogsListSource::PageRequest &request) {
        return !row.isMissed() && matches(row, request.search.value_or(QString()), request.statusName);
    };
    source.emptyPageSkips = hiddenPageSkips;
    return source;
}

DisplayCallLogCubit::DisplayCallLogCubit(QObject *parent) : CrmListCubit(callLogsSource(), parent) { start(); }
