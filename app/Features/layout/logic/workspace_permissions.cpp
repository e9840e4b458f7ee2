/*
 * Turns the flat list of permission names into the app mode, the module flags, the navigation rail
 * and the sections that may be opened. railGroups holds the rules for each rail entry; railOffers
 * asks it, and the redirect, the landing section and the function keys go through railOffers, so a
 * changed rail rule reaches them too. Nothing is cached between calls except constant tables, so
 * each answer depends on the arguments alone and must be asked for again when the list changes.
 */
#include "Features/layout/logic/workspace_permissions.h"

#include <algorithm>

namespace WorkspacePermissions {

namespace {

bool hasAny(const QStringList &names, std::initializer_list<const char *> wanted) {
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](const char *name) { return names.contains(QLatin1String(name)); });
}

bool has(const QStringList &names, const char *name) { return names.contains(QLatin1String(name)); }

using Icon = WorkspaceIcon;
using S = DashboardSection;

// Makes a plain entry: no children, and highlighted by its own target alone. Entries that stand
// for several sections are built by hand in railGroups.
RailEntry railItem(const char *label, Icon icon, S target) {
    return RailEntry{QString::fromLatin1(label), icon, target, {target}, {}};
}

} // namespace

const QStringList &dashboardNames() {
    // Built once on first use, so the returned reference stays valid. A bare "reporting" is not
    // among the names: a list holding only that fails the dashboard test.
    static const QStringList names = {"crm",
                                      "reporting.dashboard.blocks",
                                      "reporting.dashboard.users",
                                      "reporting.dashboard.calls",
                                      "reporting.inbound_distribution",
                                      "reporting.outbound_distribution",
                                      "reporting.attendance",
                                      "reporting.performance"};
    return names;
}

bool passesDashboardTest(const QStringList &names) {
    return std::any_of(names.begin(), names.end(), [](const QString &name) { return dashboardNames().contains(name); });
}

bool grantsOverview(const QStringList &names) {
    return hasAny(names, {"reporting.dashboard.blocks", "reporting.dashboard.users", "reporting.dashboard.calls"});
}

bool grantsPhone(const QStringList &names) { return has(names, "phone"); }

bool showsPhoneTools(const QStringList &names, bool callLive) { return callLive || grantsPhone(names); }

// The switch decides only when both rights are present. With "crm" alone, forcePhoneOnly still
// gives dashboardOnly, so it cannot lock a user into a phone they may not use.
AppMode decideAppMode(const QStringList &names, bool forcePhoneOnly) {
    const bool dashboard = passesDashboardTest(names);
    const bool phone = grantsPhone(names);
    if (dashboard && phone)
        return forcePhoneOnly ? AppMode::phoneOnly : AppMode::phoneAndDashboard;
    if (dashboard)
        return AppMode::dashboardOnly;
    return phone ? AppMode::phoneOnly : AppMode::noPermission;
}

std::map<AppPermission, bool> noModuleFlags() {
    std::map<AppPermission, bool> flags;
    // Counts through the enum's values, which works only while they run from 0 without gaps and
    // unknown comes last. A module added after unknown would get no flag here.
    for (int value = 0; value < static_cast<int>(AppPermission::unknown); ++value)
        flags[static_cast<AppPermission>(value)] = false;
    return flags;
}

std::map<AppPermission, bool> moduleFlags(const QStringList &names) {
    static const std::pair<const char *, AppPermission> modules[] = {{"crm", AppPermission::crm},
                                                                     {"reporting", AppPermission::reporting},
                                                                     {"marketing", AppPermission::marketing},
                                                                     {"sales", AppPermission::sales},
                                                                     {"inventory", AppPermission::inventory},
                                                                     {"activity", AppPermission::activity},
                                                                     {"support", AppPermission::support},
                                                                     {"calendar", AppPermission::calendar},
                                                                     {"ivr", AppPermission::ivr},
                                                                     {"sms", AppPermission::sms}};
    std::map<AppPermission, bool> flags = noModuleFlags();
    // noModuleFlags stops before unknown, so this adds a key: the result here has one entry more
    // than the map before any answer, and the two never compare equal.
    flags[AppPermission::unknown] = false;
    for (const QString &name : names) {
        // Looser than has(), which compares exactly: " CRM " sets the crm flag here but brings no
        // Leads entry to the rail.
        const QString normalised = name.trimmed().toLower();
        for (const auto &[text, module] : modules) {
            if (normalised == QLatin1String(text))
                flags[module] = true;
        }
        // A detail name is enough for the flag: "reporting.attendance" alone sets reporting. The
        // rail is stricter and wants the bare "reporting" beside it before it shows Attendance.
        if (normalised.startsWith(QLatin1String("reporting.")))
            flags[AppPermission::reporting] = true;
    }
    return flags;
}

