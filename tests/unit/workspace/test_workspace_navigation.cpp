/*
 * Checks the rules that turn a permission list into navigation: the rail's groups, the redirect
 * away from the overview, the function keys, the traffic side and the phone panel's columns. Most
 * tests are tables that feed a list through names() into a free function and compare the result,
 * without a server or stored preferences. The last ones drive the stateful holders,
 * DashboardSectionCubit and PhonePanelCubit, and watch their snapshots and signals. The rail is
 * the common measure: what it hides, the redirect, the keys and the section holder must not open
 * either.
 */
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/logic/phone_panel_columns.h"
#include "Features/layout/logic/workspace_permissions.h"

#include <QSignalSpy>
#include <QtTest>

using namespace WorkspacePermissions;
using S = DashboardSection;

// Qt Test keeps column values in QVariants, so both types have to be declared as metatypes, at
// global scope and before the first addColumn or QFETCH that names them.
Q_DECLARE_METATYPE(DashboardSection)
Q_DECLARE_METATYPE(std::optional<DashboardSection>)

namespace {

// Splits on blanks and drops empty parts, so "" gives an empty list; a name that itself contains a
// blank cannot be written this way.
QStringList names(const char *spaceSeparated) {
    return QString::fromLatin1(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// "Caption:Entry,Group(Child,Child)|…"; the top group has no caption.
QString railText(const std::vector<RailGroup> &groups) {
    // Descends one level only: an expandable entry prints its children's labels, and anything
    // below those would not appear.
    QStringList parts;
    for (const RailGroup &group : groups) {
        QStringList entries;
        for (const RailEntry &entry : group.entries) {
            QString text = entry.label;
            if (entry.isExpandable()) {
                QStringList children;
                for (const RailEntry &child : entry.children)
                    children << child.label;
                text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
            }
            entries << text;
        }
        // A group without entries would still print its caption, for example "CRM:", so the
        // expected strings also show that empty groups are left out.
        parts << (group.caption.isEmpty() ? QString() : group.caption + QLatin1Char(':')) +
                     entries.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace

// What the rail, the redirect, the function keys and the side panel make of a permission list.
class WorkspaceNavigationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void railEntriesFollowThePermissions_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("rail");
        QTest::newRow("nothing: settings only") << QStringList() << "Account:Settings";
        // A browse name shows its list only together with "crm"; the next row has the same kind of
        // names without it and keeps nothing but the settings.
        QTest::newRow("crm agent without dashboard names")
            << names("phone crm leads.browse contacts.browse tickets.browse")
            << "CRM:Leads,Contacts,Tickets|Account:Settings";
        QTest::newRow("browse names without crm")
            << names("reporting.attendance leads.browse contacts.browse") << "Account:Settings";
        // The call log list is the exception: "calllogs.browse" is enough without "crm", and the
        // entry still stands under the CRM caption.
        QTest::newRow("call logs without crm keeps the CRM caption")
            << names("calllogs.browse") << "CRM:Call Logs|Account:Settings";
        // The misspelt "reporting.missied" is the name that counts, so it must not be corrected
        // here; the next row shows that the proper spelling opens nothing.
        QTest::newRow("missed needs reporting and its spelling")
            << names("reporting reporting.missied") << "Call Logs:Missed|Account:Settings";
        QTest::newRow("correct spelling is not the server's")
            << names("reporting reporting.missed") << "Account:Settings";
        // The detailed names do nothing alone: the plain "reporting" right has to be in the list
        // as well.
        QTest::newRow("call records without reporting")
            << names("reporting.inbound reporting.outbound") << "Account:Settings";
        // Covers all captions in their order. "reporting.dashboard.users" brings the Overview,
        // which stands first without a caption, and the two distribution rights bring the two
        // children of Traffic; with only the outbound one, the next row is left with Traffic(Out).
        QTest::newRow("supervisor")
            << names("reporting reporting.dashboard.users reporting.listen reporting.missied reporting.attendance "
                     "reporting.performance reporting.inbound_distribution reporting.outbound_distribution crm "
                     "leads.browse")
            << "Overview|CRM:Leads|Call Logs:Answered,Missed,Outbound|Reports:Attendance,Performance(In,Out),"
               "Traffic(In,Out)|Account:Settings";
        QTest::newRow("outbound distribution only")
            << names("reporting reporting.outbound_distribution") << "Reports:Traffic(Out)|Account:Settings";
        // Each name differs from a valid one in case or in its last part, and not one of them may
        // open anything.
        QTest::newRow("names compare exactly")
            << names("CRM Leads.browse reporting.Dashboard.blocks") << "Account:Settings";
    }
    void railEntriesFollowThePermissions() {
        QFETCH(QStringList, permissions);
        QFETCH(QString, rail);
        QCOMPARE(railText(railGroups(permissions)), rail);
    }

    // An empty target means that the agent stays where they are; a section means that the overview
    // is left for it.
    void overviewRedirectFollowsTheRail_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<DashboardSection>("current");
        QTest::addColumn<std::optional<DashboardSection>>("target");
        QTest::newRow("dashboard names stay")
            << names("reporting.dashboard.calls leads.browse crm") << S::overview << std::optional<S>();
        // The order of the targets follows the rail: leads come first when they are offered, then
        // contacts, as the next row shows.
        QTest::newRow("crm and leads") << names("crm leads.browse phone") << S::overview << std::optional(S::leads);
        QTest::newRow("crm and contacts") << names("crm contacts.browse") << S::overview << std::optional(S::contacts);
        // "reporting.performance" does not keep the agent on the overview; only the dashboard
        // names do. The call logs open instead, again without "crm".
        QTest::newRow("call logs") << names("calllogs.browse reporting.performance") << S::overview
                                   << std::optional(S::callLogs);
        // Leads without crm is hidden by the rail, so the redirect does not open it either.
        QTest::newRow("hidden leads") << names("reporting.attendance leads.browse") << S::overview
                                      << std::optional(S::settings);
        QTest::newRow("nothing browsable")
            << names("reporting.performance") << S::overview << std::optional(S::settings);
        // The redirect applies to the overview alone: from tickets nothing happens, although this
        // list offers leads and not tickets.
        QTest::newRow("not on the overview") << names("crm leads.browse") << S::tickets << std::optional<S>();
    }
    void overviewRedirectFollowsTheRail() {
        QFETCH(QStringList, permissions);
        QFETCH(DashboardSection, current);
        QFETCH(std::optional<DashboardSection>, target);
        QCOMPARE(overviewRedirect(permissions, current), target);
    }

    // A key opens a section only if it is bound and the rail offers that section; otherwise the
    // result is empty and nothing is opened.
    void functionKeysOpenWhatTheRailOffers_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<DashboardSection>>("target");
        const QStringList all = names("crm leads.browse contacts.browse tickets.browse reporting reporting.inbound "
                                      "reporting.performance reporting.outbound_distribution");
        // F5 is bound to "answered" and later to "traffic". Both are offered with this list, so
        // the earlier binding wins.
        QTest::newRow("F5 bound twice goes to the first") << all << "F5" << std::optional(S::answeredCalls);
        QTest::newRow("F2 leads") << all << "F2" << std::optional(S::leads);
        QTest::newRow("F7 performance") << all << "F7" << std::optional(S::performance);
        QTest::newRow("unknown id missed") << all << "F9" << std::optional<S>();
        QTest::newRow("unbound key") << all << "F12" << std::optional<S>();
        // Without call records the first binding of F5 is hidden; the second still opens.
        QTest::newRow("hidden first binding")
            << names("reporting reporting.outbound_distribution") << "F5" << std::optional(S::traffic);
        // The key is bound, but without "crm" the rail hides the leads, so F2 stays without
        // effect.
        QTest::newRow("hidden leads") << names("leads.browse phone") << "F2" << std::optional<S>();
    }
    void functionKeysOpenWhatTheRailOffers() {
        QFETCH(QStringList, permissions);
        QFETCH(QString, key);
        QFETCH(std::optional<DashboardSection>, target);
        // An ordered list of pairs, not a map: the same key may occur twice, and its position
        // decides which binding is tried first.
        const std::vector<std::pair<QString, QString>> shortcuts = {
            {"leads", "F2"},    {"contacts", "F3"},    {"tickets", "F4"}, {"answered", "F5"},
            {"outbound", "F6"}, {"performance", "F7"}, {"traffic", "F5"}, {"missed", "F9"}};
        QCOMPARE(sectionForFunctionKey(key, shortcuts, permissions), target);
    }

    // The available right overrides the section asked for: with only the outbound right even
    // trafficIn opens the outbound side, and with only the inbound right trafficOut opens the
    // inbound side.
    void trafficSide_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<DashboardSection>("section");
        QTest::addColumn<bool>("outbound");
        const QStringList outOnly = names("reporting.outbound_distribution");
        const QStringList inOnly = names("reporting.inbound_distribution");
        QTest::newRow("out only: traffic") << outOnly << S::traffic << true;
        QTest::newRow("out only: in") << outOnly << S::trafficIn << true;
        QTest::newRow("out only: out") << outOnly << S::trafficOut << true;
        QTest::newRow("in only: traffic") << inOnly << S::traffic << false;
        QTest::newRow("in only: out") << inOnly << S::trafficOut << false;
    }
    void trafficSide() {
        QFETCH(QStringList, permissions);
        QFETCH(DashboardSection, section);
        QFETCH(bool, outbound);
        QCOMPARE(trafficOpensOutbound(section, permissions), outbound);
    }

