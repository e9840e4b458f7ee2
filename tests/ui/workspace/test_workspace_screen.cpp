/*
 * Drives the whole application window against an in-process DevServer and checks what a signed-in
 * account sees and can reach. A test usually signs in through signIn, which stores the token and
 * domain in the preferences, then builds a HomeWindow, whose accessors read the current screen,
 * section and rail, and waits with the QTRY macros for the server's answers. Rights are changed on
 * the server with grant and reach the window when its permissions cubit next fetches. Scripted
 * calls are reported to the one DialPanelController held by the service locator, which outlives
 * each window, as do the server, the request log and the hand-off singletons. For that reason init
 * resets preferences, mode, faults and rights before each test row, and tests end the calls they
 * start.
 */
#include "Features/crm_features/call_logs_features/logic/call_logs_view_handoffs.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_form_page.h"
#include "Features/crm_features/leads_features/logic/leads_view_handoffs.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_add_lead_page.h"
#include "Features/crm_features/shared/presentation/call_list_popups.h"
#include "Features/crm_features/shared/presentation/call_listen_dialog.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/dashboard_feature/presentation/home_screen.h"
#include "Features/dashboard_feature/presentation/windows/embedded_panel.h"
#include "Features/dashboard_feature/presentation/windows/windows_home.h"
#include "Features/dashboard_feature/presentation/windows/windows_stat_card.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/logic/permission_recheck.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/layout_screen.h"
#include "Features/layout/presentation/navigation_rail.h"
#include "Features/layout/presentation/no_permission_screen.h"
#include "Features/layout/presentation/phone_side_panel.h"
#include "Features/layout/presentation/windows_phone_only_view.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "Features/reporting_features/traffic_display/presentation/traffic_screen.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/dialpad_service.h"
#include "core/services/shared_pref.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/run_detached.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/custom_scaffold.h"
#include "core/widgets/find_above.h"
#include "core/widgets/modal_barrier.h"
#include "core/widgets/side_panel_dialog.h"
#include "core/widgets/wrap_layout.h"
#include "dev_server.h"
#include "ui/shell_overlays/overlay_test_support.h"
#include "unit/server/test_support.h"

#include "support/label_fit.h"
#include "support/screen_test.h"
#include "support/scripted_call.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <QtTest>

using server_test::await;

namespace {

using screen_test::networkWaitMs;

// The application's window showing "/home" for a signed-in account.
struct HomeWindow {
    // The window is a member and owns the locale scope, the layout and the screen as Qt children,
    // so leaving the test's scope destroys the whole tree. Pointers taken from it must not be used
    // after that.
    QWidget window;
    // Not owned here: the window deletes it. It stays null until the constructor has set the
    // language and layout.
    LayoutScreen *screen = nullptr;

    // Wide enough for both columns of the phone panel beside a section.
    explicit HomeWindow(const QString &language = QStringLiteral("en"), QSize size = {1920, 1080}) {
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(language));
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        // Built after the locale has been set on the window above it, so the screen's first texts
        // are already looked up in the chosen language.
        screen = new LayoutScreen(&window);
        window.layout()->addWidget(screen);
        window.resize(size);
        window.show();
        // A failed check here returns from the constructor and not from the test: the test is
        // marked failed but its body goes on. The same holds for activate().
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Window shortcuts fire only in the active window, as the agent's is while typing.
    void activate() {
        // Needed by tests that send function keys and for checks of the focused widget, since
        // being shown does not yet make a window the active one.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Null while the screen shows something else or nothing yet, since qobject_cast gives null for
    // both. The content is read anew on each call, so the QTRY macros can poll this until the
    // screen has changed, and a result kept in a variable does not follow a later change.
    DashboardLayoutScreen *dashboard() const { return qobject_cast<DashboardLayoutScreen *>(screen->content()); }
    NoPermissionScreen *restricted() const { return qobject_cast<NoPermissionScreen *>(screen->content()); }
    // Stays null after the dashboard screen itself has appeared, until that screen has a desktop
    // layout. Tests therefore wait for layout() and not just for dashboard() before they touch the
    // rail, the section or the panel.
    DesktopLayout *layout() const { return dashboard() ? dashboard()->desktopLayout() : nullptr; }
    // The phone-only page is a page frame: the name of the body it shows.
    QString contentName() const {
        // The frame is looked through by one level: a CustomScaffold gives way to its body, while
        // any other content is named as it is. With no content or no body the result is an empty
        // string, which a waiting comparison treats as "not yet".
        QWidget *content = screen->content();
        if (auto *frame = dynamic_cast<CustomScaffold *>(content))
            content = frame->body();
        return content ? content->objectName() : QString();
    }
    // Checks both steps that can be null, the layout and its page, so it may be polled from the
    // moment the window exists. An empty string means that no section is shown.
    QString sectionView() const {
        return layout() && layout()->content()->page() ? layout()->content()->page()->objectName() : QString();
    }
    // The rail's entries, by the section each selects, in order (children of closed groups too).
    QStringList railEntries() const {
        // The rail is read unchecked, so wait for layout() first. Items without the "railEntry:"
        // prefix are passed over, and what follows the first dot of the name is kept: a name
        // ending in ".leads" after the prefix gives "leads".
        QStringList names;
        for (NavItem *item : layout()->rail()->items()) {
            if (item->objectName().startsWith(QLatin1String("railEntry:")))
                names << item->objectName().section(QLatin1Char('.'), 1);
        }
        return names;
    }
};

// Every request the shared client sends, by path, as it starts: a request cancelled at once still counts.
class WorkspaceRequestLog : public HttpInterceptor {
public:
    // One list for the whole process, because the interceptor is handed over to the shared client
    // and tests have no pointer to it. It grows across tests, so a test that counts must clear it
    // before it builds its window.
    static QStringList &paths() {
        static QStringList sent;
        return sent;
    }
    void onRequest(HttpRequest &request) override { paths() << request.url.path(); }
};

// Matches the full path without its query, and counts from the last time the list was cleared. The
// cast brings Qt's size type to int so that QCOMPARE can set it against a plain 0.
int workspaceDashboardRequests() { return int(WorkspaceRequestLog::paths().count(QStringLiteral("/api/ccDashboard"))); }

} // namespace

// The workspace as each demo account sees it: app mode, rail, sections and side panel per permission
// set, the no-permission screen and its recovery, function keys, and the side panel's slide.
class WorkspaceScreenTest : public QObject {
    Q_OBJECT

    DevServer server_;
    // Chosen by the server's first start and then kept for the run. The service domain is built
    // from it once, so a server that was stopped has to come back on this same port.
    quint16 port_ = 0;
    // Holds the current test's preferences folder. QTemporaryDir removes its folder when
    // destroyed, so the object has to live as long as the preferences opened in it are in use;
    // init replaces it.
    std::unique_ptr<QTemporaryDir> dir_;

    // Goes through dashboard() without a check, so the workspace must already be the screen's
    // content.
    static DashboardSectionCubit *sections(const HomeWindow &workspace) { return workspace.dashboard()->sections(); }

    // One poll while the server is down: the window is no spinner while it waits, and the same
    // layout and page are there once it has failed.
    void pollFailsAndLeavesTheWorkspace(const HomeWindow &workspace, const QPointer<DesktopLayout> &layout,
                                        QPointer<QWidget> page) {
        // Expects the server to be stopped already. The layout and page come as guarded pointers
        // taken earlier: one that was destroyed reads as null, so a rebuilt view cannot pass for
        // the old one even if it landed at the same address. A failed check returns from this
        // helper alone, which is why callers test currentTestFailed() afterwards.
        DashboardLayoutScreen *dashboard = workspace.dashboard();
        QVERIFY(dashboard);
        BottomNavigationCubit *poll = dashboard->permissions();
        // The coroutine runs at once up to its first suspension, so the fetch is already under way
        // on the next line. Holding the task instead of awaiting it directly gives the chance to
        // look at the screen while the request is pending.
        QCoro::Task<void> fetch = poll->fetchUserPermissions();
        QVERIFY(poll->isFetching());
        QVERIFY(!dashboard->showsSpinner());
        // The task is moved in because it can be awaited by one owner only. From here on the
        // failure has been delivered and its effect on the screen can be checked.
        await(std::move(fetch));
        QVERIFY(!dashboard->showsSpinner());
        QVERIFY(layout);
        QCOMPARE(workspace.layout(), layout.data());
        QVERIFY(page);
        QCOMPARE(layout->content()->page(), page.data());
    }

