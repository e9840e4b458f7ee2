/*
 * Keeps one process-wide permission list, created on first use and never deleted, so it outlives
 * every static object.
 */
#include "Features/layout/logic/current_permissions.h"

#include "Features/layout/logic/workspace_permissions.h"

ValueNotifier<QStringList> &currentUserPermissions() {
    static auto *permissions = new ValueNotifier<QStringList>;
    return *permissions;
}

bool currentUserHasPhone() { return WorkspacePermissions::grantsPhone(currentUserPermissions().value()); }