    // The width follows from the visible columns: 620 for both, 360 for the dialer alone, 280 for
    // the history alone.
    void panelWidthsAndToggles_data() {
        QTest::addColumn<bool>("showCid");
        QTest::addColumn<QString>("toggles"); // h: history, d: dialer
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("collapses");
        QTest::newRow("both columns") << true << "" << 620 << false;
        QTest::newRow("dialer alone") << true << "h" << 360 << false;
        QTest::newRow("history alone") << true << "d" << 280 << false;
        // "d" hides the dialer and leaves 280. "h" would then hide the last column, so it asks for
        // the panel to close instead; the width stays at 280 and the history is still set as
        // visible.
        QTest::newRow("hiding the last column closes the panel") << true << "dh" << 280 << true;
        QTest::newRow("numbers hidden") << false << "" << 360 << false;
        // With the numbers hidden there is no history column to switch, so "h" neither changes the
        // width nor closes the panel. That leaves the dialer as the last column, which is why "d"
        // closes the panel in the next row.
        QTest::newRow("numbers hidden: history toggle does nothing") << false << "h" << 360 << false;
        QTest::newRow("numbers hidden: dialer closes the panel") << false << "d" << 360 << true;
        QTest::newRow("history back") << true << "hh" << 620 << false;
    }
    void panelWidthsAndToggles() {
        QFETCH(bool, showCid);
        QFETCH(QString, toggles);
        QFETCH(int, width);
        QFETCH(bool, collapses);
        PhonePanelColumns columns = PhonePanelColumns::forShowCid(showCid);
        bool collapsed = false;
        for (const QChar toggle : toggles) {
            // The toggles change columns in place and also report whether the panel should close.
            // Any letter other than h counts as the dialer.
            const auto outcome = toggle == QLatin1Char('h') ? columns.toggleHistory() : columns.togglePhoneTab();
            // Stays true once set, so a later toggle cannot hide an earlier request to close.
            collapsed = collapsed || outcome == PhonePanelColumns::Outcome::collapsePanel;
        }
        QCOMPARE(columns.width(), width);
        QCOMPARE(collapsed, collapses);
        // The flags are set directly because the toggles refuse to hide the last column and so
        // cannot produce this state.
        PhonePanelColumns both{true, true, true};
        both.historyVisible = false;
        both.phoneTabVisible = false;
        QCOMPARE(both.width(), 240); // the fourth breakpoint, reached only while the panel closes
    }

