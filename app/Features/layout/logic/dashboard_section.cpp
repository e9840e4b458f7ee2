/*
 * Gates section changes by the permission list last handed over. Both setPermissions and emit ask
 * offers, and landing supplies the fallback section.
 */
#include "Features/layout/logic/dashboard_section.h"

#include "Features/layout/logic/workspace_permissions.h"

QString sectionName(DashboardSection section) {
    // Indexed by enum value, so the order must match DashboardSection: callLogs is 4 and gives
    // "DashboardSection.callLogs".
    static const char *const names[dashboardSectionCount] = {
        "overview",    "leads",         "contacts",   "tickets",     "callLogs",      "answeredCalls",
        "missedCalls", "outboundCalls", "attendance", "performance", "performanceIn", "performanceOut",
        "traffic",     "trafficIn",     "trafficOut", "settings"};
    return QStringLiteral("DashboardSection.") + QLatin1String(names[static_cast<int>(section)]);
}

void DashboardSectionCubit::setPermissions(const QStringList &names) {
    // Stored before the test, since offers and landing both read permissions_. A current section
    // that is still offered stays open.
    permissions_ = names;
    if (!offers(state()))
        Cubit::emit(landing());
}

bool DashboardSectionCubit::offers(DashboardSection section) const {
    return !permissions_ || WorkspacePermissions::railOffers(section, *permissions_);
}

DashboardSection DashboardSectionCubit::landing() const {
    return permissions_ ? WorkspacePermissions::landingSection(*permissions_) : DashboardSection::overview;
}

bool DashboardSectionCubit::emit(DashboardSection section) {
    if (!offers(section))
        return false;
    Cubit::emit(section);
    return true;
}
