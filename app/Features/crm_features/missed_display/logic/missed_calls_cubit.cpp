/*
 * Keeps the missed-calls list and marks a number's calls as done. The base class gets the page
 * loader and the exporter and does the paging, while start() sets it going. A mark goes through
 * the state twice: once when it begins, counted in marksRunning, and once when it ends, with its
 * result in lastMarkDone and the changed rows.
 */
#include "Features/crm_features/missed_display/logic/missed_calls_cubit.h"
#include "Features/crm_features/shared/logic/call_workbooks.h"

#include "Features/crm_features/missed_display/data/display_missed_repo.h"
#include "core/services/shared_pref.h"
#include "core/utils/print_line.h"

namespace {

// The repository keeps a bare pointer to the API, so both must live until the answer is in.
// Awaiting here, rather than returning the inner task, keeps them in this coroutine's frame.
QCoro::Task<ApiResult<MissedResponse>> loadMissedPage(std::shared_ptr<ApiService> api, CallPageQuery query) {
    DisplayMissedRepoImp repo(*api);
    co_return co_await repo.getMissed(query.page, query.startDate, query.endDate, query.search);
}

QCoro::Task<ApiResult<bool>> sendMarkDone(std::shared_ptr<ApiService> api, QString callerNumber) {
    DisplayMissedRepoImp repo(*api);
    co_return co_await repo.markMissedDone(callerNumber);
}

// A missing part counts as empty and the trim removes the joining space: a first name alone comes
// out without a trailing blank, and no name at all becomes "Agent".
QString signedInAgentName() {
    const SharedPref &prefs = SharedPref::preferences();
    const QString name = (prefs.getString(QStringLiteral("firstName")).value_or(QString()) + QLatin1Char(' ') +
                          prefs.getString(QStringLiteral("lastName")).value_or(QString()))
                             .trimmed();
    return name.isEmpty() ? QStringLiteral("Agent") : name;
}

// One number can have several rows, and they are all marked. A row without a number does not
// match.
QList<MissedCall> markedDone(QList<MissedCall> rows, const QString &callerNumber, const QString &doneBy) {
    for (MissedCall &row : rows) {
        if (row.callerNumber == callerNumber)
            row = row.copyWith(doneBy);
    }
    return rows;
}

} // namespace

MissedCallsCubit::MissedCallsCubit(QObject *parent)
    : CallListCubit(&loadMissedPage, &call_workbooks::exportMissedCallsToExcel, parent) {
    start();
}

QCoro::Task<bool> MissedCallsCubit::markMissedCallDone(QString callerNumber) {
    if (isClosed())
        co_return false;
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api)
        co_return false;
    QPointer<MissedCallsCubit> self(this);
    // The mark is part of the state while it runs, so that whoever holds the list on can tell how it ended.
    MissedCallsState starting = state();
    ++starting.marksRunning;
    emit(std::move(starting));
    std::optional<ApiResult<bool>> result;
    try {
        QCoro::Task<ApiResult<bool>> sending = sendMarkDone(api, callerNumber);
        result = co_await std::move(sending);
    } catch (...) {
        printLine(QStringLiteral("Error marking missed call done: ") + crm::errorTextOf(std::current_exception()));
    }
    // The cubit can be deleted or closed during the request, so no member may be touched before
    // this check.
    if (!self || isClosed())
        co_return false;
    const bool done = result && result->value();
    // The state is read again instead of reusing the one from before the request, which keeps what
    // changed meanwhile. With two marks running, the first to end takes the count from 2 to 1.
    MissedCallsState next = done ? copy() : state();
    if (done) {
        const QString doneBy = signedInAgentName();
        // A failed next page still waits for its retry.
        next.loadMoreError = state().loadMoreError;
        // Both lists hold their own copies of the rows, so marking only one would make the name
        // appear or vanish as the search changes.
        next.allCalls = markedDone(next.allCalls, callerNumber, doneBy);
        next.filteredCalls = markedDone(next.filteredCalls, callerNumber, doneBy);
    }
    next.marksRunning = std::max(0, next.marksRunning - 1);
    next.lastMarkDone = done;
    emit(std::move(next));
    co_return done;
}
