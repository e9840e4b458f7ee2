/*
 * Drives the settings panel through real clicks and key presses and checks what it shows, stores
 * and sends. The test run sets up one server, shell and set of services; before a test function or
 * data row, init() opens a new preference store and signs the agent in over HTTP, and afterwards
 * cleanup() tears down the window and the SIP registration. A test usually stores the preferences
 * it needs first, then calls openPanel(), then show() for a section, because the panel is expected
 * to pick stored values up as it is built. Widgets are found by object name, so renaming one in
 * the panel breaks the lookup here. Most effects arrive through the event loop, hence the QTRY
 * macros, which poll until a condition holds or time runs out.
 */
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "Features/settings_feature/data/settings_service.h"
#include "Features/settings_feature/logic/about_facts.h"
#include "Features/settings_feature/presentation/settings_panel.h"
#include "core/app/app_environment.h"
#include "core/app/app_paths.h"
#include "core/app/startup_hooks.h"
#include "core/di/injection_container.h"
#include "core/locale/locale_cubit.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/sip_ua_service.h"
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
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/message_bar_area.h"
#include "dev_server.h"
#include "scripted_registrar.h"
#include "settings_test_support.h"
#include "support/shown_text.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"
#include "zambrel_app.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

using kivora::sip::testing::ScriptedRegistrar;
using server_test::await;

namespace settings_panel_test {

// Asked for on each use rather than kept, since init() opens new preferences between tests.
SharedPref &store() { return SharedPref::preferences(); }

// Opens the panel's route; completes when it is closed.
QCoro::Task<void> pushPanelRoute(Navigator *navigator) {
    // The task is held in a local so that its std::any result can be dropped: the coroutine then
    // yields nothing and only signals that the route has gone.
    QCoro::Task<std::any> pushed =
        navigator->push(AppRouter::generateRoute(RouteSettings{QStringLiteral("/settingsPanel"), std::nullopt}));
    co_await pushed;
}

// What the label says; the isolates that keep a value left to right show nothing.
QString textOf(const QWidget *root, const QString &name) {
    // A null root or a missing label gives an empty string, so a comparison with the expected
    // words fails with a message instead of crashing.
    const auto *label = root ? root->findChild<QLabel *>(name) : nullptr;
    return label ? withoutIsolates(label->text()) : QString();
}

// Null when root is null or no button below it bears the name; findChild searches all descendants,
// not just direct children.
QAbstractButton *buttonOf(const QWidget *root, const QString &name) {
    return root ? root->findChild<QAbstractButton *>(name) : nullptr;
}

} // namespace settings_panel_test

using namespace settings_panel_test;

// The settings panel on its named route in the application's root view, over the local server, a
// registrar on loopback and a preference store of the test's own.
class SettingsPanelTest : public QObject {
    Q_OBJECT

    DevServer server_;
    // Set once by initTestCase(); init() builds the login address from it.
    quint16 port_ = 0;
    // Serves as XDG_DATA_HOME for the whole run and is removed with the test object.
    QTemporaryDir appData_;
    // Holds the preferences of the current test only; init() replaces it, which deletes the
    // directory of the test before.
    std::unique_ptr<QTemporaryDir> dir_;
    // Parent of root_, and created by showRootView() on the first openPanel() of a test.
    std::unique_ptr<QWidget> window_;
    // The process-wide WindowManager points at this member from initTestCase() until
    // cleanupTestCase().
    QtWindowManager windowManager_;
    // A child of window_, so Qt's parent ownership applies. Null means that no window is open,
    // which is how openPanel() knows to build one.
    ZambrelApp *root_ = nullptr;
    // The access token of the latest login, both stored as a preference and put in the shared
    // client's header.
    QString token_;

    // Pushes the panel over the root view, building the view first if this test has none, and
    // returns once the opening fade is over. If a wait times out, the failure is recorded and the
    // pointer is returned as it stands, possibly null.
    SettingsPanel *openPanel() {
        if (!root_) {
            // An inert page under the panel in place of the splash screen, which would move on by itself.
            root_ = settings_test::showRootView(window_, windowManager_, {1280, 900}, QStringLiteral("/underThePanel"));
        }
        // The pushed route completes only when the panel closes, so it runs detached; waiting for
        // it here would never get as far as the test.
        runDetached(pushPanelRoute(root_->navigator()));
        SettingsPanel *panel = nullptr;
        // The QTRY macros leave the enclosing function with a bare return, which a function
        // returning a pointer cannot have, so they run inside a lambda.
        [&] {
            QTRY_VERIFY((panel = root_->findChild<SettingsPanel *>()));
            QTRY_VERIFY(!panel->isFading());
        }();
        return panel;
    }

