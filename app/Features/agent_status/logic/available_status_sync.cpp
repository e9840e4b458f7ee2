/*
 * Picks a starting status for the agent and sends it to the server when no usable choice is saved.
 * syncToServer reads the stored list, lets pickAvailable choose an index, and stops if
 * hasSavedStatus accepts the stored one. Otherwise it stores the picked index and posts that
 * status through the repository. An error on the way is printed, not passed to the caller.
 */
#include "Features/agent_status/logic/available_status_sync.h"

#include "Features/agent_status/data/agent_status_repos.h"

#include "core/networking/api_service.h"
#include "core/services/shared_pref.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"

namespace available_status_sync {

std::optional<int> pickAvailable(const QList<Status> &statuses) {
    // A name match anywhere beats a colour match: for Busy (red), Ready (green), AVAIL the answer
    // is 2, and without AVAIL it is 1.
    for (int i = 0; i < statuses.size(); ++i) {
        const QString name = statuses[i].name.value_or(QString()).toLower();
        if (name == u"available" || name == u"avail")
            return i;
    }
    for (int i = 0; i < statuses.size(); ++i)
        if (statuses[i].color == u"green")
            return i;
    return statuses.isEmpty() ? std::nullopt : std::optional<int>(0);
}

bool hasSavedStatus(std::optional<int> currentIndex, int count) {
    // With three statuses, 2 is a saved choice and 3 is not, so an index left over from a longer
    // list counts as none.
    return currentIndex && *currentIndex >= 0 && *currentIndex < count;
}

QCoro::Task<void> syncToServer() {
    try {
        SharedPref &prefs = SharedPref::preferences();
        const std::optional<QString> stored = prefs.getString(QStringLiteral("statuses"));
        if (!stored)
            co_return;
        QList<Status> statuses;
        for (const Json &item : json::parse(stored->toStdString()))
            statuses.append(Status::fromJson(item));
        const std::optional<int> pick = pickAvailable(statuses);
        if (!pick)
            co_return;
        const std::optional<int64_t> savedIndex = prefs.getInt(QStringLiteral("currentStatus"));
        const std::optional<int> current = savedIndex ? std::optional<int>(int(*savedIndex)) : std::nullopt;
        // The range check also makes the statuses[*current] lookup below valid.
        if (hasSavedStatus(current, int(statuses.size()))) {
            printLine(QStringLiteral("🔄 User has saved status: ") + statuses[*current].name.value_or(QString()) +
                      QStringLiteral(", skipping auto-sync to Available"));
            co_return;
        }
        const Status chosen = statuses[*pick];
        printLine(QStringLiteral("🔄 Syncing status to server after SIP registration: ") +
                  chosen.name.value_or(QString()));
        // Written before the service is opened, so the choice is kept even when nothing can be
        // posted.
        co_await prefs.setInt(QStringLiteral("currentStatus"), *pick);
        std::shared_ptr<ApiService> api = openAgentStatusApi();
        // The request body needs both texts, and they are dereferenced just below.
        if (!api || !chosen.name || !chosen.command)
            co_return;
        UpdateStatusRepoImp repo(api);
        const UpdateStatusRequestBody body{*chosen.name, *chosen.command};
        QCoro::Task<ApiResult<Json>> request = repo.updateStatus(body);
        const ApiResult<Json> result = co_await std::move(request);
        printLine(result.value() ? QStringLiteral("✅ Status synced to server: ") + *chosen.name
                                 : QStringLiteral("❌ Failed to sync status to server"));
    } catch (...) {
        printLine(QStringLiteral("Error syncing status to server: ") + errorText(std::current_exception()));
    }
}

} // namespace available_status_sync
