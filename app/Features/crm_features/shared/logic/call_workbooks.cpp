/*
 * Turns lists of missed, outbound and answered calls into spreadsheet layouts and hands them to
 * ExcelExportService. Each export function builds its layout first, then passes it on with the
 * date range and the progress callback. Their signatures fit the Exporter that CallListCubit
 * takes. The file name prefixes tie both ends together: a layout carries one, and shareText later
 * recognizes the kind of report by it.
 */
#include "Features/crm_features/shared/logic/call_workbooks.h"

#include "Features/crm_features/shared/data/call_time.h"

#include <QFileInfo>

namespace call_workbooks {

namespace {

// Only a missing value becomes "N/A"; an empty text stays an empty cell.
QString orNa(const std::optional<QString> &text) { return text ? *text : QStringLiteral("N/A"); }
QString orNa(const std::optional<int> &number) { return number ? QString::number(*number) : QStringLiteral("N/A"); }

// Used both in the layouts and in shareText, so changing a prefix changes which existing files
// shareText recognizes. None of the three may begin with another, or the order of the tests there
// would start to matter.
const QString missedPrefix = QStringLiteral("MissedCalls");
const QString outboundPrefix = QStringLiteral("OutboundCalls");
const QString answeredPrefix = QStringLiteral("AnsweredCalls");

} // namespace

// Builds one row of six cells per call, in the order of the list. Cells belong to headers by
// position alone, so a column added, removed or moved in the header list needs the same change in
// the row below.
SheetLayout missedLayout(const QList<MissedCall> &calls) {
    SheetLayout layout{QStringLiteral("Missed Calls"),
                       missedPrefix,
                       {QStringLiteral("Number"), QStringLiteral("Queue name"), QStringLiteral("Hangup type"),
                        QStringLiteral("Time"), QStringLiteral("Wait Duration"), QStringLiteral("Agent")},
                       {}};
    layout.rows.reserve(calls.size());
    for (const MissedCall &call : calls) {
        std::optional<QString> agent;
        // The agent comes from the first ring detail only, even when the call rang at several. The
        // emptiness test has to come before constFirst, which needs at least one element; without
        // details the cell reads "N/A".
        if (call.ringDetails && !call.ringDetails->isEmpty())
            agent = call.ringDetails->constFirst().agent;
        // The wait is written as what hmsToSeconds makes of ringDuration, not as the received
        // text.
        layout.rows << QStringList{orNa(call.callerNumber),
                                   orNa(call.queueName()),
                                   orNa(call.hangupType),
                                   orNa(call.callTimeIso),
                                   orNa(call_time::hmsToSeconds(call.ringDuration)),
                                   orNa(agent)};
    }
    return layout;
}

// Builds eleven cells per call, matched to the headers by position. Two fields fill two columns
// each: dialedNumber stands under both "Number (CNUM)" and "Destination", and disposition under
// both "Event" and "Disposition", so a change to either field shows up twice in the sheet. The
// disposition is written as received, without the label that outboundOutcome would give it.
SheetLayout outboundLayout(const QList<OutboundCall> &calls) {
    SheetLayout layout{QStringLiteral("Outbound Calls"),
                       outboundPrefix,
                       {QStringLiteral("Time"), QStringLiteral("Number (CNUM)"), QStringLiteral("Name (CNAM)"),
                        QStringLiteral("Event"), QStringLiteral("Duration"), QStringLiteral("Bill Seconds"),
                        QStringLiteral("DID"), QStringLiteral("Destination"), QStringLiteral("Recording"),
                        QStringLiteral("Ring Time"), QStringLiteral("Disposition")},
                       {}};
    layout.rows.reserve(calls.size());
    for (const OutboundCall &call : calls) {
        // The sheet says only whether a link exists and never holds the link itself. A link made
        // of blanks counts as present, as it does in recordingOf.
        const bool recorded = call.listenUrl && !call.listenUrl->isEmpty();
        layout.rows << QStringList{orNa(call.callTimeIso),
                                   orNa(call.dialedNumber),
                                   orNa(call.agentName),
                                   orNa(call.disposition),
                                   orNa(call.totalDurationSeconds()),
                                   orNa(call.talkTimeSeconds()),
                                   orNa(call.agentExt),
                                   orNa(call.dialedNumber),
                                   recorded ? QStringLiteral("Available") : QStringLiteral("N/A"),
                                   orNa(call.ringTimeSeconds()),
                                   orNa(call.disposition)};
    }
    return layout;
}

// Builds eleven cells per call, matched to the headers by position. "Queue" takes queueDescription
// while "Queue ext" takes enterQueueName, which is easy to swap by mistake because both are texts
// and would still compile.
SheetLayout answeredLayout(const QList<AnsweredCall> &calls) {
    SheetLayout layout{QStringLiteral("Answered Calls"),
                       answeredPrefix,
                       {QStringLiteral("Time"), QStringLiteral("Number"), QStringLiteral("Agent"),
                        QStringLiteral("Queue"), QStringLiteral("Queue ext"), QStringLiteral("DID"),
                        QStringLiteral("Ring Seconds"), QStringLiteral("Talk Seconds"),
                        QStringLiteral("Total Duration"), QStringLiteral("Hung up by"), QStringLiteral("Recording")},
                       {}};
    layout.rows.reserve(calls.size());
    for (const AnsweredCall &call : calls) {
        const bool recorded = call.listenUrl && !call.listenUrl->isEmpty();
        // Ring time is converted by hmsToSeconds before it is written, whereas talk and total time
        // come from the call's own methods.
        layout.rows << QStringList{orNa(call.callTimeIso),
                                   orNa(call.callerNumber),
                                   orNa(call.agentName),
                                   orNa(call.queueDescription),
                                   orNa(call.enterQueueName),
                                   orNa(call.did),
                                   orNa(call_time::hmsToSeconds(call.ringTime)),
                                   orNa(call.talkTimeSeconds()),
                                   orNa(call.totalDurationStr()),
                                   orNa(call.hangupBy),
                                   recorded ? QStringLiteral("Available") : QStringLiteral("N/A")};
    }
    return layout;
}

QString shareText(const QString &path) {
    // Only the last part of the path counts, so a folder named "OutboundCalls" has no effect. A
    // file "OutboundCalls_1.xlsx" in any folder gives "Outbound Calls Report".
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(outboundPrefix))
        return QStringLiteral("Outbound Calls Report");
    if (name.startsWith(answeredPrefix))
        return QStringLiteral("Answered Calls Report");
    // Missed calls are the fallback, so a name with neither prefix also ends here. The match is
    // case-sensitive.
    return QStringLiteral("Missed Calls Report");
}

