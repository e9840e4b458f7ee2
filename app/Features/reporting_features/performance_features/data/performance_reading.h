#pragma once

#include "Features/reporting_features/performance_features/data/performance_models.h"

#include <QByteArray>

#include <exception>
#include <optional>

namespace performance {

// A report answer read from its bytes: the records, or the cause it could not be read (neither for an empty
// body). Pure, so it runs on a worker thread; for PerformanceResponse, OutPerformanceResponse, GroupsResponse and
// AgentUserResponse.
template <typename T>
struct Reading {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
Reading<T> readAnswer(const QByteArray &body);

} // namespace performance
