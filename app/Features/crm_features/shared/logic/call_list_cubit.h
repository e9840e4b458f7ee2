#pragma once

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "core/networking/api_result.h"
#include "core/utils/clock.h"
#include "core/utils/cubit.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

enum class CallListStatus { initial, loading, loadingMore, success, empty, error };
enum class ExportStatus { initial, exporting, success, error };

// The snapshot of one call list (answered, missed or outbound).
template <typename Row, typename Response>
struct CallListState {
    CallListStatus status = CallListStatus::initial;
    std::optional<Response> response; // the last page applied
    QList<Row> allCalls;              // every row loaded so far, page 1 first
    QList<Row> filteredCalls;         // the rows shown; the same rows (the search runs on the server)
    std::optional<QString> errorMessage;
    int64_t currentPage = 1; // as the server reported it
    bool hasMoreData = true;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    bool hasDateFilter = false;
    // A later page failed: the rows stay and the list offers a retry of that page.
    std::optional<QString> loadMoreError;
    // The spreadsheet export of the loaded rows, apart from the list's status.
    ExportStatus exportStatus = ExportStatus::initial;
    std::optional<QString> exportedFile;
    std::optional<QString> exportErrorMessage;
    double exportProgress = 0; // 0 to 1 while exporting
    // Marks of a caller's calls as done, apart from the list's status: how many still run, and whether the last
    // one to end was accepted.
    int marksRunning = 0;
    std::optional<bool> lastMarkDone;

    friend bool operator==(const CallListState &, const CallListState &) = default;
};

// What a call list asks its repository: one page, with the date range and the search in force.
struct CallPageQuery {
    int page = 1;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> search; // trimmed, not blank
};

// The state holder the three call lists share: page 1 replaces the rows and later pages append; search waits
// for 450 ms of quiet; the date range goes with every request. Only the latest query's answers are applied
// (an older search or range never overwrites a newer one) and no later page is asked for while page 1
// reloads, so rows of two queries never mix. Nothing is applied after close.
template <typename Row, typename Response>
class CallListCubit : public Cubit<CallListState<Row, Response>> {
public:
    using State = CallListState<Row, Response>;
    // Builds the repository on the given client and asks it for one page.
    using PageLoader = std::function<QCoro::Task<ApiResult<Response>>(std::shared_ptr<ApiService>, CallPageQuery)>;
    // Writes the rows into a workbook (with the range in its name) and answers its path, or none.
    using Exporter = std::function<QCoro::Task<std::optional<QString>>(
        QList<Row>, std::optional<QString>, std::optional<QString>, std::function<void(double)>)>;
    static constexpr std::chrono::milliseconds searchDelay{450};

    // The text last passed to search, untrimmed; empty again after resetSearch.
    const QString &searchText() const { return searchText_; }

    // A given date replaces the holder's; one not given keeps it (a fetch cannot clear the range).
    QCoro::Task<void> fetch(int page = 1, std::optional<QString> startDate = std::nullopt,
                            std::optional<QString> endDate = std::nullopt) {
        if (this->isClosed())
            co_return;
        if (startDate)
            startDate_ = startDate;
        if (endDate)
            endDate_ = endDate;
        const quint64 ticket = ++fetchCounter_;
        if (page == 1)
            listGeneration_ = ticket;
        else
            latestMore_ = ticket;
        const quint64 generation = listGeneration_;

        State starting = copy();
        starting.status = page == 1 ? CallListStatus::loading : CallListStatus::loadingMore;
        withHolderDates(starting);
        this->emit(std::move(starting));

        const std::shared_ptr<ApiService> api = openCrmApi();
        if (!api) {
            fail(page, crmMissingSessionText, false);
            co_return;
        }
        CallPageQuery query{page, startDate_, endDate_, std::nullopt};
        if (query_ && !query_->trimmed().isEmpty())
            query.search = query_->trimmed();

        QPointer<CubitBase> self(this);
        QCoro::Task<crm::Settled<Response>> loading = crm::settle(loader_(api, query));
        const crm::Settled<Response> outcome = co_await std::move(loading);
        if (!self || this->isClosed() || !isCurrent(page, ticket, generation))
            co_return;
        if (const auto failure = outcome.failureText()) {
            fail(page, *failure, true);
            co_return;
        }
        const Response &response = *outcome.value();
        State next = copy();
        QList<Row> rows = page == 1 ? QList<Row>() : next.allCalls;
        rows << response.calls;
        next.status = rows.isEmpty() ? CallListStatus::empty : CallListStatus::success;
        next.response = response;
        next.allCalls = rows;
        next.filteredCalls = std::move(rows);
        next.currentPage = response.currentPage;
        next.hasMoreData = response.currentPage < response.lastPage;
        if (page > 1 && response.calls.isEmpty() && next.hasMoreData)
            next.loadMoreError = crm::emptyNextPageText;
        withHolderDates(next);
        next.hasDateFilter = startDate_ && endDate_;
        this->emit(std::move(next));
    }

    // The page after the server's current one; nothing while a page loads or when none is left.
    QCoro::Task<void> loadMore() {
        const State &now = this->state();
        if (now.status == CallListStatus::loading || now.status == CallListStatus::loadingMore || !now.hasMoreData)
            co_return;
        // Pages are asked for by an int: a server's page past that has no next page to ask for.
        if (now.currentPage >= std::numeric_limits<int>::max())
            co_return;
        co_await fetch(int(now.currentPage + 1));
    }

    void search(const QString &text) {
        if (this->isClosed())
            return;
        searchText_ = text;
        cancelSearchTimer();
        const QString trimmed = text.trimmed();
        const std::optional<QString> query = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        if (query == query_)
            return;
        const quint64 generation = ++searchGeneration_;
        QPointer<CubitBase> self(this);
        searchTimer_ = timers::singleShot(this, searchDelay, [this, self, generation, query] {
            if (!self || this->isClosed() || generation != searchGeneration_)
                return;
            query_ = query;
            runDetached(fetch(1));
        });
    }

