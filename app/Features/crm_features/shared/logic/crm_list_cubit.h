#pragma once

#include "Features/crm_features/shared/data/crm_lookup.h"
#include "Features/crm_features/shared/data/crm_paging.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "core/networking/api_result.h"
#include "core/utils/clock.h"
#include "core/utils/cubit.h"
#include "core/utils/run_detached.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One status chip of a CRM list.
struct CrmStatusFilter {
    int64_t id = 0;
    QString name;

    friend bool operator==(const CrmStatusFilter &, const CrmStatusFilter &) = default;
};

// The state of one CRM list: the rows loaded so far, the paging position, search, status chips, deletion.
template <typename Row, typename Response>
struct CrmListState {
    std::optional<Response> response; // the last page answer applied
    QList<Row> allRows;               // every row loaded so far, page after page
    QList<Row> filteredRows;          // the rows shown; always the same as allRows
    bool isLoading = false;           // page 1 is loading
    bool isLoadingMore = false;       // a later page is loading
    bool deleteSuccess = false;       // one-shot: the last deletion succeeded
    int64_t currentPage = 1;
    bool hasMoreData = true;
    bool isDeleting = false;
    std::optional<int64_t> deletingId; // the row a running delete removes
    QList<CrmStatusFilter> statuses;   // by id ascending
    bool isLoadingStatuses = false;
    QString statusError;
    QList<int64_t> selectedStatusIds; // never more than one
    QString searchQuery;              // as typed
    QString errorMessage;
    // A later page failed, or the pages loaded so far showed nothing while more follow: the rows stay (if any),
    // and the list offers the next page again (Retry) instead of ending there.
    std::optional<QString> loadMoreError;
};

// What a list needs from its repository, each over the ApiService of one operation.
template <typename Row, typename Response>
struct CrmListSource {
    struct PageRequest {
        int page = 1;
        std::optional<QString> search;     // trimmed, not blank
        QList<int64_t> statusIds;          // at most one
        std::optional<QString> statusName; // the chosen chip's name
    };
    std::function<QCoro::Task<ApiResult<Response>>(std::shared_ptr<ApiService>, PageRequest)> loadPage;
    std::function<QList<Row>(const Response &)> rowsOf;
    // The chips. A loader that walks several pages asks stillWanted before each next one: the list may have closed.
    std::function<QCoro::Task<ApiResult<crm::TextEntries>>(std::shared_ptr<ApiService>,
                                                           std::function<bool()> stillWanted)>
        loadStatuses;
    std::function<QCoro::Task<ApiResult<crm::Nothing>>(std::shared_ptr<ApiService>, int64_t)> deleteRow;
    // Optional: the rows of a page that the list keeps (all without it), so that a filter works also when
    // the server does not apply it.
    std::function<bool(const Row &, const PageRequest &)> keepRow;
    // How many further pages one load fetches by itself while a page keeps no row and more follow: a list
    // that hides some rows would otherwise stop at a page of hidden rows, with nothing left to scroll.
    int emptyPageSkips = 0;
};

// The list state holder that contacts, leads, tickets, call logs and call records share: page 1 replaces
// the rows and later pages append; only the latest page request is applied; search waits for 800 ms of
// quiet; one status chip at a time; deletion removes the rows at once. Nothing is applied after close.
template <typename Row, typename Response>
class CrmListCubit : public Cubit<CrmListState<Row, Response>> {
public:
    using State = CrmListState<Row, Response>;
    using Source = CrmListSource<Row, Response>;
    using PageRequest = typename Source::PageRequest;
    static constexpr std::chrono::milliseconds searchDelay{800};

    explicit CrmListCubit(Source source, QObject *parent = nullptr)
        : Cubit<State>(State{}, parent), source_(std::move(source)) {}

    // The first load: the status chips, then page 1 whatever became of them.
    void start() { runDetached(loadInitially()); }

