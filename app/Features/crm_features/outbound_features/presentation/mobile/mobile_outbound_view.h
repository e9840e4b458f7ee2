#pragma once

#include "Features/crm_features/outbound_features/logic/outbound_cubit.h"
#include "Features/crm_features/shared/presentation/compact_call_list.h"

// The compact outbound-calls screen. It asks for no page itself: its creator attaches paging. Expects an
// OutboundCubit provided above parent.
class OutboundCallsViewBody : public CompactCallListScreen {
public:
    using Model = CubitCallListModel<OutboundCubit, OutboundCall>;
    explicit OutboundCallsViewBody(QWidget *parent = nullptr);
    Model *model() const { return static_cast<Model *>(listModel()); }
};

// The same screen under the name the outbound section uses for its phone layout.
using MobileOutboundView = OutboundCallsViewBody;
