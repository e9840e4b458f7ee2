#pragma once

#include "Features/auth_feature/data/models/login_response.h"

#include <QCoroTask>
#include <QList>

#include <optional>

// Posts the company's available status once the SIP account connects, unless the agent keeps a
// saved one (any stored index within the list, 0 included; nothing stored means none).
namespace available_status_sync {

// The first status named "available" or "avail" (any case), else the first whose colour is "green",
// else the first; none for an empty list.
std::optional<int> pickAvailable(const QList<Status> &statuses);
bool hasSavedStatus(std::optional<int> currentIndex, int count);
// Stores the chosen index first, then posts it with the stored token. Never throws.
QCoro::Task<void> syncToServer();

} // namespace available_status_sync
