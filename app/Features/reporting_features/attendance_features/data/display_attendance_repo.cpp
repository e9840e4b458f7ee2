/*
 * Runs each attendance request through one shared helper that checks the response and parses its
 * body into the type asked for.
 */
#include "Features/reporting_features/attendance_features/data/display_attendance_repo.h"

#include "Features/reporting_features/shared/data/report_read.h"
#include "core/networking/api_service.h"

namespace {

// T needs a static fromJson taking the JSON body. The request is held by value in the coroutine;
// the operation is a bare pointer, so pass a literal.
template <typename T>
QCoro::Task<T> attendanceRead(QCoro::Task<HttpResponse> request, const char *operation) {
    crm::Reader<T> reader = [](const Json &body) { return T::fromJson(body); };
    co_return co_await report_read::okOrThrow<T>(std::move(request), reader, operation);
}

} // namespace

QCoro::Task<attendance::AttendanceResponse> DisplayAttendanceRepoImp::getAttendance(QString dateRange) {
    return attendanceRead<attendance::AttendanceResponse>(api_->getAttendence(dateRange), "getAttendance");
}

QCoro::Task<AgentUserResponse> DisplayAttendanceRepoImp::getUsers() {
    return attendanceRead<AgentUserResponse>(api_->getAgentUsers(), "getUsers");
}

QCoro::Task<GroupsResponse> DisplayAttendanceRepoImp::getGroups() {
    return attendanceRead<GroupsResponse>(api_->getAgentGroup(), "getGroups");
}
