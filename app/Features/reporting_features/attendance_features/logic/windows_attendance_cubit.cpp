/*
 * Holds the state of the attendance report and reloads it when a filter or the page changes. A
 * filter change publishes the new filter with page 1 and then refreshes, which starts the summary
 * and log requests side by side; turning a page reloads the logs alone. Each load reads its
 * request texts from the published state, so a change must be emitted before the load starts. A
 * counter of running requests drives each loading flag, and a generation number decides whether an
 * answer may still be stored.
 */
#include "Features/reporting_features/attendance_features/logic/windows_attendance_cubit.h"

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "core/networking/api_service.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"

#include <QPointer>

namespace {

// No selection becomes an empty text, not "0".
QString attendanceFilterText(const std::optional<int64_t> &id) { return id ? QString::number(*id) : QString(); }

// What a request sends, taken from the state when the request is built.
struct AttendanceRequestTexts {
    std::optional<QString> range;
    QString groupExt;
    QString userExt;

    explicit AttendanceRequestTexts(const WindowsAttendanceState &state)
        : range(state.dateRangeText()), groupExt(attendanceFilterText(state.selectedGroupId)),
          userExt(attendanceFilterText(state.selectedAgentId)) {}
};

// An answer, or what stopped it; read only once the holder knows it is still open.
struct AttendanceAnswer {
    std::optional<HttpResponse> response;
    std::exception_ptr failure;

    const HttpResponse &get() const {
        // Rethrown here so that a failed request and an unusable body end in the caller's same
        // catch block.
        if (failure)
            std::rethrow_exception(failure);
        return *response;
    }
};

// Keeps the request's exception as a value. The caller can then check that it is still alive
// before it handles success or failure.
QCoro::Task<AttendanceAnswer> attendanceAnswerOf(QCoro::Task<HttpResponse> request) {
    AttendanceAnswer answer;
    try {
        answer.response = co_await std::move(request);
    } catch (...) {
        answer.failure = std::current_exception();
    }
    co_return answer;
}

// The summary answer as an object: a JSON text holding an object is decoded once more; anything else is empty.
Json summaryObject(const QByteArray &body) {
    const std::optional<Json> decoded = json::tryParse(body.toStdString());
    if (decoded && decoded->is_object())
        return *decoded;
    // For example, a body that is the JSON string "{\"summary\":[]}" is decoded a second time into
    // that object. A blank string skips the second attempt.
    if (decoded && decoded->is_string() && !QString::fromStdString(decoded->get<std::string>()).trimmed().isEmpty()) {
        const std::optional<Json> inner = json::tryParse(decoded->get<std::string>());
        if (inner && inner->is_object())
            return *inner;
    }
    return Json::object();
}

} // namespace

std::optional<QString> WindowsAttendanceState::dateRangeText() const {
    if (!fromDate || !toDate)
        return std::nullopt;
    const QString format = QStringLiteral("yyyy-MM-dd");
    // 1 to 2 March 2025 gives "2025-03-01 00:00:00 - 2025-03-02 23:59:59".
    return fromDate->toString(format) + QStringLiteral(" 00:00:00 - ") + toDate->toString(format) +
           QStringLiteral(" 23:59:59");
}

WindowsAttendanceCubit::WindowsAttendanceCubit(QObject *parent)
    : Cubit<State>(State{}, parent), api_(std::make_shared<ApiService>(HttpClientFactory::getClient())) {
    if (const std::optional<QString> token = SharedPref::preferences().getString(QStringLiteral("accessToken")))
        HttpClientFactory::setAuthorizationHeader(*token);
    runDetached(bootstrap());
}

WindowsAttendanceCubit::~WindowsAttendanceCubit() { close(); }

// The base of every snapshot published here: the previous error is dropped and the page size is
// put back to 15.
WindowsAttendanceState WindowsAttendanceCubit::next() const {
    State next = state();
    next.error.reset();
    next.perPage = 15;
    return next;
}

QCoro::Task<void> WindowsAttendanceCubit::bootstrap() {
    const QDate today = QDate::currentDate();
    State start = next();
    start.fromDate = today;
    start.toDate = today;
    emit(std::move(start));
    co_await refresh();
}

QCoro::Task<void> WindowsAttendanceCubit::refresh() {
    if (isClosed())
        co_return;
    // QCoro tasks start running when called, so both requests are under way before the first wait.
    // The tasks are locals of this coroutine, so the second wait does not need the object itself.
    QCoro::Task<void> summary = loadSummary();
    QCoro::Task<void> logs = loadLogs();
    co_await std::move(summary);
    co_await std::move(logs);
}

