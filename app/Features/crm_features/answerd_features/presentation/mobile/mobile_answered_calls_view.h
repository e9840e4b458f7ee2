#pragma once

#include "Features/crm_features/answerd_features/logic/answerd_calls_cubit.h"
#include "Features/crm_features/shared/presentation/call_list_provider.h"
#include "Features/crm_features/shared/presentation/compact_call_list.h"

// The compact answered-calls screen; pages on its own scrolling. Expects an AnswerdCallsCubit provided above
// parent.
class MobileAnsweredCallsView : public CompactCallListScreen {
public:
    using Model = CubitCallListModel<AnswerdCallsCubit, AnsweredCall>;
    explicit MobileAnsweredCallsView(QWidget *parent = nullptr);
    Model *model() const { return static_cast<Model *>(listModel()); }
};

// The route "/answeredCalls": a new AnswerdCallsCubit around the screen.
class AnsweredCallsRoute : public CallListScope<AnswerdCallsCubit> {
public:
    AnsweredCallsRoute() : CallListScope([](QWidget *parent) { return new MobileAnsweredCallsView(parent); }) {
        setObjectName(QStringLiteral("MobileAnsweredCallsView"));
    }
};