    // A narrow window takes the history first, so the section keeps its room; the agent's own toggles
    // stay, and a wider window brings the history back. Room: the window beside the 220-px rail.
    void historyGivesWayInANarrowWindow_data() {
        QTest::addColumn<bool>("showCid");
        QTest::addColumn<QString>("toggles"); // h: history, d: dialer
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("historyShown");
        QTest::newRow("1920: both columns") << true << "" << 1920 << 620 << true;
        QTest::newRow("1440: the dialer alone") << true << "" << 1440 << 360 << false;
        QTest::newRow("1280: the dialer alone") << true << "" << 1280 << 360 << false;
        // Only a history standing beside the dialer gives way. Alone it takes 280 of the 1059
        // pixels, so it stays.
        QTest::newRow("1280: the history alone stays") << true << "d" << 1280 << 280 << true;
        QTest::newRow("1280: dialer alone as set") << true << "h" << 1280 << 360 << false;
        QTest::newRow("1280: numbers hidden") << false << "" << 1280 << 360 << false;
        // Pins the limit: here the room is exactly 620 plus the section's minimum, and both
        // columns fit. One pixel less, in the next row, and the width drops to 360.
        QTest::newRow("just wide enough")
            << true << "" << 221 + 620 + PhonePanelColumns::sectionMinWidth << 620 << true;
        QTest::newRow("a pixel short") << true << "" << 220 + 620 + PhonePanelColumns::sectionMinWidth << 360 << false;
    }
    void historyGivesWayInANarrowWindow() {
        QFETCH(bool, showCid);
        QFETCH(QString, toggles);
        QFETCH(int, window);
        QFETCH(int, width);
        QFETCH(bool, historyShown);
        PhonePanelColumns columns = PhonePanelColumns::forShowCid(showCid);
        for (const QChar toggle : toggles)
            toggle == QLatin1Char('h') ? columns.toggleHistory() : columns.togglePhoneTab();
        // A copy to compare with, since fittedTo must return a fitted value and leave the agent's
        // own choice alone.
        const PhonePanelColumns before = columns;
        const PhonePanelColumns fitted = columns.fittedTo(window - 221);
        QCOMPARE(fitted.width(), width);
        QCOMPARE(fitted.historyShown(), historyShown);
        QVERIFY(columns == before);                                      // the agent's toggles as they were
        // Uses a 1920 window whatever the row's own window is, to show that the earlier narrow fit
        // left no trace.
        QCOMPARE(columns.fittedTo(1920 - 221).width(), columns.width()); // and wide again: all of it
    }

