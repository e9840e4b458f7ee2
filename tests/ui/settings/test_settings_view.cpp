/*
 * Drives the settings panel through real widgets and checks both what it shows and what it leaves
 * in the preference store, the window and the local server. Before each test function and data
 * row, init() makes a new store, resets the app mode and signs in over HTTP. The test then adjusts
 * preferences or permissions, and openSettings() builds the application's root view or reuses the
 * row's existing one. That order matters, because language, theme, permissions and app mode are
 * set before the view that reads them exists. cleanup() then takes the widgets down, while the
 * server and the application-data folder last for the whole run.
 */
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/windows_phone_only_view.h"
#include "Features/settings_feature/data/settings_service.h"
#include "Features/settings_feature/logic/settings_cubit.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/logs_viewer_dialog.h"
#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/app/app_paths.h"
#include "core/app/startup_hooks.h"
#include "core/di/injection_container.h"
#include "core/locale/locale_cubit.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/routing/app_router.h"
#include "core/routing/navigator.h"
#include "core/services/session_hooks.h"
#include "core/services/session_manager.h"
#include "core/services/shared_pref.h"
#include "core/shell/app_wiring.h"
#include "core/shell/window_manager.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/message_bar_area.h"
#include "dev_server.h"
#include "services/error_log_service.h"
#include "settings_test_support.h"
#include "support/test_metatypes.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include "core/utils/bidi_text.h"
#include "core/widgets/modal_barrier.h"
#include "support/glyph_check.h"
#include "support/label_fit.h"
#include "support/scaled_run.h"
#include "support/screen_test.h"
#include "support/wheel_turn.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <QtTest>

using server_test::await;

namespace {

using screen_test::networkWaitMs;

// Fetches the store on each call and keeps no reference, as init() opens a fresh store before each
// row.
SharedPref &prefs() { return SharedPref::preferences(); }

// The application-support folder (log and crash folders) in a fresh temporary folder.
class TemporaryAppData {
public:
    // The folder member is built before this body runs, so its path already exists here. On Linux,
    // QStandardPaths takes its data root from XDG_DATA_HOME, so this has to happen before anything
    // opens a log or crash folder.
    TemporaryAppData() {
        AppPaths::applyApplicationIdentity();
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    }
    QString crashFolder() const { return AppPaths::crashDirectory(); }

private:
    // QTemporaryDir deletes its folder on destruction, so the object has to outlive whatever
    // writes logs or dumps into it. The test class therefore holds it for the whole run, not for
    // one row.
    QTemporaryDir dir_;
};

// Replaces whatever the file held. The checks return from this helper only: QtTest records the
// failure, but the calling test carries on with its next statement. The file closes when the
// helper returns, so the bytes are written out before the application reads them.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What the label says; the isolates that keep a value left to right show nothing.
QString settingsLabelText(const QWidget *root, const char *name) {
    // The search is recursive, so root may be the whole view or a single card. A missing label
    // reads as an empty string, and a comparison with real text then fails with a message instead
    // of crashing.
    const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? withoutIsolates(label->text()) : QString();
}

// The switches share the object name "switch", so the card has to be found first. A null result
// means the card or its switch is not there; the compact-mode test uses that as its sign that the
// option is not offered.
QAbstractButton *switchOf(const QWidget *view, const QString &card) {
    QWidget *frame = view->findChild<QWidget *>(card);
    return frame ? frame->findChild<QAbstractButton *>(QStringLiteral("switch")) : nullptr;
}

} // namespace

// The settings as the agent reaches them: the application's root view, the workspace route and its
// settings section, over the local server and a preference store of the test's own.
class SettingsViewTest : public QObject {
    Q_OBJECT

    DevServer server_;
    // Zero until initTestCase() has the server listening; signIn() builds its address from it.
    quint16 port_ = 0;
    std::unique_ptr<TemporaryAppData> appData_;
    // Holds the current row's preference store. Assigning a new folder deletes the previous one
    // with its contents.
    std::unique_ptr<QTemporaryDir> dir_;
    // Owns the host window, while root_ below is a bare pointer that cleanup() deletes by hand.
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    // Null means that no root view has been built for this row yet; openSettings() decides by it
    // whether to build one.
    ZambrelApp *root_ = nullptr;
    // Kept so that the sign-out test can compare it with the Authorization header the server
    // received.
    QString token_;

    // Signs in over HTTP without the login page, then stores by hand the session keys the tests
    // need. A separate client makes the request, so the shared client gets its token only at the
    // end, once the token is known.
    void signIn(const QString &email, const QString &password) {
        HttpClient plain;
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", email.toStdString()}, {"password", password.toStdString()}}));
        token_ = QString::fromStdString(login.json()["data"]["access_token"].get<std::string>());
        await(prefs().setString(QStringLiteral("accessToken"), token_));
        await(prefs().setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        await(prefs().setString(QStringLiteral("firstName"), QStringLiteral("Lina")));
        // Lower case matters here: the profile has to show the name as stored, "Lina haddad", yet
        // give the initials as "LH".
        await(prefs().setString(QStringLiteral("lastName"), QStringLiteral("haddad")));
        await(prefs().setString(QStringLiteral("sipExtension"), QStringLiteral("1001")));
        await(prefs().setString(QStringLiteral("email"), QStringLiteral("agent@acme.test")));
        // The shared client carries the token apart from the stored copy. Sign-out has to drop
        // both, and its test checks each.
        HttpClientFactory::setAuthorizationHeader(token_);
    }

    // Sets the permissions on the server for the one test account. Call it before openSettings(),
    // so that the root view loads the new set.
    void grant(const QStringList &permissions) {
        DevJson names = DevJson::array();
        for (const QString &name : permissions)
            names.push_back(name.toStdString());
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), names);
    }

    // The root view on the workspace route, with the settings section open.
    CompactSettingsView *openSettings(QSize size = {1440, 1000}) {
        // A second call within a row reopens the settings in the same running application, and its
        // size argument is then ignored. A test that needs another width builds root_ itself
        // first.
        if (!root_) {
            root_ = settings_test::showRootView(window_, windowManager_, size, QStringLiteral("/home"));
        }
        DashboardLayoutScreen *dashboard = nullptr;
        WindowsPhoneOnlyView *phoneOnly = nullptr;
        // The QTRY macros contain a bare return, which does not compile in a function that returns
        // a value, so the wait sits in a void lambda. A timeout leaves only the lambda, so the
        // code below still has to cope with both pointers being null.
        [&] {
            // The app mode decides which of the two screens appears, and the first one found ends
            // the wait. When the dashboard is found the second search is skipped, so phoneOnly
            // stays null.
            QTRY_VERIFY_WITH_TIMEOUT((dashboard = root_->findChild<DashboardLayoutScreen *>()) ||
                                         (phoneOnly = root_->findChild<WindowsPhoneOnlyView *>()),
                                     networkWaitMs);
        }();
        if (dashboard) {
            dashboard->sections()->openLanding(); // away first, so the settings view is a new one
            // Here emit is a method of the section object. With Qt's emit keyword macro defined,
            // the name would vanish and the line would not compile, so this code has to keep to
            // Q_EMIT and Q_SLOTS.
            dashboard->sections()->emit(DashboardSection::settings);
        } else if (phoneOnly && !phoneOnly->showSettings()) {
            // Its settings button comes with its content, once the permissions are in.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(!phoneOnly->isLoading(), networkWaitMs); }();
            // Reached only when showSettings() was false, since toggling an open panel would close
            // it.
            phoneOnly->toggleSettings();
        }
        CompactSettingsView *view = nullptr;
        // Returns null if no view appears before the default timeout, in which case the failure is
        // already recorded.
        [&] { QTRY_VERIFY((view = root_->findChild<CompactSettingsView *>())); }();
        return view;
    }

    void closeSettings(CompactSettingsView *view) {
        // QPointer turns null when the widget is destroyed, so the wait below ends at the real
        // deletion and not just at hiding. Afterwards the caller's own pointer is dangling and has
        // to be replaced with the result of a new openSettings().
        QPointer<CompactSettingsView> closing(view);
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("settingsClose")), Qt::LeftButton);
        QTRY_VERIFY(!closing);
    }

    // Tabs count from 0: profile, facilities, shortcuts, appearance, about. The selected index has
    // to change within the click itself, but a rebuilt header and tab bar show only on a queued
    // call, so tests that need those wait for them.
    void clickTab(CompactSettingsView *view, int index) {
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("settingsTab:%1").arg(index)),
                          Qt::LeftButton);
        QCOMPARE(view->selectedTab(), index);
    }

    // A picture that cannot be saved fails the test too.
    void save(const QString &name) { QVERIFY(settings_test::saveScreenshot(window_.get(), name)); }

