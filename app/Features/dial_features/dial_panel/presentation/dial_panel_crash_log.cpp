#include "Features/dial_features/dial_panel/presentation/dial_panel_crash_log.h"

#include "core/utils/run_detached.h"
#include "services/diagnostics/caught_error.h"
#include "services/error_log_service.h"

void logDialPanelCrash(const QString &message, Json context) {
    try {
        runDetached(
            ErrorLogService::instance().logCrash(CaughtError::fromCurrentException(), message, std::move(context)));
    } catch (...) {
        // The log is the last resort; a view goes on without it.
    }
}
