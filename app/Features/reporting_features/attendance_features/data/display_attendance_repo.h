/*
 * Declares the attendance reads as an interface, with an implementation that forwards them to the
 * shared ApiService.
 */
#pragma once

#include "Features/reporting_features/attendance_features/data/attendance_models.h"
#include "Features/reporting_features/shared/data/report_options.h"

#include <QCoroTask>

#include <memory>

// A forward declaration is enough, as the header only holds a shared pointer to it.
class ApiService;

// The older attendance reads: each gives the parsed answer of an HTTP 200 or throws crm::UnexpectedError.
class DisplayAttendanceRepo {
public:
    virtual ~DisplayAttendanceRepo() = default;
    // Taken by value so that an implementation written as a coroutine owns the text across its
    // suspensions.
    virtual QCoro::Task<attendance::AttendanceResponse> getAttendance(QString dateRange) = 0;
    virtual QCoro::Task<AgentUserResponse> getUsers() = 0;
    virtual QCoro::Task<GroupsResponse> getGroups() = 0;
};

class DisplayAttendanceRepoImp : public DisplayAttendanceRepo {
public:
    explicit DisplayAttendanceRepoImp(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}
    QCoro::Task<attendance::AttendanceResponse> getAttendance(QString dateRange) override;
    QCoro::Task<AgentUserResponse> getUsers() override;
    QCoro::Task<GroupsResponse> getGroups() override;

private:
    // Shared ownership keeps the service alive as long as this repository.
    std::shared_ptr<ApiService> api_;
};
