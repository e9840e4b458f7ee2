#pragma once

#include "Features/crm_features/outbound_features/presentation/windows/windows_outbound_view.h"
#include "Features/crm_features/shared/presentation/call_list_provider.h"

// The outbound section of the workspace: a new OutboundCubit provided around the desktop outbound page.
class OutboundScreen : public CallListProvider<OutboundCubit, WindowsOutboundView> {
public:
    explicit OutboundScreen(QWidget *parent = nullptr) : CallListProvider(false, parent) {
        setObjectName(QStringLiteral("OutboundScreen"));
    }
};
