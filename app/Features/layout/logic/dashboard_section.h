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
};

class PhonePanelCubit : public Cubit<PhonePanelState> {
public:
    explicit PhonePanelCubit(QObject *parent = nullptr) : Cubit(PhonePanelState{}, parent) {}

    void toggle() { emit(PhonePanelState{!state().expanded}); }
    void collapse() { emit(PhonePanelState{false}); }
    void expand() { emit(PhonePanelState{true}); }
};
