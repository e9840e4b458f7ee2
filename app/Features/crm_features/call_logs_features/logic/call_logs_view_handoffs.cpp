/*
 * Keeps the single process-wide slot for a waiting call hand-off, numbering each one so repeats
 * still differ.
 */
#include "Features/crm_features/call_logs_features/logic/call_logs_view_handoffs.h"

CallLogsViewHandoffs &CallLogsViewHandoffs::instance() {
    static auto *handoffs = new CallLogsViewHandoffs;
    return *handoffs;
}

void CallLogsViewHandoffs::handOff(CallLogHandoff handoff) {
    handoff.serial = ++serial_;
    pendingCallLog.setValue(std::move(handoff));
}
