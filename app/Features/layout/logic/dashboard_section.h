#pragma once

#include "core/utils/cubit.h"

#include <QString>

// The workspace's sections, in index order. performance and traffic have no rail entry of their
// own: function keys reach them and the rail marks them as their "In" entries.
enum class DashboardSection {
    overview,
    leads,
    contacts,
    tickets,
    callLogs,
    answeredCalls,
    missedCalls,
    outboundCalls,
    attendance,
    performance,
    performanceIn,
    performanceOut,
    traffic,
    trafficIn,
    trafficOut,
    settings,
};

inline constexpr int dashboardSectionCount = 16;

// "DashboardSection.overview" and so on.
QString sectionName(DashboardSection section);

// The section the workspace shows. Emitting the current section again notifies nobody.
class DashboardSectionCubit : public Cubit<DashboardSection> {
public:
    explicit DashboardSectionCubit(QObject *parent = nullptr) : Cubit(DashboardSection::overview, parent) {}
};

// Whether the phone side panel is open. No equality on purpose: every call announces a snapshot.
struct PhonePanelState {
    bool expanded = true;
    // A call is ringing, being placed or up: the panel stays, with its dial column, whatever the
    // agent's choice of columns or rights.
    bool callLive = false;
    // The agent asked to hide the panel during the call: only the call's column shows, and the
    // panel closes when the call ends.
    bool hiddenButForCall = false;

    // Whether the panel shows all the agent chose (what "Hide phone panel" would take away).
    bool fullyShown() const { return expanded && !hiddenButForCall; }
};

class PhonePanelCubit : public Cubit<PhonePanelState> {
public:
    explicit PhonePanelCubit(QObject *parent = nullptr) : Cubit(PhonePanelState{}, parent) {}

    void toggle() { state().fullyShown() ? collapse() : expand(); }
    void collapse() { emit(PhonePanelState{state().callLive, state().callLive, state().callLive}); }
    void expand() { emit(PhonePanelState{true, state().callLive, false}); }
    // A call that starts opens the panel; the end of one the agent hid the panel during closes it.
    void setCallLive(bool live) {
        if (live == state().callLive)
            return;
        if (live)
            emit(PhonePanelState{true, true, !state().expanded || state().hiddenButForCall});
        else
            emit(PhonePanelState{state().fullyShown(), false, false});
    }
};
