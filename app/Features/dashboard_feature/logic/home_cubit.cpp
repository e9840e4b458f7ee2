/*
 * Keeps the dashboard state current and changes the agent's status, publishing each outcome as a
 * new HomeState. The stored statuses must be read first, because showDashboard drops answers while
 * no loaded state exists. getDashboardData runs one fetch and then starts a timer whose ticks call
 * fetchData directly; fetchData passes its result to showDashboard. Coroutines that touch members
 * after an await first check a QPointer, since the cubit may have been destroyed or closed
 * meanwhile.
 */
#include "Features/dashboard_feature/logic/home_cubit.h"

#include "Features/dashboard_feature/data/update_status_repo.h"
#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/run_detached.h"

#include <QDebug>

namespace home_cubit_detail {

// An empty stored token counts as none, so callers need only one check before they send a request.
std::optional<QString> storedAccessToken() {
    const SharedPref &preferences = SharedPref::preferences();
    if (!preferences.isOpen())
        return std::nullopt;
    std::optional<QString> token = preferences.getString(QStringLiteral("accessToken"));
    return token && !token->isEmpty() ? token : std::nullopt;
}

std::optional<QString> dashboardBaseUrl() {
    const SharedPref &preferences = SharedPref::preferences();
    const std::optional<QString> tenant =
        preferences.isOpen() ? preferences.getString(QStringLiteral("myDomain")) : std::nullopt;
    if (!tenant || !isValidTenantName(*tenant))
        return std::nullopt;
    return adjustUrl(QStringLiteral("https://") + *tenant + QLatin1Char('.') + ServerConfig::serviceDomain() +
                     QStringLiteral("/api"));
}

std::vector<Status> storedStatuses(const SharedPref &preferences) {
    std::vector<Status> statuses;
    const std::optional<QString> raw =
        preferences.isOpen() ? preferences.getString(QStringLiteral("statuses")) : std::nullopt;
    const std::optional<Json> list = raw ? json::tryParse(raw->toStdString()) : std::nullopt;
    if (!list || !list->is_array())
        return statuses;
    for (const Json &element : *list) {
        // One element that is no object discards the statuses already collected too, because
        // currentStatus is a position in the list and skipping an element would shift the later
        // ones.
        if (!element.is_object())
            return {}; // not a list of statuses at all
        statuses.push_back(Status::fromJson(element));
    }
    return statuses;
}

// Gives a position that is valid for a list of count entries, or -1 for an empty list. With three
// statuses a stored 2 stays 2, while a stored 5, a negative number or a missing value gives 0, the
// first status.
int storedStatusIndex(const SharedPref &preferences, int count) {
    if (count == 0)
        return -1;
    int64_t index = 0;
    try {
        index = preferences.getInt(QStringLiteral("currentStatus")).value_or(0);
    } catch (const PreferenceError &) {
        index = 0; // stored as another kind: as if missing
    }
    // The range is checked on the 64-bit value, so the cast to int cannot cut off a large stored
    // number.
    return index < 0 || index >= count ? 0 : int(index);
}

} // namespace home_cubit_detail

using namespace home_cubit_detail;

HomeCubit::HomeCubit(QObject *parent) : HomeCubit(defaultRefreshInterval, parent) {}

HomeCubit::HomeCubit(std::chrono::milliseconds refreshInterval, QObject *parent)
    : Cubit(HomeState{}, parent), refreshInterval_(refreshInterval), baseUrl_(dashboardBaseUrl()) {}

QCoro::Task<void> HomeCubit::init() {
    parseStatuses();
    QCoro::Task<void> fetch = getDashboardData();
    co_await std::move(fetch);
}

void HomeCubit::parseStatuses() {
    if (isClosed())
        return;
    const SharedPref &preferences = SharedPref::preferences();
    // Starts from a fresh HomeLoaded, so calling this again also drops the dashboard answer and
    // failure note held so far. If reading throws, the defaults remain, an empty list with index
    // -1, and are still emitted.
    HomeLoaded loaded;
    try {
        auto statuses = std::make_shared<const std::vector<Status>>(storedStatuses(preferences));
        loaded.selectedIndex = storedStatusIndex(preferences, int(statuses->size()));
        loaded.statuses = std::move(statuses);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("HomeCubit: unreadable statuses: ") + errorText(error);
    }
    emit(HomeState{std::move(loaded)});
}

bool HomeCubit::hasRefreshTimer() const { return refreshTimer_ && refreshTimer_->isActive(); }

void HomeCubit::stopRefreshTimer() {
    if (refreshTimer_) {
        refreshTimer_->stop();
        // Deletion waits for the event loop, so a stop reached from within the timer's own tick
        // does not destroy it while its callback runs.
        refreshTimer_->deleteLater();
    }
    refreshTimer_ = nullptr;
}

void HomeCubit::onClose() { stopRefreshTimer(); }