    void resetSearch() {
        if (this->isClosed())
            return;
        searchText_.clear();
        cancelSearchTimer();
        ++searchGeneration_;
        if (!query_)
            return;
        query_.reset();
        runDetached(fetch(1));
    }

    // Both ends replace the holder's range (none included); nothing is fetched.
    void setDateRange(std::optional<QString> start, std::optional<QString> end) {
        if (this->isClosed())
            return;
        startDate_ = start;
        endDate_ = end;
        if (!start)
            return;
        State next = copy();
        next.startDate = start;
        if (end)
            next.endDate = end;
        next.hasDateFilter = true;
        this->emit(std::move(next));
    }

    QCoro::Task<void> filterByDateRange(std::optional<QString> start, std::optional<QString> end) {
        setDateRange(start, end);
        co_await fetch(1, start, end);
    }

    // Page 1 again without a date range; the search stays in force.
    QCoro::Task<void> clearDateFilter() {
        if (this->isClosed())
            co_return;
        State next = copy();
        next.startDate.reset();
        next.endDate.reset();
        next.hasDateFilter = false;
        this->emit(std::move(next));
        startDate_.reset();
        endDate_.reset();
        co_await fetch(1);
    }

    // Exports every loaded row; the file written, or none (then or when closed meanwhile).
    QCoro::Task<std::optional<QString>> exportToExcel() {
        if (this->isClosed())
            co_return std::nullopt;
        State starting = this->state();
        starting.exportStatus = ExportStatus::exporting;
        starting.exportedFile.reset();
        starting.exportErrorMessage.reset();
        starting.exportProgress = 0;
        this->emit(starting);
        printLine(QStringLiteral("Starting Excel export with %1 records").arg(starting.allCalls.size()));
        QPointer<CubitBase> self(this);
        auto progress = [this, self](double value) {
            if (!self || this->isClosed() || this->state().exportStatus != ExportStatus::exporting)
                return;
            State next = this->state();
            next.exportProgress = value;
            this->emit(std::move(next));
        };
        std::optional<QString> file;
        std::optional<QString> failure;
        try {
            QCoro::Task<std::optional<QString>> writing =
                exporter_(starting.allCalls, starting.startDate, starting.endDate, progress);
            file = co_await std::move(writing);
        } catch (...) {
            failure = QStringLiteral("Error: ") + crm::errorTextOf(std::current_exception());
        }
        if (!self || this->isClosed())
            co_return std::nullopt;
        State next = this->state();
        next.exportProgress = 0;
        if (file) {
            printLine(QStringLiteral("Excel file created successfully at: ") + *file);
            next.exportStatus = ExportStatus::success;
            next.exportedFile = file;
        } else {
            printLine(QStringLiteral("Excel export failed: ") + failure.value_or(QStringLiteral("File is null")));
            next.exportStatus = ExportStatus::error;
            next.exportErrorMessage = failure.value_or(QStringLiteral("Failed to generate Excel file"));
        }
        this->emit(std::move(next));
        co_return file;
    }

    void resetExportStatus() {
        if (this->isClosed())
            return;
        State next = this->state();
        next.exportStatus = ExportStatus::initial;
        next.exportedFile.reset();
        next.exportErrorMessage.reset();
        next.exportProgress = 0;
        this->emit(std::move(next));
    }

protected:
    explicit CallListCubit(PageLoader loader, Exporter exporter, QObject *parent = nullptr)
        : Cubit<State>(State{}, parent), loader_(std::move(loader)), exporter_(std::move(exporter)) {}

    // The holder starts on page 1 as soon as it exists.
    void start() { runDetached(fetch(1)); }

    // A copy of the snapshot without the one-shot texts, which every change clears.
    State copy() const {
        State next = this->state();
        next.errorMessage.reset();
        next.loadMoreError.reset();
        return next;
    }

    void onClose() override { cancelSearchTimer(); }

private:
    // Page 1 answers only for the latest page-1 request; a later page only for the latest load-more of the
    // list it was asked for.
    bool isCurrent(int page, quint64 ticket, quint64 generation) const {
        if (page == 1)
            return ticket == listGeneration_;
        return generation == listGeneration_ && ticket == latestMore_;
    }

    void withHolderDates(State &next) const {
        if (startDate_)
            next.startDate = startDate_;
        if (endDate_)
            next.endDate = endDate_;
    }

    // A failed page 1 shows the error in place of the list; a failed later page keeps the list and offers a
    // retry of that page.
    void fail(int page, const QString &message, bool stopsPaging) {
        State next = copy();
        if (page == 1) {
            next.status = CallListStatus::error;
            next.errorMessage = message;
            if (stopsPaging)
                next.hasMoreData = false;
        } else {
            next.status = next.allCalls.isEmpty() ? CallListStatus::empty : CallListStatus::success;
            next.loadMoreError = message;
        }
        this->emit(std::move(next));
    }

    void cancelSearchTimer() {
        if (searchTimer_) {
            searchTimer_->stop();
            searchTimer_->deleteLater();
        }
        searchTimer_ = nullptr;
    }

    PageLoader loader_;
    Exporter exporter_;
    std::optional<QString> startDate_;
    std::optional<QString> endDate_;
    std::optional<QString> query_;
    QString searchText_;
    quint64 searchGeneration_ = 0;
    quint64 fetchCounter_ = 0;
    quint64 listGeneration_ = 0;
    quint64 latestMore_ = 0;
    QPointer<ClockTimer> searchTimer_;
};
