#pragma once

#include "Features/crm_features/outbound_features/presentation/windows/windows_outbound_view.h"
#include "Features/crm_features/shared/presentation/call_list_provider.h"

// The outbound section of the workspace: a new OutboundCubit provided around the desktop outbound page, or,
// laid out as on a phone, around the compact outbound screen, whose next pages this section asks for.
class OutboundScreen : public CallListScope<OutboundCubit> {
public:
    explicit OutboundScreen(QWidget *parent = nullptr);
};