    // The section holder is the gate of every way into a section: once it has the rights, a section the
    // rail does not offer gives way to the landing section and cannot be opened.
    void sectionsOpenOnlyWhereTheRailOffers_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<DashboardSection>("current"); // before the rights arrive
        QTest::addColumn<DashboardSection>("landed");  // once they have
        QTest::addColumn<DashboardSection>("asked");
        QTest::addColumn<DashboardSection>("shown"); // after asking
        QTest::newRow("the overview stays; an unoffered list is refused")
            << names("reporting.dashboard.users") << S::overview << S::overview << S::leads << S::overview;
        // The overview is not offered with these rights, so leads become the landing section, and
        // asking for the overview afterwards is refused.
        QTest::newRow("without the overview: the first list the rail offers")
            << names("crm leads.browse phone") << S::overview << S::leads << S::overview << S::leads;
        // Tickets were open but their right is missing from the list. The landing section is the
        // overview, not contacts, because a dashboard name is present; contacts can still be
        // opened on request.
        QTest::newRow("a section whose right went: the overview")
            << names("reporting.dashboard.calls crm contacts.browse") << S::tickets << S::overview << S::contacts
            << S::contacts;
        QTest::newRow("nothing browsable: settings")
            << names("reporting.performance") << S::overview << S::settings << S::performanceOut << S::settings;
        // The current section stays when it is offered, even though it is not the landing section.
        // Traffic has no distribution right here, so asking for it changes nothing.
        QTest::newRow("a function-key section counts with its group")
            << names("reporting reporting.performance") << S::performance << S::performance << S::traffic
            << S::performance;
        QTest::newRow("browse names without crm: settings")
            << names("reporting.attendance leads.browse") << S::overview << S::settings << S::leads << S::settings;
    }
    void sectionsOpenOnlyWhereTheRailOffers() {
        QFETCH(QStringList, permissions);
        QFETCH(DashboardSection, current);
        QFETCH(DashboardSection, asked);
        DashboardSectionCubit sections;
        QVERIFY(sections.emit(current)); // no rights yet: nothing is shown, nothing is refused
        sections.setPermissions(permissions);
        // QTEST compares with the column of that name in the current row, here the section shown
        // as soon as the rights are set.
        QTEST(sections.state(), "landed");
        QCOMPARE(sections.landing(), landingSection(permissions));
        QFETCH(DashboardSection, shown);
        // emit returns whether the section was accepted, so it must be true exactly in the rows
        // where the section asked for is the one shown.
        QCOMPARE(sections.emit(asked), shown == asked);
        QCOMPARE(sections.state(), shown);
        // Moves away from wherever the row ended, so openLanding has to find its way back by
        // itself.
        sections.emit(S::settings); // always offered
        sections.openLanding();
        QCOMPARE(sections.state(), landingSection(permissions));
    }

    void sectionAndPanelHolders() {
        DashboardSectionCubit sections;
        QCOMPARE(sections.state(), S::overview);
        QSignalSpy sectionChanges(&sections, &CubitBase::stateChanged);
        // No rights have been set on this holder, so leads are accepted without a check.
        sections.emit(S::leads);
        sections.emit(S::leads);
        // The second emit repeats the current section and sends no signal, unlike the panel below,
        // where a repeated collapse signals again.
        QCOMPARE(sectionChanges.size(), 1);

        PhonePanelCubit panel;
        QVERIFY(panel.state().expanded);
        QSignalSpy panelChanges(&panel, &CubitBase::stateChanged);
        panel.collapse();
        panel.collapse();
        QVERIFY(!panel.state().expanded);
        QCOMPARE(panelChanges.size(), 2); // every call announces a snapshot
        // Two collapses left the panel closed, so a single toggle is enough to open it: collapse
        // sets the state and does not flip it.
        panel.toggle();
        QVERIFY(panel.state().expanded);
    }
};

// The rules and holders need no window, so a QCoreApplication is enough to run these tests.
QTEST_GUILESS_MAIN(WorkspaceNavigationTest)
#include "test_workspace_navigation.moc"
