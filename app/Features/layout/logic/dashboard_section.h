#pragma once

#include "core/utils/cubit.h"

#include <QString>
#include <QStringList>

#include <optional>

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

// The section the workspace shows, and the one gate of every way into a section (the rail, function
// keys, the phone panel's hand-offs, settings' back action): once the workspace has handed over the
// agent's rights, a section the rail does not offer is never shown. Emitting the current section again
// notifies nobody.
class DashboardSectionCubit : public Cubit<DashboardSection> {
public:
    explicit DashboardSectionCubit(QObject *parent = nullptr) : Cubit(DashboardSection::overview, parent) {}

    // The rights sections open under. When they do not offer the current section, the workspace lands
    // elsewhere at once, before anything of that section is built or asks the server again.
    void setPermissions(const QStringList &names);
    // Whether the rights offer section; every section before the workspace has handed any over.
    bool offers(DashboardSection section) const;
    // The overview when granted, else the first of leads, contacts and call logs the rail offers, else
    // settings.
    DashboardSection landing() const;
    void openLanding() { emit(landing()); }

    // Switches to section when the rights offer it; false when they do not, and nothing changes. It hides
    // Cubit::emit, so no caller goes round the rights.
    bool emit(DashboardSection section);

private:
    std::optional<QStringList> permissions_;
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