    QCoro::Task<void> fetchPage(int page = 1) {
        if (this->isClosed())
            co_return;
        const quint64 request = ++requestCounter_;
        State starting = this->state();
        starting.errorMessage.clear();
        starting.loadMoreError.reset();
        if (page == 1) {
            starting.isLoading = true;
            starting.isLoadingMore = false;
            starting.deleteSuccess = false;
        } else {
            starting.isLoadingMore = true;
        }
        this->emit(std::move(starting));

        const std::shared_ptr<ApiService> api = openCrmApi();
        if (!api) {
            failPage(crmMissingSessionText, page);
            co_return;
        }
        PageRequest query;
        query.page = page;
        if (const QString search = this->state().searchQuery.trimmed(); !search.isEmpty())
            query.search = search;
        if (!this->state().selectedStatusIds.isEmpty()) {
            const int64_t chosen = this->state().selectedStatusIds.constFirst();
            query.statusIds = {chosen};
            for (const CrmStatusFilter &status : this->state().statuses)
                if (status.id == chosen)
                    query.statusName = status.name;
        }

        QPointer<CubitBase> self(this);
        QList<Row> kept;
        std::optional<Response> answer;
        CrmPaging paging;
        for (int skipsLeft = source_.emptyPageSkips;; --skipsLeft) {
            QCoro::Task<crm::Settled<Response>> loading = crm::settle(source_.loadPage(api, query));
            const crm::Settled<Response> outcome = co_await std::move(loading);
            if (!self || this->isClosed() || request != requestCounter_)
                co_return;
            if (const auto failure = outcome.failureText()) {
                failPage(*failure, page);
                co_return;
            }
            answer = *outcome.value();
            kept = source_.rowsOf(*answer);
            if (source_.keepRow)
                kept.removeIf([&](const Row &row) { return !source_.keepRow(row, query); });
            paging = crmPaging(query.page, answer->pageInfo());
            if (!kept.isEmpty() || !paging.hasMoreData || skipsLeft <= 0)
                break;
            query.page = int(std::max<int64_t>(paging.currentPage, query.page) + 1);
        }
        State next = this->state();
        QList<Row> rows = page == 1 ? QList<Row>() : next.allRows;
        rows << kept;
        next.response = std::move(answer);
        next.allRows = rows;
        next.filteredRows = std::move(rows);
        next.isLoading = false;
        next.isLoadingMore = false;
        next.currentPage = paging.currentPage;
        next.hasMoreData = paging.hasMoreData;
        next.errorMessage.clear();
        next.loadMoreError.reset();
        // Page 1 as well: when it and the pages passed over show nothing while more follow, the list is not
        // empty. It stops where a later page would, and its Retry goes on from the page reached.
        if (kept.isEmpty() && paging.hasMoreData)
            next.loadMoreError = crm::emptyNextPageText;
        this->emit(std::move(next));
    }

    // Whether loadMore would ask for the next page now. Not while a search waits for quiet: the typed text is
    // already the state's, so the next page would be of the new search, appended to the old one's rows. Not
    // while a failed next page is shown: its Retry asks again (retryLoadMore), not every scroll at the end.
    bool canLoadMore() const {
        const State &now = this->state();
        return !this->isClosed() && !now.isLoadingMore && !now.isLoading && now.hasMoreData && !now.loadMoreError &&
               !searchPending();
    }

    // Whether typed text waits for its search to start.
    bool searchPending() const { return searchTimer_ && searchTimer_->isActive(); }

    QCoro::Task<void> loadMore() {
        if (!canLoadMore())
            co_return;
        co_await fetchPage(int(this->state().currentPage + 1));
    }

    // Asks again for the next page that failed.
    QCoro::Task<void> retryLoadMore() {
        const State &now = this->state();
        if (this->isClosed() || !now.loadMoreError || now.isLoading || now.isLoadingMore || searchPending())
            co_return;
        co_await fetchPage(int(now.currentPage + 1));
    }

    void search(const QString &text) {
        if (this->isClosed() || text == this->state().searchQuery)
            return;
        cancelSearchTimer();
        State next = this->state();
        next.searchQuery = text;
        this->emit(std::move(next));
        QPointer<CubitBase> self(this);
        searchTimer_ = timers::singleShot(this, searchDelay, [this, self] {
            if (self && !this->isClosed())
                runDetached(fetchPage(1));
        });
    }

    void resetSearch() {
        if (this->isClosed())
            return;
        cancelSearchTimer();
        if (this->state().searchQuery.isEmpty())
            return;
        State next = this->state();
        next.searchQuery.clear();
        this->emit(std::move(next));
        runDetached(fetchPage(1));
    }