    // Shows a tab's section, as the sidebar would; the profile has no sidebar item.
    void show(SettingsPanel *panel, SettingsTab tab) {
        // The current tab changes in the course of the fade, so both waits are needed: first for
        // the new tab, then for the fade to end. A timeout returns from show() alone, and the
        // calling test carries on with the failure recorded.
        panel->switchTab(tab);
        QTRY_COMPARE(int(panel->currentTab()), int(tab));
        QTRY_VERIFY(!panel->isFading());
    }

    // Goes through the card because the switches share the name "switch". The search starts again
    // from content() on each call, so it finds the present switch even after the section has been
    // rebuilt. Null when the card or its switch is absent.
    QAbstractButton *panelSwitch(SettingsPanel *panel, const QString &card) {
        QWidget *frame = panel->content()->findChild<QWidget *>(card);
        return frame ? frame->findChild<QAbstractButton *>(QStringLiteral("switch")) : nullptr;
    }

    // Registers extension 1001 with the scripted registrar and returns when the service reports
    // it. The registrar must listen before its address is read, and the 600 seconds it grants
    // outlast a test, so the registration does not lapse midway.
    void registerAgent(ScriptedRegistrar &registrar) {
        QVERIFY(registrar.listen());
        registrar.grantedExpiry = std::chrono::seconds(600);
        await(SipServiceFactory::desktopService().registerAccount(QStringLiteral("1001"), QStringLiteral("secret"),
                                                                  registrar.url().toString(), QStringLiteral("ws"),
                                                                  QStringLiteral("sip:1001@127.0.0.1")));
        // The test depends on the service's own view of the registration, so that is what is
        // waited for, not just the end of the call.
        QTRY_VERIFY(SipServiceFactory::instance().isRegistered());
    }

    // Can be called unconditionally: saveScreenshot() answers true without saving when no
    // screenshot directory is set.
    void save(const QString &name) { QVERIFY(settings_test::saveScreenshot(window_.get(), name)); }

private Q_SLOTS:
    void initTestCase() {
        AppPaths::applyApplicationIdentity();
        // On Linux, Qt takes its data locations from this variable, so files the application
        // writes land in the temporary directory and not in the user's home.
        qputenv("XDG_DATA_HOME", appData_.path().toUtf8());
        kivora::media::MediaEngineOptions media;
        media.systemAudio = false;
        MediaEngineProvider::configure(media);
        telephony_test::installFakeWakeLock();
        port_ = settings_test::startServerAndShell(server_, windowManager_);
        // Port 0 means that the server did not start; QVERIFY then ends the set-up, and Qt Test
        // runs none of the tests.
        QVERIFY(port_ != 0);
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        await(setupInjector());
    }

    // The registered window manager is a member of this object, so the global pointer is cleared
    // before the member is destroyed.
    void cleanupTestCase() { WindowManager::setInstance(nullptr); }

    // Gives a test an empty store and a fresh session. It differs from storeSignedInAgent() on
    // purpose-relevant points: the first name is "lin", and no last name or email is stored, which
    // the profile checks on initials and name rely on.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        await(store().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        // A client of its own, so the login does not go out through the shared one, whose
        // authorization header may still be the previous test's.
        HttpClient plain;
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", "agent@acme.test"}, {"password", "Agent#1001"}}));
        token_ = QString::fromStdString(login.json()["data"]["access_token"].get<std::string>());
        await(store().setString(QStringLiteral("accessToken"), token_));
        await(store().setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        await(store().setString(QStringLiteral("firstName"), QStringLiteral("lin")));
        await(store().setString(QStringLiteral("sipExtension"), QStringLiteral("1001")));
        HttpClientFactory::setAuthorizationHeader(token_);
    }

    // Qt Test calls this after a test even when it failed, and screenshots() calls it between its
    // pictures. Deleting root_ first also detaches it from window_, so it is not deleted twice;
    // with root_ null the delete does nothing. Unregistering keeps one test's registration from
    // reaching the next.
    void cleanup() {
        delete root_;
        root_ = nullptr;
        window_.reset();
        await(SipServiceFactory::instance().unregister());
    }