void HomeCubit::setOnScreen(bool onScreen) {
    // onScreen equal to !paused_ means nothing changes; without this check a repeated "visible"
    // call would start another fetch and restart the cycle.
    if (isClosed() || onScreen == !paused_)
        return;
    paused_ = !onScreen;
    if (paused_)
        stopRefreshTimer();
    else
        runDetached(getDashboardData());
}

QCoro::Task<void> HomeCubit::getDashboardData() {
    // The old cycle stops before the fetch, so no tick falls due while this one is awaited and the
    // interval counts from its end: at 20 s, a fetch taking 3 s puts the next one about 23 s after
    // this one began.
    stopRefreshTimer();
    if (paused_)
        co_return;
    QPointer<HomeCubit> self(this);
    QCoro::Task<void> fetch = fetchData();
    co_await std::move(fetch);
    if (!self || isClosed() || paused_) // hidden meanwhile: the return fetches again
        co_return;
    stopRefreshTimer(); // another Refresh may have started one meanwhile
    // Ticks call fetchData, not getDashboardData, so they leave the timer running instead of
    // replacing it each time.
    refreshTimer_ = timers::periodic(this, refreshInterval_, [self] {
        if (self && !self->paused_)
            runDetached(self->fetchData());
    });
}

QCoro::Task<void> HomeCubit::fetchData() {
    // A skipped fetch returns at once, so a Refresh pressed during a running fetch still restarts
    // the timer in getDashboardData.
    if (isClosed() || isFetching_)
        co_return;
    const std::optional<QString> token = storedAccessToken();
    if (!token || !baseUrl_)
        co_return;
    // Set before the first await, so a second call entering meanwhile sees it. The repository
    // reports failures as results instead of throwing, so the reset below is reached whenever the
    // cubit still exists.
    isFetching_ = true;
    QPointer<HomeCubit> self(this);
    // The repository holds a reference to this service. Both live in the coroutine's frame and so
    // last until the awaited request is done.
    ApiService api(HttpClientFactory::getClient(), *baseUrl_);
    HttpClientFactory::setAuthorizationHeader(*token);
    dashboard::UpdateStatusRepoImp repository(api);
    QCoro::Task<ApiResult<dashboard::DashboardResponse>> request = repository.getDashboardData();
    ApiResult<dashboard::DashboardResponse> result = co_await std::move(request);
    if (!self)
        co_return;
    isFetching_ = false;
    showDashboard(std::move(result));
}

void HomeCubit::showDashboard(ApiResult<dashboard::DashboardResponse> result) {
    if (isClosed() || !state().loaded)
        return;
    // Copying is cheap because the statuses and the answer are shared pointers; views holding the
    // earlier state keep their own consistent snapshot.
    HomeLoaded next = *state().loaded;
    if (result.value()) {
        // The result is this function's own: its answer moves into the state rather than being copied (a
        // thousand agents).
        auto &answer = const_cast<dashboard::DashboardResponse &>(*result.value());
        next.dashboardResponse = std::make_shared<const dashboard::DashboardResponse>(std::move(answer));
        next.refreshError.reset();
    } else {
        next.refreshError = result.error()->message.value_or(QStringLiteral("Unknown error"));
    }
    emit(HomeState{std::move(next)});
}

QCoro::Task<void> HomeCubit::updateStatus(int index) {
    if (isClosed())
        co_return;
    const std::optional<QString> token = storedAccessToken();
    if (!token || !baseUrl_ || !state().loaded)
        co_return;
    const HomeLoaded &loaded = *state().loaded;
    // The index comes from the caller and is checked against the current list, so -1 (nothing
    // selected) sends nothing.
    if (index < 0 || index >= int(loaded.statuses->size()))
        co_return;
    const Status status = (*loaded.statuses)[index];
    if (!status.name || !status.command)
        co_return;

    QPointer<HomeCubit> self(this);
    ApiService api(HttpClientFactory::getClient(), *baseUrl_);
    HttpClientFactory::setAuthorizationHeader(*token);
    dashboard::UpdateStatusRepoImp repository(api);
    QCoro::Task<ApiResult<dashboard::UpdateStatusResponse>> request =
        repository.updateStatus(dashboard::UpdateStatusRequestBody{*status.name, *status.command});
    const ApiResult<dashboard::UpdateStatusResponse> result = co_await std::move(request);
    if (!self || isClosed() || !result.value())
        co_return;
    // The index is stored before it is selected, so the selection shown matches what parseStatuses
    // would read next time.
    QCoro::Task<void> store = SharedPref::preferences().setInt(QStringLiteral("currentStatus"), index);
    co_await std::move(store);
    if (!self || isClosed() || !state().loaded)
        co_return;
    // The state is taken anew after both awaits: a refresh may have brought a newer answer
    // meanwhile, and a copy made earlier would put the old one back.
    HomeLoaded next = *state().loaded;
    next.selectedIndex = index;
    emit(HomeState{std::move(next)});
}