bool RailEntry::highlights(DashboardSection section) const {
    return std::find(highlightedFor.begin(), highlightedFor.end(), section) != highlightedFor.end();
}

std::vector<RailGroup> railGroups(const QStringList &names) {
    const bool crm = has(names, "crm");
    const bool reporting = has(names, "reporting");
    std::vector<RailGroup> groups;
    // Groups appear in the order of these calls, and one that got no entries is dropped here, so
    // the callers below need no check of their own.
    auto addGroup = [&groups](const char *caption, std::vector<RailEntry> entries) {
        if (!entries.empty())
            groups.push_back(RailGroup{QString::fromLatin1(caption), std::move(entries)});
    };

    std::vector<RailEntry> top;
    if (grantsOverview(names))
        top.push_back(railItem("Overview", Icon::dashboard, S::overview));
    addGroup("", std::move(top));

    std::vector<RailEntry> crmEntries;
    if (crm && has(names, "leads.browse"))
        crmEntries.push_back(railItem("Leads", Icon::personSearch, S::leads));
    if (crm && has(names, "contacts.browse"))
        crmEntries.push_back(railItem("Contacts", Icon::contacts, S::contacts));
    if (crm && has(names, "tickets.browse"))
        crmEntries.push_back(railItem("Tickets", Icon::ticket, S::tickets));
    // Unlike the three entries above, this one does not need "crm", so the CRM group can consist
    // of Call Logs alone.
    if (has(names, "calllogs.browse"))
        crmEntries.push_back(railItem("Call Logs", Icon::phoneCallback, S::callLogs));
    addGroup("CRM", std::move(crmEntries));

    std::vector<RailEntry> callEntries;
    // Any one of the three names brings both Answered and Outbound; "reporting.inbound" alone also
    // shows the outbound calls. Missed has its own right.
    const bool callRecords =
        reporting && hasAny(names, {"reporting.inbound", "reporting.listen", "reporting.outbound"});
    if (callRecords)
        callEntries.push_back(railItem("Answered", Icon::callReceived, S::answeredCalls));
    if (reporting && has(names, "reporting.missied")) // the server's spelling
        callEntries.push_back(railItem("Missed", Icon::callMissed, S::missedCalls));
    if (callRecords)
        callEntries.push_back(railItem("Outbound", Icon::forwardedCall, S::outboundCalls));
    addGroup("Call Logs", std::move(callEntries));

    std::vector<RailEntry> reports;
    if (reporting && has(names, "reporting.attendance"))
        reports.push_back(railItem("Attendance", Icon::calendar, S::attendance));
    if (reporting && has(names, "reporting.performance")) {
        // A tap selects the inbound side. The general performance section, which the function key
        // opens, is listed for both the group and its In child, so both light up for it.
        RailEntry performance{QStringLiteral("Performance"),
                              Icon::insights,
                              S::performanceIn,
                              {S::performance, S::performanceIn, S::performanceOut},
                              {}};
        performance.children.push_back(RailEntry{
            QStringLiteral("In"), Icon::callReceived, S::performanceIn, {S::performance, S::performanceIn}, {}});
        performance.children.push_back(railItem("Out", Icon::callMade, S::performanceOut));
        reports.push_back(std::move(performance));
    }
    const bool trafficIn = has(names, "reporting.inbound_distribution");
    const bool trafficOut = has(names, "reporting.outbound_distribution");
    if (reporting && (trafficIn || trafficOut)) {
        // A tap must land on a side the user may see: inbound when granted, else outbound. With
        // only "reporting.outbound_distribution" the target is trafficOut and Out is the single
        // child.
        RailEntry traffic{QStringLiteral("Traffic"),
                          Icon::barChart,
                          trafficIn ? S::trafficIn : S::trafficOut,
                          {S::traffic, S::trafficIn, S::trafficOut},
                          {}};
        if (trafficIn)
            traffic.children.push_back(
                RailEntry{QStringLiteral("In"), Icon::callReceived, S::trafficIn, {S::traffic, S::trafficIn}, {}});
        if (trafficOut)
            traffic.children.push_back(railItem("Out", Icon::callMade, S::trafficOut));
        reports.push_back(std::move(traffic));
    }
    addGroup("Reports", std::move(reports));

    // Added whatever the list says, so the rail is never empty, even for an empty list.
    // overviewRedirect relies on this when it falls back to settings.
    addGroup("Account", {railItem("Settings", Icon::gear, S::settings)});
    return groups;
}