QCoro::Task<void> WindowsAttendanceCubit::loadSummary() {
    if (isClosed())
        co_return;
    // Numbers this request; a later call raises the member, which marks this one as superseded.
    const quint64 generation = ++summaryGeneration_;
    ++summaryRunning_;
    State loading = next();
    loading.isSummaryLoading = true;
    emit(std::move(loading));
    // Built before the wait, so the texts belong to this request even if the filters change while
    // it runs.
    const AttendanceRequestTexts sent(state());
    QPointer<CubitBase> self(this);
    const AttendanceAnswer answer =
        co_await attendanceAnswerOf(api_->getAttendanceSummary(sent.range, sent.groupExt, sent.userExt));
    if (!self || isClosed())
        co_return;
    // Counted down for superseded answers too. With requests 1 and 2 running, the answer to 1
    // leaves the count at 1: the flag stays on and the rows are not stored. The answer to 2 brings
    // it to 0 and is stored.
    --summaryRunning_;
    State done = next();
    done.isSummaryLoading = summaryRunning_ > 0;
    if (generation == summaryGeneration_) {
        try {
            const HttpResponse &response = answer.get();
            const Json body = summaryObject(response.body);
            QList<attendance::AgentAttendanceSummary> rows = attendance::parseSummaryResponse(body);
            QList<attendance::AttendanceAgent> agents = attendance::parseSummaryAgentOptions(body);
            QList<attendance::AttendanceGroup> groups = attendance::parseSummaryGroupOptions(body);
            printLine(QStringLiteral("attendance/summary status=%1 summary=%2 agents=%3 groups=%4")
                          .arg(response.statusCode)
                          .arg(rows.size())
                          .arg(agents.size())
                          .arg(groups.size()));
            done.summary = std::move(rows);
            // An answer without choices leaves the earlier ones in place, so the filters do not
            // run empty.
            if (!agents.isEmpty())
                done.agents = std::move(agents);
            if (!groups.isEmpty())
                done.groups = std::move(groups);
            done.summaryFailure.reset();
        } catch (...) {
            const QString text = crm::errorTextOf(std::current_exception());
            printLine(QStringLiteral("attendance/summary failed: ") + text);
            done.error = QStringLiteral("Failed to load summary: ") + text;
            done.summaryFailure = done.error;
            // The rows answered an earlier filter: kept, they would pass for this one's figures. The agent and
            // group choices stay, so the filters can still be changed.
            done.summary.clear();
        }
    }
    emit(std::move(done));
}

QCoro::Task<void> WindowsAttendanceCubit::loadLogs() {
    if (isClosed())
        co_return;
    // Counted apart from the summary, so a page turn supersedes only the log request and leaves a
    // running summary valid.
    const quint64 generation = ++logsGeneration_;
    ++logsRunning_;
    State loading = next();
    loading.isLogsLoading = true;
    emit(std::move(loading));
    const AttendanceRequestTexts sent(state());
    QPointer<CubitBase> self(this);
    const AttendanceAnswer answer = co_await attendanceAnswerOf(
        api_->getAttendanceLogsPaginated(sent.range, sent.groupExt, state().page, sent.userExt));
    if (!self || isClosed())
        co_return;
    --logsRunning_;
    State done = next();
    done.isLogsLoading = logsRunning_ > 0;
    if (generation == logsGeneration_) {
        try {
            const Json body = answer.get().json();
            // Thrown so that an array or a bare value takes the same path as a failed request.
            if (!body.is_object())
                throw json::JsonError("the answer is not a JSON object");
            done.logs = attendance::AttendanceLogsPage::fromResponse(body);
            done.logsFailure.reset();
        } catch (...) {
            // The earlier page goes, since its events would pass for those of the page or filter
            // now asked for.
            done.logs = attendance::emptyLogsPage;
            done.error = QStringLiteral("Failed to load logs: ") + crm::errorTextOf(std::current_exception());
            done.logsFailure = done.error;
        }
    }
    emit(std::move(done));
}

QCoro::Task<void> WindowsAttendanceCubit::changeFilters(State changed) {
    if (isClosed())
        co_return;
    // A new filter can have fewer pages than the old one, so the log starts again at the first.
    // Emitted before refresh, because the loads read filters and page from the state.
    changed.page = 1;
    emit(std::move(changed));
    co_await refresh();
}

QCoro::Task<void> WindowsAttendanceCubit::setDateRange(QDate start, QDate end) {
    State changed = next();
    changed.fromDate = start;
    changed.toDate = end;
    co_await changeFilters(std::move(changed));
}

QCoro::Task<void> WindowsAttendanceCubit::setAgent(std::optional<int64_t> id) {
    State changed = next();
    changed.selectedAgentId = id;
    co_await changeFilters(std::move(changed));
}

QCoro::Task<void> WindowsAttendanceCubit::setGroup(std::optional<int64_t> id) {
    State changed = next();
    changed.selectedGroupId = id;
    co_await changeFilters(std::move(changed));
}

QCoro::Task<void> WindowsAttendanceCubit::clearFilters() {
    // Only the agent and group are cleared; the date range stays as chosen.
    State changed = next();
    changed.selectedAgentId.reset();
    changed.selectedGroupId.reset();
    co_await changeFilters(std::move(changed));
}

QCoro::Task<void> WindowsAttendanceCubit::goToPage(int page) {
    // Pages count from 1. There is no upper check here, and the summary is not reloaded because it
    // does not depend on the page.
    if (page <= 0 || isClosed())
        co_return;
    State changed = next();
    changed.page = page;
    emit(std::move(changed));
    co_await loadLogs();
}
