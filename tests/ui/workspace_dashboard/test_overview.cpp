/*
 * Runs Qt Test cases that build the real overview screen in a window, feed it answers from an
 * in-process HTTP server, and compare what its widgets show, draw and request. init() gives a test
 * a new preferences folder, a real login and reset server, SIP and Spy state. The test then sets
 * permissions, the dashboard answer and the phone state, and only after that builds an Overview,
 * because the permissions are loaded while it is built. Later changes reach the desktop page
 * through refresh(), which waits for the fetch. Layout direction, compact mode, theme and the SIP
 * and Spy holders are process-wide, so state set by one test must be undone before the next.
 */
#include "Features/dashboard_feature/logic/home_cubit.h"
#include "Features/dashboard_feature/presentation/home_screen.h"
#include "Features/dashboard_feature/presentation/mobile/mobile_home_view.h"
#include "Features/dashboard_feature/presentation/windows/active_call_list.h"
#include "Features/dashboard_feature/presentation/windows/active_calls_card.h"
#include "Features/dashboard_feature/presentation/windows/agent_table.h"
#include "Features/dashboard_feature/presentation/windows/dashboard_loading_view.h"
#include "Features/dashboard_feature/presentation/windows/status_menu.h"
#include "Features/dashboard_feature/presentation/windows/windows_home.h"
#include "Features/dashboard_feature/presentation/windows/windows_stat_card.h"
#include "Features/dashboard_feature/presentation/windows/windows_status_selector.h"
#include "Features/dial_features/call_feature/presentation/widgets/status_dropdown.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "core/app/app_environment.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/shared_pref.h"
#include "core/services/spy_call_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/message_bar_area.h"
#include "core/widgets/platform_utils.h"
#include "dashboard_feed.h"
#include "dev_server.h"
#include "support/fake_clock.h"
#include "unit/server/test_support.h"

#include "support/screen_test.h"
#include <QDir>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>

#include <QtTest>

using server_test::await;

// Lets a SpyCallEvent travel in a QVariant, which is how QSignalSpy records signal arguments and
// how the Spy tests read them back with value<SpyCallEvent>().
Q_DECLARE_METATYPE(SpyCallEvent)

namespace {

using screen_test::networkWaitMs;

// The three rights that together show the five desktop sections. "phone" is kept out because it
// governs the status card and Spy, so tests add it where they need it.
const QStringList allDashboard{"reporting.dashboard.blocks", "reporting.dashboard.users", "reporting.dashboard.calls"};

// Builds an answer with three agents whose live calls are exactly the given array. It comes back
// as bytes, so callers that hand it to setDashboardScenario() parse it into Json again.
QByteArray answerWithChannels(const Json &channels) {
    // The first argument is the number of agents and the second the number of live calls; the zero
    // calls are replaced on the next line.
    Json answer = DashboardFeed::largeAnswer(3, 0);
    answer["data"]["channels"]["channels"] = channels;
    return QByteArray::fromStdString(answer.dump());
}

// The window as the workspace holds the overview: the permission holder above it, the screen below.
struct Overview {
    // Owns everything below it: the permission holder and the screen are its children, so the raw
    // pointers are never deleted here and are valid only as long as the window is.
    QWidget window;
    BottomNavigationCubit *permissions = nullptr;
    HomeScreen *screen = nullptr;

    // compact: the phone's overview in place of the desktop page.
    explicit Overview(int width = 1440, const QString &language = QStringLiteral("en"), bool compact = false) {
        // Process-wide, so it is set on each construction, also to false, and before HomeScreen is
        // built, which has no desktop page in compact mode.
        PlatformUtils::forceCompactScreens(compact);
        auto *localizations = new LocalizationsScope(&window);
        localizations->setLocale(AppLocale::fromName(language));
        // As the application does for the UI language: Arabic lays every view out from the right.
        QGuiApplication::setLayoutDirection(localizations->isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // The cubit loads the permissions once at the start and then not for an hour, so a grant()
        // made after construction does not reach this window.
        BottomNavigationCubit::Options quiet; // no registration or mode change from this window
        quiet.interval = std::chrono::hours(1);
        permissions = new BottomNavigationCubit(quiet, &window);
        // The rights must be in hand before the screen is built, so that its first render already
        // has the right sections. On a timeout the macro returns from this constructor and leaves
        // screen null.
        QTRY_COMPARE_WITH_TIMEOUT(int(permissions->state().permissionStatus), int(PermissionStatus::loaded),
                                  networkWaitMs);
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        screen = new HomeScreen(&window);
        window.layout()->addWidget(screen);
        window.resize(width, 900);
        window.show();
        // The overview asks for data only while it can be seen, so waiting for the loading view to
        // go makes sense only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (compact)
            QTRY_VERIFY_WITH_TIMEOUT(!screen->compactPage()->isLoading(), networkWaitMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!page()->showsLoading(), networkWaitMs);
    }
    // Undoes the process-wide settings, so a compact or Arabic case does not change the layout of
    // the next test. The permission holder is closed here while it still exists; the window
    // deletes it after this body has run.
    ~Overview() {
        PlatformUtils::forceCompactScreens(false);
        permissions->close();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // Null in compact mode, where compactPage() is used instead.
    WindowsHome *page() const { return screen->page(); }
    HomeCubit *cubit() const { return screen->cubit(); }
    // Blocks until the fetch has ended, whether it succeeded or failed, so a check right after it
    // sees the result. Desktop tests also use it to make the page read a changed SIP state.
    void refresh() const { await(cubit()->getDashboardData()); }
};

// Counts the paint events each watched widget gets.
class OverviewPaintCounter : public QObject {
public:
    // Enters every widget with a count of zero and puts itself in front of its events. It does not
    // own the widgets. Build it once outstanding painting is done, as paints count from here on.
    explicit OverviewPaintCounter(const QList<QWidget *> &watched) {
        for (QWidget *widget : watched) {
            counts_[widget] = 0;
            widget->installEventFilter(this);
        }
    }
    // Also gives 0 for a widget that was never watched, so a zero means something only for one
    // that was passed to the constructor.
    int paints(QWidget *widget) const { return counts_.value(widget); }

protected:
    // The cast holds because the constructor installs this filter on QWidgets only. Returning
    // false lets the event go on, so the widgets still paint as usual while they are counted.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++counts_[static_cast<QWidget *>(watched)];
        return false;
    }

private:
    QHash<QWidget *, int> counts_;
};

} // namespace

// The desktop overview against the local contact-centre server: sections per permission, grids by width,
// the status menu only while registered, live-call cards and their Spy requests, hidden numbers, and a
// failed refresh that keeps the page.
class OverviewTest : public QObject {
    Q_OBJECT

    DevServer server_;
    // Zero until initTestCase() has started the server, which picks the port; addresses are built
    // from it afterwards.
    quint16 port_ = 0;
    // The folder behind the current test's preferences. It stays until the next init() replaces
    // it, so the store keeps its files for the whole of a test.
    std::unique_ptr<QTemporaryDir> dir_;

