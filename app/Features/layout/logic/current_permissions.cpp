#include "Features/layout/logic/current_permissions.h"

ValueNotifier<QStringList> &currentUserPermissions() {
    static auto *permissions = new ValueNotifier<QStringList>;
    return *permissions;
}
