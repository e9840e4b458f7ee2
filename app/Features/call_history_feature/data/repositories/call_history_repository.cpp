/*
 * Keeps the rows in memory and sends the whole list to listeners after each change. A fetch parses
 * the answer, leaves out the missed calls and replaces the list in one step; a local call is put
 * in front of it. Fetches may overlap, so a running count drives the loading flag and the fetch
 * number decides whose result counts.
 */
#include "Features/call_history_feature/data/repositories/call_history_repository.h"

#include "Features/call_history_feature/data/models/call_history_response.h"
#include "core/di/service_locator.h"
#include "core/networking/api_service.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "services/diagnostics/caught_error.h"

// With an empty provider the registry is asked at fetch time, not here, so the repository can be
// built before the API client is registered.
CallHistoryRepository::CallHistoryRepository(ApiProvider api, QObject *parent)
    : QObject(parent),
      api_(api ? std::move(api) : ApiProvider([]() -> ApiService & { return sl().get<ApiService>(); })) {}

CallHistoryRepository &CallHistoryRepository::instance() {
    static auto *repository = new CallHistoryRepository; // lives until the process ends
    return *repository;
}

void CallHistoryRepository::notify() { Q_EMIT itemsChanged(items_); }

QCoro::Task<void> CallHistoryRepository::fetchOnce(bool force) {
    if ((isLoaded_ || isLoading_) && !force)
        co_return;
    // The number is taken before the first suspension, so it follows the order of the calls, not
    // of the answers.
    const quint64 fetch = ++fetchesStarted_;
    ++runningFetches_;
    isLoading_ = true;
    hasError_ = false;
    notify();

    // Stays unset for an exception, a status other than 200 or an empty body; all three count as
    // failures below.
    std::optional<QList<CallHistoryItem>> rows;
    std::exception_ptr failure;
    try {
        QCoro::Task<HttpResponse> request = api_().getCallHistory();
        const HttpResponse response = co_await std::move(request);
        if (response.statusCode == 200 && !response.body.isEmpty()) {
            const CallHistoryResponse answer = CallHistoryResponse::fromJson(response.json());
            rows.emplace();
            for (const CallHistoryItem &item : answer.calls()) {
                if (!item.isMissed())
                    rows->append(item);
            }
        }
    } catch (...) {
        // Kept for later so that the count and flags below are updated on the failure path too.
        failure = std::current_exception();
    }

    --runningFetches_;
    // If fetch 2 succeeds before fetch 1 returns, shownFetch_ is 2 and the late result of 1 is
    // ignored, even an error. If 2 fails, shownFetch_ stays 0 and 1 can still supply the rows.
    if (fetch > shownFetch_) {
        if (rows) {
            // An empty list is an empty history, not a failure.
            items_ = std::move(*rows);
            isLoaded_ = true;
            hasError_ = false;
            shownFetch_ = fetch;
        } else {
            if (failure)
                printLine(QStringLiteral("📞 CallHistoryRepository: Error fetching - ") +
                          CaughtError::fromException(failure).text);
            // Rows and isLoaded_ from an earlier success are kept, so the old history stays
            // visible beside the error.
            hasError_ = true;
        }
    }
    // An overlapping fetch keeps the flag set until the last one ends.
    isLoading_ = runningFetches_ > 0;
    notify();
}

void CallHistoryRepository::addLocalCall(const CallHistoryItem &item) {
    if (item.isMissed())
        return;
    items_.prepend(item);
    notify();
}

CallHistoryItem CallHistoryRepository::buildLocalItem(const QString &direction, int seconds, const QString &number,
                                                      const QString &status) {
    CallHistoryItem item;
    item.callDate = Clock::instance().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    item.phoneNumber = number;
    item.duration = QString::number(seconds);
    item.direction = direction;
    item.status = status;
    // Negative seconds show as 00:00. Minutes are not split into hours: 125 gives 02:05 and 3725
    // gives 62:05.
    const int whole = std::max(seconds, 0);
    item.durationFormatted =
        QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
    return item;
}

QList<CallHistoryItem> CallHistoryRepository::getFiltered(const QString &filter) const {
    QList<CallHistoryItem> rows;
    for (const CallHistoryItem &item : items_) {
        if (item.isMissed())
            continue;
        // A row that is neither incoming nor outgoing appears only when the filter is some other
        // word.
        if (filter == u"incoming" && !item.isIncoming())
            continue;
        if (filter == u"outgoing" && !item.isOutgoing())
            continue;
        rows << item;
    }
    return rows;
}

void CallHistoryRepository::reset() {
    // runningFetches_ is left alone, because fetches still waiting will each decrement it; setting
    // it to zero would make it negative.
    isLoaded_ = isLoading_ = hasError_ = false;
    items_ = {};
    // Whatever was still on its way belongs to the history that was just dropped.
    shownFetch_ = fetchesStarted_;
    notify();
}
