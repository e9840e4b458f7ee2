/*
 * Shows application pages in a window, turns a simulated mouse wheel over a closed combo box, then
 * compares the scroll position, the box's index and focus, the stored preferences and the server's
 * request log. open() builds a page by name and waits for its box to fill, turnWheelOver()
 * delivers the event, and awaitMarker() puts a known request into the log to bound what is
 * compared. The servers are started once, while sign-in, preferences and SIP state are put back
 * around each test row. Helpers report failure through QtTest's flag, so the tests look at
 * QTest::currentTestFailed() before going on.
 */
#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_edit_contact_page.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/leads_features/logic/lead_form_cubits.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_edit_lead_page.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "Features/crm_features/tickets_features/data/ticket_records.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"
#include "Features/dial_features/call_feature/presentation/widgets/status_dropdown.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/reporting_features/attendance_features/logic/windows_attendance_cubit.h"
#include "Features/reporting_features/attendance_features/presentation/attendance_screen.h"
#include "Features/reporting_features/attendance_features/presentation/windows_attendance_view.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/settings_panel.h"
#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_state_manager.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/manual_sip_entry_widget.h"
#include "integration/crm_data/crm_test_server.h"
#include "integration/media/media_test_support.h"
#include "integration/media/pulse_server.h"
#include "support/every_right.h"
#include "support/screen_test.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

#include <memory>

using server_test::await;

namespace drop_down_wheel {

using screen_test::networkWaitMs;

// A page in a window of its own, sized so that it scrolls, and the drop-down the pointer rests on.
struct Scene {
    // Owns the page and, through it, the box.
    std::unique_ptr<QWidget> window;
    // A QPointer, because a page may rebuild its controls: it then turns null instead of dangling.
    QPointer<QComboBox> box;
};

// The window as the workspace gives it: the permission holder above the page.
std::unique_ptr<QWidget> windowAround(QWidget *page, QSize size) {
    auto window = std::make_unique<QWidget>();
    BottomNavigationCubit::Options quiet;
    // Background work would show up in the request log the test compares, so the interval is far
    // longer than a row and the SIP and app mode callbacks do nothing.
    quiet.interval = std::chrono::hours(1);
    quiet.startSipRegistration = [] {};
    quiet.setAppMode = [](AppMode) {};
    auto *permissions = new BottomNavigationCubit(quiet, window.get());
    // The permissions are in place before the page joins the window and is shown.
    await(permissions->fetchUserPermissions());
    auto *column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The layout hands the page to the window, so destroying the returned window deletes the page
    // too.
    column->addWidget(page);
    window->resize(size);
    window->show();
    return window;
}

// A page that scrolls around part, as the compact overview holds the status card.
QScrollArea *scrollingPageOf(QWidget *part) {
    auto *page = new QScrollArea;
    page->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(part);
    // The empty space makes the content far taller than the 420 pixel windows used with it, so
    // there is something to scroll, while the part stays at the top.
    column->addSpacing(1600);
    page->setWidget(content);
    return page;
}

// Reads one record from a fixture file by its id. The result is a null Json when the file does not
// open or no record matches.
Json fixtureRecord(const char *file, const char *list, int64_t id) {
    QFile fixture(QStringLiteral(KIVORA_DEVSERVER_FIXTURES) + QLatin1String(file));
    if (!fixture.open(QIODevice::ReadOnly))
        return Json();
    const Json all = Json::parse(fixture.readAll().toStdString());
    // A record without an id yields null here, which equals no number, so it is passed over.
    for (const Json &record : all[list])
        if (record.value("id", Json()) == Json(id))
            return record;
    return Json();
}

// Finds the first select with at least two entries, since a wheel could not change the value of a
// shorter one. It answers null until the entries have loaded, so open() also uses it as a
// condition to wait on.
QComboBox *firstSelect(const QWidget *page) {
    const auto selects = page->findChildren<CrmSelectInput *>();
    for (CrmSelectInput *select : selects)
        if (select->comboBox()->count() > 1)
            return select->comboBox();
    return nullptr;
}

// Climbs from the parent of part to the nearest scroll area. Null means that part sits outside any
// scrolling region, as the attendance row expects.
QAbstractScrollArea *pageAround(const QWidget *part) {
    for (QWidget *above = part->parentWidget(); above; above = above->parentWidget())
        if (auto *page = qobject_cast<QAbstractScrollArea *>(above))
            return page;
    return nullptr;
}

// One notch of a mouse wheel with the pointer on the middle of part, delivered as the window system does: to
// the widget under the pointer, passed up while ignored.
void turnWheelOver(QWidget *part, int notches) {
    QWidget *window = part->window();
    const QPoint inWindow = part->mapTo(window, part->rect().center());
    // childAt() answers the deepest widget at that point, which may be a child of the box, so both
    // cases pass the check. A box that is scrolled out of view or covered fails it.
    QWidget *under = window->childAt(inWindow);
    QVERIFY2(under == part || part->isAncestorOf(under), "the pointer is not over the drop-down");
    // Qt counts wheel angle in eighths of a degree and a usual notch is 15 degrees, hence 120 per
    // notch. With notches at -1 the delta is -120, which scrolls down; 1 scrolls up.
    QWheelEvent wheel(under->mapFrom(window, inWindow), window->mapToGlobal(inWindow), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // QEvent has no public setter for this flag; the Qt Test helper sets it on an event of any
    // type, not just a key event.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Straight to the application, as the window system's events come: sendEvent would mark it as the program's
    // own, and those are not passed up.
    qApp->notify(under, &wheel);
}

// Changes a text field of the lead form. The cast gives null for an unknown key or another kind of
// input, which fails the test here.
void typeIntoLead(WindowsEditLeadPage *edit, const QString &key, const QString &text) {
    auto *input = qobject_cast<CrmTextInput *>(edit->formView()->inputFor(key));
    QVERIFY2(input, qPrintable(key));
    input->setText(text);
    // Emitted by hand so that listeners hear of the change as an edit, whether or not setText()
    // announces it.
    Q_EMIT input->edited(text);
}

} // namespace drop_down_wheel

// A closed drop-down on a scrolling page, focused or not, leaves the wheel to the page: the page scrolls, the
// value stays and nothing is sent or stored. Each page with a drop-down, against the local server and a
// PulseAudio of the test's own.
class DropDownWheelTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    // Started in initTestCase() ahead of the media engine and kept for all rows.
    std::unique_ptr<media_test::PulseServer> pulse_;

