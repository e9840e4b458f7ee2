#pragma once

#include "Features/call_history_feature/data/models/call_history_item.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <functional>

class ApiService;

// The process's one cache of call-history rows: the server's call log loaded once, rows for calls
// that ended here on top, filters by direction. Every change is announced with itemsChanged.
class CallHistoryRepository : public QObject {
    Q_OBJECT
public:
    using ApiProvider = std::function<ApiService &()>;

    // The default takes the shared API client from the service registry at each fetch.
    explicit CallHistoryRepository(ApiProvider api = {}, QObject *parent = nullptr);

    static CallHistoryRepository &instance();

    const QList<CallHistoryItem> &items() const { return items_; }
    bool isLoaded() const { return isLoaded_; }
    bool isLoading() const { return isLoading_; }
    bool hasError() const { return hasError_; }

    // Loads the server's history unless it is loaded or loading; force loads again. Never throws.
    QCoro::Task<void> fetchOnce(bool force = false);
    // Puts a row built here at the top, unless it counts as missed.
    void addLocalCall(const CallHistoryItem &item);
    // The row of a call that ended on this machine, dated now.
    static CallHistoryItem buildLocalItem(const QString &direction, int seconds, const QString &number,
                                          const QString &status);
    // The rows that are not missed: "incoming" or "outgoing" only, anything else all of them.
    QList<CallHistoryItem> getFiltered(const QString &filter) const;
    void reset();

Q_SIGNALS:
    void itemsChanged(const QList<CallHistoryItem> &items);

private:
    void notify();

    ApiProvider api_;
    QList<CallHistoryItem> items_;
    bool isLoaded_ = false;
    bool isLoading_ = false;
    bool hasError_ = false;
    int runningFetches_ = 0;
    // Fetches are numbered as they start; a result older than the one shown is dropped.
    quint64 fetchesStarted_ = 0;
    quint64 shownFetch_ = 0;
};
