/*
 * Decides from a user's permission names which pages a function key may open and whether the
 * compact layout may be chosen. permittedShortcutPages walks the fixed list of page ids and keeps
 * those that pageOffered accepts, so the result has the list's order whatever the order of the
 * permissions. The functions depend on their arguments alone, so after a permission change the
 * caller has to ask again.
 */
#include "Features/settings_feature/logic/settings_permissions.h"

#include "Features/layout/logic/workspace_permissions.h"

namespace settings_permissions {

namespace {

bool holdsAny(const QStringList &permissions, std::initializer_list<const char *> names) {
    for (const char *name : names) {
        if (permissions.contains(QLatin1String(name)))
            return true;
    }
    return false;
}

// A page needs its area's permission, "crm" or "reporting", and a finer one. "leads.browse"
// without "crm" opens nothing, and neither does "crm" alone.
bool pageOffered(const QString &page, const QStringList &permissions) {
    const bool crm = permissions.contains(QLatin1String("crm"));
    const bool reporting = permissions.contains(QLatin1String("reporting"));
    if (page == QLatin1String("leads"))
        return crm && permissions.contains(QLatin1String("leads.browse"));
    if (page == QLatin1String("contacts"))
        return crm && permissions.contains(QLatin1String("contacts.browse"));
    if (page == QLatin1String("tickets"))
        return crm && permissions.contains(QLatin1String("tickets.browse"));
    // Both call pages share one test, so they are offered together: "reporting" with
    // "reporting.inbound" opens "outbound" as well.
    if (page == QLatin1String("answered") || page == QLatin1String("outbound"))
        return reporting && holdsAny(permissions, {"reporting.inbound", "reporting.listen", "reporting.outbound"});
    if (page == QLatin1String("performance"))
        return reporting && permissions.contains(QLatin1String("reporting.performance"));
    if (page == QLatin1String("traffic"))
        return reporting &&
               holdsAny(permissions, {"reporting.inbound_distribution", "reporting.outbound_distribution"});
    // An unknown id is refused, so an id added to shortcutPageIds stays hidden until it has a
    // branch here.
    return false;
}

} // namespace

const QStringList &shortcutPageIds() {
    // The ids must be spelled as in pageOffered, which compares them exactly.
    static const QStringList ids{QStringLiteral("leads"),    QStringLiteral("contacts"), QStringLiteral("tickets"),
                                 QStringLiteral("answered"), QStringLiteral("outbound"), QStringLiteral("performance"),
                                 QStringLiteral("traffic")};
    return ids;
}

QStringList permittedShortcutPages(const QStringList &permissions) {
    QStringList pages;
    // For example "reporting", "reporting.performance", "crm" and "leads.browse" give "leads",
    // then "performance".
    for (const QString &page : shortcutPageIds()) {
        if (pageOffered(page, permissions))
            pages << page;
    }
    return pages;
}

bool compactModeOffered(const QStringList &permissions) {
    // Both tests must pass: without the phone there is no calls-only layout to keep to, and
    // without a dashboard there is nothing to leave out.
    return WorkspacePermissions::grantsPhone(permissions) && WorkspacePermissions::passesDashboardTest(permissions);
}

} // namespace settings_permissions