    // Builds the named page and finds its box. The waits sit in lambdas because the QTRY macros
    // return without a value, which this function cannot do; a timeout therefore leaves just the
    // lambda, and the caller must check for failure. An unknown name gives an empty scene.
    drop_down_wheel::Scene open(const QString &page) {
        drop_down_wheel::Scene scene;
        if (page == u"lead") {
            auto *edit = new WindowsEditLeadPage(Lead::withId(501), {}, {});
            scene.window = drop_down_wheel::windowAround(edit, {1100, 480});
            [&] {
                // The form comes first and its lookups later; the status box is taken once both
                // are there.
                QTRY_VERIFY_WITH_TIMEOUT(edit->formView() && edit->cubit()->state().lookups.loadingLookups == 0,
                                         drop_down_wheel::networkWaitMs);
            }();
            if (auto *status =
                    qobject_cast<CrmSelectInput *>(edit->formView()->inputFor(QStringLiteral("lead_status_id"))))
                scene.box = status->comboBox();
        } else if (page == u"contact") {
            auto *edit = new WindowsEditContactPage(
                Contact::fromJson(drop_down_wheel::fixtureRecord("/crm/acme.json", "contacts", 101)), [] {}, [] {});
            scene.window = drop_down_wheel::windowAround(edit, {1100, 300});
            [&] {
                QTRY_VERIFY_WITH_TIMEOUT(edit->updateButton() && drop_down_wheel::firstSelect(edit),
                                         drop_down_wheel::networkWaitMs);
            }();
            scene.box = drop_down_wheel::firstSelect(edit);
        } else if (page == u"ticket") {
            auto *edit = new WindowsEditTicketPage(
                Ticket::fromJson(drop_down_wheel::fixtureRecord("/tickets/acme.json", "tickets", 102)), [] {}, [] {});
            scene.window = drop_down_wheel::windowAround(edit, {1100, 420});
            [&] { QTRY_VERIFY_WITH_TIMEOUT(drop_down_wheel::firstSelect(edit), drop_down_wheel::networkWaitMs); }();
            scene.box = drop_down_wheel::firstSelect(edit);
        } else if (page == u"attendance") {
            auto *screen = new AttendanceScreen;
            scene.window = drop_down_wheel::windowAround(screen, {1280, 420});
            [&] {
                // The box is looked up again at each poll, so one that replaces an earlier one is
                // picked up, and the wait ends when it has at least two entries.
                QTRY_VERIFY_WITH_TIMEOUT(
                    (scene.box = screen->findChild<QComboBox *>(QStringLiteral("attendanceAgentField"))) &&
                        scene.box->count() > 1,
                    drop_down_wheel::networkWaitMs);
            }();
        } else if (page == u"microphone" || page == u"speaker" || page == u"shortcut") {
            auto *view = new CompactSettingsView(false, [] {});
            scene.window = drop_down_wheel::windowAround(view, {700, 420});
            view->selectTab(page == u"shortcut" ? 2 : 1);
            // The object name follows from the page: "speaker" gives "speakerSelector".
            const QString name =
                page == u"shortcut" ? QStringLiteral("shortcutSelector") : page + QLatin1String("Selector");
            [&] {
                QTRY_VERIFY_WITH_TIMEOUT((scene.box = view->findChild<QComboBox *>(name)) && scene.box->count() > 2,
                                         drop_down_wheel::networkWaitMs);
                // The device lists and the microphone's permission each rebuild the tab once they answer.
                const AudioCardState &audio = view->state().audio;
                // The two flags could also be clear before any work has begun; a permission other
                // than unknown shows that an answer has come.
                QTRY_VERIFY_WITH_TIMEOUT(!audio.loadingDevices && !audio.checkingPermission &&
                                             audio.micPermission != DesktopPermissionStatus::unknown,
                                         drop_down_wheel::networkWaitMs);
            }();
            // The rebuilds may have deleted the box found above, so it is looked up once more.
            scene.box = view->findChild<QComboBox *>(name);
        } else if (page == u"panelSpeaker") {
            auto *panel = new SettingsPanel(false, [] {});
            scene.window = drop_down_wheel::windowAround(panel, {1100, 420});
            [&] {
                QTRY_VERIFY_WITH_TIMEOUT(
                    (scene.box = panel->findChild<QComboBox *>(QStringLiteral("speakerSelector"))) &&
                        scene.box->count() > 2,
                    drop_down_wheel::networkWaitMs);
            }();
        } else if (page == u"status") {
            // This state outlives the page. It is set before the card is built, and cleanup()
            // resets it for the next row.
            sipStateManager().updateConnectionStatus(SipConnectionStatus::connected);
            auto *card = new StatusDropdown(false);
            scene.window = drop_down_wheel::windowAround(drop_down_wheel::scrollingPageOf(card), {400, 420});
            [&] { QTRY_VERIFY_WITH_TIMEOUT(card->statusChoice()->count() > 1, drop_down_wheel::networkWaitMs); }();
            scene.box = card->statusChoice();
        } else if (page == u"transport") {
            auto *form = new ManualSipEntryWidget;
            scene.window = drop_down_wheel::windowAround(drop_down_wheel::scrollingPageOf(form), {400, 420});
            scene.box = form->transportChoice();
        }
        return scene;
    }