    void signIn(const QString &email, const QString &password) {
        // Logs in with a client of its own and not with the shared one, so the login does not
        // appear in the request log. Call it before building a HomeWindow and while the server
        // runs: the window finds the account through the preferences written here.
        HttpClient plain;
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", email.toStdString()}, {"password", password.toStdString()}}));
        // The token and the domain belong together: the login goes to the "acme" host, and "acme"
        // is stored as the domain for the requests the window will send.
        const QString token = QString::fromStdString(login.json()["data"]["access_token"].get<std::string>());
        await(SharedPref::preferences().setString(QStringLiteral("accessToken"), token));
        await(SharedPref::preferences().setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), true));
    }

    void grant(const QString &email, const QStringList &permissions) {
        // Replaces the account's rights on the server with exactly this list. An empty list is
        // sent as an empty array and means no rights at all, whereas init passes null to bring
        // back the account's own. An open window learns of the change at its next permissions
        // fetch, so tests call fetchUserPermissions() after this when a window is already up.
        DevJson names = DevJson::array();
        for (const QString &name : permissions)
            names.push_back(name.toStdString());
        server_.setPermissions(QStringLiteral("acme"), email, names);
    }

    // What a person reads in page: no label cut without an ellipsis, the labels named in whole never shortened,
    // chips whole, search fields at their least, tabs whole, and strips that scroll sideways opened at their start.
    static void readsWhole(QWidget *page, const QStringList &whole, const QString &where, QStringList &faults) {
        // Adds its findings to faults instead of asserting, so that one run names everything wrong
        // on the page. Labels are skipped when they are hidden within the page, wrap, are empty or
        // hold rich text, whose text() contains markup and so says nothing about the width drawn.
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(page) || label->wordWrap() || label->text().isEmpty() ||
                label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
                continue;
            // A shortening label keeps its complete string in the "fullText" property and shows a
            // shorter text(). For names listed in whole, any difference between the two is a
            // fault, even when the shortened form ends neatly in an ellipsis. Labels without that
            // property cannot give way and go on to the cut check alone.
            const QString text = label->text();
            if (whole.contains(label->objectName()) && label->property("fullText").isValid() &&
                text != label->property("fullText").toString())
                faults << where + QStringLiteral("gave way: %1 \"%2\"").arg(label->objectName(), text);
            // An empty result means that the label fits. This check runs for the labels in whole
            // too, so one label can be reported twice, for two different reasons.
            if (const QString cut = label_fit::cut(label); !cut.isEmpty())
                faults << where + QStringLiteral("cut: ") + cut;
        }
        for (QPushButton *chip : page->findChildren<QPushButton *>()) {
            // A chip narrower than its size hint has lost part of its name or padding. With a hint
            // of 70 px, a chip laid out at 48 px is reported as "48 of 70 px". The three object
            // names limit this to chips, as other buttons may rightly be narrower than they would
            // like.
            if (chip->isVisibleTo(page) && chip->width() < chip->sizeHint().width() &&
                (chip->objectName() == u"chip" || chip->objectName() == u"statusChip" ||
                 chip->objectName() == u"chipAll"))
                faults << where + QStringLiteral("crushed chip \"%1\" (%2 of %3 px)")
                                      .arg(chip->text())
                                      .arg(chip->width())
                                      .arg(chip->sizeHint().width());
        }
        for (QLineEdit *search : page->findChildren<QLineEdit *>()) {
            // Searching for "earch" without its first letter matches both "leadsSearch" and a name
            // that begins with "search". A visible field of 239 px is a fault and one of 240 px is
            // not.
            if (search->isVisibleTo(page) && search->objectName().contains(QLatin1String("earch")) &&
                search->width() < 240)
                faults << where + QStringLiteral("search field %1 px").arg(search->width());
        }
        for (QAbstractButton *tab : page->findChildren<QAbstractButton *>()) {
            // The text must leave at least 8 px of the tab's width free: on a tab 100 px wide, a
            // text of 92 px passes and one of 93 px is reported.
            if (tab->isVisibleTo(page) && tab->objectName().startsWith(QLatin1String("settingsTab:")) &&
                tab->fontMetrics().horizontalAdvance(tab->text()) > tab->width() - 8)
                faults << where + QStringLiteral("cut tab \"%1\" (%2 px)").arg(tab->text()).arg(tab->width());
        }
        // The page itself fits the section: it scrolls up and down only.
        for (QScrollArea *area : page->findChildren<QScrollArea *>()) {
            // The vertical policy tells the two kinds of scroll area apart. One whose vertical bar
            // is always off is taken for a sideways strip and is left to the next loop; any other
            // is a page or list, and a visible horizontal bar means its content is wider than the
            // section.
            if (area->isVisibleTo(page) && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                area->horizontalScrollBar()->isVisible())
                faults << where + QStringLiteral("%1 scrolls sideways by %2 px")
                                      .arg(area->objectName())
                                      .arg(area->horizontalScrollBar()->maximum());
        }
        for (QScrollArea *strip : page->findChildren<QScrollArea *>()) {
            // The counterpart of the loop above: just the strips, and of these just the ones with
            // something to scroll. A maximum of 0 means that all chips fit, so there is no wrong
            // end to open at.
            QWidget *inner = strip->widget();
            if (!strip->isVisibleTo(page) || !inner || !inner->layout() || inner->layout()->count() == 0 ||
                strip->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                strip->horizontalScrollBar()->maximum() == 0)
                continue;
            // The first chip in reading order, inside any row of them.
            QWidget *first = inner;
            // Goes down through the first item of each nested layout until it meets a widget
            // without a layout or with an empty one. An item that is a spacer or a bare layout has
            // no widget, so first becomes null and the strip is not judged.
            while (first && first->layout() && first->layout()->count() > 0)
                first = first->layout()->itemAt(0)->widget();
            // The chip's rectangle is mapped to the viewport and must lie wholly inside it. In a
            // strip scrolled by 40 px the first chip starts at x = -40 and is reported. Because
            // the first item is found by layout order and not by position, this also holds right
            // to left, where the first chip sits at the right end.
            if (first && first != inner &&
                !strip->viewport()->rect().contains(
                    QRect(first->mapTo(strip->viewport(), QPoint(0, 0)), first->size())))
                faults << where + QStringLiteral("%1 opens away from its start").arg(strip->objectName());
        }
    }

