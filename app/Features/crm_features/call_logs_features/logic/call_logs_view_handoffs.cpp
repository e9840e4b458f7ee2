#include "Features/crm_features/call_logs_features/logic/call_logs_view_handoffs.h"

CallLogsViewHandoffs &CallLogsViewHandoffs::instance() {
    static auto *handoffs = new CallLogsViewHandoffs;
    return *handoffs;
}