private Q_SLOTS:
    void initTestCase() {
        // Comes first because the log service opened on the next line has to find its folder
        // inside the temporary data directory, not in the user's own.
        appData_ = std::make_unique<TemporaryAppData>();
        await(ErrorLogService::instance().open());
        port_ = settings_test::startServerAndShell(server_, windowManager_);
        QVERIFY(port_ != 0);
        // This store serves only the injector set-up below; init() replaces it before the first
        // test.
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        await(setupInjector()); // the registry's shared ApiService tells the server of a sign-out
    }

    // The window manager is a member of this object, so the global pointer is cleared before that
    // member is destroyed.
    void cleanupTestCase() { WindowManager::setInstance(nullptr); }

    // QtTest runs this before each test function and again before each data row, so nothing a row
    // stores reaches the next one.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        await(prefs().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
        // A row of the sign-out test leaves a fault on the server, which outlives that row.
        // Clearing it before signIn() lets the next row start with a server that answers normally.
        server_.clearFaults();
        // The default permissions matter to later checks: with them the shortcuts tab has rows for
        // leads, contacts and tickets but none for "answered".
        grant({"phone", "crm", "leads.browse", "contacts.browse", "tickets.browse"});
        signIn(QStringLiteral("agent@acme.test"), QStringLiteral("Agent#1001"));
    }

    // QtTest calls this after each row, including one that failed halfway. It may run twice in a
    // row, as it does after screenshots(): deleting a null pointer and resetting an empty window
    // do nothing.
    void cleanup() {
        // The root view goes before the window. A deleted child withdraws from its parent, whereas
        // a window deleted first would take its children along and leave root_ dangling.
        delete root_;
        root_ = nullptr;
        window_.reset();
        // The app mode is global to the process, and the compact-mode and phone-only rows change
        // it.
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
    }

    void frameAndProfileReadInEachLanguage_data() {
        QTest::addColumn<QString>("language");
        // Positions in the list are fixed: 0 title, 1 subtitle, 2 to 6 the tab labels in tab
        // order, 7 name, 8 initials, 9 extension.
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("en") << "en" << QStringList{"Settings",  "Customize your experience",
                                                   "Profile",   "Facilities",
                                                   "Shortcuts", "Appearance",
                                                   "About",     "Lina haddad",
                                                   "LH",        "Extension 1001"};
        QTest::newRow("ar") << "ar"
                            << QStringList{
                                   "الإعدادات", "تخصيص تجربتك", "الملف الشخصي", "المميزات", "Shortcuts",
                                   "المظهر",    "حول",          "Lina haddad",  "LH",       "الرقم الداخلي 1001"};
    }
    void frameAndProfileReadInEachLanguage() {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        await(prefs().setString(QStringLiteral("LOCALE"), language));
        CompactSettingsView *view = openSettings();
        QVERIFY(view);
        // Only the title is waited for. Once it reads in the right language, the other texts have
        // to be there as well, so they are compared at once.
        QTRY_COMPARE(settingsLabelText(view, "settingsTitle"), texts[0]);
        QCOMPARE(settingsLabelText(view, "settingsSubtitle"), texts[1]);
        for (int tab = 0; tab < CompactSettingsView::tabCount; ++tab) {
            const auto *button = view->findChild<QAbstractButton *>(QStringLiteral("settingsTab:%1").arg(tab));
            // Tab 0 is compared with texts[2], "Profile" in English, and tab 4 with texts[6],
            // "About".
            QCOMPARE(button->text(), texts[2 + tab]);
        }
        QCOMPARE(settingsLabelText(view, "profileName"), texts[7]);
        QCOMPARE(settingsLabelText(view, "profileInitials"), texts[8]);
        QCOMPARE(settingsLabelText(view, "profileExtension"), texts[9]);

        // Closed on the About tab and opened again, it starts on the Profile tab.
        clickTab(view, 4);
        closeSettings(view);
        DashboardLayoutScreen *dashboard = root_->findChild<DashboardLayoutScreen *>();
        QVERIFY(dashboard->sections()->state() != DashboardSection::settings); // overview, or where it redirects
        view = openSettings();
        QCOMPARE(view->selectedTab(), 0);
    }

    // A rebuild (another tab, another theme) puts its new header and tab bar in place of the old ones at once:
    // no frame shows both, one above the other, while the old ones wait for their deferred deletion.
    void rebuildShowsOneHeaderAtOnce_data() {
        QTest::addColumn<bool>("byTheme");
        QTest::newRow("another tab") << false;
        QTest::newRow("another theme") << true;
    }
    void rebuildShowsOneHeaderAtOnce() {
        QFETCH(bool, byTheme);
        CompactSettingsView *view = openSettings();
        // Counts the widgets of that name, including old ones still awaiting deletion.
        // isVisibleTo(view) asks whether a widget would show if the view did, so the count does
        // not depend on the window being on screen.
        const auto shown = [view](const char *name) {
            int count = 0;
            for (const QWidget *widget : view->findChildren<QWidget *>(QString::fromLatin1(name)))
                count += widget->isVisibleTo(view);
            return count;
        };
        // The test has to start from exactly one header, or a count of one afterwards would prove
        // nothing.
        QTRY_COMPARE(shown("settingsHeader"), 1);
        QTRY_COMPARE(shown("settingsTabBar"), 1);
        if (byTheme)
            ThemeApplier::apply(TAppTheme::darkTheme());
        else
            view->selectTab(3);
        // The new ones show on a queued call; the old ones would go with their deferred deletion, later.
        // Between the two no frame may show both.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // The counts are taken first and compared only after the light theme is back. A failing
        // comparison returns at once and would otherwise leave the dark theme to the tests that
        // follow.
        const int headers = shown("settingsHeader");
        const int tabBars = shown("settingsTabBar");
        ThemeApplier::apply(TAppTheme::lightTheme());
        QCOMPARE(headers, 1);
        QCOMPARE(tabBars, 1);
    }

    void eachSwitchPersistsAndShowsAfterReopening_data() {
        // The card's object name is paired with the preference key its switch writes.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("key");
        QTest::newRow("auto-copy") << "facilityAutoCopy"
                                   << "facility_auto_copy_number";
        QTest::newRow("auto-answer") << "facilityAutoAnswer"
                                     << "facility_auto_answer";
        QTest::newRow("status timer") << "facilityStatusTimer"
                                      << "facility_show_status_timer";
        QTest::newRow("always on top") << "facilityAlwaysOnTop"
                                       << "facility_always_on_top";
    }
    void eachSwitchPersistsAndShowsAfterReopening() {
        QFETCH(QString, card);
        QFETCH(QString, key);
        CompactSettingsView *view = openSettings();
        clickTab(view, 1);
        // The store is fresh, so each of these switches has to start off.
        QVERIFY(!switchOf(view, card)->isChecked());
        QTest::mouseClick(switchOf(view, card), Qt::LeftButton);
        QTRY_VERIFY(prefs().getBool(key));
        // The switch is looked up again at each poll, not held in a pointer, so the check still
        // works if the card is rebuilt after the change.
        QTRY_VERIFY(switchOf(view, card)->isChecked());
        if (key == QLatin1String("facility_always_on_top"))
            QVERIFY(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        closeSettings(view);
        view = openSettings();
        clickTab(view, 1);
        // This is a new view, so its state can only come from what was kept outside the closed
        // one. The second click then checks the way back to off.
        QVERIFY(switchOf(view, card)->isChecked());
        QTest::mouseClick(switchOf(view, card), Qt::LeftButton);
        QTRY_VERIFY(!prefs().getBool(key));
        QTRY_VERIFY(!switchOf(view, card)->isChecked());
    }

    // The stored value and the window disagree on purpose. The switch has to follow the window's
    // flag, so it shows off although the preference says true.
    void alwaysOnTopShowsTheWindowsRealState() {
        await(prefs().setBool(QStringLiteral("facility_always_on_top"), true)); // stored, window not on top
        CompactSettingsView *view = openSettings();
        clickTab(view, 1);
        QVERIFY(!window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!switchOf(view, QStringLiteral("facilityAlwaysOnTop"))->isChecked());
    }

    void lockedAutoAnswerCannotBeOperatedAndShowsBothNotes() {
        // Set before the view opens, so that the card is built in its locked state.
        await(SettingsService::instance().setAutoAnswerForced(true));
        CompactSettingsView *view = openSettings();
        clickTab(view, 1);
        QAbstractButton *locked = switchOf(view, QStringLiteral("facilityAutoAnswer"));
        QVERIFY(locked->isChecked());
        QVERIFY(!locked->isEnabled());
        QWidget *card = view->findChild<QWidget *>(QStringLiteral("facilityAutoAnswer"));
        // The search starts at the card and not at the view, so a label of the same name on
        // another card cannot match.
        QCOMPARE(settingsLabelText(card, "warning"), QStringLiteral("Calls will be answered automatically!"));
        QCOMPARE(settingsLabelText(card, "lockNote"), QStringLiteral("Managed by your company"));
        QTest::mouseClick(locked, Qt::LeftButton);
        // The switch reads on because of the company's lock alone: the user's own key is absent
        // even after a click on it.
        QVERIFY(!prefs().containPreference(QStringLiteral("facility_auto_answer")));
    }

    void compactModeNeedsPhoneAndADashboardPermission_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<bool>("offered");
        QTest::newRow("phone and crm") << QStringList{"phone", "crm", "contacts.browse"} << AppMode::phoneAndDashboard
                                       << true;
        QTest::newRow("phone and attendance")
            << QStringList{"phone", "reporting.attendance"} << AppMode::phoneAndDashboard << true;

        QTest::newRow("crm without phone") << QStringList{"crm", "contacts.browse"} << AppMode::dashboardOnly << false;
    }
    // The option needs both sides: phone with crm or with attendance reporting offers it, crm
    // without phone does not. Where it is offered, switching it on has to change the running mode,
    // store the choice and swap the root view's content.
    void compactModeNeedsPhoneAndADashboardPermission() {
        QFETCH(QStringList, permissions);
        QFETCH(AppMode, mode);
        QFETCH(bool, offered);
        grant(permissions);
        appModeNotifier().setValue(mode); // as the sign-in leaves it for these permissions
        CompactSettingsView *view = openSettings();
        QVERIFY(view);
        clickTab(view, 1);
        // Comparing the pointer with nullptr turns "is the card there" into a bool that can be
        // matched with the row's expectation.
        QTRY_COMPARE(switchOf(view, QStringLiteral("facilityCompactMode")) != nullptr, offered);
        if (!offered)
            return;
        QTest::mouseClick(switchOf(view, QStringLiteral("facilityCompactMode")), Qt::LeftButton);
        // Compared through toString() so that a failure prints the modes' names and not numbers.
        QTRY_COMPARE(toString(currentAppMode()), toString(AppMode::phoneOnly));
        QVERIFY(prefs().getBool(QStringLiteral("force_phone_only_mode")));
        QTRY_VERIFY(root_->findChild<WindowsPhoneOnlyView *>());
    }

    void shortcutHeldByAnotherPageIsDisabledAndResetClears() {
        // Contacts takes F3 before the view opens, so the other rows have to show that key as
        // taken from the start.
        await(SettingsService::instance().setNavigationShortcut(QStringLiteral("contacts"), QStringLiteral("F3")));
        CompactSettingsView *view = openSettings();
        clickTab(view, 2);
        // Finds the row first and then its selector, afresh at each call, because a change in one
        // row alters the entries of the others. It gives null for a page that has no row.
        auto selector = [view](const char *page) {
            QWidget *row = view->findChild<QWidget *>(QStringLiteral("shortcutRow:") + QLatin1String(page));
            return row ? row->findChild<QComboBox *>(QStringLiteral("shortcutSelector")) : nullptr;
        };
        QTRY_VERIFY(selector("leads") && selector("contacts") && selector("tickets"));
        QVERIFY(!selector("answered"));
        // A combo box does not tell whether an entry is enabled; the item of its model does.
        const auto *items = qobject_cast<QStandardItemModel *>(selector("leads")->model());
        // In these selectors the index equals the key's number: entry 3 is F3 and entry 5 is F5.
        QCOMPARE(selector("leads")->itemText(3), QStringLiteral("F3 (in use)"));
        QVERIFY(!items->item(3)->isEnabled());
        QCOMPARE(selector("contacts")->currentText(), QStringLiteral("F3"));

        QComboBox *leads = selector("leads");
        // Setting the index from code changes the selection but does not emit activated(), which
        // QComboBox sends only for a user's choice. The signal is therefore sent by hand.
        leads->setCurrentIndex(5);
        Q_EMIT leads->activated(5);
        QTRY_COMPARE(SettingsService::instance().getPageUsingKey(QStringLiteral("F5")).value_or(QString()),
                     QStringLiteral("leads"));
        // A choice in the leads row has to reach the tickets row without reopening the view.
        QTRY_COMPARE(selector("tickets")->itemText(5), QStringLiteral("F5 (in use)"));

        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("resetShortcuts")), Qt::LeftButton);
        // Reset has to free both keys: F3, stored before the view opened, and F5, chosen in it.
        QTRY_VERIFY(!SettingsService::instance().getPageUsingKey(QStringLiteral("F3")));
        QVERIFY(!SettingsService::instance().getPageUsingKey(QStringLiteral("F5")));
        QTRY_COMPARE(selector("contacts")->currentText(), QStringLiteral("None"));
    }

    // Each tab's label reads whole, whichever tab is selected, where the view opens on common screens: the workspace
    // (1280×800 at its scale, 1920×1080 at 1.5 and 2 times, 2560×1440 at 2 times) and the phone-only window at its
    // least width, in either language. Sizes are in logical pixels.
    void tabLabelsReadWhole_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("phoneOnly");
        // The sizes are already divided by the scale: 1920×1080 at 1.5 gives 1280×720, and at 2 it
        // gives 960×540. Six places in two languages make twelve rows.
        const struct {
            const char *scale;
            QSize size;
            bool phoneOnly;
        } places[] = {{"1", {1280, 800}, false}, {"1.5", {1280, 720}, false}, {"2", {960, 540}, false},
                      {"2", {1280, 720}, false}, {"1", {480, 700}, true},     {"2", {480, 540}, true}};
        for (const char *language : {"en", "ar"})
            for (const auto &place : places)
                QTest::addRow("%s %s %dx%d %s", place.scale, language, place.size.width(), place.size.height(),
                              place.phoneOnly ? "phone only" : "workspace")
                    << QString::fromLatin1(place.scale) << QString::fromLatin1(language) << place.size
                    << place.phoneOnly;
    }
    void tabLabelsReadWhole() {
        QFETCH(QString, scale);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, phoneOnly);
        // Qt fixes its scale factor when the application object is made, so a running process
        // cannot switch to another one. When ranElsewhere() returns true, nothing more is done for
        // the row here.
        if (scaled_run::ranElsewhere(scale, __FILE__, "tabLabelsReadWhole"))
            return;
        await(prefs().setString(QStringLiteral("LOCALE"), language));
        if (phoneOnly) {
            // With the phone permission alone and the mode set to match, openSettings() takes its
            // phone-only branch.
            grant({"phone"});
            appModeNotifier().setValue(AppMode::phoneOnly);
        }
        CompactSettingsView *view = openSettings(size);
        QVERIFY(view);
        QTRY_COMPARE(root_->localeCubit()->state().locale.languageCode, language);
        // Faults are gathered over the whole loop and reported together at the end, so one run
        // names each label that does not fit instead of stopping at the first.
        QStringList faults;
        for (int selected = 0; selected < CompactSettingsView::tabCount; ++selected) {
            view->selectTab(selected);
            // The new bar shows on a queued call, the old one goes with its deferred deletion.
            QCoreApplication::processEvents();
            // Deferred deletions are sent by hand, because until the old bar is gone findChild()
            // could return one of its buttons, which carry the same names.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Laying out one widget can post a new request to its parent, so a single pass may
            // leave the outer layouts unsettled. The passes let sizes move up before any width is
            // measured.
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QList<QWidget *> tabs;
            for (int tab = 0; tab < CompactSettingsView::tabCount; ++tab) {
                QAbstractButton *button = nullptr;
                const QString name = QStringLiteral("settingsTab:%1").arg(tab);
                // The assignment inside the condition keeps the last button found, so the lines
                // below use the one that proved visible.
                QTRY_VERIFY((button = view->findChild<QAbstractButton *>(name)) && button->isVisible());
                tabs << button;
                // The style cuts a label inside the tab's padding too: the tab is as wide as its label needs.
                if (button->width() < button->sizeHint().width())
                    faults << QStringLiteral("tab %1 selected, tab %2 \"%3\" is %4 of the %5 px it needs")
                                  .arg(selected)
                                  .arg(tab)
                                  .arg(button->text())
                                  .arg(button->width())
                                  .arg(button->sizeHint().width());
                // Inside the view, beside the others.
                const QRect box(button->mapTo(view, QPoint(0, 0)), button->size());
                // contains() asks for the whole box, so a tab that sticks out by one pixel is
                // reported.
                if (!view->rect().contains(box))
                    faults << QStringLiteral("tab %1 at %2,%3 %4x%5 leaves the view")
                                  .arg(tab)
                                  .arg(box.x())
                                  .arg(box.y())
                                  .arg(box.width())
                                  .arg(box.height());
            }
            for (const QString &cut : label_fit::cutTexts(tabs))
                faults << QStringLiteral("tab %1 selected, %2").arg(selected).arg(cut);
        }
        // The picture is saved before the verdict, so a failing row leaves one to look at.
        save(QStringLiteral("settings_tabs_%1_%2_%3x%4_%5")
                 .arg(scale, language)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(phoneOnly ? "phone_only" : "workspace"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    void appearanceStoresThemeAndLanguageAndRetranslates() {
        CompactSettingsView *view = openSettings();
        clickTab(view, 3);
        QCOMPARE(settingsLabelText(view, "themeModeText"), QStringLiteral("Light Mode"));
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("themeSwitch")), Qt::LeftButton);
        // Compared without waiting, so the mode has to be stored within the click. The theme key
        // below is given time. The two hold one choice in two forms: "dark" as text, true as a
        // bool.
        QCOMPARE(prefs().getString(QStringLiteral("mode")).value_or(QString()), QStringLiteral("dark"));
        QTRY_VERIFY(prefs().getBool(QStringLiteral("theme")));
        QTRY_COMPARE(settingsLabelText(view, "themeModeText"), QStringLiteral("Dark Mode"));

        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("languageCard:ar")), Qt::LeftButton);
        QTRY_COMPARE(prefs().getString(QStringLiteral("LOCALE")).value_or(QString()), QStringLiteral("ar"));
        // The same view pointer is used throughout, so the change of language has to retranslate
        // the open view in place and keep its selected tab.
        QTRY_COMPARE(settingsLabelText(view, "settingsTitle"), QStringLiteral("الإعدادات"));
        QCOMPARE(view->selectedTab(), 3);
        QVERIFY(view->findChild<QAbstractButton *>(QStringLiteral("languageCard:ar"))->text().contains(u"مُختار"));
        // The way back is checked as well, and it leaves the light theme, which applies to the
        // whole application, to the tests that follow.
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("languageCard:en")), Qt::LeftButton);
        QTRY_COMPARE(settingsLabelText(view, "settingsTitle"), QStringLiteral("Settings"));
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("themeSwitch")), Qt::LeftButton);
        QTRY_COMPARE(settingsLabelText(view, "themeModeText"), QStringLiteral("Light Mode"));
    }

    void logViewerShowsTheNewestLogAndFallsBackToLatin1() {
        const QString folder = ErrorLogService::instance().logFolderPath();
        QVERIFY(!folder.isEmpty());
        const QString older = folder + QStringLiteral("/kivora_log_2026-01-04.log");
        const QString newer = folder + QStringLiteral("/kivora_log_2026-01-05.log");
        // The same word in two encodings: é is the pair C3 A9 in UTF-8 and the single byte E9 in
        // Latin-1. E9 followed by a line break is not valid UTF-8, so only the fallback can read
        // the newer file.
        writeFile(older, "older entry caf\xc3\xa9\n");
        writeFile(newer, "newest entry caf\xe9\n"); // Latin-1, not UTF-8
        const QDateTime now = QDateTime::currentDateTime();
        // The application's own log of today is written as the test runs: the newer one is ahead of it.
        for (const auto &[path, age] : {std::pair{older, 3600}, std::pair{newer, -3600}}) {
            // The age is subtracted: 3600 puts the older file an hour back, and -3600 puts the
            // newer one an hour ahead of now.
            QFile file(path);
            // setFileTime() works only on an open file. ReadWrite keeps the content just written,
            // whereas WriteOnly alone would empty it.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime));
        }

        CompactSettingsView *view = openSettings();
        clickTab(view, 4);
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("viewLogs")), Qt::LeftButton);
        LogsViewerDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = view->window()->findChild<LogsViewerDialog *>()));
        QVERIFY(ModalBarrier::of(dialog)); // a card over the window, not a window of its own
        QCOMPARE(dialog->selectedFileName(), QStringLiteral("kivora_log_2026-01-05.log"));
        QCOMPARE(dialog->shownText(), QStringLiteral("newest entry café\n"));
        // Choosing a file by hand shows that the UTF-8 one is still read as UTF-8. The refresh
        // below then has to return to the newest file.
        dialog->selectLogFile(QFileInfo(older));
        QCOMPARE(dialog->shownText(), QStringLiteral("older entry café\n"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("refreshLogs")), Qt::LeftButton);
        QCOMPARE(dialog->selectedFileName(), QStringLiteral("kivora_log_2026-01-05.log"));
        dialog->close();
        // The log folder is shared by the whole run, and the newer file's time lies in the future.
        // Left behind, it would still count as the newest log in later tests.
        QFile::remove(older);
        QFile::remove(newer);
    }

    // A fortnight of daily logs is wider than the dialog: the wheel with Shift or Alt scrolls their chips sideways,
    // as it does every list that scrolls so; the plain wheel leaves them.
    void logChipsScrollSidewaysUnderShiftOrAlt_data() {
        // The modifier is carried as a plain int and turned back into Qt::KeyboardModifiers at the
        // wheel turn; 0 means no key held.
        QTest::addColumn<int>("keys");
        QTest::addColumn<bool>("sideways");
        QTest::newRow("shift") << int(Qt::ShiftModifier) << true;
        QTest::newRow("alt") << int(Qt::AltModifier) << true;
        QTest::newRow("plain") << 0 << false;
    }
    void logChipsScrollSidewaysUnderShiftOrAlt() {
        QFETCH(int, keys);
        QFETCH(bool, sideways);
        const QString folder = ErrorLogService::instance().logFolderPath();
        QVERIFY(!folder.isEmpty());
        QStringList written;
        for (int day = 1; day <= 14; ++day) {
            // The day is padded to two digits, so day 3 gives kivora_log_2026-02-03.log.
            written << folder + QStringLiteral("/kivora_log_2026-02-%1.log").arg(day, 2, 10, QLatin1Char('0'));
            writeFile(written.last(), "entry\n");
        }
        // Runs on any way out, including the early return of a failed check, so the fourteen files
        // do not reach other tests.
        const auto removed = qScopeGuard([&written] {
            for (const QString &path : written)
                QFile::remove(path);
        });
        CompactSettingsView *view = openSettings();
        clickTab(view, 4);
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("viewLogs")), Qt::LeftButton);
        LogsViewerDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = view->window()->findChild<LogsViewerDialog *>()));
        // Declared after the file guard and therefore run before it: the dialog closes first and
        // the files go next. The QPointer covers a dialog that has already been destroyed.
        const auto closed = qScopeGuard([shown = QPointer<LogsViewerDialog>(dialog)] {
            if (shown)
                shown->close();
        });
        auto *strip = dialog->findChild<QAbstractScrollArea *>(QStringLiteral("logChipStrip"));
        QVERIFY(strip);
        QScrollBar *across = strip->horizontalScrollBar();
        // A maximum above 0 means that the chips are wider than the strip. Without that the plain
        // row would pass for the wrong reason, since nothing could move.
        QTRY_VERIFY2(across->maximum() > 0, "the chips fit the dialog: nothing to scroll sideways");
        across->setValue(across->minimum());
        // The turn is vertical only, its x being 0, so a sideways move can come from nothing but
        // the modifier key. Starting at the minimum leaves room to scroll.
        wheel_turn::turnAt(strip, strip->viewport()->rect().center(), QPoint(0, -120), Qt::KeyboardModifiers(keys));
        if (sideways)
            QVERIFY(across->value() > across->minimum());
        else
            QCOMPARE(across->value(), across->minimum());
    }

    void importingFixtureDumpsShowsHowManyCameIn() {
        const QString crashes = appData_->crashFolder();
        QDir().mkpath(crashes);
        // The sizes are 1024 and 2048 bytes, together 3072, hence the "3.0 KB" expected below. Qt
        // reads two digits after a percent sign, so the marker is %10 and the zeros after it stay:
        // the names contain 090000 and 090100.
        for (int i = 0; i < 2; ++i)
            writeFile(
                crashes +
                    QStringLiteral("/kivora_native_crash_20260105_09%1000_4312.dmp").arg(i, 2, 10, QLatin1Char('0')),
                QByteArray(1024 * (i + 1), 'd'));
        CompactSettingsView *view = openSettings();
        clickTab(view, 4);
        QVERIFY(view->findChild<QWidget *>(QStringLiteral("dumpRow"))
                    ->findChild<QLabel *>(QStringLiteral("settingsInfoValue"))
                    ->text()
                    .startsWith(QStringLiteral("2 dump(s), 3.0 KB")));
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("importDumps")), Qt::LeftButton);
        QTRY_COMPARE(view->messageBar()->text(), QStringLiteral("Imported 2 Windows crash dump(s)"));
        // The second import meets the same folder and has to report nothing new, so a dump is not
        // counted twice.
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("importDumps")), Qt::LeftButton);
        QTRY_COMPARE(view->messageBar()->text(), QStringLiteral("No new Windows crash dumps found"));
        // The crash folder lasts for the whole run, so its content is removed here.
        QDir(crashes).removeRecursively();
    }

    // No icon of the settings comes from a font: every tab, in both languages, with the notes that only
    // some states show (the company's lock and the auto-answer warning).
    void everyIconIsDrawnFromSvg_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("language");
        // The names follow the tab order and serve only as row titles. The loop runs to tabCount,
        // so a further tab needs a further name here.
        const char *names[] = {"profile", "facilities", "shortcuts", "appearance", "about"};
        for (int tab = 0; tab < CompactSettingsView::tabCount; ++tab)
            for (const char *language : {"en", "ar"})
                QTest::addRow("%s %s", names[tab], language) << tab << QString::fromLatin1(language);
    }
    void everyIconIsDrawnFromSvg() {
        QFETCH(int, tab);
        QFETCH(QString, language);
        await(prefs().setString(QStringLiteral("LOCALE"), language));
        // Brings out the lock note and the warning on the facilities tab, so their icons are
        // checked too.
        await(SettingsService::instance().setAutoAnswerForced(true));
        CompactSettingsView *view = openSettings();
        // A new view opens on tab 0, so no click is needed there.
        if (tab != 0)
            clickTab(view, tab);
        // The header's tile, the close button and the five tabs at least, once the rebuilt header shows.
        QTRY_VERIFY2(glyph_check::svgIcons(view) >= 7, qPrintable(QString::number(glyph_check::svgIcons(view))));
        QCOMPARE(glyph_check::textIcons(view), QStringList());
        save(QStringLiteral("settings_icons_tab%1_%2").arg(tab).arg(language));
        await(SettingsService::instance().setAutoAnswerForced(false));
    }

    // The sign-out question dims the whole window with black at 50 % over an opaque card, in both themes;
    // the page beneath takes no click, and a click on the barrier answers nothing.
    void signOutDialogHasABarrierAndAnOpaqueCard_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<QColor>("card");
        QTest::newRow("light en 1280") << "light"
                                       << "en" << 1280 << QColor(0xFF, 0xFF, 0xFF);
        QTest::newRow("dark en 1920") << "dark"
                                      << "en" << 1920 << QColor(0x1E, 0x1E, 0x1E);
        QTest::newRow("dark ar 1280") << "dark"
                                      << "ar" << 1280 << QColor(0x1E, 0x1E, 0x1E);
        QTest::newRow("light ar 1920") << "light"
                                       << "ar" << 1920 << QColor(0xFF, 0xFF, 0xFF);
    }
    void signOutDialogHasABarrierAndAnOpaqueCard() {
        QFETCH(QString, mode);
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QColor, card);
        await(prefs().setString(QStringLiteral("mode"), mode));
        await(prefs().setString(QStringLiteral("LOCALE"), language));
        // Built here so that the window gets the row's width: openSettings() below finds root_ set
        // and keeps it.
        root_ = settings_test::showRootView(window_, windowManager_, {width, 900}, QStringLiteral("/home"));
        CompactSettingsView *view = openSettings();
        QTRY_VERIFY(view->findChild<QAbstractButton *>(QStringLiteral("signOutButton")));
        QTRY_VERIFY(glyph_check::svgIcons(view) >= 7); // the header and the tabs shown
        // The reference picture has to wait until the header and tabs are drawn. If the page still
        // changed after it, the comparison would blame the barrier for the difference.
        const QImage before = window_->grab().toImage();

        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("signOutButton")), Qt::LeftButton);
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = root_->window()->findChild<QWidget *>(QStringLiteral("signOutDialog"))) &&
                    dialog->isVisible());
        // The dialog has to be a child inside the window; as a window of its own it would not
        // appear in the window's picture.
        QVERIFY(!dialog->isWindow());
        QCOMPARE(glyph_check::textIcons(dialog), QStringList());
        const QImage after = window_->grab().toImage();
        save(QStringLiteral("settings_sign_out_%1_%2_%3").arg(mode, language).arg(width));

        // Beside the card every pixel of the page is halved; inside it, the card's own colour.
        const QRect cardArea(dialog->mapTo(window_.get(), QPoint(0, 0)), dialog->size());
        const QPoint header = view->mapTo(window_.get(), QPoint(view->width() - 12, 10));
        // Three points outside the card: the window's corner, the panel's header near its right
        // edge, and halfway between the window's left edge and the card.
        for (const QPoint at : {QPoint(6, 6), header, QPoint(cardArea.left() / 2, cardArea.center().y())}) {
            const QColor was = before.pixelColor(at), now = after.pixelColor(at);
            // Each channel is checked alone with a tolerance of 2 for rounding: a white page has
            // 255, half of that is 127, so 125 to 129 passes.
            for (const auto &[shown, under] : {std::pair{now.red(), was.red()}, std::pair{now.green(), was.green()},
                                               std::pair{now.blue(), was.blue()}})
                QVERIFY2(std::abs(shown - under / 2) <= 2,
                         qPrintable(
                             QStringLiteral("%1,%2: %3 over %4").arg(at.x()).arg(at.y()).arg(now.name(), was.name())));
        }
        // Two points just inside the card's edges, 6 px below its top and 8 px from its left,
        // where its plain background is expected. An exact match shows that nothing of the page
        // comes through.
        for (const QPoint at :
             {QPoint(cardArea.center().x(), cardArea.top() + 6), QPoint(cardArea.left() + 8, cardArea.center().y())})
            QCOMPARE(after.pixelColor(at).name(), card.name());

        // A click where the page's close button lies lands on the barrier: the question closes unanswered
        // and the settings stay open.
        QVERIFY(ModalBarrier::of(dialog));
        const QPoint close =
            view->findChild<QWidget *>(QStringLiteral("settingsClose"))->mapTo(window_.get(), QPoint(18, 18));
        // The click goes to the native window, so Qt itself delivers it to whatever lies on top at
        // that point. Sent straight to the close button, it would bypass the barrier.
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, close);
        QTRY_VERIFY(!window_->findChild<QWidget *>(QStringLiteral("signOutDialog")));
        QVERIFY(root_->findChild<CompactSettingsView *>());
        // The token is still stored, so closing the question did not sign the user out.
        QVERIFY(!prefs().getString(QStringLiteral("accessToken")).value_or(QString()).isEmpty());
    }

    // The sign-out button is as wide as the page; its label stands beside its icon in the middle, in either
    // direction, not at the far edge. Read from the picture: the red of the icon and the label is one group.
    void signOutLabelStandsBesideItsIcon_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("mode");
        for (const char *language : {"en", "ar"})
            for (const char *mode : {"light", "dark"})
                QTest::addRow("%s %s", language, mode) << QString::fromLatin1(language) << QString::fromLatin1(mode);
    }
    void signOutLabelStandsBesideItsIcon() {
        QFETCH(QString, language);
        QFETCH(QString, mode);
        await(prefs().setString(QStringLiteral("mode"), mode));
        await(prefs().setString(QStringLiteral("LOCALE"), language));
        CompactSettingsView *view = openSettings();
        QTRY_COMPARE(root_->localeCubit()->state().locale.languageCode, language);
        QPushButton *button = nullptr;
        QTRY_VERIFY((button = view->findChild<QPushButton *>(QStringLiteral("signOutButton"))) && button->isVisible());
        // Only a wide button makes the test telling: there, a label at the far edge would leave a
        // large gap after the icon.
        QVERIFY(button->width() > 400);
        const QImage picture = button->grab().toImage();
        // Accepts clear reds only: (220, 60, 60) passes, white fails on green, and a pale edge
        // pixel such as (240, 150, 150) fails as well.
        const auto red = [](const QColor &colour) {
            return colour.red() > 150 && colour.green() < 140 && colour.blue() < 140 &&
                   colour.red() - colour.green() > 60;
        };
        // The columns the icon or the label inks, inside the border, around the middle line.
        QList<int> inked;
        // Six pixels are left out at each side so that the border is not taken for ink.
        for (int x = 6; x < picture.width() - 6; ++x) {
            // Scans 19 rows around the middle: for a height of 48 these are rows 15 to 33.
            for (int y = picture.height() / 2 - 9; y <= picture.height() / 2 + 9; ++y) {
                if (red(picture.pixelColor(x, y))) {
                    inked << x;
                    // One red pixel is enough for a column, so each x enters the list once, in
                    // rising order. The gap search below depends on that.
                    break;
                }
            }
        }
        // Makes sure that a real amount of ink was found before first() and last() are used, which
        // need a list that is not empty.
        QVERIFY(inked.size() > 30);
        int widestGap = 0;
        // Counts the blank columns between neighbours: ink at 10 and then at 15 leaves 15 - 10 - 1
        // = 4. Gaps between letters count too, so the limit of 20 covers the whole group.
        for (qsizetype i = 1; i < inked.size(); ++i)
            widestGap = std::max(widestGap, inked[i] - inked[i - 1] - 1);
        QVERIFY2(widestGap < 20, qPrintable(QStringLiteral("a gap of %1 px between icon and label").arg(widestGap)));
        // The middle of the group's outer edges: ink from 600 to 700 gives 650, which has to lie
        // within 24 px of the button's own middle.
        const int middle = (inked.first() + inked.last()) / 2;
        QVERIFY2(std::abs(middle - picture.width() / 2) < 24,
                 qPrintable(QStringLiteral("the group's middle at %1 of %2").arg(middle).arg(picture.width())));
        save(QStringLiteral("settings_sign_out_button_%1_%2").arg(language, mode));
    }

    void signOutPostsOnceAndKeepsOnlyTheSurvivingKeys_data() {
        // The status the server gives to the logout request; 0 stands for no fault, so the server
        // answers as usual.
        QTest::addColumn<int>("refusal");
        QTest::newRow("server accepts") << 0;
        QTest::newRow("server says 401") << 401;
        QTest::newRow("server fails") << 500;
    }
    // Signing out has to end the same way whether the server accepts, refuses or fails: one
    // request, the login page, and the same keys left in the store.
    void signOutPostsOnceAndKeepsOnlyTheSurvivingKeys() {
        QFETCH(int, refusal);
        if (refusal) {
            DevFault fault;
            fault.path = QStringLiteral("/api/logout");
            fault.status = refusal;
            server_.addFault(fault);
        }
        // The store is filled with keys from both groups, those that have to outlive the session
        // and those that must not, so each check at the end has something to find or to miss.
        await(prefs().setString(QStringLiteral("mode"), QStringLiteral("dark")));
        await(prefs().setString(QStringLiteral("LOCALE"), QStringLiteral("en")));
        await(prefs().setString(QStringLiteral("savedUsers"), QStringLiteral("[{\"email\":\"agent@acme.test\"}]")));
        await(prefs().setString(QStringLiteral("sipPassword"), QStringLiteral("secret-sip")));
        await(prefs().setString(QStringLiteral("loginPassword"), QStringLiteral("Agent#1001")));
        await(prefs().setBool(QStringLiteral("facility_auto_copy_number"), true));
        await(prefs().setInt(QStringLiteral("currentStatus"), 3));
        CompactSettingsView *view = openSettings();
        // Requests are counted from here, so the sign-in made by init() does not show up among
        // them.
        const quint64 before = server_.requestsSeen();
        // Watches the other way out of a session. In the 401 row, the refused logout must not set
        // off a forced logout on top of the one the user asked for.
        QSignalSpy forced(&SessionManager::instance(), &SessionManager::forcedLogoutFinished);

        // Staying signed in sends nothing.
        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("signOutButton")), Qt::LeftButton);
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = root_->window()->findChild<QWidget *>(QStringLiteral("signOutDialog"))));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("staySignedIn")), Qt::LeftButton);
        QTRY_VERIFY(!root_->window()->findChild<QWidget *>(QStringLiteral("signOutDialog")));

        QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("signOutButton")), Qt::LeftButton);
        QTRY_VERIFY((dialog = root_->window()->findChild<QWidget *>(QStringLiteral("signOutDialog"))));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("confirmSignOut")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(root_->findChild<LoginPage *>(), networkWaitMs);
        // Only the login page is left on the navigator, so there is no way back into the
        // signed-out workspace.
        QCOMPARE(root_->navigator()->depth(), 1);
        // The login page may show before the session manager has finished, so the test waits
        // before it reads the requests and the store.
        QTRY_VERIFY(!SessionManager::instance().isRunning());

        QStringList logouts;
        for (const auto &request : server_.requestsSince(before)) {
            if (request.target == QLatin1String("/api/logout"))
                logouts << QString::fromLatin1(request.method + ' ' + request.authorization);
        }
        // Comparing whole lists checks three things at once: a single logout, sent as POST, and
        // still bearing the session's token. The header may therefore be cleared only after the
        // request is made.
        QCOMPARE(logouts, QStringList{QStringLiteral("POST Bearer ") + token_});
        QCOMPARE(forced.count(), 0);
        QCOMPARE(prefs().getString(QStringLiteral("mode")).value_or(QString()), QStringLiteral("dark"));
        QCOMPARE(prefs().getString(QStringLiteral("LOCALE")).value_or(QString()), QStringLiteral("en"));
        QCOMPARE(prefs().getString(QStringLiteral("savedUsers")).value_or(QString()),
                 QStringLiteral("[{\"email\":\"agent@acme.test\"}]"));
        // This key is expected to be present and false, unlike the auto-copy switch, whose key has
        // to be gone altogether.
        QVERIFY(prefs().containPreference(QStringLiteral("facility_always_on_top")));
        QVERIFY(!prefs().getBool(QStringLiteral("facility_always_on_top")));
        QVERIFY(!prefs().containPreference(QStringLiteral("currentStatus")));
        // The server is the machine's choice: the next sign-in goes to the same one.
        QCOMPARE(prefs().getString(QStringLiteral("serverMode")).value_or(QString()), QStringLiteral("local"));
        for (const char *gone : {"accessToken", "sipPassword", "loginPassword", "myDomain", "sipExtension", "firstName",
                                 "facility_auto_copy_number"})
            QVERIFY2(!prefs().containPreference(QString::fromLatin1(gone)), gone);
        // Without this, requests made after the sign-out would still carry the old session's
        // token.
        QVERIFY(!HttpClientFactory::getClient().defaultHeader("Authorization"));
        // Done before the row ends, because init() then replaces the folder the store lives in.
        await(prefs().flush());
    }

    // Tests the state holder by itself, without opening a view. Each of the five facilities has to
    // be listed, whether or not its key is stored.
    void panelHolderLoadsEveryFacilityAsStored() {
        await(prefs().setBool(QStringLiteral("facility_show_status_timer"), true));
        // Text where a bool is expected: the facility has to load as false, without failing the
        // whole load.
        await(prefs().setString(QStringLiteral("facility_delete_key_clear"), QStringLiteral("yes")));
        SettingsCubit holder;
        await(holder.initialize());
        QCOMPARE(int(holder.state().kind), int(SettingsState::Kind::loaded));
        // The vectors are compared pair by pair, so the order of the facilities counts as well as
        // their values.
        const std::vector<std::pair<QString, bool>> expected{{"facility_auto_copy_number", false},
                                                             {"facility_auto_answer", false},
                                                             {"facility_delete_key_clear", false},
                                                             {"facility_always_on_top", false},
                                                             {"facility_show_status_timer", true}};
        QVERIFY(holder.state().facilityStates == expected);
        QCOMPARE(holder.sipExtension(), QStringLiteral("1001"));
    }

    // Pictures of every tab in both themes and both languages.
    void screenshots() {
        // Skipped unless a target folder is named, since this only makes pictures and adds few
        // checks.
        if (qEnvironmentVariableIsEmpty("KIVORA_SCREENSHOT_DIR"))
            QSKIP("KIVORA_SCREENSHOT_DIR not set");
        for (const char *language : {"en", "ar"}) {
            for (const char *mode : {"light", "dark"}) {
                // Both are stored while no root view exists, so the one that openSettings() builds
                // next starts in this language and theme.
                await(prefs().setString(QStringLiteral("LOCALE"), QString::fromLatin1(language)));
                await(prefs().setString(QStringLiteral("mode"), QString::fromLatin1(mode)));
                CompactSettingsView *view = openSettings();
                QTRY_COMPARE(root_->localeCubit()->state().locale.languageCode, QString::fromLatin1(language));
                for (int tab = 0; tab < CompactSettingsView::tabCount; ++tab) {
                    clickTab(view, tab);
                    QTest::qWait(250); // the theme's cross-fade
                    save(
                        QStringLiteral("settings_%1_%2_%3").arg(tab).arg(QLatin1String(mode), QLatin1String(language)));
                }
                // Called by hand so that the next round does not reuse this root view. Without it
                // openSettings() would keep the running application, started with the previous
                // language and theme.
                cleanup();
            }
        }
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SettingsViewTest)
#include "test_settings_view.moc"
