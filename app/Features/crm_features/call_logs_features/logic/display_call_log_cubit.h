#pragma once

#include "Features/crm_features/call_logs_features/data/call_logs_response.h"
#include "Features/crm_features/shared/logic/crm_list_cubit.h"

using DisplayCallLogState = CrmListState<CallLog, CallLogsResponse>;

// The state of the call-log list, on the shared CRM list state holder: missed calls are left out, the chips
// are the outcomes and statuses of the first page that shows a row, and search and chip narrow the rows also when the
// server ignores them. Loads the chips and page 1 as soon as it is made.
class DisplayCallLogCubit : public CrmListCubit<CallLog, CallLogsResponse> {
public:
    // Pages of hidden rows one load passes over by itself, so that a list whose first pages hold only missed calls
    // shows its first rows without the agent asking: 450 hidden rows, past which the list says where it stopped.
    static constexpr int hiddenPageSkips = 30;

    explicit DisplayCallLogCubit(QObject *parent = nullptr);

    static CrmListSource<CallLog, CallLogsResponse> callLogsSource();
    // The chip values of page 1: outcome then status of each shown row, not blank, distinct as written,
    // in code-point order.
    static QStringList chipValuesOf(const QList<CallLog> &rows);
    // Whether a row passes the search text and the chosen chip.
    static bool matches(const CallLog &row, const QString &search, const std::optional<QString> &status);
};
