#pragma once

#include "Features/crm_features/missed_display/logic/missed_calls_cubit.h"
#include "Features/crm_features/shared/presentation/call_list_provider.h"
#include "Features/crm_features/shared/presentation/compact_call_list.h"

// The compact missed list without paging of its own: its creator (the missed pop-up) attaches it.
// Expects a MissedCallsCubit provided above parent.
class MissedCallsViewBody : public CompactCallListScreen {
public:
    using Model = CubitCallListModel<MissedCallsCubit, MissedCall>;

    explicit MissedCallsViewBody(QWidget *parent) : MissedCallsViewBody(parent, false) {}

    Model *model() const { return static_cast<Model *>(listModel()); }
    // Calls the number through the SIP service, when there is one and the agent is registered.
    QCoro::Task<void> callBack(MissedCall call, QPointer<QWidget> row);

protected:
    MissedCallsViewBody(QWidget *parent, bool pagesOnScroll);
};

// The compact missed-calls screen: the same, paging on its own scrolling.
class MobileMissedCallsView : public MissedCallsViewBody {
public:
    explicit MobileMissedCallsView(QWidget *parent = nullptr) : MissedCallsViewBody(parent, true) {
        setObjectName(QStringLiteral("MobileMissedCallsView"));
    }
};

// The route "/missedCalls": a new MissedCallsCubit around the screen.
class MissedCallsRoute : public CallListScope<MissedCallsCubit> {
public:
    MissedCallsRoute() : CallListScope([](QWidget *parent) { return new MobileMissedCallsView(parent); }) {
        setObjectName(QStringLiteral("MobileMissedCallsView"));
    }
};
