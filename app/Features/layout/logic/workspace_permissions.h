#pragma once

#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/logic/workspace_icon.h"
#include "core/app/app_mode.h"
#include "core/app/app_permission.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The rules that turn a permission list into what the agent may see. Names compare exactly: case
// and blanks count ("CRM" is not "crm", " phone" is not "phone").
namespace WorkspacePermissions {

// The names that open the contact-centre dashboard (also read by the no-permission screen).
const QStringList &dashboardNames();
bool passesDashboardTest(const QStringList &names);
// Any of the three "reporting.dashboard." names: the overview is offered.
bool grantsOverview(const QStringList &names);
bool grantsPhone(const QStringList &names);
// The phone side panel and the rail's phone button: with "phone", and while a call is live whatever
// the list says, so a call never loses its controls before it ends. callLive is the phone's own call,
// which only begins while the list grants "phone" (the call controller refuses any other): a user who
// never had the right gets no tools.
bool showsPhoneTools(const QStringList &names, bool callLive);

// noPermission, phoneOnly, phoneAndDashboard or dashboardOnly by the dashboard test, "phone" and the
// stored phone-only switch.
AppMode decideAppMode(const QStringList &names, bool forcePhoneOnly);

// The flags before any answer: the ten modules, all false.
std::map<AppPermission, bool> noModuleFlags();
// Module flags: every module false, then set by the trimmed, lower-cased names ("reporting." names
// also set reporting). unknown stays false.
std::map<AppPermission, bool> moduleFlags(const QStringList &names);

// One entry of the navigation rail.
struct RailEntry {
    QString label;
    WorkspaceIcon icon = WorkspaceIcon::dashboard;
    // What a tap selects; children of an expandable entry carry their own.
    DashboardSection target = DashboardSection::overview;
    // The sections that highlight the entry (for a group: that make it active).
    std::vector<DashboardSection> highlightedFor;
    std::vector<RailEntry> children;

    bool isExpandable() const { return !children.empty(); }
    bool highlights(DashboardSection section) const;
};

struct RailGroup {
    QString caption; // empty: no caption
    std::vector<RailEntry> entries;
};

// The rail's groups in order, holding only the entries the list shows; groups without entries are
// left out. Labels and captions are English texts, shown so in every UI language.
std::vector<RailGroup> railGroups(const QStringList &names);

// Whether the rail offers section (performance and traffic count with their group).
bool railOffers(DashboardSection section, const QStringList &names);

// The one-time redirect away from the overview: nullopt to stay, else the first section the rail
// offers among leads, contacts and call logs, else settings.
std::optional<DashboardSection> overviewRedirect(const QStringList &names, DashboardSection current);

// Where the agent lands when the current section is not, or no longer, offered, and where settings'
// back action goes: the overview when granted, else the redirect's target.
DashboardSection landingSection(const QStringList &names);

// The section a function key ("F1" to "F12") opens: the first shortcut bound to the key whose page id
// is known and whose section the rail offers.
std::optional<DashboardSection> sectionForFunctionKey(const QString &keyLabel,
                                                      const std::vector<std::pair<QString, QString>> &shortcuts,
                                                      const QStringList &names);
std::optional<DashboardSection> sectionForShortcutId(const QString &pageId);

// Whether the traffic report of section opens on its outbound side.
bool trafficOpensOutbound(DashboardSection section, const QStringList &names);

} // namespace WorkspacePermissions
