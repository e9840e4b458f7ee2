#pragma once

#include "Features/auth_feature/data/models/login_response.h"
#include "Features/dashboard_feature/data/dashboard_response.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The overview once the status list is read. Lists and the answer are shared between copies: a refresh
// replaces the answer, never edits it.
struct HomeLoaded {
    std::shared_ptr<const std::vector<Status>> statuses = std::make_shared<const std::vector<Status>>();
    int selectedIndex = -1;                                                // into statuses; -1: nothing selected
    std::shared_ptr<const dashboard::DashboardResponse> dashboardResponse; // the last good answer
    // Why the last refresh failed; cleared by the next good one. The last answer stays meanwhile.
    std::optional<QString> refreshError;

    const Status *selectedStatus() const {
        return selectedIndex >= 0 && selectedIndex < int(statuses->size()) ? &(*statuses)[selectedIndex] : nullptr;
    }
    const dashboard::DashboardData *data() const {
        return dashboardResponse && dashboardResponse->data ? &*dashboardResponse->data : nullptr;
    }
};

// Before the status list is read there is nothing to show (HomeInitial). No equality: every emission
// reaches the views.
struct HomeState {
    std::optional<HomeLoaded> loaded;
};