    QCoro::Task<void> fetchStatuses() {
        if (this->isClosed())
            co_return;
        State starting = this->state();
        starting.isLoadingStatuses = true;
        starting.statusError.clear();
        this->emit(std::move(starting));

        const std::shared_ptr<ApiService> api = openCrmApi();
        if (!api) {
            failStatuses(crmMissingSessionText);
            co_return;
        }
        QPointer<CubitBase> self(this);
        QCoro::Task<crm::Settled<crm::TextEntries>> loading =
            crm::settle(source_.loadStatuses(api, [self] { return self && !self->isClosed(); }));
        const crm::Settled<crm::TextEntries> outcome = co_await std::move(loading);
        if (!self || this->isClosed())
            co_return;
        if (const auto failure = outcome.failureText()) {
            failStatuses(*failure);
            co_return;
        }
        QList<CrmStatusFilter> chips;
        for (const CrmLookupItem &item : crmLookupItems(*outcome.value()))
            chips << CrmStatusFilter{item.id, item.name};
        std::stable_sort(chips.begin(), chips.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
        State next = this->state();
        next.statuses = std::move(chips);
        next.isLoadingStatuses = false;
        next.statusError.clear();
        this->emit(std::move(next));
    }

    void toggleStatusFilter(int64_t id) {
        if (this->isClosed())
            return;
        cancelSearchTimer();
        State next = this->state();
        const bool onlyThis = next.selectedStatusIds.size() == 1 && next.selectedStatusIds.constFirst() == id;
        next.selectedStatusIds = onlyThis ? QList<int64_t>() : QList<int64_t>{id};
        this->emit(std::move(next));
        runDetached(fetchPage(1));
    }

    // Filters by this status alone and reloads page 1, also when it is already the one selected.
    void selectStatusFilter(int64_t id) {
        if (this->isClosed())
            return;
        cancelSearchTimer();
        State next = this->state();
        next.selectedStatusIds = {id};
        this->emit(std::move(next));
        runDetached(fetchPage(1));
    }

    void clearStatusFilters() {
        if (this->isClosed() || this->state().selectedStatusIds.isEmpty())
            return;
        cancelSearchTimer();
        State next = this->state();
        next.selectedStatusIds.clear();
        this->emit(std::move(next));
        runDetached(fetchPage(1));
    }

    QCoro::Task<void> deleteRow(int64_t id) {
        if (this->isClosed())
            co_return;
        State starting = this->state();
        starting.isDeleting = true;
        starting.deletingId = id;
        starting.errorMessage.clear();
        this->emit(std::move(starting));

        const std::shared_ptr<ApiService> api = openCrmApi();
        if (!api) {
            failDelete(crmMissingSessionText);
            co_return;
        }
        QPointer<CubitBase> self(this);
        QCoro::Task<crm::Settled<crm::Nothing>> deleting = crm::settle(source_.deleteRow(api, id));
        const crm::Settled<crm::Nothing> outcome = co_await std::move(deleting);
        if (!self || this->isClosed())
            co_return;
        if (const auto failure = outcome.failureText()) {
            failDelete(*failure);
            co_return;
        }
        State next = this->state();
        auto withoutId = [id](QList<Row> rows) {
            rows.removeIf([id](const Row &row) { return row.id() == id; });
            return rows;
        };
        next.allRows = withoutId(next.allRows);
        next.filteredRows = withoutId(next.filteredRows);
        next.isDeleting = false;
        next.deletingId.reset();
        next.errorMessage.clear();
        next.deleteSuccess = true;
        this->emit(std::move(next));
    }

protected:
    void onClose() override { cancelSearchTimer(); }

private:
    QCoro::Task<void> loadInitially() {
        QPointer<CubitBase> self(this);
        co_await fetchStatuses();
        if (!self || this->isClosed())
            co_return;
        co_await fetchPage(1);
    }

    void cancelSearchTimer() {
        if (searchTimer_) {
            searchTimer_->stop();
            searchTimer_->deleteLater();
        }
        searchTimer_ = nullptr;
    }

    void failPage(const QString &message, int page) {
        State next = this->state();
        next.isLoading = false;
        next.isLoadingMore = false;
        // A later page that failed keeps the rows above it (none, when every earlier page was hidden) and waits
        // for its Retry: ending the list there would leave the rest of the server's rows out of reach without a
        // word.
        if (page > 1) {
            next.loadMoreError = message;
            this->emit(std::move(next));
            return;
        }
        // A first page that failed (a reload, a search, a chip) leaves no rows of the last query standing
        // under the new one: the section shows the failure with Retry instead.
        next.allRows.clear();
        next.filteredRows.clear();
        next.errorMessage = message;
        next.hasMoreData = false;
        this->emit(std::move(next));
    }

    void failStatuses(const QString &message) {
        State next = this->state();
        next.statusError = message;
        next.isLoadingStatuses = false;
        this->emit(std::move(next));
    }

    void failDelete(const QString &message) {
        State next = this->state();
        next.errorMessage = message;
        next.isDeleting = false;
        next.deletingId.reset();
        next.deleteSuccess = false;
        this->emit(std::move(next));
    }

    Source source_;
    quint64 requestCounter_ = 0;
    QPointer<ClockTimer> searchTimer_;
};