    // Replaces the account's rights instead of adding to them. Call it before building an
    // Overview, which reads them once while it is built.
    void grant(const QStringList &names) {
        DevJson list = DevJson::array();
        for (const QString &name : names)
            list.push_back(name.toStdString());
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("manager@acme.test"), list);
    }

    // Counts over the server's whole log, so tests compare it with a count taken earlier and not
    // with a fixed number. The target must match exactly; a request with a query string would not
    // count.
    int dashboardRequests() const {
        int count = 0;
        for (const auto &request : server_.requests())
            count += request.target == QLatin1String("/api/ccDashboard");
        return count;
    }

    // A request through the same server, answered after whatever the overview had sent before it.
    void awaitDevServerMarker() {
        HttpClient plain;
        try {
            await(plain.get(QUrl(QStringLiteral("http://localhost:%1/__dev/marker").arg(port_))));
        } catch (const HttpException &) { // 404 by design
        }
    }

    // Makes one dashboard request fail, or answer otherwise, after which the scenario applies
    // again. The failure tests rely on this: their next fetch succeeds without any clean-up.
    void answerOnce(int status, const QByteArray &body) {
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = QStringLiteral("/api/ccDashboard");
        fault.status = status;
        fault.body = body;
        server_.addFault(fault);
    }

private Q_SLOTS:
    void initTestCase() {
        qRegisterMetaType<SpyCallEvent>();
        server_.loadFixtures();
        port_ = server_.start();
        QVERIFY(port_ != 0);
        // Tenant addresses put the tenant's name in front of this domain, giving acme.localhost
        // with the port, as in the login in init(). It must be set before an overview makes its
        // first request.
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port_));
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        // Fonts and theme come before the first widget, because several tests compare text widths,
        // elision and row geometry that depend on them.
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    void init() {
        // The new folder is made before the old one is deleted, so two tests in a row never share
        // a path or leftover preferences.
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        SharedPref &store = SharedPref::preferences();
        await(store.setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        HttpClient plain;
        // A real login, so that the token stored below is one the server issued and the statuses
        // are those of this account.
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", "manager@acme.test"}, {"password", "Manager#1005"}}));
        const Json data = login.json()["data"];
        await(store.setString(QStringLiteral("accessToken"), QString::fromStdString(data["access_token"])));
        await(store.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        // The whole status list is kept as JSON text under a single key.
        await(store.setString(QStringLiteral("statuses"), QString::fromStdString(data["statuses"].dump())));
        await(store.setBool(QStringLiteral("showCid"), true));
        // The server lives for the whole run, so faults, scenario and rights from the previous
        // test are cleared here. The defaults are the fixture answer and every dashboard right
        // with "phone"; tests override them afterwards.
        server_.clearFaults();
        server_.setDashboardScenario(QStringLiteral("acme"), "fixture");
        grant(allDashboard + QStringList{"phone"});
        // The SIP and Spy holders outlive the windows. Without these resets a registered phone, a
        // running call or an active Spy would carry over into the next test.
        sipStateManager().reset();
        spyCallService().reset();
    }

    void sectionsFollowThePermissions_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<bool>("statusCard");
        // Lists are compared in order, so these rows fix the order of the sections on the page as
        // well as their presence.
        QTest::newRow("all") << allDashboard + QStringList{"phone"}
                             << QStringList{"Active Calls", "Call Statistics", "Outbound Performance", "Live Channels",
                                            "Team Overview"}
                             << true;
        QTest::newRow("blocks") << QStringList{"reporting.dashboard.blocks"}
                                << QStringList{"Call Statistics", "Outbound Performance"} << false;
        QTest::newRow("calls") << QStringList{"reporting.dashboard.calls"}
                               << QStringList{"Active Calls", "Live Channels"} << false;
        QTest::newRow("users and phone") << QStringList{"reporting.dashboard.users", "phone"}
                                         << QStringList{"Team Overview"} << true;
        // "phone" brings the status card but no section, which shows that the card does not depend
        // on the dashboard rights.
        QTest::newRow("none") << QStringList{"phone"} << QStringList{} << true;
        // Neither a difference in letter case nor a leading space is forgiven: the first name
        // shows no section and the second no status card.
        QTest::newRow("names compared exactly")
            << QStringList{"Reporting.Dashboard.Calls", " phone"} << QStringList{} << false;
    }
    void sectionsFollowThePermissions() {
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, sections);
        QFETCH(bool, statusCard);
        // Has to come before the Overview below, whose constructor loads the rights and waits for
        // them.
        grant(permissions);
        Overview overview;
        QCOMPARE(overview.page()->sectionTitles(), sections);
        QCOMPARE(overview.page()->showsStatusCard(), statusCard);
    }

    // The right to the statistic blocks is not enough for the outbound section. When its totals
    // are absent from the answer that section drops out, while Call Statistics stays.
    void outboundNeedsItsTotals() {
        Json answer = DashboardFeed::largeAnswer(3, 1);
        answer["data"].erase("out_performance_total");
        // "custom" serves the given answer to every dashboard request until the scenario is set
        // again, so repeated refreshes get the same figures.
        server_.setDashboardScenario(QStringLiteral("acme"), "custom", answer);
        grant({"reporting.dashboard.blocks"});
        Overview overview;
        QCOMPARE(overview.page()->sectionTitles(), QStringList{"Call Statistics"});
    }

    void gridsAndHeaderFollowTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("extensionColumn");
        // The rows stand around the changes: the refresh button appears between 900 and 1000, two
        // columns turn to four between 1000 and 1001, and the extension column comes between 1200
        // and 1300. With four columns the card ratio grows from 1.4 to 1.6 and then to 1.8.
        QTest::newRow("900") << 900 << 2 << 1.8 << false << false;
        QTest::newRow("1000") << 1000 << 2 << 1.8 << true << false;
        QTest::newRow("1001") << 1001 << 4 << 1.4 << true << false;
        QTest::newRow("1200") << 1200 << 4 << 1.4 << true << false;
        QTest::newRow("1300") << 1300 << 4 << 1.6 << true << true;
        QTest::newRow("1500") << 1500 << 4 << 1.8 << true << true;
    }
    void gridsAndHeaderFollowTheWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        QFETCH(bool, refresh);
        QFETCH(bool, extensionColumn);
        Overview overview(width);
        // The window's layout has no margins, so the page is exactly as wide as the row says. With
        // margins, 1000 and 1001 would no longer fall on either side of the column change.
        QCOMPARE(overview.page()->width(), width);
        for (StatGrid *grid : {overview.page()->reportGrid(), overview.page()->channelsGrid()}) {
            QCOMPARE(grid->shape().columns, columns);
            const QRect first = grid->card(0)->geometry();
            QCOMPARE(grid->card(columns - 1)->geometry().top(), first.top()); // one row of `columns` cards
            // Widget sizes are whole pixels, so the ratio can only come close. A card 300 px wide
            // at 1.4 is 214 px high, which gives 1.402 and is well within 0.02.
            QVERIFY(qAbs(double(first.width()) / first.height() - ratio) < 0.02);
        }
        QCOMPARE(overview.page()->hasRefreshButton(), refresh);
        // The title size changes at the same width as the refresh button, so the one flag decides
        // both expectations.
        QCOMPARE(overview.page()->titlePixelSize(), refresh ? 36 : 28);
        QCOMPARE(overview.page()->agentTable()->table()->hasExtensionColumn(), extensionColumn);
        QCOMPARE(overview.page()->agentTable()->table()->headerTexts().contains("Extension"), extensionColumn);
    }

    void theStatusMenuOpensOnlyWhileRegistered() {
        Overview overview;
        WindowsStatusSelector *selector = overview.page()->statusSelector();
        QCOMPARE(overview.page()->connectionText(), QStringLiteral("Disconnected"));
        QCOMPARE(selector->shownName(), QStringLiteral("Available"));
        QCOMPARE(selector->shownHint(), QString());
        // While disconnected, a click must not even create the overlay, which is why both the open
        // flag and the menu pointer are checked.
        QTest::mouseClick(selector, Qt::LeftButton);
        QVERIFY(!selector->isOpen());
        QVERIFY(!selector->menu());

        sipStateManager().updateConnectionStatus(SipConnectionStatus::connected);
        overview.refresh(); // the flag is read when the page renders
        QCOMPARE(overview.page()->connectionText(), QStringLiteral("Connected"));
        QCOMPARE(selector->shownHint(), QStringLiteral("Click to change"));
        QTest::mouseClick(selector, Qt::LeftButton);
        QVERIFY(selector->isOpen());
        StatusMenuOverlay *menu = selector->menu();
        QVERIFY(menu);
        QStringList names;
        // The asterisk marks the selected entry, so a single comparison covers names, order and
        // selection, and would also fail if two entries were selected.
        for (StatusMenuItem *item : menu->items())
            names << item->name() + (item->isSelected() ? "*" : "");
        QCOMPARE(names, (QStringList{"Available*", "Break", "Meeting", "Offline"}));
        const QRect panel = menu->panel()->geometry();
        const QPoint selectorAt = selector->mapTo(&overview.window, QPoint(0, 0));
        // Under the selector, moved back into the window when the wider menu would leave it.
        QCOMPARE(panel.left(), std::min(selectorAt.x(), overview.window.width() - panel.width()));
        QVERIFY(panel.right() < overview.window.width());
        QCOMPARE(panel.top(), selectorAt.y() + selector->height() + WindowsStatusSelector::menuGap);
        QCOMPARE(panel.width(), selector->width() + WindowsStatusSelector::menuExtraWidth);

        // Tapping the selector again closes; a third tap during the fade-out does nothing.
        QTest::mouseClick(selector, Qt::LeftButton);
        QVERIFY(!selector->isOpen());
        QVERIFY(selector->isClosing());
        QTest::mouseClick(selector, Qt::LeftButton);
        QVERIFY(!selector->isOpen());
        // The next tap counts only once the fade-out is over, so the test waits for it before
        // opening the menu again.
        QTRY_VERIFY(!selector->isClosing());

        QTest::mouseClick(selector, Qt::LeftButton);
        QTRY_VERIFY(selector->menu());
        QTest::mouseClick(selector->menu()->items().at(1), Qt::LeftButton); // "Break"
        QVERIFY(!selector->isOpen());
        // The new name is waited for with the network timeout instead of being expected right
        // after the click.
        QTRY_COMPARE_WITH_TIMEOUT(selector->shownName(), QStringLiteral("Break"), networkWaitMs);
        // The choice is also kept in the preferences, as a number and not as the name shown.
        QCOMPARE(SharedPref::preferences().getInt(QStringLiteral("currentStatus")), std::optional<int64_t>(1));
    }

    void aCallInProgressHidesTheConnectionCard() {
        Overview overview;
        QVERIFY(overview.page()->showsStatusCard());
        sipStateManager().updateCallState(UnifiedCallState::active, CallDirection::incoming);
        // The desktop page looks at the call state when it renders, so each change needs a refresh
        // before the card is checked. The phone's view follows the same state without one.
        overview.refresh();
        QVERIFY(!overview.page()->showsStatusCard());
        sipStateManager().updateCallState(UnifiedCallState::ended);
        overview.refresh();
        QVERIFY(overview.page()->showsStatusCard());
    }

    void theActiveCallsHeaderCountsTheChannels_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("one") << 1 << "1 Active Call"
                             << "Live call monitoring";
        QTest::newRow("three") << 3 << "3 Active Calls"
                               << "Live call monitoring";
        QTest::newRow("none") << 0 << "0 Active Calls"
                              << "No active calls at the moment";
        // A count of -1 stands for an answer without a channel list at all. It must look the same
        // as an empty list.
        QTest::newRow("no list") << -1 << "0 Active Calls"
                                 << "No active calls at the moment";
    }
    void theActiveCallsHeaderCountsTheChannels() {
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // The generator needs a count of zero or more, so -1 is raised to 0 here and the list is
        // then removed from the answer.
        Json answer = DashboardFeed::largeAnswer(2, std::max(count, 0));
        if (count < 0)
            answer["data"]["channels"].erase("channels");
        server_.setDashboardScenario(QStringLiteral("acme"), "custom", answer);
        Overview overview;
        ActiveCallsCard *card = overview.page()->activeCalls();
        QCOMPARE(card->headerTitle(), title);
        QCOMPARE(card->headerSubtitle(), subtitle);
        QCOMPARE(card->showsLive(), count > 0);
        QCOMPARE(int(card->list()->channels().size()), std::max(count, 0));
    }

    void liveCallCardsShowTheChannel_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("showCid");
        QTest::addColumn<QStringList>("texts");
        // A row's texts come in a fixed order: number, direction, extension, line, duration,
        // status and, for a call that is up, Spy. Direction and status keep the server's letter
        // case, yet "UP" and "up" both count as up.
        QTest::newRow("up, inbound in capitals")
            << R"({"CallerIDNum": "555123", "extension": "1002", "lineNumber": "4", "direction": "INBOUND",
                   "status": "UP", "duration": "00:01:02"})"
            << true << QStringList{"555123", "INBOUND", "Ext: 1002", "Line: 4", "00:01:02", "UP", "Spy"};
        QTest::newRow("ringing: no Spy") << R"({"CallerIDNum": "555123", "extension": "1002", "status": "Ringing"})"
                                         << true << QStringList{"555123",    "N/A",      "Ext: 1002",
                                                                "Line: N/A", "00:00:00", "Ringing"};
        // Fields the server leaves out get a placeholder of their own, and a channel with none of
        // them still makes a row. Without a status there is no Spy.
        QTest::newRow("nothing known") << "{}" << true
                                       << QStringList{"Unknown", "N/A", "Ext: N/A", "Line: N/A", "00:00:00", "N/A"};
        // Hiding numbers masks the caller's number only: the extension stays readable and Spy is
        // still offered.
        QTest::newRow("numbers hidden") << R"({"CallerIDNum": "555123", "extension": "1002", "status": "up"})" << false
                                        << QStringList{"••••••",   "N/A", "Ext: 1002", "Line: N/A",
                                                       "00:00:00", "up",  "Spy"};
    }
    void liveCallCardsShowTheChannel() {
        QFETCH(QString, channel);
        QFETCH(bool, showCid);
        QFETCH(QStringList, texts);
        // Overrides the true that init() stored, and must be in place before the overview renders
        // its rows.
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), showCid));
        server_.setDashboardScenario(
            QStringLiteral("acme"), "custom",
            Json::parse(answerWithChannels(Json::array({Json::parse(channel.toStdString())})).toStdString()));
        Overview overview;
        QStringList shown = overview.page()->activeCalls()->list()->rowTexts(0);
        for (QString &text : shown)
            text = withoutIsolates(text); // numbers are isolated to read left to right in Arabic
        QCOMPARE(shown, texts);
    }

    // The direction chip stands beside the number wherever the row has room for it: the number gives way first,
    // whole where both fit and cut after its first digits where they do not, its whole under the pointer.
    // Widths from a 1280-px window with the phone panel open to a 1920-px one, in both directions.
    void liveCallNumbersGiveWayToTheDirection_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("numberWhole");
        // Twelve rows. The number is expected to be cut at 640 and 700 px and to be whole from 760
        // px up, in both languages.
        for (const char *language : {"en", "ar"})
            for (const int width : {640, 700, 760, 860, 1000, 1340})
                QTest::addRow("%s, %d px", language, width) << QString::fromLatin1(language) << width << (width > 700);
    }
    void liveCallNumbersGiveWayToTheDirection() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, numberWhole);
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), true));
        const QString number = QStringLiteral("+971556667788");
        server_.setDashboardScenario(QStringLiteral("acme"), "custom",
                                     Json::parse(answerWithChannels(Json::array({Json::parse(
                                                                        R"({"CallerIDNum": "+971556667788",
                                                                            "extension": "1002", "lineNumber": "4",
                                                                            "direction": "outbound", "status": "Up",
                                                                            "duration": "01:02:03"})")}))
                                                     .toStdString()));
        Overview overview(width, language);
        ActiveCallList *list = overview.page()->activeCalls()->list();
        QVERIFY(list->isVisible());
        QVERIFY(list->showsDirection(0));
        // The isolates that keep the digits reading left to right are stripped first; otherwise
        // they would upset the length and prefix checks below.
        const QString shown = withoutIsolates(list->shownNumber(0));
        const ActiveCallList::RowParts parts = list->rowParts(0);
        // Holds for both outcomes, cut or whole: the number never runs into the direction chip.
        QVERIFY(!parts.number.intersects(parts.direction));
        if (numberWhole) {
            QCOMPARE(shown, number);
            return;
        }
        // At least four characters must remain before the ellipsis. "+971…" has five and passes,
        // as the number starts with "+971"; "+97…" has four and fails.
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() > 4 && number.startsWith(shown.chopped(1)),
                 qPrintable(shown));
        const QPoint at = parts.number.center();
        // The tooltip event is sent straight to the list, so the test needs neither a real pointer
        // nor the hover delay.
        QHelpEvent hover(QEvent::ToolTip, at, list->mapToGlobal(at));
        QCoreApplication::sendEvent(list, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(withoutIsolates(QToolTip::text()), number);
        // The tooltip belongs to the whole application and other tests read it too, so it is
        // dismissed here.
        QToolTip::hideText();
    }

    // Without a column of its own the extension stands on its own line under the agent's name, each line elided
    // on its own; with the column it stands there. A long name and a short one, in both directions.
    void agentNameAndExtensionKeepTheirOwnLines_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        for (const char *language : {"en", "ar"})
            for (const int width : {1000, 1200, 1440})
                for (const char *name : {"Ana", "Maximiliana Alexandra Konstantinopoulou-Vanderbilt of Support"})
                    QTest::addRow("%s, %d px, %s", language, width, name)
                        << QString::fromLatin1(language) << width << QString::fromLatin1(name);
    }
    void agentNameAndExtensionKeepTheirOwnLines() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QString, name);
        Json answer = DashboardFeed::largeAnswer(2, 0);
        // Only the first agent gets the name under test. The second keeps the generated one, so a
        // normal row is checked next to the changed one.
        answer["data"]["offered_completed_missed"]["agents"].begin().value()["agent_name"] = name.toStdString();
        server_.setDashboardScenario(QStringLiteral("acme"), "custom", answer);
        Overview overview(width, language);
        const AgentTableView *table = overview.page()->agentTable()->table();
        QCOMPARE(table->rowCount(), 2);
        for (int row = 0; row < table->rowCount(); ++row) {
            // Rows are drawn by the table and are not widgets, so a row's box is worked out from
            // the header height and the row number.
            const QRectF rowBox(0, AgentTableView::headerHeight + row * AgentTableView::rowHeight, table->width(),
                                AgentTableView::rowHeight);
            const QRectF nameBox = table->nameRect(row);
            const QRectF extensionBox = table->extensionRect(row);
            QVERIFY(!nameBox.isEmpty() && !extensionBox.isEmpty());
            // Rectangles that only touch do not intersect, so the two lines of text may stand
            // directly against each other. The message prints both boxes, since the coordinates
            // are what tells which line has strayed.
            QVERIFY2(!nameBox.intersects(extensionBox),
                     qPrintable(QStringLiteral("row %1: name %2,%3 %4x%5 over extension %6,%7 %8x%9")
                                    .arg(row)
                                    .arg(nameBox.x())
                                    .arg(nameBox.y())
                                    .arg(nameBox.width())
                                    .arg(nameBox.height())
                                    .arg(extensionBox.x())
                                    .arg(extensionBox.y())
                                    .arg(extensionBox.width())
                                    .arg(extensionBox.height())));
            QVERIFY(rowBox.contains(nameBox) && rowBox.contains(extensionBox));
            // Elided within the agent's column (24 px in, 3 parts of 8, or of 6 without the extension's column):
            // the long name leaves the columns after it alone.
            const qreal agentColumnEnd = 24 + (table->width() - 48.0) * 3 / (table->hasExtensionColumn() ? 8 : 6);
            // In Arabic the table is mirrored, so the same width is measured from the right edge:
            // for 848 px and an end at 324 the name may not begin left of 524.
            if (language == QLatin1String("ar"))
                QVERIFY(nameBox.left() >= table->width() - agentColumnEnd);
            else
                QVERIFY(nameBox.right() <= agentColumnEnd);
        }
    }

    // Spy asks the hub to listen in, or says why not; on an account without "phone", or without a
    // registered phone, the button says so under the pointer and a tap asks nothing.
    void spyTapsAskTheHubOrSayWhyNot_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("tip");
        // A complete channel that is up, shared by the rows whose outcome depends on the phone or
        // the account and not on the call's data.
        const char *up = R"({"CallerIDNum": "555123", "extension": "1002", "lineNumber": "4",
                             "status": "Up", "direction": "inbound"})";
        QTest::newRow("requested") << up << false << true << true << QString() << QString();
        QTest::newRow("no caller number") << R"({"extension": "1002", "status": "Up"})" << false << true << true
                                          << "Cannot spy: missing extension or caller number" << QString();
        // An empty extension is refused with the same words as an absent caller number.
        QTest::newRow("empty extension") << R"({"CallerIDNum": "555123", "extension": "", "status": "Up"})" << false
                                         << true << true << "Cannot spy: missing extension or caller number"
                                         << QString();
        QTest::newRow("already spying") << R"({"CallerIDNum": "555123", "extension": "1002", "status": "Up"})" << true
                                        << true << true << "Already spying on a call" << QString();
        // In this row and the next the button explains itself by its tooltip: the tap shows no
        // message bar and raises no start event.
        QTest::newRow("phone not registered") << up << false << false << true << QString() << "Phone not registered";
        QTest::newRow("no phone on this account")
            << up << false << true << false << QString() << "No phone on this account";
    }
    void spyTapsAskTheHubOrSayWhyNot() {
        QFETCH(QString, channel);
        QFETCH(bool, busy);
        QFETCH(bool, registered);
        QFETCH(bool, phone);
        QFETCH(QString, bar);
        // The answer, rights, Spy state and registration are all set before the window is built,
        // so the first render already sees them and no refresh is needed.
        server_.setDashboardScenario(
            QStringLiteral("acme"), "custom",
            Json::parse(answerWithChannels(Json::array({Json::parse(channel.toStdString())})).toStdString()));
        grant(phone ? allDashboard + QStringList{"phone"} : allDashboard);
        if (busy)
            spyCallService().updateState(SpyState{SpyPhase::active, SpyTarget{"777", "1009", "inbound", "777|1009|1"}});
        if (registered)
            sipStateManager().updateConnectionStatus(SipConnectionStatus::connected);
        Overview overview;
        // Made after the overview, so that events raised by the set-up or by the first render are
        // not counted as results of the tap.
        QSignalSpy events(&spyCallService(), &SpyCallService::eventRaised);
        ActiveCallList *list = overview.page()->activeCalls()->list();
        // The list can lie below the visible part of the page. The Spy button is an area drawn by
        // the list, not a widget, so both hover and click go to the list at the centre of that
        // area.
        overview.page()->scrollArea()->ensureWidgetVisible(list);
        const QPoint spy = list->spyButtonRect(0).center();
        QHelpEvent hover(QEvent::ToolTip, spy, list->mapToGlobal(spy));
        QCoreApplication::sendEvent(list, &hover);
        // With no tooltip showing, an empty string is compared, which matches the rows that expect
        // none.
        QTEST(QToolTip::isVisible() ? QToolTip::text() : QString(), "tip");
        QToolTip::hideText();
        QTest::mouseClick(list, Qt::LeftButton, {}, list->spyButtonRect(0).center());
        MessageBarArea *bars = overview.screen->messageBars();
        QCOMPARE(bars->isShowingBar() ? bars->text() : QString(), bar);
        // Keeps the start events only, as the same signal carries other types too, such as
        // stopRequested.
        const QList<SpyCallEvent> starts = [&events] {
            QList<SpyCallEvent> out;
            for (const QList<QVariant> &event : events)
                if (event.at(0).value<SpyCallEvent>().type == SpyEventType::start)
                    out << event.at(0).value<SpyCallEvent>();
            return out;
        }();
        // One start is expected only when no refusal is shown, the phone is registered and the
        // account has "phone"; in every other row there must be none.
        QCOMPARE(starts.size(), bar.isEmpty() && registered && phone ? 1 : 0);
        if (starts.size() == 1)
            QCOMPARE(*starts.first().target, (SpyTarget{"555123", "1002", "inbound", "555123|1002|4"}));
    }

    // After a refresh the hub learns which calls are still in the answer. When the call being
    // spied on is no longer among them, it raises one request to stop.
    void theHubHearsWhichCallsAreStillLive() {
        // The answer given at first holds an extra call under liveCallKey(); the one fetched by
        // the refresh below no longer does.
        server_.setDashboardScenario(QStringLiteral("acme"), "live");
        const QString liveKey = QString::fromStdString(DashboardFeed::liveCallKey());
        Overview overview;
        QVERIFY(overview.page()->activeCalls()->list()->channels().size() == 4); // the extra call is up
        // The key ties this active Spy to the extra call. With another key its disappearance would
        // not be what ends the Spy.
        spyCallService().updateState(
            SpyState{SpyPhase::active, SpyTarget{"+962790000777", "1001", "inbound", liveKey}});
        QSignalSpy events(&spyCallService(), &SpyCallService::eventRaised);
        overview.refresh(); // the call has ended
        QTRY_COMPARE(events.count(), 1);
        QCOMPARE(events.at(0).at(0).value<SpyCallEvent>().type, SpyEventType::stopRequested);
    }

    // A refresh whose figures are as they were repaints none of the statistic cards, live calls or agent rows;
    // a changed agent repaints the agent rows.
    void aRefreshWithTheSameFiguresRepaintsNothing() {
        // A ringing call: no Spy button, whose glow repaints its row on its own.
        Json answer = Json::parse(
            answerWithChannels(
                Json::array({Json{{"CallerIDNum", "555123"}, {"extension", "1002"}, {"status", "Ringing"}}}))
                .toStdString());
        server_.setDashboardScenario(QStringLiteral("acme"), "custom", answer);
        Overview overview;
        // Widgets outside the scroll area's visible part get no paint events, so their zero counts
        // would prove nothing. The height brings all of them into view.
        overview.window.resize(1440, 3200); // every section in view
        QTRY_VERIFY(overview.page()->agentTable()->table()->rowCount() > 0);
        QList<QWidget *> figures{overview.page()->activeCalls()->list(), overview.page()->agentTable()->table()};
        for (WindowsStatCard *card : overview.page()->findChildren<WindowsStatCard *>())
            figures << card;
        // The call list, the agent table and twelve statistic cards. The fixed number makes sure
        // the search for cards has found them, as an empty result would make the last loop pass
        // for nothing.
        QCOMPARE(figures.size(), 2 + 12);
        // The entrance over, and what the new size left to paint painted now.
        QTRY_VERIFY(!overview.page()->scrollArea()->graphicsEffect());
        // Waiting layout requests are carried out and then painted at once. Otherwise this
        // leftover work would be counted against the refresh.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        overview.window.repaint();
        for (QWidget *widget : figures)
            QVERIFY(!widget->visibleRegion().isEmpty());
        OverviewPaintCounter counter(figures);
        overview.refresh();
        // Changes the status of one agent and nothing else, so the agent table alone has a reason
        // to paint after the second refresh.
        answer["data"]["offered_completed_missed"]["agents"].begin().value()["status"]["status"] = "busy";
        server_.setDashboardScenario(QStringLiteral("acme"), "custom", answer);
        overview.refresh();
        QTRY_VERIFY(counter.paints(overview.page()->agentTable()->table()) > 0);
        // All but index 1, the agent table: mid(0, 1) is the call list and mid(2) the twelve
        // cards. Their counts run over both refreshes and must still be zero.
        for (QWidget *widget : figures.mid(0, 1) + figures.mid(2))
            QCOMPARE(counter.paints(widget), 0);
    }

    void aFailedRefreshKeepsThePageWithANote() {
        Overview overview;
        const QStringList sections = overview.page()->sectionTitles();
        // The markup in the message is deliberate: text from the server has to appear with its
        // tags as plain characters.
        answerOnce(500, QByteArray(R"({"message": "<b>down</b>"})"));
        overview.refresh();
        QCOMPARE(overview.page()->sectionTitles(), sections);
        QCOMPARE(overview.page()->refreshProblem(),
                 QStringLiteral("Could not refresh: <b>down</b>. Showing the last data."));
        QCOMPARE(overview.page()->findChild<QLabel *>(QStringLiteral("refreshProblem"))->textFormat(), Qt::PlainText);
        // The fault was used up by the refresh before, so this one succeeds and must take the note
        // away.
        overview.refresh();
        QCOMPARE(overview.page()->refreshProblem(), QString());
    }

    // Off screen the overview asks the server nothing and renders nothing, over several refresh intervals of
    // the application clock; back on screen it refreshes once at once, then every interval again.
    void theRefreshPausesWhileTheOverviewIsOffScreen_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("window in the tray") << "tray";
        QTest::newRow("window minimised") << "minimised";
        QTest::newRow("page hidden in the window") << "page hidden";
    }
    void theRefreshPausesWhileTheOverviewIsOffScreen() {
        QFETCH(QString, how);
        // Declared before the overview so that the clock is already replaced when the refresh
        // cycle starts, and is still there when the overview is destroyed.
        FakeClock clock;
        Overview overview;
        // A failed check inside the Overview constructor returns only from the constructor, so the
        // test has to stop itself before it uses the screen.
        if (QTest::currentTestFailed())
            return;
        HomeCubit *cubit = overview.cubit();
        // A fetch still under way could reach the log after the count is taken and then look like
        // one sent off screen.
        QTRY_VERIFY(!cubit->isFetching());
        const int before = dashboardRequests();
        QSignalSpy renders(cubit, &CubitBase::stateChanged);

        if (how == QLatin1String("tray"))
            overview.window.hide();
        else if (how == QLatin1String("minimised"))
            overview.window.setWindowState(Qt::WindowMinimized);
        else
            overview.screen->hide();
        // Three whole intervals pass, so a cycle that was still running would have started a fetch
        // in one of them.
        for (int tick = 0; tick < 3; ++tick) {
            clock.advance(HomeCubit::defaultRefreshInterval);
            QVERIFY(!cubit->isFetching());
        }
        // The marker is answered after whatever went out before it, so once it is back a stray
        // dashboard request would be in the log.
        awaitDevServerMarker();
        QCOMPARE(dashboardRequests(), before);
        QCOMPARE(renders.count(), 0);

        if (how == QLatin1String("tray"))
            overview.window.show();
        else if (how == QLatin1String("minimised"))
            overview.window.setWindowState(Qt::WindowNoState);
        else
            overview.screen->show();
        QTRY_COMPARE_WITH_TIMEOUT(dashboardRequests(), before + 1, networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!cubit->isFetching(), networkWaitMs);
        // The wait above ends as soon as the count is reached and could miss a second request
        // close behind. The marker gives such a request time to arrive before the exact
        // comparison.
        awaitDevServerMarker();
        QCOMPARE(dashboardRequests(), before + 1); // once, not once per missed interval
        QVERIFY(!overview.page()->showsLoading());

        clock.advance(HomeCubit::defaultRefreshInterval); // and the cycle runs again
        QVERIFY(cubit->isFetching());
        QTRY_COMPARE_WITH_TIMEOUT(dashboardRequests(), before + 2, networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!cubit->isFetching(), networkWaitMs);
    }

    // A card opens its call list only where the rail offers that list: the manager's own rights hold every
    // list; a dashboard-only account's cards open nothing.
    void statisticCardsOpenTheCallLists_data() {
        QTest::addColumn<QStringList>("rights"); // empty: the manager's own
        QTest::addColumn<QStringList>("opened"); // "card=list" for each card that opens one
        // The target is the list's title, not the card's: Inbound Active leads to Answered Calls,
        // while Outbound Active leads to Outbound Calls.
        QTest::newRow("manager") << QStringList()
                                 << QStringList{"Answered Calls=Answered Calls", "Missed Calls=Missed Calls",
                                                "Inbound Active=Answered Calls", "Outbound Active=Outbound Calls"};
        QTest::newRow("dashboard only") << allDashboard << QStringList();
        QTest::newRow("dashboard and phone") << allDashboard + QStringList{"phone"} << QStringList();
        // The names of single lists open nothing unless "reporting" itself is granted as well.
        QTest::newRow("call-record names without reporting")
            << allDashboard + QStringList{"reporting.inbound", "reporting.missied"} << QStringList();
        QTest::newRow("answered and outbound, not missed")
            << allDashboard + QStringList{"reporting", "reporting.listen"}
            << QStringList{"Answered Calls=Answered Calls", "Inbound Active=Answered Calls",
                           "Outbound Active=Outbound Calls"};
    }

    void statisticCardsOpenTheCallLists() {
        QFETCH(QStringList, rights);
        // init() has already replaced the account's rights, so a null value is sent to bring back
        // its own.
        if (rights.isEmpty())
            server_.setPermissions(QStringLiteral("acme"), QStringLiteral("manager@acme.test"), DevJson(nullptr));
        else
            grant(rights);
        QFETCH(QStringList, opened);
        Overview overview;
        StatGrid *channels = overview.page()->channelsGrid();
        overview.page()->scrollArea()->ensureWidgetVisible(channels);
        QTest::mouseClick(channels->card(2), Qt::LeftButton); // "Agents On Call": no action
        QVERIFY(!overview.page()->embeddedPanel());
        for (const QString card : {"Answered Calls", "Missed Calls", "Inbound Active", "Outbound Active"}) {
            WindowsStatCard *tapped = nullptr;
            for (StatGrid *grid : {overview.page()->reportGrid(), channels}) {
                // Looks the card up by title in both grids of four, so the test does not depend on
                // the order of the cards.
                for (int index = 0; index < 4; ++index) {
                    if (grid->card(index)->data().title == card)
                        tapped = grid->card(index);
                }
            }
            QVERIFY(tapped);
            overview.page()->scrollArea()->ensureWidgetVisible(tapped);
            QTest::mouseClick(tapped, Qt::LeftButton);
            QString list;
            // The "=" is part of the comparison, so only a whole title matches. "Inbound
            // Active=Answered Calls" yields "Answered Calls"; with no matching entry the list
            // stays empty, which means the card must open nothing.
            for (const QString &entry : opened) {
                if (entry.startsWith(card + QLatin1Char('=')))
                    list = entry.section(QLatin1Char('='), 1);
            }
            EmbeddedPanel *panel = overview.page()->embeddedPanel();
            QVERIFY2((panel != nullptr) == !list.isEmpty(), qPrintable(card));
            // The pointer's shape has to agree with what a tap does: a hand only over a card that
            // opens a list.
            QCOMPARE(tapped->cursor().shape(), list.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
            if (!panel)
                continue;
            QCOMPARE(panel->title(), list);
            // The panel slides in, so its final position is waited for. While it is open the page
            // reports no sections.
            QTRY_COMPARE(panel->x(), 0);
            QVERIFY(overview.page()->sectionTitles().isEmpty());
            QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("backToDashboard")), Qt::LeftButton);
            QTRY_VERIFY(!overview.page()->embeddedPanel());
            // The dashboard must be back in full before the next card is tapped. Five holds for
            // every row, as they all include the three dashboard rights.
            QCOMPARE(overview.page()->sectionTitles().size(), 5);
        }
    }

    void loadingUntilThereIsData() {
        // A successful answer with no data. An Overview cannot be used for it, as its constructor
        // waits for the loading view to go.
        server_.setDashboardScenario(QStringLiteral("acme"), "custom", Json{{"status", true}, {"data", nullptr}});
        QWidget host;
        BottomNavigationCubit::Options quiet;
        quiet.interval = std::chrono::hours(1);
        auto *permissions = new BottomNavigationCubit(quiet, &host);
        auto *screen = new HomeScreen(&host);
        host.resize(1200, 800);
        host.show(); // the overview asks for data only while it can be seen
        // Waits until the answer itself has arrived. Without this the check below would pass
        // merely because nothing had come back yet.
        QTRY_VERIFY_WITH_TIMEOUT(screen->cubit()->state().loaded && screen->cubit()->state().loaded->dashboardResponse,
                                 networkWaitMs);
        QVERIFY(screen->page()->showsLoading());
        permissions->close();
    }

    // The loading view is for the wait alone: once the first fetch has failed, the failure stands in place of
    // "Loading Dashboard" and its line and nothing runs any more. The refresh cycle goes on, and its data
    // replaces the view.
    void aFailedFirstFetchEndsTheWait() {
        // With the clock held, no second fetch starts on its own, so the failure stays in view
        // until the test moves the time on.
        FakeClock clock;
        answerOnce(500, QByteArray(R"({"message": "down"})"));
        QWidget host;
        BottomNavigationCubit::Options quiet;
        quiet.interval = std::chrono::hours(1);
        auto *permissions = new BottomNavigationCubit(quiet, &host);
        auto *screen = new HomeScreen(&host);
        host.resize(1200, 800);
        host.show();
        auto *loading = screen->page()->findChild<DashboardLoadingView *>();
        QVERIFY(loading && loading->isVisible());
        // These checks come before the first waiting macro, so they look at the view while the
        // fetch is still out.
        QCOMPARE(loading->shownTexts(), (QStringList{"Loading Dashboard", "Preparing your call center analytics..."}));
        QVERIFY(loading->isAnimating());

        QTRY_VERIFY_WITH_TIMEOUT(!loading->problem().isEmpty(), networkWaitMs);
        QVERIFY(screen->page()->showsLoading());
        // The whole list is compared, so the failure must be the only text left, with both waiting
        // lines gone.
        QCOMPARE(loading->shownTexts(), QStringList{QStringLiteral("Could not load the dashboard: down")});
        QTRY_VERIFY(!loading->isAnimating());

        QTRY_VERIFY_WITH_TIMEOUT(!screen->cubit()->isFetching(), networkWaitMs);
        // The single fault is spent, so the fetch started by this interval gets the fixture answer
        // and the page takes the place of the loading view.
        clock.advance(HomeCubit::defaultRefreshInterval);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->page()->showsLoading(), networkWaitMs);
        permissions->close();
    }

    // A failure longer than the title's room shows whole in a box as tall as its lines; one longer than the view
    // has room for ends its last line with "…" and shows whole under the pointer.
    void aLongFailureShowsWholeOrEndsWithAnEllipsis_data() {
        QTest::addColumn<int>("sentences");
        QTest::addColumn<bool>("elided");
        QTest::newRow("a few lines") << 16 << false;
        QTest::newRow("more than the view holds") << 160 << true;
    }
    void aLongFailureShowsWholeOrEndsWithAnEllipsis() {
        QFETCH(int, sentences);
        QFETCH(bool, elided);
        FakeClock clock; // no refresh of its own replaces the failure
        QString message;
        for (int i = 1; i <= sentences; ++i)
            message += QStringLiteral("Gateway %1 did not answer the reporting service in time. ").arg(i);
        // Each sentence ends with a space. The last one is dropped, so the text can be compared
        // exactly with the lines joined together.
        message = message.trimmed();
        answerOnce(500, QByteArray::fromStdString(Json{{"message", message.toStdString()}}.dump()));
        QWidget host;
        BottomNavigationCubit::Options quiet;
        quiet.interval = std::chrono::hours(1);
        auto *permissions = new BottomNavigationCubit(quiet, &host);
        auto *screen = new HomeScreen(&host);
        // The screen fills the host, so the view's room is set by the 1280 by 800 window below;
        // the two lengths are chosen for that size.
        auto *fill = new QVBoxLayout(&host);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(screen);
        host.resize(1280, 800);
        host.show();
        auto *loading = screen->page()->findChild<DashboardLoadingView *>();
        QTRY_VERIFY_WITH_TIMEOUT(!loading->problem().isEmpty(), networkWaitMs);
        const QString problem = QStringLiteral("Could not load the dashboard: ") + message;
        QCOMPARE(loading->problem(), problem);
        const QStringList lines = loading->problemLines();
        const QRectF box = loading->problemBox();
        QVERIFY(lines.size() > 3); // more than the title's room holds
        QFont font = loading->font();
        // The lines are measured here with the view's own font at 16 px. If the view draws the
        // failure in another size, this number must change with it.
        font.setPixelSize(16);
        const QFontMetricsF metrics(font);
        // Every line drawn has its room in the box, and the box lies within the view.
        QVERIFY2(box.height() >= lines.size() * metrics.lineSpacing(),
                 qPrintable(QStringLiteral("%1 lines in %2 px").arg(lines.size()).arg(box.height())));
        QVERIFY(QRectF(loading->rect()).contains(box));
        // A line may carry the space at which it was broken. That space is not visible, so it is
        // left out of the width.
        for (const QString &line : lines)
            QVERIFY(metrics.horizontalAdvance(line.trimmed()) <= box.width());
        if (elided) {
            QVERIFY(lines.last().endsWith(QChar(0x2026)));
            // The lines before the last, joined without a separator, must be the beginning of the
            // full text. Nothing may be lost or changed where a line breaks, and only the last
            // line is cut.
            QVERIFY(problem.startsWith(lines.mid(0, lines.size() - 1).join(QString())));
            QCOMPARE(loading->toolTip(), problem);
        } else {
            QCOMPARE(lines.join(QString()), problem);
            QCOMPARE(loading->toolTip(), QString());
        }
        permissions->close();
    }

    // The phone's overview: the sections its permissions allow under the status drop-down, which a call
    // hides; a missing part of the answer shows no section.
    void compactOverviewFollowsPermissionsAndCalls_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("withReport");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("all") << allDashboard << true
                             << QStringList{"Report Overview", "Channels Overview", "Agents Overview"};
        QTest::newRow("none") << QStringList{"phone"} << true << QStringList{};
        // The right alone is not enough: with the report gone from the answer, the blocks
        // permission shows no section at all.
        QTest::newRow("blocks without report") << QStringList{"reporting.dashboard.blocks"} << false << QStringList{};
    }
    void compactOverviewFollowsPermissionsAndCalls() {
        QFETCH(QStringList, permissions);
        QFETCH(bool, withReport);
        Json answer = DashboardFeed::largeAnswer(3, 1);
        if (!withReport)
            answer["data"].erase("report");
        server_.setDashboardScenario(QStringLiteral("acme"), "custom", answer);
        grant(permissions);
        Overview overview(400, QStringLiteral("en"), true);
        MobileHomeView *view = overview.screen->compactPage();
        QVERIFY(!overview.page());
        QTEST(view->sectionTitles(), "sections");
        QVERIFY(view->statusDropdown()->isVisible());
        // No refresh follows, unlike on the desktop page: the phone's drop-down has to react to
        // the call state itself, both when the call starts and when it ends.
        sipStateManager().updateCallState(UnifiedCallState::active, CallDirection::outgoing);
        QVERIFY(!view->statusDropdown()->isVisible());
        sipStateManager().updateCallState(UnifiedCallState::ended);
        QVERIFY(view->statusDropdown()->isVisible());
    }

    // Only the whole words have colours of their own, in any letter case.
    void statusPillColours_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        const QColor blue(0x1E, 0x88, 0xE5);
        QTest::newRow("avail") << "AVAIL" << QColor(0x43, 0xA0, 0x47);
        // "avail" is matched as a whole word and not as a beginning, so "Available" gets the same
        // blue as a status that is absent.
        QTest::newRow("Available is no avail") << "Available" << blue;
        QTest::newRow("offline") << "Offline" << QColor(0x9E, 0x9E, 0x9E);
        QTest::newRow("busy") << "busy" << QColor(0xE5, 0x39, 0x35);
        QTest::newRow("paused") << "paused" << QColor(0xFB, 0x8C, 0x00);
        QTest::newRow("none") << QString() << blue;
    }
    void statusPillColours() {
        QFETCH(QString, status);
        // The row with a null string is turned into an absent value; the others are passed on as
        // text.
        QTEST(MobileHomeView::statusColor(status.isNull() ? std::nullopt : std::optional<QString>(status)), "colour");
    }

    // At a window height where the page only just fits, the page is laid out once: a theme or language change
    // with the status menu open, and the window's own resizing, keep the page and the menu as they are.
    void pageSettlesAtEveryHeight_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1000") << 1000;
        QTest::newRow("1440") << 1440;
        QTest::newRow("1500") << 1500;
    }
    void pageSettlesAtEveryHeight() {
        QFETCH(int, width);
        sipStateManager().updateConnectionStatus(SipConnectionStatus::connected);
        Overview overview(width);
        overview.refresh();
        auto *localizations = overview.window.findChild<LocalizationsScope *>();
        QVERIFY(localizations);
        WindowsStatusSelector *selector = overview.page()->statusSelector();
        QTest::mouseClick(selector, Qt::LeftButton);
        QVERIFY(selector->isOpen());
        // Taken with the menu already open, so opening it is not part of what changes during the
        // loop.
        const int fits = overview.page()->scrollArea()->widget()->sizeHint().height();
        // Goes through the heights around the point where the page starts to need scrolling. For a
        // page 1200 px high these are 1184, 1186 and so on to 1216, 17 heights in all.
        for (int height = fits - 16; height <= fits + 16; height += 2) {
            overview.window.resize(width, height);
            QCoreApplication::processEvents();
            // Dark first and light last, so the window ends up in the theme that the other tests
            // expect.
            for (bool dark : {true, false}) {
                ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
                QCoreApplication::processEvents();
            }
            // Ends with English, which the names compared after the loop rely on. Locale and
            // layout direction are separate settings, so both are changed at each step.
            for (const char *language : {"ar", "en"}) {
                localizations->setLocale(AppLocale::fromName(QString::fromLatin1(language)));
                QGuiApplication::setLayoutDirection(localizations->isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
                QCoreApplication::processEvents();
            }
        }
        QVERIFY(selector->isOpen());
        // The overlay is asked for again after all the changes instead of being held across them,
        // and is tested for null before use.
        StatusMenuOverlay *menu = selector->menu();
        QVERIFY(menu && menu->isVisible());
        QStringList names;
        for (StatusMenuItem *item : menu->items())
            names << item->name();
        QCOMPARE(names, (QStringList{"Available", "Break", "Meeting", "Offline"}));
        for (StatusMenuItem *item : menu->items())
            QVERIFY(item->isVisible());
    }

    // Renders the overview for a look at it: KIVORA_OVERVIEW_SHOTS names the folder.
    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        // Twelve pictures' worth of rows: three widths, two themes and two languages.
        for (int width : {400, 1000, 1500})
            for (bool dark : {false, true})
                for (const char *language : {"en", "ar"})
                    QTest::addRow("%d-%s-%s", width, dark ? "dark" : "light", language)
                        << width << dark << QString::fromLatin1(language);
    }
    void screenshots() {
        // Without the variable the rows are skipped, so an ordinary run writes no files.
        const QString folder = qEnvironmentVariable("KIVORA_OVERVIEW_SHOTS");
        if (folder.isEmpty())
            QSKIP("set KIVORA_OVERVIEW_SHOTS to a folder to render the overview");
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QDir().mkpath(folder);
        ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
        sipStateManager().updateConnectionStatus(SipConnectionStatus::connected);
        // Only the 400-px row comes here. It renders the phone's view, which is built by passing
        // true for compact.
        if (width < 500) {
            Overview overview(width, language, true);
            overview.screen->compactPage()->setAgentsExpanded(true);
            overview.window.resize(width, 1400);
            QTest::qWait(100);
            QVERIFY(overview.window.grab().save(
                QStringLiteral("%1/mobile-overview-%2-%3.png").arg(folder, dark ? "dark" : "light", language)));
            // The theme is process-wide, so it goes back to light before this early return as well
            // as at the end.
            ThemeApplier::apply(TAppTheme::lightTheme());
            return;
        }
        Overview overview(width, language);
        overview.refresh();
        QTest::qWait(900); // the entrance and the first pulse
        auto *scroll = overview.page()->scrollArea();
        QWidget *content = scroll->widget();
        // The window grows to the height of its content, so that the whole page fits in one
        // picture, but to no more than 2600 px.
        overview.window.resize(width, std::min(content->sizeHint().height(), 2600));
        QTest::qWait(100);
        // A dark English page of 1000 px becomes overview-1000-dark-en.png, and the one with the
        // menu open overview-1000-dark-en-menu.png.
        const QString name =
            QStringLiteral("%1/overview-%2-%3-%4").arg(folder).arg(width).arg(dark ? "dark" : "light", language);
        QVERIFY(overview.window.grab().save(name + QStringLiteral(".png")));
        WindowsStatusSelector *selector = overview.page()->statusSelector();
        QTest::mouseClick(selector, Qt::LeftButton);
        // Gives the menu time to finish appearing before the second picture is taken.
        QTest::qWait(300);
        QVERIFY(overview.window.grab().save(name + QStringLiteral("-menu.png")));
        ThemeApplier::apply(TAppTheme::lightTheme());
    }
};

// Supplies main() with a QApplication and runs the private slots. The .moc include after it is
// needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(OverviewTest)
#include "test_overview.moc"