// This is a plain function that returns the service's task, not a coroutine itself. The layout is
// therefore complete before the task exists, and an exception while building it leaves the call
// directly instead of surfacing at co_await. CallListCubit makes the call inside its try block,
// which covers both cases.
QCoro::Task<std::optional<QString>> exportMissedCallsToExcel(QList<MissedCall> calls, std::optional<QString> start,
                                                             std::optional<QString> end,
                                                             std::function<void(double)> progress) {
    return ExcelExportService::exportSheet(missedLayout(calls), std::move(start), std::move(end), std::move(progress));
}

QCoro::Task<std::optional<QString>> exportOutboundCallsToExcel(QList<OutboundCall> calls, std::optional<QString> start,
                                                               std::optional<QString> end,
                                                               std::function<void(double)> progress) {
    return ExcelExportService::exportSheet(outboundLayout(calls), std::move(start), std::move(end),
                                           std::move(progress));
}

// The spelling of this name is part of the interface, so callers have to use it as it stands.
QCoro::Task<std::optional<QString>> exportAnswerdCallsToExcel(QList<AnsweredCall> calls, std::optional<QString> start,
                                                              std::optional<QString> end,
                                                              std::function<void(double)> progress) {
    return ExcelExportService::exportSheet(answeredLayout(calls), std::move(start), std::move(end),
                                           std::move(progress));
}

} // namespace call_workbooks
