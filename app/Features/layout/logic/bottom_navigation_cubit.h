#pragma once

#include "Features/layout/data/permission_response.h"
#include "Features/layout/logic/workspace_permissions.h"
#include "core/app/app_mode.h"
#include "core/app/app_permission.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

class DialPanelController;

enum class PermissionStatus { initial, loading, loaded, error };

// The signed-in user's permissions as the workspace sees them. No equality: every fetch that
// succeeds announces a snapshot, and views compare status and list themselves.
struct BottomNavigationBarState {
    int selectedIndex = 0;
    PermissionStatus permissionStatus = PermissionStatus::initial;
    std::optional<PermissionResponse> permissionResponse;
    QStringList userPermissions; // exactly as sent
    std::map<AppPermission, bool> availablePermissions = WorkspacePermissions::noModuleFlags();

    // The one permission test of the screens: exact, case-sensitive, untrimmed.
    bool hasPermission(const QString &name) const { return userPermissions.contains(name); }
};

// Polls GET "/permissions" at once and every 5 seconds while it lives, publishes the list, sets the
// app mode from it and starts the SIP registration whenever it grants "phone". Polls never overlap:
// a tick while a fetch waits is skipped. A fetch started by hand supersedes a waiting one, whose
// answer is then dropped, so a stale answer never sets the app mode. Without a stored token or a
// valid tenant it reports error and sends nothing: the token goes only to the tenant's own host.
// It reports loading only while the first answer is awaited; a later failed poll keeps the last
// outcome (list or error) as it is, so the views stay as the agent left them.
class BottomNavigationCubit : public Cubit<BottomNavigationBarState> {
public:
    struct Options {
        std::chrono::milliseconds interval{5000};
        // Starts the SIP registration starter without waiting for it.
        std::function<void()> startSipRegistration;
        // Sets the process-wide app mode (and so the window layout).
        std::function<void(AppMode)> setAppMode;
        // The process's call controller, when there is one. While its call is live a mode that
        // changes the screen (to the restricted screen, or between the phone-only window and the
        // workspace) waits for the call to end: the new screen would take the call's controls away.
        QPointer<DialPanelController> calls;
    };
    static Options productionOptions();

    explicit BottomNavigationCubit(QObject *parent = nullptr);
    BottomNavigationCubit(Options options, QObject *parent);

    // One fetch cycle; completes when its answer is handled or dropped. Never throws.
    QCoro::Task<void> fetchUserPermissions();
    bool isFetching() const { return inFlight_ > 0; }

protected:
    void onClose() override;

private:
    void startPeriodicPermissionUpdates();
    void onTick();
    void applyPermissions(const PermissionResponse &response);
    void emitStatus(PermissionStatus status);
    bool callLive() const;
    void applyHeldAppMode();

    Options options_;
    QTimer permissionTimer_;
    int inFlight_ = 0;
    // Fetches are numbered as they start; only the newest one's answer counts.
    quint64 latestFetch_ = 0;
    // The mode the list asked for while a live call held it back.
    std::optional<AppMode> heldAppMode_;
};