private Q_SLOTS:
    void initTestCase() {
        // Runs once for the whole class. The fixtures are loaded before the server starts to
        // answer, and the port must be known before the service domain can be set from it.
        server_.loadFixtures();
        port_ = server_.start();
        QVERIFY(port_ != 0);
        // Every window built later talks to this address, and signIn uses the same port directly.
        // Tests that stop the server therefore start it again with port_, never with a newly
        // chosen port.
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port_));
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        // Added once here and not in init: the shared client outlives the tests, so adding it per
        // test would log each request several times.
        HttpClientFactory::getClient().addInterceptor(std::make_unique<WorkspaceRequestLog>());
    }

    void init() {
        // QtTest calls this before each data row as well as before each plain test, so rows of one
        // test do not inherit each other's sign-in, shortcuts or rights.
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        appModeNotifier().setValue(AppMode::phoneAndDashboard); // as after a sign-in
        server_.clearFaults();
        // Rights set with grant live in the server, which runs on from test to test. Null drops
        // them and gives each account its own rights again; without this, a test that took rights
        // away would decide what the next one sees.
        for (const char *email :
             {"agent@acme.test", "manager@acme.test", "phone@acme.test", "norights@acme.test", "dashboard@acme.test"})
            server_.setPermissions(QStringLiteral("acme"), QString::fromLatin1(email), DevJson(nullptr));
    }

    void eachAccountSeesItsWorkspace_data() {
        // The rail, section and panel columns matter just for rows whose content is the dashboard.
        // The other two rows leave them empty, and the test returns before it would read the
        // layout.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("rail");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("phonePanel");
        QTest::newRow("agent: phone and CRM")
            << "agent@acme.test"
            << "Agent#1001"
            << "DashboardLayoutScreen" << QStringList{"leads", "contacts", "tickets", "settings"} << "WindowsLeadsView"
            << true;
        QTest::newRow("supervisor: dashboard and reports")
            << "manager@acme.test"
            << "Manager#1005"
            << "DashboardLayoutScreen"
            << QStringList{"overview",       "leads",       "contacts",      "tickets",    "callLogs",
                           "answeredCalls",  "missedCalls", "outboundCalls", "attendance", "performanceIn",
                           "performanceOut", "trafficIn",   "trafficOut",    "settings"}
            << "HomeScreen" << false;
        QTest::newRow("phone only") << "phone@acme.test"
                                    << "Phone#1004"
                                    << "WindowsPhoneOnlyView" << QStringList() << QString() << false;
        QTest::newRow("no rights") << "norights@acme.test"
                                   << "Norights#1006"
                                   << "NoPermissionScreen" << QStringList() << QString() << false;
    }
    void eachAccountSeesItsWorkspace() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, content);
        QFETCH(QStringList, rail);
        QFETCH(QString, section);
        QFETCH(bool, phonePanel);
        signIn(email, password);
        HomeWindow workspace;
        // The content depends on the permissions answered by the server, so the name is polled
        // with the network timeout. A window still waiting for that answer does not fail the row.
        QTRY_COMPARE_WITH_TIMEOUT(workspace.contentName(), content, networkWaitMs);
        if (content != QLatin1String("DashboardLayoutScreen"))
            return;
        // From here on layout() is used without a check. Of the rows, the phone-only window and
        // the restricted screen have no dashboard, so they must have left the test by now.
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
        QTRY_COMPARE(workspace.sectionView(), section);
        QCOMPARE(workspace.railEntries(), rail);
        // The panel and the rail's phone button come and go together: an account either has both
        // or neither, and the same column decides both checks.
        QCOMPARE(workspace.layout()->phonePanel() != nullptr, phonePanel);
        QCOMPARE(workspace.layout()->rail()->phoneButton() != nullptr, phonePanel);
        if (phonePanel)
            QTRY_COMPARE(workspace.layout()->phonePanel()->width(), 620); // numbers shown: both columns
    }

    // Nothing the rail withholds opens by another path. Each row is a right set (the account's own when
    // empty) and what each path must then do: where the workspace lands, which statistic cards open a
    // list, what the phone panel's "Create Lead" and "Add Call Log" open ("section" with its list, "alone":
    // the add page without a list, "none"), where settings' back action goes, and where the agent ends up
    // when rights go while a section (or an overview list) is in use. Without the overview, nothing asks
    // for its data.
    void everyPathFollowsTheRights_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QString>("landing");
        QTest::addColumn<QStringList>("cardsThatOpen");
        QTest::addColumn<QString>("createLead");
        QTest::addColumn<QString>("addCallLog");
        QTest::addColumn<QString>("inUse");         // the section (or "overview:<card>") in use when rights go
        QTest::addColumn<QStringList>("remaining"); // the rights left then
        QTest::addColumn<QString>("afterRevoke");
        // The rights behind the overview, kept apart so that rows can add to them or fall back to
        // them. Three rows use the list: one adds inbound reporting to it, and two leave it as
        // what remains or as part of that.
        const QStringList dashboard{"reporting.dashboard.blocks", "reporting.dashboard.users",
                                    "reporting.dashboard.calls"};
        // The empty rights list keeps the account's own. What is left at the end, reporting
        // without the overview's rights or any other section's, makes the workspace fall back to
        // settings.
        QTest::newRow("dashboard only: no card opens a list")
            << "dashboard@acme.test"
            << "Dashboard#1007" << QStringList() << "overview" << QStringList() << "none"
            << "none"
            << "overview" << QStringList{"reporting", "reporting.performance"} << "settings";
        // The list over the overview is what loses its right here. The overview itself stays
        // granted, so the section must not change while the embedded list has to close.
        QTest::newRow("dashboard with answered calls: the missed list stays shut")
            << "dashboard@acme.test"
            << "Dashboard#1007" << dashboard + QStringList{"reporting", "reporting.inbound"} << "overview"
            << QStringList{"Answered Calls", "Inbound Active", "Outbound Active"} << "none"
            << "none"
            << "overview:Answered Calls" << dashboard << "overview";
        // The remaining rights still hold "leads.browse", yet the workspace goes to the overview
        // when tickets closes: with several sections left, the overview comes before leads.
        QTest::newRow("manager: the lists open, a lost browse right closes its section")
            << "manager@acme.test"
            << "Manager#1005" << QStringList() << "overview"
            << QStringList{"Answered Calls", "Missed Calls", "Inbound Active", "Outbound Active"} << "section"
            << "section"
            << "tickets" << dashboard + QStringList{"crm", "leads.browse"} << "overview";
        // Each right to create lacks its right to browse, so the hand-offs cannot use the lists.
        // Losing "contacts.browse" later leaves no list section at all, and settings is what
        // remains.
        QTest::newRow("create rights without browse rights: the add pages alone")
            << "agent@acme.test"
            << "Agent#1001" << QStringList{"phone", "crm", "contacts.browse", "leads.create", "calllogs.create"}
            << "contacts" << QStringList() << "alone"
            << "alone"
            << "contacts" << QStringList{"phone", "crm", "leads.create"} << "settings";
        // Uses the account's own rights, where leads can be browsed but call logs cannot be
        // browsed or created. It covers "section" and "none" within one call.
        QTest::newRow("browse without create: leads open, call logs do not")
            << "agent@acme.test"
            << "Agent#1001" << QStringList() << "leads" << QStringList() << "section"
            << "none"
            << "tickets" << QStringList{"phone", "crm", "leads.browse"} << "leads";
    }
    void everyPathFollowsTheRights() {
        // Follows one window through its whole life: landing, cards, hand-offs during a call,
        // settings' back action and finally the loss of rights. The steps build on each other, and
        // each one brings the section back to a known state before the next begins.
        QFETCH(QString, email);
        QFETCH(QStringList, rights);
        // The rights are set before the window is built, so that its first permissions answer
        // already carries them. An empty list is passed over here, because grant would turn it
        // into no rights at all.
        if (!rights.isEmpty())
            grant(email, rights);
        QFETCH(QString, password);
        signIn(email, password);
        // The service locator lives as long as the process, so the controller is set up by
        // whichever test needs it first. The check lets the tests run in any order or alone
        // without registering it twice.
        if (!sl().isRegistered<DialPanelController>()) {
            await(setupInjector());
            startCallController();
        }
        // Has to come before the window exists: its requests begin as soon as it is built, and the
        // last check of this test relies on the log holding this window's requests alone.
        WorkspaceRequestLog::paths().clear();
        HomeWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
        DashboardSectionCubit *sections = workspace.dashboard()->sections();
        // The cubit's names carry the enum's prefix, as in "DashboardSection.leads", while the
        // data rows give the bare "leads".
        const auto sectionIs = [sections](const QString &name) {
            return sectionName(sections->state()) == QStringLiteral("DashboardSection.") + name;
        };
        QFETCH(QString, landing);
        // Checked without waiting: once the layout is there, the landing section must already have
        // been chosen, or the agent would see another one first.
        QVERIFY2(sectionIs(landing), qPrintable(sectionName(sections->state())));
        // The landing doubles as the sign of the right, since an account with the overview starts
        // on it. It decides whether the cards are tested here and whether requests for overview
        // data count as a failure at the end.
        const bool overviewGranted = landing == u"overview";
        // Looked up on each use, as the page is replaced when the section changes. It gives null
        // while another section is shown, so the waits below test it before they go further.
        const auto home = [&workspace]() -> WindowsHome * {
            auto *screen = dynamic_cast<HomeScreen *>(workspace.layout()->content()->page());
            return screen ? screen->page() : nullptr;
        };
        // Finds a card by its accessible name, which is also its title in the data rows. It needs
        // the overview to be on screen, because home() is used here without a check.
        const auto card = [&home](const QString &title) -> WindowsStatCard * {
            for (auto *found : home()->findChildren<WindowsStatCard *>()) {
                if (found->accessibleName() == title)
                    return found;
            }
            return nullptr;
        };

        // The statistic cards: a list opens only where the rail offers it.
        QFETCH(QStringList, cardsThatOpen);
        if (overviewGranted) {
            QTRY_VERIFY_WITH_TIMEOUT(home() && !home()->showsLoading(), networkWaitMs);
            // All four cards are clicked in each row, including the ones expected to do nothing,
            // so a list that opens without its right fails just as one that stays shut with it.
            // The card is scrolled into view first, so that the click meets a visible widget.
            for (const QString title : {"Answered Calls", "Missed Calls", "Inbound Active", "Outbound Active"}) {
                WindowsStatCard *tapped = card(title);
                QVERIFY(tapped);
                home()->scrollArea()->ensureWidgetVisible(tapped);
                QTest::mouseClick(tapped, Qt::LeftButton);
                QVERIFY2((home()->embeddedPanel() != nullptr) == cardsThatOpen.contains(title), qPrintable(title));
                // The panel is removed with a delay, so its end is awaited. Otherwise the next
                // card would be judged by the list of the one before.
                if (home()->embeddedPanel()) {
                    home()->closeEmbeddedPanel();
                    QTRY_VERIFY(!home()->embeddedPanel());
                }
            }
        }

        // The phone panel's hand-offs, from a call in progress.
        DialPanelController &calls = sl().get<DialPanelController>();
        // The row's name is part of the call's id, so each row reports a call the controller has
        // not yet seen finish.
        const auto call =
            std::make_shared<ScriptedCall>(QStringLiteral("rights:") + QTest::currentDataTag(),
                                           kivora::sip::CallDirection::Outgoing, QStringLiteral("+971500000123"));
        // The states are reported in the order a placed call goes through. The hand-offs below
        // take their number from the call, so it has to be up before they are asked for.
        for (const auto state : {kivora::sip::CallState::CallInitiation, kivora::sip::CallState::Connecting,
                                 kivora::sip::CallState::Accepted, kivora::sip::CallState::Confirmed})
            call->report(calls, state, call);
        // The section in use when the hand-offs begin. A refused hand-off, or one opened alone,
        // must leave it as it is, and the test returns to it after each.
        const DashboardSection before = sections->state();
        // Checks one hand-off against its expected outcome. "section" switches to the target
        // section and shows its list view; "alone" and "none" both leave the section unchanged and
        // must not create the list view anywhere in the window. A failed check returns from this
        // lambda only, so the test goes on to its next step.
        const auto handOffOpened = [&](const char *view, const char *listView, const QString &expected,
                                       DashboardSection target) {
            SectionContent *content = workspace.layout()->content();
            if (expected == u"section") {
                QTRY_COMPARE(sections->state(), target);
                QTRY_COMPARE(workspace.sectionView(), QString::fromLatin1(listView));
                return;
            }
            QCOMPARE(sections->state(), before);
            QVERIFY(!workspace.window.findChild<QWidget *>(QString::fromLatin1(listView)));
            if (expected == u"alone") {
                // The add page lies over the section's page and is held by the content area, not
                // by the section. It is recognised by its class name through inherits(), so view
                // must be spelled as the class is.
                QTRY_VERIFY(content->handOffPage());
                QVERIFY(content->handOffPage()->inherits(view));
                QVERIFY(content->handOffPage()->isVisible());
                QVERIFY(!content->page()->isVisible()); // the section waits under it, as it was
                // Closing must bring back the page that waited beneath, which is visible again and
                // was never replaced.
                content->closeHandOffAlone();
                QTRY_VERIFY(content->page()->isVisible());
            } else {
                QVERIFY(!content->handOffPage());
            }
        };
        QFETCH(QString, createLead);
        // Called for each row, including those where it must be refused, since the refusal is what
        // is being tested.
        calls.createLeadFromCall();
        handOffOpened("WindowsAddLeadPage", "WindowsLeadsView", createLead, DashboardSection::leads);
        // The pending number sits in a singleton that outlives the window. A refused hand-off must
        // clear it too, or the number would turn up in an add page opened later.
        QTRY_VERIFY(!LeadsViewHandoffs::instance().pendingPrefillPhone.value()); // taken, or refused
        // A hand-off that opened its section has moved the cubit. Going back gives the call log
        // hand-off the same starting point, which its check compares with.
        sections->emit(before);
        QFETCH(QString, addCallLog);
        // Connected before the call, so the signal cannot be missed. The request may come after a
        // trip to the server, and waiting for it matters most for "none": without the wait, the
        // check would pass simply because nothing had happened yet.
        QSignalSpy handedOff(&calls, &DialPanelController::sectionRequested);
        calls.addCallLogFromCall();
        QTRY_COMPARE_WITH_TIMEOUT(handedOff.size(), 1, networkWaitMs);
        handOffOpened("WindowsAddCallLogPage", "WindowsCallLogsView", addCallLog, DashboardSection::callLogs);
        QTRY_VERIFY(!CallLogsViewHandoffs::instance().pendingCallLog.value());
        sections->emit(before);
        // The call ends before rights are taken away, because a live call holds back changes that
        // would remove its controls and would blur the checks that follow. It also leaves the
        // controller free for the next row.
        call->report(calls, kivora::sip::CallState::Ended, call);

        // Settings' back action: the overview only where it is granted, else where the agent landed.
        QVERIFY(sections->emit(DashboardSection::settings));
        CompactSettingsView *settings = nullptr;
        // The doubled parentheses hold an assignment: each try searches again and keeps what it
        // finds, so settings is set once the macro has passed.
        QTRY_VERIFY((settings = workspace.layout()->content()->findChild<CompactSettingsView *>()));
        QTest::mouseClick(settings->findChild<QAbstractButton *>(QStringLiteral("settingsClose")), Qt::LeftButton);
        QTRY_VERIFY2(sectionIs(landing), qPrintable(sectionName(sections->state())));

        // Rights that go while a section, or a list over the overview, is in use.
        QFETCH(QString, inUse);
        // Splits the column at the colon. "overview:Answered Calls" gives the section "overview"
        // here and the card "Answered Calls" below, while plain "tickets" gives an empty card name
        // and opens no list.
        const QString inUseSection = inUse.section(QLatin1Char(':'), 0, 0);
        // Turns the name back into the enum by trying each section. The dot in the comparison
        // makes it match a whole name and not just the end of a longer one.
        for (int index = 0; index < dashboardSectionCount; ++index) {
            if (sectionName(DashboardSection(index)).endsWith(QLatin1Char('.') + inUseSection))
                QVERIFY(sections->emit(DashboardSection(index)));
        }
        QVERIFY(sectionIs(inUseSection));
        // Guarded, because the check below is that the page has been destroyed and not merely
        // hidden.
        QPointer<QWidget> used = workspace.layout()->content()->page();
        QPointer<EmbeddedPanel> list;
        if (const QString title = inUse.section(QLatin1Char(':'), 1); !title.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(home() && !home()->showsLoading(), networkWaitMs);
            QTest::mouseClick(card(title), Qt::LeftButton);
            list = home()->embeddedPanel();
            QVERIFY(list);
        }
        QFETCH(QStringList, remaining);
        // The fetch is awaited directly, so the test does not depend on when the window's own poll
        // comes round. When it returns, the new rights have been delivered, and what remains to
        // wait for is the screen's reaction.
        grant(email, remaining);
        await(workspace.dashboard()->permissions()->fetchUserPermissions());
        QFETCH(QString, afterRevoke);
        QTRY_VERIFY2(sectionIs(afterRevoke), qPrintable(sectionName(sections->state())));
        if (afterRevoke != inUseSection)
            QTRY_VERIFY(!used); // its view, and any polling of it, is gone
        // In rows that opened no list the pointer was null from the start, so this passes at once.
        // In the overview row it is the main check: the section stays and its list goes.
        QTRY_VERIFY(!list);
        QVERIFY(!workspace.railEntries().isEmpty());

        // An agent without the overview never had its data asked for.
        if (!overviewGranted)
            QCOMPARE(workspaceDashboardRequests(), 0);
    }

    void noRightsRecoversWithCheckAgain() {
        signIn(QStringLiteral("norights@acme.test"), QStringLiteral("Norights#1006"));
        HomeWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.restricted(), networkWaitMs);
        // Held still: with the ambient animation running, an offscreen run on a loaded machine was seen to
        // go seconds without handling the answer's events (not understood yet).
        workspace.restricted()->holdAnimationsAt(0);
        // The button belongs to the restricted screen. It may be used as long as that screen
        // stays, which is why the last use comes before the wait for the dashboard.
        CheckAgainButton *button = workspace.restricted()->checkAgainButton();
        QCOMPARE(button->text(), QStringLiteral("Check Again"));

        // Nothing granted yet: the screen stays and the button comes back.
        QTest::mouseClick(button, Qt::LeftButton);
        // The end of the check is seen from the button, since a refusal changes nothing else on
        // the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!button->isChecking(), networkWaitMs);
        QVERIFY(workspace.restricted());

        grant(QStringLiteral("norights@acme.test"), {"crm", "contacts.browse"});
        // The fault is no error: it answers the permissions path with status 200 and the rights
        // just granted, but 300 ms late. The delay keeps the button in its checking state long
        // enough to be examined, and as body and grant agree, a later poll gives the same rights.
        DevFault slow;
        slow.path = QStringLiteral("/api/permissions");
        slow.status = 200;
        slow.body = R"({"user": {"id": 15}, "permissions": ["crm", "contacts.browse"]})";
        slow.delay = std::chrono::milliseconds(300);
        server_.addFault(slow);
        QTest::mouseClick(button, Qt::LeftButton);
        // These three checks have to follow the click with no wait between, while the delayed
        // answer is still on its way.
        QVERIFY(button->isChecking());
        QCOMPARE(button->text(), QStringLiteral("Checking permissions…"));
        QVERIFY(!button->isEnabled());
        // The workspace takes over; its own poll settles the mode and the redirect opens contacts.
        QTRY_VERIFY_WITH_TIMEOUT(workspace.dashboard(), networkWaitMs);
        // Compared as strings so that a failure prints the modes by name. Rights without "phone"
        // lead to the dashboard-only mode, although init had set the combined one.
        QTRY_COMPARE_WITH_TIMEOUT(toString(currentAppMode()), toString(AppMode::dashboardOnly), networkWaitMs);
        QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsContactsView"));
        QCOMPARE(workspace.railEntries(), (QStringList{"contacts", "settings"}));
    }

    void functionKeysApplyTheRailsRule() {
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        // The shortcuts are stored before the window is built, as a JSON object from section name
        // to key. F5 is bound on purpose to a section this account may not open.
        await(SharedPref::preferences().setString(QStringLiteral("facility_navigation_shortcuts"),
                                                  QStringLiteral(R"({"tickets": "F4", "answered": "F5"})")));
        HomeWindow workspace;
        workspace.activate();
        QTRY_COMPARE_WITH_TIMEOUT(workspace.sectionView(), QStringLiteral("WindowsLeadsView"), networkWaitMs);
        DashboardSectionCubit *sections = workspace.dashboard()->sections();
        QTest::keyClick(workspace.layout(), Qt::Key_F4);
        QCOMPARE(sections->state(), DashboardSection::tickets);
        QTest::keyClick(workspace.layout(), Qt::Key_F5); // answered calls: the rail hides them
        QCOMPARE(sections->state(), DashboardSection::tickets);
        // Back on leads, so that a repeat or a release which wrongly took effect would show up as
        // a switch to tickets.
        sections->emit(DashboardSection::leads);
        // A held key's repeats and its release switch nothing; only the press does. The repeat goes
        // the way the window's keys go: the shortcuts are tried first.
        qt_sendShortcutOverrideEvent(workspace.layout(), 0, Qt::Key_F4, Qt::NoModifier, QString(), true);
        QTest::keyRelease(workspace.layout(), Qt::Key_F4);
        QCOMPARE(sections->state(), DashboardSection::leads);
        QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsLeadsView"));
        // A press on its own, without the release that keyClick would add. The switch is expected
        // before any release arrives.
        QTest::keyEvent(QTest::KeyAction::Press, workspace.layout(), Qt::Key_F4, Qt::NoModifier, -1);
        QCOMPARE(sections->state(), DashboardSection::tickets);
        QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsTicketsView"));
    }

    // Beneath a dialog on its barrier (here the reports' date-range panel) the window's function keys switch
    // nothing, wherever the focus is in the card; once it has closed they switch again.
    void functionKeysSwitchNothingBeneathADialog() {
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        await(SharedPref::preferences().setString(QStringLiteral("facility_navigation_shortcuts"),
                                                  QStringLiteral(R"({"tickets": "F4"})")));
        HomeWindow workspace;
        workspace.activate();
        QTRY_COMPARE_WITH_TIMEOUT(workspace.sectionView(), QStringLiteral("WindowsLeadsView"), networkWaitMs);
        DashboardSectionCubit *sections = workspace.dashboard()->sections();
        // The dialog's task ends when the dialog is closed, so awaiting it here would never
        // return. It is detached, and the open dialog is then fetched through openDialog().
        runDetached(DateRangeFilter::showDesktop(workspace.layout(), {}, QStringLiteral("Filter traffic")));
        DateRangeFilterDialog *dialog = DateRangeFilter::openDialog(workspace.layout());
        QVERIFY(dialog && ModalBarrier::of(dialog));
        // Two places are tried: whatever the dialog focused when it opened, and one of its preset
        // buttons. Each must lie inside the dialog, or the key would test the window beneath
        // instead.
        for (QWidget *focus : {QApplication::focusWidget(),
                               static_cast<QWidget *>(dialog->panel()->presetButton(DateRangeDraft::Preset::today))}) {
            QVERIFY(focus && dialog->isAncestorOf(focus));
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_F4);
            QCOMPARE(sections->state(), DashboardSection::leads);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The dialog has to be gone before F4 is sent again, since this last press shows that the
        // block ended with it.
        QTRY_VERIFY(!DateRangeFilter::openDialog(workspace.layout()));
        QTest::keyClick(workspace.layout(), Qt::Key_F4);
        QCOMPARE(sections->state(), DashboardSection::tickets);
    }

    // Nor beneath the overlays that stand without a barrier: the message dialog, a recording's dialog, a side
    // panel's form and a call list shown over the page. Escape closes each, and the keys switch again.
    void functionKeysSwitchNothingBeneathAnOverlay_data() {
        QTest::addColumn<QString>("overlay");
        QTest::newRow("message dialog") << "message";
        QTest::newRow("recording dialog") << "recording";
        QTest::newRow("side panel") << "side panel";
        QTest::newRow("call list") << "call list";
    }
    void functionKeysSwitchNothingBeneathAnOverlay() {
        QFETCH(QString, overlay);
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        await(SharedPref::preferences().setString(QStringLiteral("facility_navigation_shortcuts"),
                                                  QStringLiteral(R"({"tickets": "F4"})")));
        HomeWindow workspace;
        workspace.activate();
        QTRY_COMPARE_WITH_TIMEOUT(workspace.sectionView(), QStringLiteral("WindowsLeadsView"), networkWaitMs);
        DashboardSectionCubit *sections = workspace.dashboard()->sections();
        // The widget over which each overlay is opened. The shortcuts belong to its window, so it
        // is also the one that receives the last key.
        QWidget *context = workspace.layout();
        // Each branch opens one overlay and leaves its task detached, because the task ends with
        // the overlay, which has to stay open for the checks.
        if (overlay == u"message") {
            runDetached(AppDialog::showError(context, QStringLiteral("Nothing was saved."), QStringLiteral("Failed")));
        } else if (overlay == u"recording") {
            runDetached(CallListenDialog::show(context, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                               QStringLiteral("Call Recording"), std::nullopt, std::nullopt));
        } else if (overlay == u"side panel") {
            // A form with a text field, so the side panel holds something that can take the focus.
            auto *form = new QWidget;
            (new QVBoxLayout(form))->addWidget(new QLineEdit(form));
            runDetached(overlay_test::ignoreResult(showWindowsSidePanelDialog(form, context, 480, true)));
        } else {
            runDetached(displayMissedCalls(context));
        }
        QPointer<OverlayLayer> shown;
        // The loop ends with the last overlay among the window's direct children, that is, the one
        // on top. The guarded pointer then tells when Escape has destroyed it.
        for (OverlayLayer *layer : workspace.window.findChildren<OverlayLayer *>(Qt::FindDirectChildrenOnly))
            shown = layer;
        QVERIFY(shown && shown->isVisible());
        // The key is sent to the widget that really has the focus, and that must be the overlay or
        // something in it. Otherwise the key would not pass through the overlay at all and the
        // check would prove nothing.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && (focus == shown || shown->isAncestorOf(focus)));
        QTest::keyClick(focus, Qt::Key_F4);
        QCOMPARE(sections->state(), DashboardSection::leads);
        QCOMPARE(workspace.sectionView(), QStringLiteral("WindowsLeadsView"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!shown);
        QTest::keyClick(workspace.layout(), Qt::Key_F4);
        QCOMPARE(sections->state(), DashboardSection::tickets);
    }

    // The configured function keys are the window's: they switch the section wherever the focus is,
    // even on a drop-down, which would otherwise take F4 to open its list. A key no section takes
    // still reaches the drop-down, and Alt+Down opens it in any case.
    void functionKeysFireOverAFocusedDropDown_data() {
        QTest::addColumn<QString>("shortcuts");
        QTest::addColumn<bool>("switches");
        // The second row binds tickets to F6, which leaves F4 without a section: the same key must
        // then do what it does on any drop-down.
        QTest::newRow("F4 opens tickets") << R"({"tickets": "F4"})" << true;
        QTest::newRow("F4 bound to nothing") << R"({"tickets": "F6"})" << false;
    }
    void functionKeysFireOverAFocusedDropDown() {
        QFETCH(QString, shortcuts);
        QFETCH(bool, switches);
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        await(SharedPref::preferences().setString(QStringLiteral("facility_navigation_shortcuts"), shortcuts));
        HomeWindow workspace;
        workspace.activate();
        QTRY_COMPARE_WITH_TIMEOUT(workspace.sectionView(), QStringLiteral("WindowsLeadsView"), networkWaitMs);
        DashboardSectionCubit *sections = workspace.dashboard()->sections();
        // The page is exchanged within emit(), so the settings view can be read on the next line
        // without waiting.
        sections->emit(DashboardSection::settings);
        auto *settings = qobject_cast<CompactSettingsView *>(workspace.layout()->content()->page());
        QVERIFY(settings);
        // The shortcut drop-down is on this tab, so the tab has to be opened before the search for
        // it.
        QTest::mouseClick(settings->findChild<QAbstractButton *>(QStringLiteral("settingsTab:2")), Qt::LeftButton);
        // Guarded because F4 may switch the section and with it destroy the settings view that
        // holds the drop-down. The check after the switch allows for both outcomes.
        const QPointer<QComboBox> dropDown = settings->findChild<QComboBox *>(QStringLiteral("shortcutSelector"));
        QVERIFY(dropDown);
        dropDown->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(dropDown->hasFocus());

        QTest::keyClick(dropDown, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(dropDown->view()->isVisible());
        dropDown->hidePopup();
        QTRY_VERIFY(!dropDown->view()->isVisible());
        // An open list is a popup window of its own. The workspace must be the active window
        // again, and the drop-down focused, before F4 is sent, or the window's shortcut could not
        // fire.
        QTRY_COMPARE(QApplication::activeWindow(), &workspace.window);
        dropDown->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(dropDown->hasFocus());

        QTest::keyClick(dropDown, Qt::Key_F4);
        if (switches) {
            QCOMPARE(sections->state(), DashboardSection::tickets);
            QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsTicketsView"));
            QVERIFY(!dropDown || !dropDown->view()->isVisible());
        } else {
            QCOMPARE(sections->state(), DashboardSection::settings);
            // The key reached the drop-down and opened its list. The list is closed again so that
            // no popup is left standing when the window goes.
            QTRY_VERIFY(dropDown->view()->isVisible());
            dropDown->hidePopup();
        }
    }

    // A server that is down or slow never takes the workspace from the agent. Before the first answer
    // the spinner waits for it; from then on a failed poll leaves the layout, the page and what the
    // agent did there as they are, and the poll carries on when the server is back.
    void anOutageLeavesTheWorkspaceAsItIs() {
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        bool down = false;
        // Runs on every way out, failed checks included. The server is shared by all tests, so it
        // must not stay stopped; the flag prevents a second start when the test has already
        // brought it back.
        const auto backUp = qScopeGuard([&] {
            if (down)
                server_.start(port_);
        });
        // Stopped after the sign-in, which needs it, and before the window, so that the window's
        // very first fetch fails.
        server_.stop();
        down = true;
        HomeWindow workspace;
        DashboardLayoutScreen *dashboard = workspace.dashboard();
        QVERIFY(dashboard);
        BottomNavigationCubit *poll = dashboard->permissions();

        // The first answer is a failure: the workspace with Settings alone, where the agent picks a tab.
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
        QCOMPARE(poll->state().permissionStatus, PermissionStatus::error);
        QTRY_COMPARE(workspace.sectionView(), QStringLiteral("CompactSettingsView"));
        QCOMPARE(workspace.railEntries(), QStringList{QStringLiteral("settings")});
        // Both pointers are guarded and compared later by identity. A layout or page that was
        // rebuilt to look the same would lose the agent's tab and counts as a failure.
        const QPointer<DesktopLayout> layout = workspace.layout();
        const QPointer<CompactSettingsView> settings = qobject_cast<CompactSettingsView *>(layout->content()->page());
        QVERIFY(settings);
        QTest::mouseClick(settings->findChild<QAbstractButton *>(QStringLiteral("settingsTab:2")), Qt::LeftButton);
        QCOMPARE(settings->selectedTab(), 2);
        // Two failures in a row: the second starts from what the first left behind. A failed check
        // in the helper returns only from the helper, so the loop asks QtTest whether the test has
        // failed and stops there.
        for (int failed = 0; failed < 2; ++failed) {
            pollFailsAndLeavesTheWorkspace(workspace, layout, settings.data());
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(settings->selectedTab(), 2);
        QCOMPARE(poll->state().permissionStatus, PermissionStatus::error);

        // Back: the next poll fills the rail in; the agent stays where they are.
        QCOMPARE(server_.start(port_), port_);
        down = false;
        await(poll->fetchUserPermissions());
        QCOMPARE(poll->state().permissionStatus, PermissionStatus::loaded);
        // The recovery adds the phone panel and the rail's entries to the existing layout, without
        // putting a new one in its place.
        QCOMPARE(workspace.layout(), layout.data());
        QTRY_COMPARE(workspace.railEntries(), (QStringList{"leads", "contacts", "tickets", "settings"}));
        QVERIFY(workspace.layout()->phonePanel());
        QCOMPARE(layout->content()->page(), settings.data());
        QCOMPARE(settings->selectedTab(), 2);

        // Down again while the agent types a search on the leads page.
        sections(workspace)->emit(DashboardSection::leads);
        QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsLeadsView"));
        const QPointer<QWidget> leads = layout->content()->page();
        QTRY_VERIFY(leads->findChild<QLineEdit *>(QStringLiteral("leadsSearch")));
        // Guarded as well: the text typed below can survive only if this very field does.
        const QPointer<QLineEdit> search = leads->findChild<QLineEdit *>(QStringLiteral("leadsSearch"));
        QTest::keyClicks(search, QStringLiteral("Hadi"));
        server_.stop();
        down = true;
        for (int failed = 0; failed < 2; ++failed) {
            pollFailsAndLeavesTheWorkspace(workspace, layout, leads);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(search);
        QCOMPARE(search->text(), QStringLiteral("Hadi"));
        // After a success, failed polls keep the status at loaded and the rights as they were. In
        // the first outage, where no answer had ever come, the same failure left it at error.
        QCOMPARE(poll->state().permissionStatus, PermissionStatus::loaded);
        QCOMPARE(workspace.railEntries(), (QStringList{"leads", "contacts", "tickets", "settings"}));

        // Back again, with a right granted meanwhile: the next poll carries on and brings it.
        grant(QStringLiteral("agent@acme.test"), {"phone", "crm", "contacts.browse", "contacts.create", "leads.browse",
                                                  "tickets.browse", "calllogs.browse"});
        QCOMPARE(server_.start(port_), port_);
        down = false;
        await(poll->fetchUserPermissions());
        // "calllogs.browse" puts the call logs between tickets and settings. The page and the
        // search text are checked afterwards, because rebuilding the rail must not touch them.
        QTRY_COMPARE(workspace.railEntries(), (QStringList{"leads", "contacts", "tickets", "callLogs", "settings"}));
        QCOMPARE(workspace.layout(), layout.data());
        QCOMPARE(layout->content()->page(), leads.data());
        QCOMPARE(search->text(), QStringLiteral("Hadi"));
    }

    void losingPhoneRemovesThePanelAndKeepsTheSection() {
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        HomeWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout() && workspace.layout()->phonePanel(), networkWaitMs);
        // Contacts is chosen because its right is among those left: the section must stay while
        // the phone panel goes.
        workspace.dashboard()->sections()->emit(DashboardSection::contacts);
        grant(QStringLiteral("agent@acme.test"), {"crm", "contacts.browse"});
        await(workspace.dashboard()->permissions()->fetchUserPermissions());
        // Checked directly after the fetch without a wait: panel and button are gone by the time
        // it returns, while the mode is given time to follow.
        QVERIFY(!workspace.layout()->phonePanel());
        QVERIFY(!workspace.layout()->rail()->phoneButton());
        QCOMPARE(workspace.dashboard()->sections()->state(), DashboardSection::contacts);
        QCOMPARE(workspace.sectionView(), QStringLiteral("WindowsContactsView"));
        QTRY_COMPARE(toString(currentAppMode()), toString(AppMode::dashboardOnly));
        QVERIFY(workspace.dashboard()); // the same workspace carries on
    }

    // A call is never out of sight: one that rings, is placed or is up opens the side panel with its
    // dial column, whatever the agent hid or the rights say meanwhile; a number handed to the dialer
    // opens it too. Steps: "hide" (the rail's button), "dialerOff", "ring", "dial", "number",
    // "losePhone", "end".
    void aCallKeepsItsControlsInSight_data() {
        // Each row is a script of steps, with the panel's state during the call and after it. The
        // widths name what is shown: 620 px for both columns, 360 for the dialer alone and 280 for
        // the history alone. They are not a sum: together the columns take less than 360 + 280.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("panelOpen"); // before "end"
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("openAfterEnd");
        // A ringing call opens the whole panel, and it stays open.
        QTest::newRow("a call rings while the panel is hidden") << QStringList{"hide", "ring"} << true << 620 << true;
        // A placed call brings back the dial column alone, and the panel closes again when the
        // call ends. It had been hidden by the agent, and the call opened it just for its own
        // length.
        QTest::newRow("a call is placed while the panel is hidden")
            << QStringList{"hide", "dial"} << true << 360 << false;
        QTest::newRow("the panel is hidden during a call") << QStringList{"dial", "hide"} << true << 360 << false;
        QTest::newRow("a call rings with the dialer switched off")
            << QStringList{"dialerOff", "ring"} << true << 620 << true;
        // The width stays at 620 because the panel was open all along. The last column is not read
        // in this row: without the phone right there is no panel left to be open.
        QTest::newRow("the phone right goes during a call") << QStringList{"dial", "losePhone"} << true << 620 << false;
        QTest::newRow("a number is handed to the hidden dialer")
            << QStringList{"hide", "number"} << true << 620 << true;
    }

    void aCallKeepsItsControlsInSight() {
        QFETCH(QStringList, steps);
        if (!sl().isRegistered<DialPanelController>()) {
            await(setupInjector());
            startCallController();
        }
        // The same controller serves all rows, so each must leave it without a call.
        DialPanelController &calls = sl().get<DialPanelController>();
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        HomeWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout() && workspace.layout()->phonePanel(), networkWaitMs);
        // Ids of their own: the controller drops what a call it has finished still reports.
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        const auto call = std::make_shared<ScriptedCall>(QStringLiteral("placed:") + row,
                                                         kivora::sip::CallDirection::Outgoing, QStringLiteral("1002"));
        const auto incoming = std::make_shared<ScriptedCall>(
            QStringLiteral("ringing:") + row, kivora::sip::CallDirection::Incoming, QStringLiteral("1003"));
        // Compares each call with the controller's current one and ends just that one. A call that
        // never started in this row, or has already ended, is left alone.
        const auto hangUp = qScopeGuard([&calls, call, incoming] { // a failed check leaves no call behind
            for (const auto &live : {call, incoming}) {
                if (calls.currentCall() == live)
                    live->report(calls, kivora::sip::CallState::Ended, live);
            }
        });
        // Read anew at each use, since losing the phone right removes the panel once the call has
        // ended.
        const auto panel = [&workspace] { return workspace.layout()->phonePanel(); };
        for (const QString &step : steps) {
            if (step == u"hide") {
                // The rail's button toggles, so this hides a panel that is open. In "dial" then
                // "hide" it is pressed during the call, and the panel must stay with its dial
                // column.
                QTest::mouseClick(workspace.layout()->rail()->phoneButton(), Qt::LeftButton);
            } else if (step == u"dialerOff") {
                QTest::mouseClick(panel()->content()->findChild<QAbstractButton *>(QStringLiteral("dialerSegment")),
                                  Qt::LeftButton);
                QCOMPARE(panel()->width(), 280);
            } else if (step == u"ring") {
                // The incoming call stops at ringing and is never answered. That alone has to open
                // the panel.
                for (const auto state : {kivora::sip::CallState::CallInitiation, kivora::sip::CallState::Progress})
                    incoming->report(calls, state, incoming);
            } else if (step == u"dial") {
                // The placed call goes through to Confirmed, so the checks see it as a call that
                // is up.
                for (const auto state : {kivora::sip::CallState::CallInitiation, kivora::sip::CallState::Connecting,
                                         kivora::sip::CallState::Accepted, kivora::sip::CallState::Confirmed})
                    call->report(calls, state, call);
            } else if (step == u"number") {
                DialpadService::instance().setNumber(QStringLiteral("1002"));
            } else if (step == u"losePhone") {
                // The rights arrive while the call is live, so the panel has to wait with its
                // removal. The checks after the loop still find both panel and button.
                grant(QStringLiteral("agent@acme.test"), {"crm", "contacts.browse"});
                await(workspace.dashboard()->permissions()->fetchUserPermissions());
            }
        }
        QFETCH(bool, panelOpen);
        QFETCH(int, width);
        QVERIFY(panel());
        QVERIFY(workspace.layout()->rail()->phoneButton()); // the way back to a hidden panel
        // An open factor of 1.0 means that the slide has finished. The width is read afterwards,
        // so that no width from the middle of the slide is compared.
        QTRY_COMPARE(panel()->openFactor(), panelOpen ? 1.0 : 0.0);
        QCOMPARE(panel()->width(), width);
        // The steps that only hand over a number have no call, and for them the dial column is not
        // demanded here.
        if (calls.state().isInCall) {
            auto *dial = panel()->content()->findChild<QWidget *>(QStringLiteral("DesktopDialPanel"));
            QVERIFY(dial && dial->isVisible());
        }

        for (const auto &ended : {call, incoming}) {
            if (calls.currentCall() == ended)
                ended->report(calls, kivora::sip::CallState::Ended, ended);
        }
        QVERIFY(!calls.state().isInCall);
        QFETCH(bool, openAfterEnd);
        // Once no call holds them any longer, the panel and its button follow the right. In the
        // row that lost it both must be gone.
        const bool phoneRight = !steps.contains(QStringLiteral("losePhone"));
        QCOMPARE(workspace.layout()->phonePanel() != nullptr, phoneRight);
        QCOMPARE(workspace.layout()->rail()->phoneButton() != nullptr, phoneRight);
        if (phoneRight)
            QTRY_COMPARE(panel()->openFactor(), openAfterEnd ? 1.0 : 0.0);
    }

    // Rights that change the screen during a call: the restricted screen, or the workspace in place of
    // a forced phone-only window, waits for the call to end, since it would take the call's controls
    // away. The window keeps its dial panel (and the workspace its rail's phone button) until then.
    void aCallOutlastsTheLossOfEveryRight_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("forcedPhoneOnly");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("rightsDuringCall");
        QTest::addColumn<QString>("contentAfter");
        QTest::addColumn<QString>("modeAfter");
        QTest::newRow("the workspace") << "agent@acme.test"
                                       << "Agent#1001" << false << "DashboardLayoutScreen" << QStringList()
                                       << "NoPermissionScreen" << toString(AppMode::noPermission);
        QTest::newRow("the phone-only window") << "phone@acme.test"
                                               << "Phone#1004" << false << "WindowsPhoneOnlyView" << QStringList()
                                               << "NoPermissionScreen" << toString(AppMode::noPermission);
        // Here rights remain, but not the phone. The window was forced to phone only, so the end
        // of the call leads to the workspace and not to the restricted screen.
        QTest::newRow("the forced phone-only window loses the phone")
            << "agent@acme.test"
            << "Agent#1001" << true << "WindowsPhoneOnlyView" << QStringList{"crm", "contacts.browse"}
            << "DashboardLayoutScreen" << toString(AppMode::dashboardOnly);
    }
    void aCallOutlastsTheLossOfEveryRight() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, forcedPhoneOnly);
        QFETCH(QString, content);
        QFETCH(QStringList, rightsDuringCall);
        if (!sl().isRegistered<DialPanelController>()) {
            await(setupInjector());
            startCallController();
        }
        DialPanelController &calls = sl().get<DialPanelController>();
        signIn(email, password);
        // Stored before the window is built, as it decides which screen the first permissions
        // answer opens.
        await(SharedPref::preferences().setBool(QStringLiteral("force_phone_only_mode"), forcedPhoneOnly));
        HomeWindow workspace;
        // Searches whatever the screen shows at the moment, so the same lambda serves the
        // workspace and the phone-only page.
        const auto dialPanel = [&workspace]() -> QWidget * {
            QWidget *shown = workspace.screen->content();
            return shown ? shown->findChild<QWidget *>(QStringLiteral("DesktopDialPanel")) : nullptr;
        };
        QTRY_COMPARE_WITH_TIMEOUT(workspace.contentName(), content, networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(dialPanel() && dialPanel()->isVisible(), networkWaitMs);
        const QPointer<QWidget> shown = workspace.screen->content();
        // The permissions cubit is reached in two ways: through the dashboard where there is one,
        // and otherwise as a child of the phone-only page.
        BottomNavigationCubit *poll =
            workspace.dashboard() ? workspace.dashboard()->permissions() : shown->findChild<BottomNavigationCubit *>();
        QVERIFY(poll);

        const auto call =
            std::make_shared<ScriptedCall>(QStringLiteral("rightsGo:") + QString::fromLatin1(QTest::currentDataTag()),
                                           kivora::sip::CallDirection::Outgoing, QStringLiteral("1002"));
        const auto hangUp = qScopeGuard([&calls, call] { // a failed check leaves no call to the next test
            if (calls.currentCall() == call)
                call->report(calls, kivora::sip::CallState::Ended, call);
        });
        for (const auto state : {kivora::sip::CallState::CallInitiation, kivora::sip::CallState::Connecting,
                                 kivora::sip::CallState::Accepted, kivora::sip::CallState::Confirmed})
            call->report(calls, state, call);
        QVERIFY(calls.state().callLive());
        grant(email, rightsDuringCall);
        await(poll->fetchUserPermissions());
        // Shows that the new rights have really arrived. Without it, an unchanged screen could
        // just as well mean that the fetch had failed.
        QCOMPARE(poll->state().userPermissions, rightsDuringCall);
        QVERIFY(!workspace.restricted());
        // The same content object, not just one of the same kind: replacing it would take the
        // running call's controls away.
        QCOMPARE(workspace.screen->content(), shown.data());
        QVERIFY(dialPanel() && dialPanel()->isVisible());
        if (workspace.layout())
            QVERIFY(workspace.layout()->rail()->phoneButton());

        call->report(calls, kivora::sip::CallState::Ended, call);
        QVERIFY(!calls.state().callLive());
        QFETCH(QString, contentAfter);
        // The change held back during the call is carried out when the call ends, with no further
        // fetch by the test.
        QTRY_COMPARE(workspace.contentName(), contentAfter);
        QTEST(toString(currentAppMode()), "modeAfter");
    }

    // An account without "phone" owns no phone: a caller is refused busy, nothing rings and no phone
    // tools appear, in the workspace as on the restricted screen.
    void aCallerFindsNoPhoneWithoutTheRight_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("content");
        QTest::newRow("the supervisor's workspace") << "manager@acme.test"
                                                    << "Manager#1005"
                                                    << "DashboardLayoutScreen";
        QTest::newRow("the restricted screen") << "norights@acme.test"
                                               << "Norights#1006"
                                               << "NoPermissionScreen";
    }
    void aCallerFindsNoPhoneWithoutTheRight() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, content);
        if (!sl().isRegistered<DialPanelController>()) {
            await(setupInjector());
            startCallController();
        }
        DialPanelController &calls = sl().get<DialPanelController>();
        signIn(email, password);
        HomeWindow workspace;
        QTRY_COMPARE_WITH_TIMEOUT(workspace.contentName(), content, networkWaitMs);
        if (workspace.dashboard())
            QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
        // Set up before the call is reported, so a signal sent at once would be counted.
        QSignalSpy rang(&calls, &DialPanelController::incomingCallStarted);
        const auto call =
            std::make_shared<ScriptedCall>(QStringLiteral("noPhone:") + QString::fromLatin1(QTest::currentDataTag()),
                                           kivora::sip::CallDirection::Incoming, QStringLiteral("1002"));
        for (const auto state : {kivora::sip::CallState::CallInitiation, kivora::sip::CallState::Progress})
            call->report(calls, state, call);
        // The scripted call records what the controller asks of it. Exactly one request is
        // allowed, a hang-up with SIP status 486, "Busy Here"; anything before or after it would
        // change the list.
        QCOMPARE(call->asked, QStringList{QStringLiteral("hangup:486")});
        QVERIFY(!calls.currentCall() && !calls.state().callLive() && !calls.isRingtonePlaying());
        QCOMPARE(rang.count(), 0);
        QCOMPARE(workspace.contentName(), content);
        // The whole content is searched, so a dial panel that exists but is hidden fails too.
        QVERIFY(!workspace.screen->content()->findChild<QWidget *>(QStringLiteral("DesktopDialPanel")));
        if (workspace.layout()) {
            QVERIFY(!workspace.layout()->phonePanel());
            QVERIFY(!workspace.layout()->rail()->phoneButton());
        }
    }

    void sidePanelSlidesAndStartsAnew() {
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        HomeWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout() && workspace.layout()->phonePanel(), networkWaitMs);
        PhonePanelContainer *panel = workspace.layout()->phonePanel();
        // Guarded, as is the second pointer below, because the content is destroyed when the panel
        // has closed, and that moment is part of the test.
        QPointer<PhoneAndHistoryPanel> first = panel->content();
        QVERIFY(first);
        QVERIFY(first->findChild<QWidget *>(QStringLiteral("DesktopDialPanel")));
        QVERIFY(first->findChild<QWidget *>(QStringLiteral("CallHistoryPanel")));

        // Dialer off: the history alone, 280 px; history off too closes the panel instead.
        QTest::mouseClick(first->findChild<QAbstractButton *>(QStringLiteral("dialerSegment")), Qt::LeftButton);
        QCOMPARE(panel->width(), 280);
        // Read again after the click, and the next segment is looked up in what the panel holds
        // now.
        QPointer<PhoneAndHistoryPanel> shown = panel->content();
        QTest::mouseClick(shown->findChild<QAbstractButton *>(QStringLiteral("historySegment")), Qt::LeftButton);
        // The state changes at once, while the width follows with the slide. The next check
        // catches the panel between 280 and 0 px, where its content must still exist to be seen
        // sliding away.
        QVERIFY(!workspace.dashboard()->phonePanel()->state().expanded);
        QTRY_VERIFY(panel->width() > 0 && panel->width() < 280); // sliding
        QVERIFY(shown);
        QTRY_COMPARE(panel->width(), 0);
        QTRY_VERIFY(!shown); // disposed at the end of the slide
        QVERIFY(!panel->content());

        QTest::mouseClick(workspace.layout()->rail()->phoneButton(), Qt::LeftButton);
        // The panel opens at 280 px and not at 620: the dialer had been switched off, and
        // switching the history off closed the panel without losing that choice.
        QTRY_COMPARE(panel->width(), 280);
        QVERIFY(panel->content());
        QTRY_COMPARE(panel->openFactor(), 1.0);
    }

    void sectionsCrossFade() {
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        HomeWindow workspace;
        QTRY_COMPARE_WITH_TIMEOUT(workspace.sectionView(), QStringLiteral("WindowsLeadsView"), networkWaitMs);
        SectionContent *content = workspace.layout()->content();
        // The redirect to the landing section has its own fade. It must be over, or the search
        // below would find that one instead of the new one.
        QTRY_VERIFY(!content->findChild<QWidget *>(QStringLiteral("sectionCrossFade"))); // the redirect's
        workspace.dashboard()->sections()->emit(DashboardSection::contacts);
        // The new view fades in under the old one's fading picture.
        QPointer<QWidget> fade = content->findChild<QWidget *>(QStringLiteral("sectionCrossFade"));
        QVERIFY(fade);
        // The page is already the new section's, although the old one's picture still covers it.
        QPointer<QWidget> page = content->page();
        QPointer<QGraphicsOpacityEffect> fadeIn = qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect());
        QVERIFY(fadeIn);
        // Read before the event loop runs again, so the animation has not yet moved and the
        // opacity is exactly its starting value.
        QCOMPARE(fadeIn->opacity(), 0.0);
        // Once done, nothing of the fade is left to cost time.
        QTRY_VERIFY(!fade);
        QVERIFY(page);
        // Removing the effect from the widget also deletes it, which is why the guarded pointer
        // below must be null.
        QVERIFY(!page->graphicsEffect());
        QVERIFY(!fadeIn);
    }

    void railGroupsKeepTheirOpenState() {
        signIn(QStringLiteral("manager@acme.test"), QStringLiteral("Manager#1005"));
        HomeWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
        NavigationRail *rail = workspace.layout()->rail();
        // Returns a group by its label, and only when it is visible within the rail. The cast in
        // the last line gives the lambda the same return type on both paths.
        const auto group = [rail](const QString &label) {
            for (ExpandableNavItem *item : rail->findChildren<ExpandableNavItem *>()) {
                if (item->label() == label && item->isVisibleTo(rail))
                    return item;
            }
            return static_cast<ExpandableNavItem *>(nullptr);
        };
        QTRY_VERIFY(group(QStringLiteral("Performance")));
        QVERIFY(!group(QStringLiteral("Performance"))->isExpanded()); // on the overview: closed
        QTest::mouseClick(group(QStringLiteral("Performance"))->header(), Qt::LeftButton);
        QVERIFY(group(QStringLiteral("Performance"))->isExpanded());
        QVERIFY(!group(QStringLiteral("Traffic"))->isExpanded());

        // Collapsing, expanding and a theme change keep the very same entries.
        QPointer<ExpandableNavItem> performance = group(QStringLiteral("Performance"));
        workspace.layout()->toggleRailCollapsed();
        QVERIFY(rail->isCollapsed());
        QCOMPARE(group(QStringLiteral("Performance")), performance.data());
        // A collapsed rail hides the header of a group but keeps the children of an open one in
        // view, so its sections can still be reached.
        QVERIFY(!performance->header()->isVisible());
        QVERIFY(performance->children().front()->isVisible());
        QVERIFY(performance->isExpanded());
        workspace.layout()->toggleRailCollapsed();
        QCOMPARE(group(QStringLiteral("Performance")), performance.data());
        QVERIFY(performance->header()->isVisible());
        QVERIFY(performance->isExpanded());
        QVERIFY(performance->children().front()->isVisible());
        // The closed group proves the other side: expanding the rail must not open what the agent
        // had left closed.
        QVERIFY(!group(QStringLiteral("Traffic"))->children().front()->isVisible());

        // Two changes in a row give the rail two chances to lose its state and leave the light
        // theme in place for the tests that follow.
        ThemeApplier::apply(TAppTheme::darkTheme());
        ThemeApplier::apply(TAppTheme::lightTheme());
        QCOMPARE(group(QStringLiteral("Performance")), performance.data());
        QVERIFY(performance->isExpanded());

        QStringList fewer = workspace.dashboard()->permissions()->state().userPermissions;
        // Demands that the right was there to remove. If it had been missing, the rail would lack
        // "leads" from the start and the check below would mean nothing.
        QVERIFY(fewer.removeAll(QStringLiteral("leads.browse")) > 0);
        grant(QStringLiteral("manager@acme.test"), fewer);
        await(workspace.dashboard()->permissions()->fetchUserPermissions());
        QTRY_VERIFY(!workspace.railEntries().contains(QStringLiteral("leads")));
        // The groups are looked up again here, since a change of rights may rebuild the entries.
        // What has to last is the open state, not the object.
        QVERIFY(group(QStringLiteral("Performance"))->isExpanded());
        QVERIFY(!group(QStringLiteral("Traffic"))->isExpanded());
    }

    void columnTogglesKeepTheDialColumn() {
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        HomeWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout() && workspace.layout()->phonePanel(), networkWaitMs);
        PhonePanelContainer *panel = workspace.layout()->phonePanel();
        QPointer<PhoneAndHistoryPanel> content = panel->content();
        QPointer<QWidget> dial = content->findChild<QWidget *>(QStringLiteral("DesktopDialPanel"));
        QPointer<QWidget> history = content->findChild<QWidget *>(QStringLiteral("CallHistoryPanel"));
        auto *historySegment = content->findChild<QAbstractButton *>(QStringLiteral("historySegment"));
        auto *dialerSegment = content->findChild<QAbstractButton *>(QStringLiteral("dialerSegment"));
        // True while any animation below the segment is running. It shows that the colour change
        // is under way after a click and, later, that it has come to an end.
        const auto tinting = [](QWidget *segment) {
            for (QVariantAnimation *animation : segment->findChildren<QVariantAnimation *>()) {
                if (animation->state() == QAbstractAnimation::Running)
                    return true;
            }
            return false;
        };

        QTest::mouseClick(historySegment, Qt::LeftButton); // history off: the dialer alone
        // The width is expected at once, without a slide, although the segment's colour is still
        // changing.
        QCOMPARE(panel->width(), 360);
        QVERIFY(tinting(historySegment));
        QVERIFY(!historySegment->property("selected").toBool());
        QTRY_VERIFY(!tinting(historySegment));
        QCOMPARE(panel->content(), content.data());
        QVERIFY(dial && dial->isVisible());
        // Hidden but not destroyed: the guarded pointer has to be valid as well, so the column can
        // return with its content.
        QVERIFY(history && !history->isVisible());

        QTest::mouseClick(historySegment, Qt::LeftButton); // and back
        // The history is switched on first. Turning the dialer off while it was the last column
        // would close the panel instead.
        QTest::mouseClick(dialerSegment, Qt::LeftButton);  // dialer off: the history alone
        QCOMPARE(panel->width(), 280);
        QVERIFY(tinting(dialerSegment));
        QVERIFY(dial && !dial->isVisible());
        QTest::mouseClick(dialerSegment, Qt::LeftButton);
        QCOMPARE(panel->width(), 620);
        QVERIFY(dial && dial->isVisible()); // the same dial column, not a new one
        // Compares with the pointer taken at the start, so whatever was typed or running in the
        // dial column is still there after two toggles.
        QCOMPARE(content->findChild<QWidget *>(QStringLiteral("DesktopDialPanel")), dial.data());

        workspace.dashboard()->phonePanel()->collapse(); // only collapsing removes the content
        QTRY_VERIFY(!dial);
    }

    void noRightsCardTextsAndBadges() {
        signIn(QStringLiteral("norights@acme.test"), QStringLiteral("Norights#1006"));
        HomeWindow workspace(QStringLiteral("en"), QSize(680, 920));
        QTRY_VERIFY_WITH_TIMEOUT(workspace.restricted(), networkWaitMs);
        NoPermissionScreen *screen = workspace.restricted();
        // The animations are held at a fixed point, so positions and visibility do not depend on
        // when the checks run.
        screen->holdAnimationsAt(700);
        // All three badges fit one centred row at the window's width.
        QWidget *badgeRow = screen->findChild<QWidget *>(QStringLiteral("permissionBadges"));
        QVERIFY(badgeRow);
        const QList<QWidget *> badges = badgeRow->findChildren<QWidget *>(QStringLiteral("permissionBadge"));
        QCOMPARE(badges.size(), 3);
        // The first and the last badge at the same height means that none has wrapped to a second
        // row.
        QTRY_COMPARE(badges[0]->y(), badges[2]->y());
        // Compares the free space on both sides. QRect::right() is the last pixel inside, hence
        // the extra 1: in a row 400 px wide with the last badge's right() at 349, the right gap is
        // 400 - 349 - 1 = 50. A difference of one pixel is allowed, for widths that do not halve
        // evenly.
        QVERIFY(qAbs(badges[0]->x() - (badgeRow->width() - badges[2]->geometry().right() - 1)) <= 1);

        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("contactAccountManager")),
                          Qt::LeftButton);
        QWidget *bar = screen->findChild<QWidget *>(QStringLiteral("emailCopiedBar"));
        QVERIFY(bar && bar->isVisible());
        auto *text = bar->findChild<QLabel *>(QStringLiteral("emailCopiedText"));
        QCOMPARE(text->text(), QStringLiteral("Email copied — reach out to get access!"));
        // Any label in the bar with a picture counts as the icon, so the check does not depend on
        // its name or place.
        bool icon = false;
        for (QLabel *label : bar->findChildren<QLabel *>())
            icon = icon || !label->pixmap().isNull();
        QVERIFY(icon);
    }

    void flowRowsWrapAndCentre() {
        QWidget box;
        auto *flow = new WrapLayout(8, 8, &box, WrapLayout::RowAlignment::centre);
        for (int i = 0; i < 3; ++i) {
            auto *item = new QWidget(&box);
            item->setFixedSize(100, 30);
            flow->addWidget(item);
        }
        // Three items of 100 px with two gaps of 8 need 316 px. A width of 330 holds them in one
        // row, 30 px high.
        QCOMPARE(flow->heightForWidth(330), 30);
        // At 250 px two items fit with 208 px, while the third would need 316. Two rows of 30 px
        // with a gap of 8 between them make 68.
        QCOMPARE(flow->heightForWidth(250), 68);
        flow->setGeometry(QRect(0, 0, 250, 68));
        const QList<QWidget *> items = box.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        // The first row leaves 250 - 208 = 42 px, so it starts at 21, and its second item follows
        // at 21 + 100 + 8 = 129. The last row holds one item and is centred on its own: (250 -
        // 100) / 2 = 75, at y = 30 + 8 = 38.
        QCOMPARE(items[0]->geometry(), QRect(21, 0, 100, 30));
        QCOMPARE(items[1]->geometry(), QRect(129, 0, 100, 30));
        QCOMPARE(items[2]->geometry(), QRect(75, 38, 100, 30));
    }

    void trafficOpensOnTheGrantedSide() {
        signIn(QStringLiteral("manager@acme.test"), QStringLiteral("Manager#1005"));
        // Only the outbound side is granted. The window is built afterwards, so its first answer
        // already carries these rights.
        grant(QStringLiteral("manager@acme.test"), {"reporting", "reporting.outbound_distribution"});
        HomeWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
        for (DashboardSection section :
             {DashboardSection::traffic, DashboardSection::trafficIn, DashboardSection::trafficOut}) {
            // The inbound section is selected as well, though its right is missing: whichever of
            // the three is asked for, the screen must open on the outbound side.
            workspace.dashboard()->sections()->emit(section);
            auto *traffic = dynamic_cast<TrafficScreen *>(workspace.layout()->content()->page());
            QVERIFY(traffic);
            QVERIFY(traffic->initialOutbound());
        }
    }

    // Every list section stays readable in the common window sizes with the phone panel open: a narrow
    // window takes the panel's history first (the agent's toggle stays), and in the section no label is
    // cut without an ellipsis (the tickets' IDs, badges and dates among them), chips show whole names and
    // the search field keeps its minimum.
    void sectionsReadAtCommonWindowSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("section");       // a DashboardSection
        QTest::addColumn<QString>("row");       // the object name of a table row, once the list is in
        QTest::addColumn<QStringList>("whole"); // labels that never give way: numbers and times
        // Each entry names a widget that exists once the section has its data, so the test knows
        // when to measure. The last field lists labels that must never be shortened, and is filled
        // just for the three call lists.
        const struct {
            const char *name;
            DashboardSection section;
            const char *row;
            QStringList whole;
        } sections[] = {{"leads", DashboardSection::leads, "tableRow", {}},
                        {"contacts", DashboardSection::contacts, "tableRow", {}},
                        {"tickets", DashboardSection::tickets, "ticketRow", {}},
                        {"call logs", DashboardSection::callLogs, "tableRow", {}},
                        {"answered calls", DashboardSection::answeredCalls, "answeredRow", {"callerCell", "timeCell"}},
                        {"missed calls", DashboardSection::missedCalls, "missedRow", {"callerCell", "timeCell"}},
                        {"outbound calls", DashboardSection::outboundCalls, "outboundRow", {"callerCell", "timeCell"}},
                        {"overview", DashboardSection::overview, "WindowsStatCard", {}},
                        {"attendance", DashboardSection::attendance, "attendanceKpi", {}},
                        {"inbound performance", DashboardSection::performanceIn, "inboundReport", {}},
                        {"outbound performance", DashboardSection::performanceOut, "outboundReport", {}},
                        {"inbound traffic", DashboardSection::trafficIn, "trafficCard", {}},
                        {"outbound traffic", DashboardSection::trafficOut, "trafficCard", {}},
                        {"settings", DashboardSection::settings, "settingsTabBar", {}}};
        // Three sizes, two languages and fourteen sections make 84 rows. A row's name holds all
        // three, such as "1280x800 ar tickets", so a single combination can be run alone.
        for (const QSize size : {QSize(1280, 800), QSize(1440, 900), QSize(1920, 1080)}) {
            for (const char *language : {"en", "ar"}) {
                for (const auto &each : sections)
                    QTest::addRow("%dx%d %s %s", size.width(), size.height(), language, each.name)
                        << size << QString::fromLatin1(language) << int(each.section) << QString::fromLatin1(each.row)
                        << each.whole;
            }
        }
    }
    void sectionsReadAtCommonWindowSizes() {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(int, section);
        QFETCH(QString, row);
        QFETCH(QStringList, whole);
        grant(QStringLiteral("agent@acme.test"),
              {"phone", "crm", "leads.browse", "contacts.browse", "tickets.browse", "calllogs.browse", "reporting",
               "reporting.inbound", "reporting.missied", "reporting.attendance", "reporting.performance",
               "reporting.inbound_distribution", "reporting.outbound_distribution", "reporting.dashboard.blocks",
               "reporting.dashboard.users", "reporting.dashboard.calls"});
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
        // The layout direction belongs to the whole application, so the guard sets it back even
        // when a check returns early. Otherwise later tests would run mirrored.
        QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        const auto direction = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        HomeWindow workspace(language, size);
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout() && workspace.layout()->phonePanel(), networkWaitMs);
        DesktopLayout *layout = workspace.layout();
        PhonePanelContainer *panel = layout->phonePanel();
        // The panel has to be fully open before anything is measured, since its width decides how
        // much is left for the section.
        QTRY_COMPARE(panel->openFactor(), 1.0);
        // Both columns as the agent left them; only a wide window shows the history beside the dialer.
        const bool wide = size.width() >= 1920;
        // Every fault is listed, not only the first.
        QStringList faults;
        // Expected are 620 px at 1920 and 360 px at the two smaller sizes. A wrong width is noted
        // and not asserted, because the labels measured below are worth seeing in the same report.
        if (panel->width() != (wide ? 620 : 360))
            faults << QStringLiteral("phone panel %1 px").arg(panel->width());
        if (panel->content()->findChild<QWidget *>(QStringLiteral("CallHistoryPanel"))->isVisible() != wide)
            faults << QStringLiteral("history column shown: %1").arg(!wide);

        workspace.dashboard()->sections()->emit(DashboardSection(section));
        QWidget *page = layout->content()->page();
        QVERIFY(page);
        // Three waits in turn: the row exists, the cross-fade is over and the row is visible.
        // Measuring earlier would take sizes from a list still loading or a page still being laid
        // out.
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QWidget *>(row), networkWaitMs);
        QTRY_VERIFY(!layout->content()->findChild<QWidget *>(QStringLiteral("sectionCrossFade")));
        QTRY_VERIFY(page->findChild<QWidget *>(row)->isVisible());
        QVERIFY(page->width() > 0);
        // Lay out what is pending (lists inside scroll areas lay out one level per pass).
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        readsWhole(page, whole, QString(), faults);
        // A table row holds every column it shows at its least, or its cells would run into each other.
        for (QWidget *line : page->findChildren<QWidget *>(row)) {
            // The layout's minimum width is what its columns need together. A row narrower than
            // that, say 600 px for a minimum of 640, is reported with both numbers.
            if (line->isVisibleTo(page) && line->layout() && line->layout()->minimumSize().width() > line->width())
                faults << QStringLiteral("%1 squeezed to %2 of %3 px")
                              .arg(row)
                              .arg(line->width())
                              .arg(line->layout()->minimumSize().width());
        }
        // Settings: every tab.
        for (int tab = 1; auto *button = page->findChild<QAbstractButton *>(QStringLiteral("settingsTab:%1").arg(tab));
             ++tab) {
            // Tabs are tried from number 1 upwards until no button has the next one, so sections
            // without such tabs skip the loop. Opening a tab can add labels that have not been
            // laid out, hence the three passes again before measuring.
            button->click();
            QTRY_VERIFY(page->findChild<QAbstractButton *>(QStringLiteral("settingsTab:%1").arg(tab)));
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            readsWhole(page, whole, QStringLiteral("tab %1: ").arg(tab), faults);
        }
        // The one place where the collected faults fail the test, all of them joined into a single
        // message.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));

        // The agent's own toggle stayed: a wider window brings the history back.
        workspace.window.resize(1920, 1080);
        QTRY_COMPARE(panel->width(), 620);
        QVERIFY(panel->content()->findChild<QWidget *>(QStringLiteral("CallHistoryPanel"))->isVisible());
    }

    // Screenshots for a person to look at: KIVORA_WORKSPACE_SHOTS=folder, under Xvfb.
    void screenshots() {
        // Skipped unless the variable names a folder, so an ordinary run writes no files and does
        // not spend time on the waits below.
        const QString folder = qEnvironmentVariable("KIVORA_WORKSPACE_SHOTS");
        if (folder.isEmpty())
            QSKIP("set KIVORA_WORKSPACE_SHOTS to a folder to take screenshots");
        const struct {
            const char *name, *email, *password;
        } accounts[] = {{"agent", "agent@acme.test", "Agent#1001"},
                        {"supervisor", "manager@acme.test", "Manager#1005"},
                        {"norights", "norights@acme.test", "Norights#1006"},
                        {"dashboard", "dashboard@acme.test", "Dashboard#1007"}};
        for (const bool dark : {false, true}) {
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
                for (const auto &account : accounts) {
                    // The whole set of pictures is one test, so init does not run between
                    // accounts. The mode left by the previous account is reset here by hand.
                    appModeNotifier().setValue(AppMode::phoneAndDashboard);
                    signIn(QString::fromLatin1(account.email), QString::fromLatin1(account.password));
                    const bool restricted = QByteArray(account.name) == "norights";
                    HomeWindow workspace(language, restricted ? QSize(680, 920) : QSize(1440, 900));
                    if (restricted) {
                        QTRY_VERIFY(workspace.restricted());
                        workspace.restricted()->holdAnimationsAt(700);
                    } else {
                        QTRY_VERIFY(workspace.layout());
                    }
                    // A fixed wait, as there is no single condition that says a picture is ready:
                    // data and animations should have settled by then.
                    QTest::qWait(900);
                    const QString name =
                        QStringLiteral("%1/workspace_%2_%3_%4.png")
                            .arg(folder, QLatin1String(account.name), dark ? "dark" : "light", language);
                    QVERIFY(workspace.window.grab().save(name));
                    if (QByteArray(account.name) == "agent") {
                        workspace.layout()->toggleRailCollapsed();
                        QTest::qWait(300);
                        // Cutting the last 4 characters removes ".png", so
                        // "workspace_agent_dark_en.png" gets the companion
                        // "workspace_agent_dark_en_collapsed.png".
                        QVERIFY(workspace.window.grab().save(name.chopped(4) + QStringLiteral("_collapsed.png")));
                    }
                }
                // The sections with the phone panel open, in the common window sizes; KIVORA_WORKSPACE_SHOTS_SECTIONS
                // may name some by number ("5,6,7").
                grant(QStringLiteral("agent@acme.test"),
                      {"phone", "crm", "leads.browse", "contacts.browse", "tickets.browse", "calllogs.browse",
                       "reporting", "reporting.inbound", "reporting.missied", "reporting.attendance",
                       "reporting.performance", "reporting.inbound_distribution", "reporting.outbound_distribution",
                       "reporting.dashboard.blocks", "reporting.dashboard.users", "reporting.dashboard.calls"});
                signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
                QList<DashboardSection> shown;
                const QStringList named =
                    qEnvironmentVariable("KIVORA_WORKSPACE_SHOTS_SECTIONS").split(QLatin1Char(','), Qt::SkipEmptyParts);
                // Goes up to and including settings by number. With no names given every one of
                // them is taken; "5,6,7" leaves just those three.
                for (int section = 0; section <= int(DashboardSection::settings); ++section) {
                    if (named.isEmpty() || named.contains(QString::number(section)))
                        shown << DashboardSection(section);
                }
                for (const QSize size : {QSize(1280, 800), QSize(1440, 900), QSize(1920, 1080)}) {
                    // A new window for each size, which then goes through all chosen sections, so
                    // the panel and rail are laid out for that size from the start.
                    HomeWindow workspace(language, size);
                    QTRY_VERIFY(workspace.layout());
                    for (const DashboardSection section : shown) {
                        workspace.dashboard()->sections()->emit(section);
                        QTest::qWait(1200);
                        QVERIFY(workspace.window.grab().save(QStringLiteral("%1/section_%2_%3x%4_%5_%6.png")
                                                                 .arg(folder)
                                                                 .arg(int(section))
                                                                 .arg(size.width())
                                                                 .arg(size.height())
                                                                 .arg(dark ? "dark" : "light", language)));
                    }
                }
                // "Create Lead" for an agent who may create leads but not browse them: the add page alone.
                grant(QStringLiteral("agent@acme.test"), {"phone", "crm", "contacts.browse", "leads.create"});
                signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
                {
                    HomeWindow workspace(language);
                    QTRY_VERIFY(workspace.layout());
                    // The number is put in place before the page is opened, as the page takes it
                    // from there when it appears.
                    LeadsViewHandoffs::instance().pendingPrefillPhone.setValue(QStringLiteral("+971500000123"));
                    workspace.layout()->openHandOff(DashboardSection::leads);
                    QTest::qWait(900);
                    QVERIFY(workspace.window.grab().save(QStringLiteral("%1/workspace_handoff_%2_%3.png")
                                                             .arg(folder, dark ? "dark" : "light", language)));
                }
                // Gives the agent back its own rights. The next language or theme begins with the
                // agent's plain workspace, which would otherwise be photographed with the few
                // rights set above.
                server_.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), DevJson(nullptr));
            }
        }
        // Direction and theme belong to the application, so both are set back for whatever test
        // runs next.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeApplier::apply(TAppTheme::lightTheme());
    }
};

// Creates the QApplication and runs the test slots. The class with Q_OBJECT is defined in this
// source file, so moc's output has to be included below it, where the class is already known.
QTEST_MAIN(WorkspaceScreenTest)
#include "test_workspace_screen.moc"