    // The labels are compared as an ordered list, so adding, dropping or reordering a sidebar item
    // fails here. The profile is a tab without an item and must not appear.
    void sidebarOffersFourTabsAndBackCloses() {
        SettingsPanel *panel = openPanel();
        QStringList labels;
        for (QAbstractButton *item : panel->findChildren<QAbstractButton *>()) {
            if (item->objectName().startsWith(QLatin1String("panelTab:")))
                labels << item->findChild<QLabel *>(QStringLiteral("panelTabLabel"))->text();
        }
        QCOMPARE(labels, (QStringList{"Facilities", "Permissions", "Appearance", "About"}));
        QCOMPARE(int(panel->currentTab()), int(SettingsTab::facilities));
        QCOMPARE(textOf(panel, QStringLiteral("panelTitle")), QStringLiteral("Settings"));

        // A QPointer turns null when its object is destroyed, so this shows that going back
        // deletes the panel and does not merely hide it.
        QPointer<SettingsPanel> shown(panel);
        // Two routes: the inert page and the panel. After going back only the inert page is left.
        QCOMPARE(root_->navigator()->depth(), 2);
        QTest::mouseClick(buttonOf(panel, QStringLiteral("backToDashboard")), Qt::LeftButton);
        QTRY_VERIFY(!shown);
        QCOMPARE(root_->navigator()->depth(), 1);
    }

    // A theme rebuilds the panel: its new sidebar takes the old one's place at once, so no frame shows both.
    void rebuildShowsOneSidebarAtOnce() {
        SettingsPanel *panel = openPanel();
        // Counts the sidebars that are not hidden within the panel. A replaced sidebar awaiting
        // deletion is still found as a child, so existence alone would not tell whether both are
        // shown.
        const auto sidebars = [panel] {
            int count = 0;
            for (const QWidget *widget : panel->findChildren<QWidget *>(QStringLiteral("panelSidebar")))
                count += widget->isVisibleTo(panel);
            return count;
        };
        QTRY_COMPARE(sidebars(), 1);
        ThemeApplier::apply(TAppTheme::darkTheme());
        // The new sidebar shows on a queued call, before the old one's deferred deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // The count is kept and checked only after the light theme is back: a failing QCOMPARE
        // returns at once and would leave the dark theme to later tests.
        const int shown = sidebars();
        ThemeApplier::apply(TAppTheme::lightTheme());
        QCOMPARE(shown, 1);
    }

    // The panel opens on Facilities. In the third row the second tap names the tab that is still
    // on show while About fades in; it does not call the fade off, so About is expected.
    void onlyTheLastRequestedTabIsShown_data() {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one tab") << QStringList{"About"} << "About";
        QTest::newRow("another during the fade") << QStringList{"About", "Permissions"} << "Permissions";
        QTest::newRow("back to the shown one during the fade") << QStringList{"About", "Facilities"} << "About";
        QTest::newRow("the shown one") << QStringList{"Facilities"} << "Facilities";
    }
    void onlyTheLastRequestedTabIsShown() {
        QFETCH(QStringList, taps);
        QFETCH(QString, shown);
        SettingsPanel *panel = openPanel();
        // Remembers the first section's widget, to tell later whether it was kept or replaced.
        const QPointer<QWidget> firstContent(panel->content());
        // The clicks follow one another without a return to the event loop, so the second one
        // falls within the fade begun by the first.
        for (const QString &tap : taps)
            QTest::mouseClick(buttonOf(panel, QStringLiteral("panelTab:") + tap), Qt::LeftButton);
        // Tapping the tab already shown must do nothing, so there is no change to wait for: no
        // fade may have started and the content must be the very same widget.
        if (shown == QLatin1String("Facilities")) {
            QVERIFY(!panel->isFading());
            QCOMPARE(panel->content(), firstContent.data());
            return;
        }
        QTRY_COMPARE(SettingsPanel::labelOf(panel->currentTab()), shown);
        QTRY_VERIFY(!panel->isFading());
        QVERIFY(!panel->hasSettingsCubit()); // no section asks for the panel's holder
    }