// Builds the rail afresh and looks at top-level entries only. That suffices because a group lists
// its children's sections in its own highlightedFor; a new child section must be added there as
// well, or it counts as not offered.
bool railOffers(DashboardSection section, const QStringList &names) {
    for (const RailGroup &group : railGroups(names)) {
        for (const RailEntry &entry : group.entries) {
            if (entry.highlights(section))
                return true;
        }
    }
    return false;
}

std::optional<DashboardSection> overviewRedirect(const QStringList &names, DashboardSection current) {
    if (current != S::overview || grantsOverview(names))
        return std::nullopt;
    // The order is the preference. With "crm" and "calllogs.browse", leads and contacts are not
    // offered, so the result is callLogs; with "crm" alone none is, and it is settings.
    for (S candidate : {S::leads, S::contacts, S::callLogs}) {
        if (railOffers(candidate, names))
            return candidate;
    }
    return S::settings;
}

DashboardSection landingSection(const QStringList &names) {
    // Asks for the redirect as if the overview were current, so no value means the overview itself
    // is granted.
    return overviewRedirect(names, S::overview).value_or(S::overview);
}

std::optional<DashboardSection> sectionForShortcutId(const QString &pageId) {
    static const std::pair<const char *, S> ids[] = {{"leads", S::leads},
                                                     {"contacts", S::contacts},
                                                     {"tickets", S::tickets},
                                                     {"answered", S::answeredCalls},
                                                     {"outbound", S::outboundCalls},
                                                     {"performance", S::performance},
                                                     {"traffic", S::traffic}};
    // The match is exact, so "Leads" finds nothing. An id outside the table, such as one for
    // settings, gives nullopt and its key stays unbound.
    for (const auto &[id, section] : ids) {
        if (pageId == QLatin1String(id))
            return section;
    }
    return std::nullopt;
}

std::optional<DashboardSection> sectionForFunctionKey(const QString &keyLabel,
                                                      const std::vector<std::pair<QString, QString>> &shortcuts,
                                                      const QStringList &names) {
    for (const auto &[pageId, label] : shortcuts) {
        if (label != keyLabel)
            continue;
        const std::optional<DashboardSection> section = sectionForShortcutId(pageId);
        // A shortcut that cannot be opened does not end the search. If F2 is bound to tickets and
        // then to leads, a user with "crm" and "leads.browse" but no "tickets.browse" gets leads.
        if (section && railOffers(*section, names))
            return section;
    }
    return std::nullopt;
}

// An explicit trafficOut opens outbound only with its right. Any other section, the general
// traffic one included, prefers inbound and opens outbound only when the inbound right is absent:
// with both rights, traffic gives false and trafficOut gives true.
bool trafficOpensOutbound(DashboardSection section, const QStringList &names) {
    if (section == S::trafficOut)
        return has(names, "reporting.outbound_distribution");
    return !has(names, "reporting.inbound_distribution");
}

} // namespace WorkspacePermissions