    // Once this returns, every request the application made before it has reached the server.
    void awaitMarker() {
        HttpClient plain;
        try {
            // The server answers 404 and the client throws, but what counts is that the request
            // was made. Other errors are swallowed too; in the wheel test the marker would then be
            // absent from the final list, which fails the comparison.
            await(plain.get(QUrl(QStringLiteral("http://acme.localhost:%1/api/wheel-marker").arg(crm_.port))));
        } catch (...) { // 404 by design
        }
    }

private Q_SLOTS:
    void initTestCase() {
        pulse_ = std::make_unique<media_test::PulseServer>();
        // A failure here makes QtTest skip the test functions, so none of them runs without the
        // test's own audio server.
        QVERIFY2(pulse_->isReady(), "PulseAudio did not start");
        // The options are set before engine() is first called here, and the server is started
        // before them.
        MediaEngineProvider::configure(media_test::isolatedOptions(true));
        MediaEngineProvider::engine();
        crm_.start();
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        await(setupInjector());
    }

    // Runs before each data row, so permissions, faults or preferences changed by one row do not
    // reach the next. The writes come before the test's spy on the preferences exists and are not
    // counted by it.
    void init() {
        crm_.signIn();
        crm_.server.clearFaults();
        crm_.server.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), everyRight());
        await(SharedPref::preferences().setString(
            QStringLiteral("statuses"),
            QStringLiteral(R"([{"id":1,"name":"Available","color":"green"},{"id":2,"name":"Lunch","color":"orange"},)"
                           R"({"id":3,"name":"Meeting","color":"blue"}])")));
        // Zero matches none of the ids 1 to 3 stored above.
        await(SharedPref::preferences().setInt(QStringLiteral("currentStatus"), 0));
    }

    void cleanup() { sipStateManager().reset(); }

    // The page column selects the branch in open(). One row takes the focused path; the others
    // leave the box as the page made it.
    void wheelOverAClosedDropDownScrollsThePageAndChangesNothing_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("focused"); // after a pick from the keyboard
        QTest::addColumn<bool>("scrolls"); // false: the box sits in a fixed bar above the page's scrolling part
        QTest::newRow("lead edit: status") << "lead" << false << true;
        QTest::newRow("contact edit") << "contact" << false << true;
        QTest::newRow("ticket edit") << "ticket" << false << true;
        QTest::newRow("ticket edit, focused after a pick") << "ticket" << true << true;
        QTest::newRow("attendance: agent filter") << "attendance" << false << false;
        QTest::newRow("settings: microphone") << "microphone" << false << true;
        QTest::newRow("settings: speaker") << "speaker" << false << true;
        QTest::newRow("settings panel: speaker") << "panelSpeaker" << false << true;
        QTest::newRow("settings: shortcut") << "shortcut" << false << true;
        QTest::newRow("compact overview: status") << "status" << false << true;
        QTest::newRow("manual SIP account: transport") << "transport" << false << true;
    }
    // Settles the page, records its state, turns the wheel once and compares. The order matters:
    // the spies and the log mark are set after loading and the optional keyboard pick, so what
    // they catch comes from the wheel.
    void wheelOverAClosedDropDownScrollsThePageAndChangesNothing() {
        QFETCH(QString, page);
        QFETCH(bool, focused);
        QFETCH(bool, scrolls);
        const drop_down_wheel::Scene scene = open(page);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(scene.window && scene.box);
        QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
        const QPointer<QComboBox> box = scene.box;
        QAbstractScrollArea *scroll = drop_down_wheel::pageAround(box);
        // Checks both ways: a box expected on a scrolling page must have one around it, and the
        // one in the fixed bar must not.
        QCOMPARE(scroll != nullptr, scrolls);
        QScrollBar *bar = scroll ? scroll->verticalScrollBar() : nullptr;
        // The range stays zero until the layout has run; a page that fits its window could not
        // show that the wheel reached it.
        if (bar)
            QTRY_VERIFY(bar->maximum() > 0);
        // Brings the box into view, or the pointer check in turnWheelOver() would fail.
        if (auto *area = qobject_cast<QScrollArea *>(scroll))
            area->ensureWidgetVisible(box);
        // Lets pending layout and scroll work finish before positions are read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        if (focused) {
            scene.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(scene.window.get()));
            box->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(box->hasFocus());
            const int before = box->currentIndex();
            // Picks a direction that has a neighbour, as a key press at the end of the list
            // changes nothing. With three entries, index 1 gives Down (2 < 3) and index 2 gives Up
            // (3 < 3 is false).
            QTest::keyClick(box, before + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
            QVERIFY(box->currentIndex() != before);
            QVERIFY(box->hasFocus());
        }
        // Lets requests from loading and from the keyboard pick arrive ahead of the mark. The wait
        // runs the event loop, so the page may be rebuilt meanwhile, hence the check that follows.
        awaitMarker();
        QVERIFY2(box, "the page was built again");
        const int index = box->currentIndex();
        const bool hadFocus = box->hasFocus();
        // The position decides the direction: with a maximum of 900, a value of 0 gives -1 and a
        // value of 900 gives 1. Without a bar it is -1.
        const int scrolled = bar ? bar->value() : 0;
        // Down the page while there is room below, else up.
        const int notches = !bar || scrolled < bar->maximum() ? -1 : 1;
        // QComboBox emits activated for choices by the user, a wheel step included, and not for
        // changes made by the program.
        QSignalSpy picks(box, &QComboBox::activated);
        QSignalSpy stored(&SharedPref::preferences(), &SharedPref::changed);
        const quint64 mark = crm_.mark();

        drop_down_wheel::turnWheelOver(box, notches);
        QVERIFY(!QTest::currentTestFailed());

        // Polled, since the bar need not move at once. Without a bar, just the unchanged state is
        // checked.
        if (bar)
            QTRY_VERIFY(notches < 0 ? bar->value() > scrolled : bar->value() < scrolled);
        QVERIFY(box);
        QCOMPARE(box->currentIndex(), index);
        QCOMPARE(box->hasFocus(), hadFocus); // the wheel gives no focus either
        // A second marker closes the stretch of log that began at the mark.
        awaitMarker();
        QCOMPARE(picks.count(), 0);
        QCOMPARE(stored.count(), 0);
        QStringList sent;
        for (const auto &request : crm_.server.requestsSince(mark))
            sent << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.target;
        // Comparing the whole list names an unexpected request in the failure message, and also
        // proves that the marker itself arrived.
        QCOMPARE(sent, QStringList{QStringLiteral("GET /api/wheel-marker")});
    }

    // As the agent met it: the wheel turned over the lead's status while the form scrolled, then "Update Lead".
    // The update leaves the status as stored.
    void leadSavedAfterAWheelOverItsStatusKeepsTheStatus() {
        const drop_down_wheel::Scene scene = open(QStringLiteral("lead"));
        QVERIFY(!QTest::currentTestFailed());
        auto *edit = scene.window->findChild<WindowsEditLeadPage *>();
        QVERIFY(edit && scene.box);
        QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
        // Fixes the starting value, so that the wheel has a known status to leave alone.
        QCOMPARE(scene.box->currentText(), QStringLiteral("New"));
        drop_down_wheel::turnWheelOver(scene.box, -1);
        QVERIFY(!QTest::currentTestFailed());
        // Gives the update one real change to send.
        drop_down_wheel::typeIntoLead(edit, QStringLiteral("email"), QStringLiteral("wheel.check@acme.test"));
        // Taken just before the click, so the search below covers what saving sends.
        const quint64 mark = crm_.mark();
        screen_test::click(edit->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(edit->cubit()->state().updateSuccess, drop_down_wheel::networkWaitMs);
        QByteArray body;
        for (const auto &request : crm_.server.requestsSince(mark))
            if (request.target.startsWith(QStringLiteral("/api/leads/update/501")))
                body = request.body;
        // Parsing and dumping again removes differences in spacing. The match is exact: a body
        // that also held lead_status_id would fail.
        QCOMPARE(QString::fromStdString(Json::parse(body.toStdString()).dump()),
                 QStringLiteral(R"({"email":"wheel.check@acme.test"})"));
    }
};

QTEST_MAIN(DropDownWheelTest)
#include "test_drop_down_wheel.moc"