    // Each row pairs a card's object name with the preference its switch writes.
    void facilitySwitchesStoreThenShow_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("key");
        QTest::newRow("auto-copy") << "panelAutoCopy"
                                   << "facility_auto_copy_number";
        QTest::newRow("auto-answer") << "panelAutoAnswer"
                                     << "facility_auto_answer";
        QTest::newRow("clear-all key") << "panelDeleteKeyClear"
                                       << "facility_delete_key_clear";
    }
    // The preferences are new, so the switch starts off. One click must reach the store and then
    // show on the switch; the switch is looked up again each time, as the section may have been
    // rebuilt in between.
    void facilitySwitchesStoreThenShow() {
        QFETCH(QString, card);
        QFETCH(QString, key);
        SettingsPanel *panel = openPanel();
        QVERIFY(!panelSwitch(panel, card)->isChecked());
        QTest::mouseClick(panelSwitch(panel, card), Qt::LeftButton);
        QTRY_VERIFY(store().getBool(key));
        QTRY_VERIFY(panelSwitch(panel, card)->isChecked());
        QVERIFY(panel->content()->findChild<QWidget *>(card)->findChildren<QLabel *>().size() > 0);
        // Opened again, the section reads what was stored.
        show(panel, SettingsTab::about);
        // Leaving for another tab and coming back builds the section again, so the checked switch
        // now comes from the store and not from the click.
        show(panel, SettingsTab::facilities);
        QVERIFY(panelSwitch(panel, card)->isChecked());
    }

    // The company's lock is set before the panel opens, so the section is built with it: the
    // switch is on, cannot be used, and a note says who manages it.
    void lockedAutoAnswerStoresNothing() {
        await(SettingsService::instance().setAutoAnswerForced(true));
        SettingsPanel *panel = openPanel();
        QAbstractButton *locked = panelSwitch(panel, QStringLiteral("panelAutoAnswer"));
        QVERIFY(locked->isChecked());
        QVERIFY(!locked->isEnabled());
        QWidget *card = panel->content()->findChild<QWidget *>(QStringLiteral("panelAutoAnswer"));
        QCOMPARE(textOf(card, QStringLiteral("lockNote")), QStringLiteral("Managed by your company"));
        QCOMPARE(textOf(card, QStringLiteral("warning")), QStringLiteral("Calls will be answered automatically!"));
        QTest::mouseClick(locked, Qt::LeftButton);
        // Tests for the key itself and not its value, because even a stored false would mean that
        // the click had overwritten the agent's own choice.
        QVERIFY(!store().containPreference(QStringLiteral("facility_auto_answer")));
        QVERIFY(!panel->content()->findChild<QWidget *>(QStringLiteral("panelCompactMode"))); // no workspace above
    }

    // With no key stored the chip names Delete. A click on it starts recording and moves the focus
    // to the card, which then receives the key presses.
    void keyPickerRecordsTheFirstKeyThatIsNotAModifier() {
        await(store().setBool(QStringLiteral("facility_delete_key_clear"), true));
        SettingsPanel *panel = openPanel();
        QAbstractButton *chip = buttonOf(panel->content(), QStringLiteral("keyPickerChip"));
        QVERIFY(chip);
        QVERIFY(chip->text().startsWith(QStringLiteral("Delete")));
        QTest::mouseClick(chip, Qt::LeftButton);
        QWidget *card = panel->content()->findChild<QWidget *>(QStringLiteral("keyPickerCard"));
        QTRY_VERIFY(card->hasFocus());
        QCOMPARE(chip->text(), QStringLiteral("Press a key..."));
        QTest::keyClick(card, Qt::Key_Shift);
        // Tab normally moves the focus on. Here the card must keep it, and Tab, like Shift, is not
        // taken as the key.
        QTest::keyClick(card, Qt::Key_Tab);
        QVERIFY(card->hasFocus());
        QCOMPARE(chip->text(), QStringLiteral("Press a key..."));
        QTest::keyClick(card, Qt::Key_F5);
        // An absent key reads as an empty string, so the comparison simply goes on polling until
        // F5 is stored.
        QTRY_COMPARE(store().getString(QStringLiteral("facility_clear_all_shortcut_key")).value_or(QString()),
                     QStringLiteral("F5"));
        QVERIFY(chip->text().startsWith(QStringLiteral("F5")));
    }

    void themeCardsAndAccentSwatches() {
        // Stored before the panel opens, so that swatch 5 and not swatch 0 must carry the mark at
        // first.
        await(store().setInt(QStringLiteral("appearance_accent_color"), 5));
        SettingsPanel *panel = openPanel();
        show(panel, SettingsTab::appearance);
        // The chosen theme is known only by the last line of its card's text. The card is found
        // anew on each call because a theme change rebuilds the panel.
        const auto active = [panel](const char *value) {
            return buttonOf(panel->content(), QStringLiteral("themeCard:") + QLatin1String(value))
                ->text()
                .endsWith(QStringLiteral("\nActive"));
        };
        QVERIFY(active("system"));
        // A swatch shows that it is chosen by having an icon; the others have a null one.
        const auto marked = [panel](const char *swatch) {
            return !buttonOf(panel->content(), QStringLiteral("accentSwatch:") + QLatin1String(swatch))
                        ->icon()
                        .isNull();
        };
        QVERIFY(marked("5"));
        QVERIFY(!marked("0"));

        QTest::mouseClick(buttonOf(panel->content(), QStringLiteral("themeCard:dark")), Qt::LeftButton);
        QTRY_COMPARE(store().getString(QStringLiteral("mode")).value_or(QString()), QStringLiteral("dark"));
        QTRY_VERIFY(store().getBool(QStringLiteral("theme")));
        QTRY_VERIFY(active("dark"));
        QTest::mouseClick(buttonOf(panel->content(), QStringLiteral("themeCard:system")), Qt::LeftButton);
        QTRY_COMPARE(store().getString(QStringLiteral("mode")).value_or(QString()), QStringLiteral("system"));
        QTRY_VERIFY(active("system"));
        // Choosing system changes mode only: theme keeps the true that the dark card stored.
        QVERIFY(store().getBool(QStringLiteral("theme")));

        QTest::mouseClick(buttonOf(panel->content(), QStringLiteral("accentSwatch:2")), Qt::LeftButton);
        // The fallback of -1 is no swatch's number, so a missing key cannot pass for a choice.
        QTRY_COMPARE(store().getInt(QStringLiteral("appearance_accent_color")).value_or(-1), 2);
        QTRY_VERIFY(marked("2"));
    }

    void permissionCardsOpenTheirGuide() {
        SettingsPanel *panel = openPanel();
        show(panel, SettingsTab::permissions);
        QWidget *contacts = nullptr;
        // The cards may arrive after the section itself, so the first one is waited for. The extra
        // parentheses mark the assignment inside the condition as intended.
        QTRY_VERIFY((contacts = panel->content()->findChild<QWidget *>(QStringLiteral("permissionCard:Contacts"))));
        QCOMPARE(textOf(contacts, QStringLiteral("permissionBadge")), QStringLiteral("Unknown"));
        QTest::mouseClick(buttonOf(panel->content(), QStringLiteral("permissionCard:Camera")), Qt::LeftButton);
        QDialog *dialog = nullptr;
        // The dialog is looked for from the top-level window, not in the section's content.
        QTRY_VERIFY((dialog = panel->window()->findChild<QDialog *>(QStringLiteral("permissionInfoDialog"))));
        QCOMPARE(textOf(dialog, QStringLiteral("dialogTitle")), QStringLiteral("Camera Permission (Windows)"));
        QVERIFY(textOf(dialog, QStringLiteral("dialogBody"))
                    .endsWith(QStringLiteral("3. Find \"Camera\" in the left menu\n4. Enable access for Kivora\n\n"
                                             "Or search for \"Camera privacy\" in Windows search.\n")));
        // The button must destroy the dialog, not just hide it; the QPointer turning null shows
        // that.
        QPointer<QDialog> open(dialog);
        QTest::mouseClick(buttonOf(dialog, QStringLiteral("gotIt")), Qt::LeftButton);
        QTRY_VERIFY(!open);

        QTest::mouseClick(buttonOf(panel->content(), QStringLiteral("refreshPermissions")), Qt::LeftButton);
        QTRY_VERIFY(panel->content()->findChild<QWidget *>(QStringLiteral("permissionCard:Microphone")));
    }

    void aboutShowsTheVersionAndTheBuildDate() {
        SettingsPanel *panel = openPanel();
        show(panel, SettingsTab::about);
        // The expected texts come from about_facts itself, so a new version number or build date
        // needs no change here.
        QCOMPARE(textOf(panel->content(), QStringLiteral("panelVersion")),
                 QStringLiteral("Version ") + about_facts::versionText());
        QWidget *updated = panel->content()->findChild<QWidget *>(QStringLiteral("panelLastUpdated"));
        QCOMPARE(textOf(updated, QStringLiteral("settingsInfoValue")), about_facts::buildDateText());
    }

    // A name and an address longer than the page is wide are cut, the whole of each in its tooltip; the page
    // stays as wide as its scroll area, so the avatar and the chips stay on it.
    void aLongNameAndAddressAreCutOnThePage_data() {
        // Two languages by two widths give four rows, named like "ar 1920": a long text is checked
        // in both directions and in a narrow and a wide window.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char *language : {"en", "ar"}) {
            for (const int width : {1280, 1920})
                QTest::addRow("%s %d", language, width) << QString::fromLatin1(language) << width;
        }
    }
    void aLongNameAndAddressAreCutOnThePage() {
        QFETCH(QString, language);
        QFETCH(int, width);
        const QString name = QStringLiteral("Maximiliana Alexandrina Konstantina Evangelina Papadopoulou-Vanderbilt-"
                                            "Oyelaran-Ramakrishnan de la Fuente y Montgomery-Abernathy-"
                                            "Wolfeschlegelsteinhausenbergerdorff of the Northern Support Desk and the "
                                            "Southern Escalations Team");
        const QString email = QStringLiteral("maximiliana.alexandrina.konstantina.evangelina.papadopoulou-vanderbilt-"
                                             "oyelaran-ramakrishnan-montgomery-abernathy-wolfeschlegelsteinhausen@"
                                             "contact-centre-operations.northern-support-desk.acme-holdings.test");
        await(store().setString(QStringLiteral("LOCALE"), language));
        await(store().setString(QStringLiteral("firstName"), name));
        await(store().setString(QStringLiteral("email"), email));
        SettingsPanel *panel = openPanel();
        // openPanel() makes the window 1280 wide; the row's width is applied before the profile is
        // shown.
        window_->resize(width, 900);
        show(panel, SettingsTab::profile);
        auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("panelScroll"));
        QVERIFY(scroll && scroll->widget());
        // If the page were wider than the viewport, a text would have pushed it out, and the
        // avatar and chips with it.
        QTRY_COMPARE(scroll->widget()->width(), scroll->viewport()->width());
        const QRect page = scroll->viewport()->rect();
        for (const char *part : {"panelInitials", "panelName", "panelExtension", "panelConnectionChip", "panelEmail"}) {
            const auto *widget = panel->content()->findChild<QWidget *>(QString::fromLatin1(part));
            QVERIFY2(widget && widget->isVisible(), part);
            // Put in the viewport's coordinates, so that contains() fails for a part even partly
            // outside the visible page.
            const QRect where(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            QVERIFY2(page.contains(where), part);
        }
        for (const auto &[part, whole] : {std::pair{"panelName", name}, std::pair{"panelEmail", email}}) {
            const auto *label = panel->content()->findChild<QLabel *>(QString::fromLatin1(part));
            // A text may be left whole only if the label is at least as wide as it asks to be.
            // Otherwise it has been cut, and the tooltip must hold all of it.
            if (withoutIsolates(label->text()) == whole) {
                QVERIFY2(label->width() >= label->sizeHint().width(), part); // whole only where it fits
                continue;
            }
            QCOMPARE(shown_text::ofToolTip(label->toolTip()), whole);
        }
        // The loop above accepts a text that fits, so this makes sure that the name really was
        // cut, even at 1920.
        QVERIFY(withoutIsolates(panel->content()->findChild<QLabel *>(QStringLiteral("panelName"))->text()) != name);
        save(QStringLiteral("settings_panel_long_name_%1_%2").arg(language).arg(width));
    }

    // Index 3 in a list of two falls back to "Available" in the default colour. "#FF0000" at index
    // 1 becomes "#ffff0000", with the opaque alpha in front. "red" is not hexadecimal, so the
    // status keeps its name but takes the default colour.
    void connectionChipFollowsTheRegistration_data() {
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("index outside the list") << R"([{"name":"Ready"},{"name":"Break"}])" << 3 << "Available"
                                                << "#ff4caf50";
        QTest::newRow("status colour") << R"([{"name":"Ready"},{"name":"Lunch","color":"#FF0000"}])" << 1 << "Lunch"
                                       << "#ffff0000";
        QTest::newRow("colour not hexadecimal") << R"([{"name":"Ready","color":"red"}])" << 0 << "Ready"
                                                << "#ff4caf50";
    }
    void connectionChipFollowsTheRegistration() {
        QFETCH(QString, statuses);
        QFETCH(int, current);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        await(store().setString(QStringLiteral("statuses"), statuses));
        await(store().setInt(QStringLiteral("currentStatus"), current));
        SettingsPanel *panel = openPanel();
        show(panel, SettingsTab::profile);
        // With "lin" as the only name stored, the initials are a single capital while the name
        // itself stays in lower case.
        QCOMPARE(textOf(panel->content(), QStringLiteral("panelInitials")), QStringLiteral("L"));
        QCOMPARE(textOf(panel->content(), QStringLiteral("panelName")), QStringLiteral("lin"));
        QCOMPARE(textOf(panel->content(), QStringLiteral("panelExtension")), QStringLiteral("Ext. 1001"));
        // Before any registration the chip says "Offline" whatever the stored status; the status
        // shows only once the registrar has accepted the agent.
        QTRY_COMPARE(textOf(panel->content(), QStringLiteral("panelConnectionChip")), QStringLiteral("Offline"));

        ScriptedRegistrar registrar;
        registerAgent(registrar);
        QTRY_COMPARE(textOf(panel->content(), QStringLiteral("panelConnectionChip")), text);
        QVERIFY(panel->content()
                    ->findChild<QLabel *>(QStringLiteral("panelConnectionChip"))
                    ->styleSheet()
                    .contains(QStringLiteral("color: ") + colour));
        // Losing a connection that was up must read differently from never having had one.
        registrar.dropConnections();
        QTRY_COMPARE(textOf(panel->content(), QStringLiteral("panelConnectionChip")),
                     QStringLiteral("Connection Lost"));
    }

    // The chip's dot stands at its start, beside its text and never over it, in either direction.
    void connectionChipDotStandsBesideItsText_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void connectionChipDotStandsBesideItsText() {
        QFETCH(QString, language);
        await(store().setString(QStringLiteral("LOCALE"), language));
        SettingsPanel *panel = openPanel();
        show(panel, SettingsTab::profile);
        // The language decides which side the dot is on, so it has to be in force before anything
        // is measured.
        QTRY_COMPARE(root_->localeCubit()->state().locale.languageCode, language);
        const auto *text = panel->content()->findChild<QLabel *>(QStringLiteral("panelConnectionChip"));
        const auto *dot = panel->content()->findChild<QWidget *>(QStringLiteral("panelConnectionDot"));
        QVERIFY(text && dot && dot->isVisible());
        QTRY_COMPARE(textOf(panel->content(), QStringLiteral("panelConnectionChip")), QStringLiteral("Offline"));
        // Where the label draws its text, and the dot.
        const QRect textBox(text->mapTo(panel, text->contentsRect().topLeft()), text->contentsRect().size());
        // Both boxes are in the panel's coordinates, and the text's is the label's contents only,
        // so room kept free at the label's edge does not count as text.
        const QRect dotBox(dot->mapTo(panel, QPoint(0, 0)), dot->size());
        QVERIFY2(!textBox.intersects(dotBox), qPrintable(QStringLiteral("dot %1..%2 over text %3..%4")
                                                             .arg(dotBox.left())
                                                             .arg(dotBox.right())
                                                             .arg(textBox.left())
                                                             .arg(textBox.right())));
        // The start is the right side in Arabic and the left in English. QRect's right() is left +
        // width - 1: a dot at 10 that is 8 wide ends at 17, so text starting at 18 passes.
        if (language == QLatin1String("ar"))
            QVERIFY(dotBox.left() > textBox.right());
        else
            QVERIFY(dotBox.right() < textBox.left());
    }

    // The registrar's answer travels as an int and is cast back when it is scripted. The refused
    // row expects the status code to be passed on to the user.
    void unregisterReportsTheRegistrarsAnswer_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("removed") << int(ScriptedRegistrar::Answer::Ok) << "Unregistered successfully";
        QTest::newRow("refused") << int(ScriptedRegistrar::Answer::ServerError)
                                 << "Unregister failed: the server answered 500";
    }
    void unregisterReportsTheRegistrarsAnswer() {
        QFETCH(int, answer);
        QFETCH(QString, message);
        ScriptedRegistrar registrar;
        registerAgent(registrar);
        SettingsPanel *panel = openPanel();
        show(panel, SettingsTab::profile);
        // Scripted only after registerAgent() is done, so the answer goes to the unregistering and
        // not to the first registration.
        registrar.script({ScriptedRegistrar::Answer(answer)});
        const std::size_t registers = registrar.registers.size();
        QTest::mouseClick(buttonOf(panel->content(), QStringLiteral("panelUnregister")), Qt::LeftButton);
        QTRY_COMPARE(panel->messageBar()->text(), message);
        // Exactly one more request: a refusal is reported, not retried.
        QCOMPARE(registrar.registers.size(), registers + 1);
    }

    // Signing out ends the agent's session but not the computer's settings. The values stored
    // first are those whose fate is checked at the end, one part kept and the other removed.
    void signOutIsTheAgentsOwn() {
        await(store().setString(QStringLiteral("mode"), QStringLiteral("dark")));
        await(store().setString(QStringLiteral("LOCALE"), QStringLiteral("en")));
        await(store().setString(QStringLiteral("savedUsers"), QStringLiteral("[]")));
        await(store().setString(QStringLiteral("sipPassword"), QStringLiteral("secret-sip")));
        SettingsPanel *panel = openPanel();
        show(panel, SettingsTab::profile);
        // Marks where the server's log stands, so that the logout count takes in only requests
        // made from here on.
        const quint64 before = server_.requestsSeen();
        QTest::mouseClick(buttonOf(panel->content(), QStringLiteral("panelSignOut")), Qt::LeftButton);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = panel->window()->findChild<QDialog *>(QStringLiteral("panelSignOutDialog"))));
        QCOMPARE(textOf(dialog, QStringLiteral("dialogBody")),
                 QStringLiteral("Are you sure you want to sign out? You will need to log in again."));
        QTest::mouseClick(buttonOf(dialog, QStringLiteral("confirmPanelSignOut")), Qt::LeftButton);
        QTRY_VERIFY(root_->findChild<LoginPage *>());
        QCOMPARE(root_->navigator()->depth(), 1);
        // The session winds down after the login page has appeared; the log and the store are read
        // once that is over.
        QTRY_VERIFY(!SessionManager::instance().isRunning());
        int logouts = 0;
        for (const auto &request : server_.requestsSince(before))
            logouts += request.target == QLatin1String("/api/logout") ? 1 : 0;
        QCOMPARE(logouts, 1);
        QCOMPARE(store().getString(QStringLiteral("mode")).value_or(QString()), QStringLiteral("dark"));
        QCOMPARE(store().getString(QStringLiteral("savedUsers")).value_or(QString()), QStringLiteral("[]"));
        // The test does not store this key itself, so it shows that a settings key is present
        // after the sign-out.
        QVERIFY(store().containPreference(QStringLiteral("facility_always_on_top")));
        for (const char *gone : {"accessToken", "sipPassword", "firstName"})
            QVERIFY2(!store().containPreference(QString::fromLatin1(gone)), gone);
        // The shared client must drop the token too, or later requests would still go out in the
        // agent's name.
        QVERIFY(!HttpClientFactory::getClient().defaultHeader("Authorization"));
    }

    // Pictures of every section in both themes and both languages.
    void screenshots() {
        // Without a target directory the pictures would be thrown away, so the whole loop is
        // skipped.
        if (qEnvironmentVariableIsEmpty("KIVORA_SCREENSHOT_DIR"))
            QSKIP("KIVORA_SCREENSHOT_DIR not set");
        await(store().setBool(QStringLiteral("facility_delete_key_clear"), true));
        await(store().setString(QStringLiteral("email"), QStringLiteral("agent@acme.test")));
        // Two languages, two themes and five sections make twenty pictures, with names like
        // panel_About_dark_ar.
        for (const char *language : {"en", "ar"}) {
            for (const char *mode : {"light", "dark"}) {
                await(store().setString(QStringLiteral("LOCALE"), QString::fromLatin1(language)));
                await(store().setString(QStringLiteral("mode"), QString::fromLatin1(mode)));
                SettingsPanel *panel = openPanel();
                QTRY_COMPARE(root_->localeCubit()->state().locale.languageCode, QString::fromLatin1(language));
                for (SettingsTab tab : {SettingsTab::profile, SettingsTab::facilities, SettingsTab::permissions,
                                        SettingsTab::appearance, SettingsTab::about}) {
                    show(panel, tab);
                    QTest::qWait(300); // the theme's cross-fade and the sections' first loads
                    save(QStringLiteral("panel_%1_%2_%3")
                             .arg(SettingsPanel::labelOf(tab), QLatin1String(mode), QLatin1String(language)));
                }
                // Drops the root view, so that the next openPanel() builds one that reads the
                // language and theme just stored. After the last round Qt Test calls cleanup()
                // once more, which then finds root_ null.
                cleanup();
            }
        }
    }
};

// Supplies main() with a QApplication, which widgets need. The class has Q_OBJECT in a source
// file, so its moc output is included right after.
QTEST_MAIN(SettingsPanelTest)
#include "test_settings_panel.moc"
