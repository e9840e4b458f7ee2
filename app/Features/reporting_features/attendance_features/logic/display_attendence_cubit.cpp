/*
 * Fills the older attendance report in one chain: today's rows, then users and groups, then the
 * stored filter. Each step publishes a loading snapshot, waits for its data and publishes a result
 * built on the state as it stands by then, so what earlier steps stored carries over. The two
 * fetches catch their own exceptions and turn them into the state's error text, so a failed fetch
 * does not stop the step after it. After a wait, the object must be found alive and open before
 * its members are used again.
 */
#include "Features/reporting_features/attendance_features/logic/display_attendence_cubit.h"

#include "core/networking/api_service.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "core/utils/run_detached.h"

#include <QPointer>

namespace {

// An exception_ptr can only be read by throwing it again. A std::runtime_error("timeout") becomes
// "Exception: timeout"; anything not derived from std::exception becomes plain "Exception".
QString dormantErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &thrown) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(thrown.what());
    } catch (...) {
        return QStringLiteral("Exception");
    }
}

} // namespace

DisplayAttendenceCubit::DisplayAttendenceCubit(AttendanceService service, QObject *parent)
    : Cubit<State>(State{}, parent), service_(service),
      repo_(std::make_unique<DisplayAttendanceRepoImp>(std::make_shared<ApiService>(HttpClientFactory::getClient()))) {
    // The token goes on first, so the first request already carries it.
    if (const std::optional<QString> token = SharedPref::preferences().getString(QStringLiteral("accessToken")))
        HttpClientFactory::setAuthorizationHeader(*token);
    runDetached(init());
}

DisplayAttendenceCubit::~DisplayAttendenceCubit() { close(); }

// Each snapshot published here starts from this copy, so an error lasts only until the next one is
// emitted.
DisplayAttendenceState DisplayAttendenceCubit::next() const {
    State next = state();
    next.error.reset();
    return next;
}

QCoro::Task<void> DisplayAttendenceCubit::init() {
    if (isClosed())
        co_return;
    const QDate today = QDate::currentDate();
    // Month and day are not padded: 5 March 2025 gives "2025-3-5 - 2025-3-5", the same day at both
    // ends.
    const QString day = QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day());
    const QString range = day + QStringLiteral(" - ") + day;
    State start = next();
    start.hasDateFilter = true;
    start.fromDate = start.toDate = QDateTime::currentDateTime();
    attendance::AttendanceFilter filter;
    filter.dateRange = range;
    start.currentFilter = filter;
    emit(std::move(start));
    // Taken before the first wait: once the object is destroyed this pointer reads null, while a
    // bare this could not be checked.
    QPointer<CubitBase> self(this);
    co_await fetchAttendance(range);
    if (!self || isClosed())
        co_return;
    co_await fetchUsersAndGroups();
    if (!self || isClosed())
        co_return;
    co_await loadInitialFilterState();
}

void DisplayAttendenceCubit::startLoading() {
    State loading = next();
    loading.isLoading = true;
    emit(std::move(loading));
}

QCoro::Task<void> DisplayAttendenceCubit::fetchAttendance(QString dateRange) {
    if (isClosed())
        co_return;
    startLoading();
    QPointer<CubitBase> self(this);
    std::optional<attendance::AttendanceResponse> answer;
    QString failure;
    try {
        answer = co_await repo_->getAttendance(dateRange);
    } catch (...) {
        failure = dormantErrorText(std::current_exception());
    }
    if (!self || isClosed())
        co_return;
    // Copied after the wait, so changes published meanwhile are not overwritten by an older copy.
    State done = next();
    done.isLoading = false;
    // An answer without data counts as a failure too, and both lists then keep their earlier rows.
    if (answer && answer->data) {
        done.attendanceList = done.filteredList = *answer->data;
    } else {
        done.error = answer ? QStringLiteral("Exception") : failure;
    }
    emit(std::move(done));
}

QCoro::Task<void> DisplayAttendenceCubit::fetchUsersAndGroups() {
    if (isClosed())
        co_return;
    startLoading();
    QPointer<CubitBase> self(this);
    std::optional<AgentUserResponse> users;
    std::optional<GroupsResponse> groups;
    QString failure;
    try {
        users = co_await repo_->getUsers();
        if (!self || isClosed())
            co_return;
        groups = co_await repo_->getGroups();
    } catch (...) {
        failure = dormantErrorText(std::current_exception());
    }
    if (!self || isClosed())
        co_return;
    State done = next();
    done.isLoading = false;
    // Both or neither: when the groups fail after the users have arrived, the users are dropped as
    // well.
    if (users && groups) {
        done.agentUserList = users;
        done.groupsList = groups;
    } else {
        done.error = QStringLiteral("Failed to fetch users and groups: ") + failure;
    }
    emit(std::move(done));
}

QCoro::Task<void> DisplayAttendenceCubit::loadInitialFilterState() {
    if (isClosed())
        co_return;
    startLoading();
    const attendance::AttendanceFilter stored = service_.getLastFilter();
    State done = next();
    done.isLoading = false;
    // Filtering starts from the full list, never from the filtered one, so repeated calls do not
    // narrow the rows further.
    if (stored.isSet()) {
        done.currentFilter = stored;
        done.filteredList = AttendanceService::applyFilters(done.attendanceList, stored);
    } else {
        done.filteredList = done.attendanceList;
    }
    emit(std::move(done));
}
