#pragma once

#include "Features/crm_features/shared/logic/call_list_cubit.h"

#include <QAbstractListModel>
#include <QPointer>

#include <functional>

// What the call-list page frame reads of a list and asks of it, apart from the row type.
class CallListModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Summary {
        CallListStatus status = CallListStatus::initial;
        std::optional<QString> errorMessage;
        std::optional<QString> startDate;
        std::optional<QString> endDate;
        bool hasDateFilter = false;
        int secondCount = 0; // the page's second header count over the loaded rows
        QString searchText;
        int allCount = 0; // every loaded row, shown or not
        ExportStatus exportStatus = ExportStatus::initial;
        std::optional<QString> exportedFile;
        std::optional<QString> exportErrorMessage;
        double exportProgress = 0;
        bool hasMoreData = true;
        std::optional<QString> loadMoreError; // a next page failed: the rows stay, with a retry of that page
    };

    using QAbstractListModel::QAbstractListModel;

    virtual Summary summary() const = 0;
    virtual void reload() = 0;
    virtual void loadMore() = 0;
    virtual void search(const QString &text) = 0;
    virtual void resetSearch() = 0;
    virtual void clearDateFilter() = 0;
    virtual void applyDateRange(const QString &start, const QString &end) = 0;
    virtual QCoro::Task<void> clearDateFilterAsync() = 0;
    // The spreadsheet export of the loaded rows (the compact lists offer it).
    virtual QCoro::Task<void> exportToExcel() = 0;
    virtual void resetExportStatus() = 0;

    QVariant data(const QModelIndex &, int) const override { return {}; }

Q_SIGNALS:
    // Anything of the summary may have changed (rows too: they come as resets and insertions).
    void summaryChanged();
};

// A call list's state holder as that model: a next page inserts only its own rows, so appending costs the
// page and not the list; rows changed while a next page loads are told as changed rows; any other change of
// the rows resets the model.
template <typename Cubit, typename Row>
class CubitCallListModel : public CallListModel {
public:
    struct Operations {
        std::function<void(Cubit &)> reload;
        std::function<void(Cubit &)> loadMore;
        std::function<void(Cubit &, const QString &)> search;
        std::function<void(Cubit &, const QString &, const QString &)> applyDateRange;
    };

    CubitCallListModel(Cubit *cubit, std::function<bool(const Row &)> countsTwice, Operations operations,
                       QObject *parent = nullptr)
        : CallListModel(parent), cubit_(cubit), countsTwice_(std::move(countsTwice)), ops_(std::move(operations)) {
        rows_ = cubit_->state().filteredCalls;
        status_ = cubit_->state().status;
        secondCount_ = countFrom(0);
        QObject::connect(cubit_, &CubitBase::stateChanged, this, [this] { follow(); });
    }

    const Row &row(int index) const { return rows_.at(index); }
    Cubit *cubit() const { return cubit_; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }

    Summary summary() const override {
        const auto &state = cubit_->state();
        return {state.status,        state.errorMessage, state.startDate,          state.endDate,
                state.hasDateFilter, secondCount_,       cubit_->searchText(),     int(state.allCalls.size()),
                state.exportStatus,  state.exportedFile, state.exportErrorMessage, state.exportProgress,
                state.hasMoreData,   state.loadMoreError};
    }
    void reload() override { ops_.reload(*cubit_); }
    void loadMore() override { ops_.loadMore(*cubit_); }
    void search(const QString &text) override { ops_.search(*cubit_, text); }
    void resetSearch() override { cubit_->resetSearch(); }
    void clearDateFilter() override { runDetached(cubit_->clearDateFilterAsync()); }
    void applyDateRange(const QString &start, const QString &end) override { ops_.applyDateRange(*cubit_, start, end); }
    QCoro::Task<void> clearDateFilterAsync() override { return cubit_->clearDateFilterAsync(); }
    QCoro::Task<void> exportToExcel() override {
        QCoro::Task<std::optional<QString>> exporting = cubit_->exportToExcel();
        co_await std::move(exporting);
    }
    void resetExportStatus() override { cubit_->resetExportStatus(); }

private:
    int countFrom(qsizetype first) const {
        int count = 0;
        for (qsizetype i = first; i < rows_.size(); ++i)
            count += countsTwice_(rows_.at(i)) ? 1 : 0;
        return count;
    }

    void follow() {
        const auto &state = cubit_->state();
        const QList<Row> &next = state.filteredCalls;
        // While a next page loads the rows grow by that page or change in place (a mark-done), each in an
        // emission of its own; any other change comes with another status.
        const bool paging = status_ == CallListStatus::loadingMore || state.status == CallListStatus::loadingMore;
        // The same list (a change of the status or the export alone) keeps the rows' widgets.
        const bool sameRows = next.size() == rows_.size() && next.constData() == rows_.constData();
        status_ = state.status;
        if (sameRows) {
            rows_ = next;
        } else if (paging && next.size() > rows_.size()) {
            const int first = int(rows_.size());
            beginInsertRows({}, first, int(next.size()) - 1);
            rows_ = next;
            endInsertRows();
            secondCount_ += countFrom(first);
        } else if (paging && next.size() == rows_.size()) {
            int firstChanged = -1;
            int lastChanged = -1;
            for (int row = 0; row < int(next.size()); ++row) {
                if (rows_.at(row) == next.at(row))
                    continue;
                if (firstChanged < 0)
                    firstChanged = row;
                lastChanged = row;
            }
            rows_ = next;
            if (firstChanged >= 0) {
                secondCount_ = countFrom(0);
                Q_EMIT dataChanged(index(firstChanged), index(lastChanged));
            }
        } else {
            beginResetModel();
            rows_ = next;
            endResetModel();
            secondCount_ = countFrom(0);
        }
        Q_EMIT summaryChanged();
    }

    QPointer<Cubit> cubit_;
    std::function<bool(const Row &)> countsTwice_;
    Operations ops_;
    QList<Row> rows_;
    CallListStatus status_;
    int secondCount_ = 0;
};
