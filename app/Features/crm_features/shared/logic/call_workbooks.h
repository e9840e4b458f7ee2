/*
 * Covers the missed, outbound and answered call lists with the same pair each: a layout function
 * that describes the workbook's sheet, and a coroutine that exports the calls. The export may
 * yield a text or none, and a shared file's path can be handed to shareText for the words that go
 * with it.
 */
#pragma once

#include "Features/crm_features/answerd_features/data/answered_response.h"
#include "Features/crm_features/missed_display/data/missed_response.h"
#include "Features/crm_features/outbound_features/data/outbound_response.h"
#include "core/services/excel_export_service.h"

// The workbooks of the three call lists: their sheets, columns and file-name prefixes.
namespace call_workbooks {

SheetLayout missedLayout(const QList<MissedCall> &calls);
SheetLayout outboundLayout(const QList<OutboundCall> &calls);
SheetLayout answeredLayout(const QList<AnsweredCall> &calls);

// The text a shared workbook goes with, naming its list by the file's prefix.
QString shareText(const QString &path);

// The list and the optional texts are taken by value because a coroutine keeps its own copies in
// its frame; references could dangle once it suspends. The default progress is an empty
// std::function, which throws when called, so it has to be tested first.
QCoro::Task<std::optional<QString>> exportMissedCallsToExcel(QList<MissedCall> calls, std::optional<QString> start,
                                                             std::optional<QString> end,
                                                             std::function<void(double)> progress = {});
QCoro::Task<std::optional<QString>> exportOutboundCallsToExcel(QList<OutboundCall> calls, std::optional<QString> start,
                                                               std::optional<QString> end,
                                                               std::function<void(double)> progress = {});
QCoro::Task<std::optional<QString>> exportAnswerdCallsToExcel(QList<AnsweredCall> calls, std::optional<QString> start,
                                                              std::optional<QString> end,
                                                              std::function<void(double)> progress = {});

} // namespace call_workbooks
