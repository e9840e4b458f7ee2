#pragma once

#include "Features/crm_features/call_logs_features/data/call_log_records.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>
#include <utility>

// The snapshot of one call-log form: its field descriptions, the stored call log (edit only), the last lead
// search and the outcome of the last save. Every emitted snapshot reaches the listeners.
struct AddCallLogState {
    std::optional<QList<FieldItem>> fields; // in the server's order
    std::optional<QList<std::pair<QString, FieldItem>>> fieldMap;
    bool isLoading = false;
    QString errorMessage; // empty: none
    bool isSubmitting = false;
    bool isSuccess = false;
    std::optional<Json> callLogData; // the stored call log, key by key
    std::optional<QList<Lead>> leads;
    bool isLeadsLoading = false;
    QString leadsError; // why the last lead search failed; empty: it did not
};

// The state holder of one call-log page: loads the empty form or a stored call log, searches leads for the
// lead picker and creates or updates the call log. Each operation opens the API anew; nothing is applied
// after close. Lead searches are counted: only the latest one may change the leads.
class AddCallLogCubit : public Cubit<AddCallLogState> {
public:
    explicit AddCallLogCubit(QObject *parent = nullptr) : Cubit(AddCallLogState{}, parent) {}

    QCoro::Task<void> fetchFields();
    QCoro::Task<void> getCallLog(int64_t id);
    // The first 20 leads matching search (trimmed; all leads when blank).
    QCoro::Task<void> fetchLeads(std::optional<QString> search = std::nullopt);
    // A search still out changes nothing any more.
    void stopLeadSearches();
    QCoro::Task<void> addCallLog(Json payload);
    // clearedKeys: fields the agent emptied, sent as null.
    QCoro::Task<void> editCallLog(int64_t id, Json payload, QStringList clearedKeys = {});

private:
    QCoro::Task<void> save(std::optional<int64_t> id, Json payload, QStringList clearedKeys);

    quint64 leadRequest_ = 0;
};
