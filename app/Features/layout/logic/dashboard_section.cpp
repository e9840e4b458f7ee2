#include "Features/layout/logic/dashboard_section.h"

QString sectionName(DashboardSection section) {
    static const char *const names[dashboardSectionCount] = {
        "overview",    "leads",         "contacts",   "tickets",     "callLogs",      "answeredCalls",
        "missedCalls", "outboundCalls", "attendance", "performance", "performanceIn", "performanceOut",
        "traffic",     "trafficIn",     "trafficOut", "settings"};
    return QStringLiteral("DashboardSection.") + QLatin1String(names[static_cast<int>(section)]);
}
