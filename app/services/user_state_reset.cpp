#include "services/user_state_reset.h"

#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/crm_features/call_logs_features/logic/call_logs_view_handoffs.h"
#include "Features/crm_features/leads_features/logic/leads_view_handoffs.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "Features/layout/logic/current_permissions.h"
#include "core/app/app_mode.h"
#include "core/di/service_locator.h"

void forgetSignedInUserState() {
    // First: a call that still rings is looked up in the CRM with these rights.
    currentUserPermissions().setValue({});
    // Only one that exists: building the controller would build a SIP stack for nobody.
    if (DialPanelController *dialPanel = sl().existing<DialPanelController>())
        dialPanel->forgetSignedInUser();
    TransferManager::instance().forgetSignedInUser();
    LeadsViewHandoffs &leads = LeadsViewHandoffs::instance();
    leads.pendingEditLead.setValue(std::nullopt);
    leads.pendingPrefillPhone.setValue(std::nullopt);
    leads.leadCreatedForPhone.setValue(std::nullopt);
    CallLogsViewHandoffs::instance().pendingCallLog.setValue(std::nullopt);
    CallHistoryRepository::instance().reset();
    // The next agent's rights pick the mode; until they answer, the workspace's spinner, not the last
    // agent's restricted screen or narrow phone-only window.
    appModeNotifier().setValue(AppMode::phoneAndDashboard);
}
