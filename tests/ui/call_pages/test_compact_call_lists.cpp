/*
 * Drives the compact call lists as an agent would and checks what is drawn, what the local server
 * was asked for, and what reached the disk, the clipboard seam and the console. Theme, export
 * folder and desktop seams are process-wide: initTestCase() sets them once, init() puts back the
 * folder and the server's answers before each test, and tests that change the theme return it to
 * light themselves. Tests of a route go through openRoute(), which waits for page 1, and then pick
 * out cards with compactWidgetsOf(). The pop-up tests build their own window and wait for the
 * pop-up to appear over it.
 */
#include "Features/crm_features/answerd_features/presentation/mobile/mobile_answered_calls_view.h"
#include "Features/crm_features/answerd_features/presentation/widgets/answered_call_list_item.h"
#include "Features/crm_features/missed_display/presentation/mobile/mobile_missed_calls_view.h"
#include "Features/crm_features/missed_display/presentation/widgets/missed_call_list_item.h"
#include "Features/crm_features/outbound_features/presentation/mobile/mobile_outbound_view.h"
#include "Features/crm_features/shared/logic/recording_files.h"
#include "Features/crm_features/shared/presentation/call_list_popups.h"
#include "Features/crm_features/shared/presentation/call_listen_dialog.h"
#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/compact_call_card.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/crm_features/shared/presentation/recording_actions_bar.h"
#include "core/app/app_environment.h"
#include "core/localization/localizations_scope.h"
#include "core/routing/app_router.h"
#include "core/services/desktop_seams.h"
#include "core/services/excel_export_service.h"
#include "core/theme/active_theme.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/message_bar_area.h"
#include "core/widgets/platform_utils.h"
#include "core/widgets/side_panel_dialog.h"
#include "dev_paging.h"
#include "drawn_colors.h"
#include "integration/crm_data/crm_test_server.h"
#include "support/fake_clock.h"

#include "support/screen_test.h"
#include "support/stdout_capture.h"
#include "support/zone_scope.h"
#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <QtTest>

#include <algorithm>

#include <sys/stat.h>

namespace {

// The permission bits of the file at path; -1 when it is not there.
int compactExportFileMode(const QString &path) {
    struct stat info {};
    // lstat() looks at the entry itself, so a symbolic link is not followed to its target. The
    // mask drops the file type bits: a regular file with st_mode 0100600 gives 0600.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Gives an empty string both when the window has no bar and when the bar is not showing, so text
// left over from an earlier message never counts as a message on screen.
QString barText(const QWidget &window) {
    const auto *bar = window.findChild<MessageBarArea *>(QStringLiteral("messageBar"));
    return bar && bar->isShowingBar() ? bar->text() : QString();
}

// The widgets of type T under root (dynamic_cast: the row classes carry no meta-object of their own).
template <typename T>
QList<T *> compactWidgetsOf(const QWidget *root) {
    // The search goes through all descendants but leaves out root itself. T need not have
    // Q_OBJECT, which findChildren<T>() would ask for.
    QList<T *> found;
    for (QWidget *child : root->findChildren<QWidget *>())
        if (auto *typed = dynamic_cast<T *>(child))
            found << typed;
    // The list may be empty. Callers that take value(0) then get a null pointer, where at(0) would
    // assert.
    return found;
}

// Page 1 of the answered list as the server writes it, holding one recorded call made at callTime.
QByteArray answeredPageWithCallAt(const QString &callTime, const QString &listenUrl) {
    const Json row{{"call_time", callTime.toStdString()},
                   {"linkedid", "dst-1"},
                   {"talk_time", "00:02:01"},
                   {"ring_time", "00:00:04"},
                   {"caller_number", "+971501234567"},
                   {"did", "+97143000000"},
                   {"queue_description", "Customer Support"},
                   {"enter_queuename", "support"},
                   {"agent", "Amira Haddad"},
                   {"hangup_by", "caller"},
                   {"survey", nullptr},
                   {"transfers_count", 0},
                   {"listen_url", listenUrl.toStdString()},
                   {"listen_status", "available"}};
    // This report nests its page one level deeper, beside the filters, so only the page object is
    // taken out of the shared envelope and wrapped again below: the rows' page ends up at
    // data.data.
    const Json page = pagedEnvelope(Json::array({row}), 1, 20, "/api/reporting/inbound", "")["data"][0];
    const Json body{{"status", true},
                    {"message", "Answered calls"},
                    {"data", {{"filters", {{"daterange", nullptr}, {"search", nullptr}}}, {"data", page}}},
                    {"errors", Json::array()}};
    return QByteArray::fromStdString(body.dump());
}

} // namespace

// The compact call lists through their routes and pop-ups, offscreen at phone size against the local
// contact-centre server. With KIVORA_SCREENSHOT_DIR set it also saves their pictures.
class CompactCallListsTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    QTemporaryDir exports_;
    // This list and copied_ are filled by the seams from initTestCase() and emptied by init(), so
    // their sizes count only what the current test caused.
    QStringList opened_;
    QStringList copied_;

    // The route's page in a phone-sized window, once page 1 is in.
    template <typename Screen>
    Screen *openRoute(QWidget &window, const QString &route) {
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        // The layout gives the page to the window as a child, so the returned screen lives only as
        // long as the caller's window.
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(AppRouter::generateRoute({route, std::nullopt})->buildPage());
        window.resize(400, 800);
        window.show();
        auto *screen = compactWidgetsOf<Screen>(&window).value(0);
        // QVERIFY and QTRY_VERIFY leave their function with a plain return, which would not
        // compile in a function that returns a pointer; the void lambda gives them a place to
        // return from. A failed check ends only the lambda, so openRoute() still returns screen,
        // which is null when the route built no widget of this type.
        [&] {
            QVERIFY(screen);
            QVERIFY(!screen->searchShown()); // hidden while page 1 loads
            // This check and the one above must stay ahead of the QTRY wait: the wait runs the
            // event loop, and after it the loading state is gone.
            QVERIFY(!screen->refreshButton()->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(screen->listModel()->summary().status == CallListStatus::success,
                                     screen_test::networkWaitMs);
        }();
        return screen;
    }

    // Does nothing unless the environment variable is set, so ordinary tests can call it freely. A
    // failed save is recorded as a test failure but returns only from here, not from the calling
    // test.
    void save(QWidget &widget, const QString &name) {
        const QString dir = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(widget.grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }

private Q_SLOTS:
    void initTestCase() {
        // Comes first, so that whatever later asks QStandardPaths for a folder gets the test
        // location and the user's own settings stay untouched.
        QStandardPaths::setTestModeEnabled(true);
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        // Stays on for the whole class, as no test switches it off; this is why the outbound route
        // also gives a phone layout.
        PlatformUtils::forceCompactScreens(true);
        crm_.start();
        ExcelExportService::setExportFolder(exports_.path());
        // Both seams capture this, so they rely on the test object, which outlives every test
        // function. They record the request instead of passing it to the desktop.
        DesktopSeams::setFolderOpener([this](const QString &path) {
            opened_ << path;
            return true;
        });
        DesktopSeams::setClipboardWriter([this](const QString &text) { copied_ << text; });
    }

    // QtTest calls this before every test function and again before each of its data rows, so no
    // row sees the faults, clipboard entries or opened folders of the row before.
    void init() {
        crm_.server.clearFaults();
        crm_.signIn();
        opened_.clear();
        copied_.clear();
        // exportingReportsAndResets() points the export folder at a plain file; without this line
        // later exports would fail as well.
        ExcelExportService::setExportFolder(exports_.path());
    }

    void routesShowTheirLists_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("title");
        QTest::newRow("missed") << "/missedCalls"
                                << "Missed Calls";
        QTest::newRow("answered") << "/answeredCalls"
                                  << "Answerd Calls";
        QTest::newRow("outbound, laid out as on a phone") << "/outboundCalls"
                                                          << "Outbound Calls";
    }
    void routesShowTheirLists() {
        QFETCH(QString, route);
        QFETCH(QString, title);
        QWidget window;
        // Asking for the shared base type lets one test body serve all the routes, since the
        // dynamic_cast in compactWidgetsOf() matches whichever view the route built.
        auto *screen = openRoute<CompactCallListScreen>(window, route);
        QCOMPARE(screen->titleLabel()->text(), title);
        QVERIFY(screen->searchShown());
        QCOMPARE(screen->rowWidgetCount(), screen->listModel()->rowCount());
        // Needed beside the comparison above, which would also hold for an empty list, as 0 equals
        // 0.
        QVERIFY(screen->rowWidgetCount() > 0);
        QVERIFY(screen->exportButton()->isEnabled());
    }

    // Borrows the rows of the route test. The title column comes along but is not fetched here.
    void aThemeChangeRestylesAnOpenList_data() { routesShowTheirLists_data(); }
    void aThemeChangeRestylesAnOpenList() {
        QFETCH(QString, route);
        // A failed QVERIFY returns from the middle of the test; the guard puts the light theme
        // back on that path too, so the next tests start from it.
        auto restore = qScopeGuard([] { ThemeApplier::apply(TAppTheme::lightTheme()); });
        QWidget window;
        auto *screen = openRoute<CompactCallListScreen>(window, route);
        QVERIFY(screen && screen->rowWidgetCount() > 0);
        // The agent has scrolled down the list: the change of colours leaves it there, and asks for nothing.
        QScrollBar *scroll = screen->rowsArea()->verticalScrollBar();
        // Position 300 has to lie farther than loadMoreDistance from the end. Nearer than that,
        // scrolling there would itself ask for the next page and upset the checks on the row count
        // and on showsLoadingMore(). Were the distance 200, for example, the maximum would have to
        // be above 500.
        QTRY_VERIFY(scroll->maximum() > 300 + CompactCallListScreen::loadMoreDistance);
        scroll->setValue(300);
        int rows = screen->listModel()->rowCount();
        // Dark comes first because the list opens in the light theme, so both passes are real
        // changes: light to dark, then dark to light.
        for (const bool dark : {true, false}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            // Delivers the pending layout requests of all widgets now, then the remaining events.
            // A jump of the scroll position caused by the new layout would thus have happened
            // before the check on 300 below.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QCOMPARE(scroll->value(), 300);
            QCOMPARE(screen->listModel()->rowCount(), rows);
            QVERIFY(!screen->showsLoadingMore());
            const ThemeData &now = ActiveTheme::of(screen);
            QCOMPARE(now.isDark(), dark);
            // The text colour of the theme just left; a label still drawn in it was not restyled.
            const QColor other = (dark ? TAppTheme::lightTheme() : TAppTheme::darkTheme()).textColor();
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            QTRY_VERIFY(screen->rowWidget(0) && screen->rowWidget(0)->isVisible());
            // mid(1) drops the leading slash, so "/missedCalls" in the dark pass gives
            // compact_theme_change_missedCalls_dark.
            save(window, QStringLiteral("compact_theme_change_%1_%2").arg(route.mid(1), theme));
            QVERIFY2(sameDrawnColor(drawnTextColor(screen->titleLabel()), now.textColor()), qPrintable(theme));
            const QList<QAction *> actions = screen->searchField()->actions();
            QCOMPARE(actions.size(), 2); // the search mark and Clear
            for (const QAction *action : actions)
                QVERIFY2(sameDrawnColor(drawnIconColor(action->icon()), now.textColor()),
                         qPrintable(theme + QLatin1Char(' ') + drawnIconColor(action->icon()).name()));
            // The style sheet is searched as text, so it has to spell the colour as QColor::name()
            // does, in the form #rrggbb.
            QVERIFY2(screen->searchField()->styleSheet().contains(now.textColor().name()), qPrintable(theme));
            // Every row shows in the theme: none keeps the other theme's text colour once it is in view.
            QCOMPARE(screen->rowWidgetCount(), screen->listModel()->rowCount());
            // The loop below only rules out the wrong colour, which would also hold if no label
            // were found. This flag demands that at least one label is really drawn in the current
            // theme's colour.
            bool textShown = false;
            for (int row = 0; row < screen->rowWidgetCount(); ++row) {
                // Scrolling a row into view is what makes it again after a theme change, so
                // rowWidget(row) is asked anew on the next line; a pointer taken before the scroll
                // could be to the replaced widget.
                screen->rowsArea()->ensureWidgetVisible(screen->rowWidget(row), 0, 0);
                for (QLabel *label : screen->rowWidget(row)->findChildren<QLabel *>()) {
                    const QColor color = drawnTextColor(label);
                    QVERIFY2(!sameDrawnColor(color, other), qPrintable(theme + QLatin1Char(' ') + label->text()));
                    textShown = textShown || sameDrawnColor(color, now.textColor());
                }
            }
            QVERIFY(textShown);
            // The end of the list asked for its next page: once it is in, the agent goes back up.
            QTRY_VERIFY_WITH_TIMEOUT(!screen->showsLoadingMore(), screen_test::networkWaitMs);
            // The loop ended at the last row and so brought in another page. The next pass
            // compares against this new count and expects to start from position 300 again.
            rows = screen->listModel()->rowCount();
            scroll->setValue(300);
        }
    }

    // A change of theme makes again only the rows in view, at once; the others as they come into view. A list out
    // of sight makes none until it shows.
    void aThemeChangeRemakesOnlyTheRowsInView_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("hidden");
        // Makes six rows, each route shown and hidden. route + 1 skips the slash, so the names
        // read "missedCalls" and "missedCalls, hidden".
        for (const char *route : {"/missedCalls", "/answeredCalls", "/outboundCalls"})
            for (const bool hidden : {false, true})
                QTest::addRow("%s%s", route + 1, hidden ? ", hidden" : "") << QString::fromLatin1(route) << hidden;
    }
    void aThemeChangeRemakesOnlyTheRowsInView() {
        QFETCH(QString, route);
        QFETCH(bool, hidden);
        auto restore = qScopeGuard([] { ThemeApplier::apply(TAppTheme::lightTheme()); });
        QWidget window;
        auto *screen = openRoute<CompactCallListScreen>(window, route);
        QVERIFY(screen);
        QScrollBar *scroll = screen->rowsArea()->verticalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0);
        const int rows = screen->rowWidgetCount();
        QVERIFY(rows > 3);
        // Settles the layout first, since the rows' positions are measured below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // A QPointer turns null when its widget is deleted. With raw pointers, a new row allocated
        // at the address of the old one would look unchanged; here it differs from null and counts
        // as remade.
        QList<QPointer<QWidget>> before;
        for (int row = 0; row < rows; ++row)
            before << screen->rowWidget(row);
        const QWidget *viewport = screen->rowsArea()->viewport();
        // Maps the row's top left corner into viewport coordinates, which needs the viewport to be
        // an ancestor of the row. A row that shows only in part counts as in view: in a viewport
        // 600 high, a row 80 high at y 590 does, and one at y 600 does not.
        const auto inView = [&](const QWidget *row) {
            return QRect(row->mapTo(viewport, QPoint()), row->size()).intersects(viewport->rect());
        };
        // Makes sure the list is longer than the viewport; otherwise no row would be out of view
        // and the checks on the last row would mean nothing.
        QVERIFY(!inView(before.constLast()));
        if (hidden)
            screen->hide();
        ThemeApplier::apply(TAppTheme::darkTheme());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QCOMPARE(screen->rowWidgetCount(), rows);
        // Counts the rows whose widget is no longer the one noted before the change. Only the
        // hidden case uses the number; the shown case is judged by its first and last rows below.
        int remade = 0;
        for (int row = 0; row < rows; ++row)
            remade += screen->rowWidget(row) != before.at(row) ? 1 : 0;
        if (hidden) {
            QCOMPARE(remade, 0);
            // Showing the screen is what makes the visible rows again. From here both cases have
            // to reach the same state, so they share the checks that follow.
            screen->show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // The first row, in view, shows in the dark theme; the last, out of view, is as it was until it comes into
        // view.
        QVERIFY(screen->rowWidget(0) != before.at(0));
        QVERIFY(screen->rowWidget(rows - 1) == before.at(rows - 1));
        // Confirms that the old last row is still alive, so the equality above compares two real
        // widgets and not two null pointers.
        QVERIFY(before.at(rows - 1));
        screen->rowsArea()->ensureWidgetVisible(screen->rowWidget(rows - 1), 0, 0);
        // No events are processed between the scroll and this check, so the row must be remade
        // during the scroll itself, before it could be painted in the old colours.
        QVERIFY(screen->rowWidget(rows - 1) != before.at(rows - 1));
        const QColor light = TAppTheme::lightTheme().textColor();
        for (QLabel *label : screen->rowWidget(rows - 1)->findChildren<QLabel *>())
            QVERIFY2(!sameDrawnColor(drawnTextColor(label), light), qPrintable(label->text()));
    }

    void searchGoesToTheServer() {
        QWidget window;
        auto *screen = openRoute<MobileMissedCallsView>(window, QStringLiteral("/missedCalls"));
        // The keys arrive one at a time, so requests for a part of the word may go out as well.
        // Only the latest target is examined, and it has to carry the whole word. last() has an
        // entry to return because openRoute() already caused the first request.
        QTest::keyClicks(screen->searchField(), QStringLiteral("Sara"));
        QTRY_VERIFY_WITH_TIMEOUT(
            crm_.targets(QStringLiteral("/api/reporting/missed")).last().contains(QStringLiteral("search=Sara")),
            screen_test::networkWaitMs);
        // Waits for loading to end in whatever state, as the outcome of the search is not the
        // point here, only that the field keeps its text through the reload.
        QTRY_VERIFY_WITH_TIMEOUT(screen->listModel()->summary().status != CallListStatus::loading,
                                 screen_test::networkWaitMs);
        QCOMPARE(screen->searchField()->text(), QStringLiteral("Sara"));
    }

    // With a range set, the filter asks first; "Clear Filter" keeps the question open until the reload ends.
    void theDateFilterAsksBeforeClearing() {
        QWidget window;
        auto *screen = openRoute<MobileMissedCallsView>(window, QStringLiteral("/missedCalls"));
        QVERIFY(!screen->showsFilterDot());
        QTest::mouseClick(screen->filterButton(), Qt::LeftButton);
        DateRangeFilterDialog *dialog = nullptr;
        // The assignment inside the macro is run again on each poll, so dialog holds the pointer
        // from the poll that succeeded.
        QTRY_VERIFY((dialog = DateRangeFilter::openDialog(screen)) != nullptr);
        // A new draft starts at the beginning of the day, not at the current time.
        QCOMPARE(dialog->panel()->draft().start().time(), QTime(0, 0));
        dialog->panel()->applyPreset(DateRangeDraft::Preset::last7);
        dialog->panel()->apply();
        QTRY_VERIFY_WITH_TIMEOUT(screen->showsFilterDot(), screen_test::networkWaitMs);
        // The dot and the end of loading are separate events. The second click below should meet a
        // list at rest, so both are awaited.
        QTRY_VERIFY_WITH_TIMEOUT(screen->listModel()->summary().status != CallListStatus::loading,
                                 screen_test::networkWaitMs);
        QVERIFY(crm_.targets(QStringLiteral("/api/reporting/missed")).last().contains(QStringLiteral("daterange")));

        QTest::mouseClick(screen->filterButton(), Qt::LeftButton);
        ConfirmDeleteDialog *alert = nullptr;
        QTRY_VERIFY((alert = ConfirmDeleteDialog::openOver(screen)) != nullptr);
        // The same button now leads to the question alone; the range dialog must not open
        // alongside it.
        QVERIFY(!DateRangeFilter::openDialog(screen));
        // The reload answers as usual, a little late.
        crm_.fault(QStringLiteral("/api/reporting/missed"), 200, QByteArray(), false, 600, true);
        QCOMPARE(alert->deleteButton()->text(), QStringLiteral("Clear Filter"));
        QCOMPARE(alert->cancelButton()->text(), QStringLiteral("Modify Filter"));
        alert->deleteButton()->click();
        // Looked at straight after click(), with no event loop in between, while the delayed
        // answer set above is still outstanding. A question that closed on the click itself would
        // fail here.
        QVERIFY(ConfirmDeleteDialog::openOver(screen)); // still open while page 1 reloads
        QTRY_VERIFY_WITH_TIMEOUT(!ConfirmDeleteDialog::openOver(screen), screen_test::networkWaitMs);
        // Read as soon as the question is gone, without a further wait, so the reload must have
        // ended before it closed and not some time after.
        QVERIFY(screen->listModel()->summary().status != CallListStatus::loading);
        QVERIFY(!screen->showsFilterDot());
        QVERIFY(!crm_.targets(QStringLiteral("/api/reporting/missed")).last().contains(QStringLiteral("daterange")));
    }

    void callBackWhileUnregisteredAsksToRegister() {
        QWidget window;
        auto *screen = openRoute<MobileMissedCallsView>(window, QStringLiteral("/missedCalls"));
        // The loop keeps the last match. A call already done, or one without a number, would not
        // do for a call back.
        MissedCallListItem *open = nullptr;
        for (auto *item : compactWidgetsOf<MissedCallListItem>(screen))
            if (!MissedCallListItem::isDone(item->call()) && item->call().callerNumber)
                open = item;
        QVERIFY(open);
        // Marks the place in the server's request log, so the loads made while opening the page do
        // not count against the zero expected below.
        const quint64 callsBefore = crm_.mark();
        open->completeSwipe(); // as a finished drag towards the end edge does
        QTRY_COMPARE(barText(window), QStringLiteral("Please register first"));
        QCOMPARE(crm_.server.requestsSince(callsBefore).size(), size_t(0));
        // The swipe was completed but the call refused, so the card must still be there for
        // another try.
        QVERIFY(open->card()->isVisible());
    }

    void aTapOpensTheRingTimeline() {
        QWidget window;
        auto *screen = openRoute<MobileMissedCallsView>(window, QStringLiteral("/missedCalls"));
        // Takes the first call with at least two rings. With a single one, a timeline that showed
        // only its first entry would pass too.
        MissedCallListItem *withRings = nullptr;
        for (auto *item : compactWidgetsOf<MissedCallListItem>(screen))
            if (!withRings && item->call().ringDetails && item->call().ringDetails->size() > 1)
                withRings = item;
        QVERIFY(withRings);
        screen->rowsArea()->ensureWidgetVisible(withRings);
        // A closed card keeps its section in place but limits its height to 0. After toggle() the
        // height is polled, as it need not be reached at once.
        QCOMPARE(withRings->card()->expandedSection()->maximumHeight(), 0);
        withRings->card()->toggle();
        QTRY_VERIFY(withRings->card()->expandedSection()->height() > 40);
        const QList<QWidget *> entries = withRings->findChildren<QWidget *>(QStringLiteral("timelineEntry"));
        QCOMPARE(entries.size(), withRings->call().ringDetails->size());
        // The entries follow the order of ringDetails, and a ring without an agent is shown as
        // "Unknown".
        QCOMPARE(entries.first()->findChild<QLabel *>(QStringLiteral("timelineAgent"))->text(),
                 withRings->call().ringDetails->first().agent.value_or(QStringLiteral("Unknown")));
        // The avatar's number is the count of rings: a call with three rings has three timeline
        // entries and shows 3.
        QCOMPARE(compactWidgetsOf<CompactCallAvatar>(withRings).value(0)->count(),
                 int(withRings->call().ringDetails->size()));
    }

    // Export: asked first, the file written, SHARE hands it on; back to initial 5 s after a success, at once
    // after a failure.
    void exportingReportsAndResets() {
        QWidget window;
        auto *screen = openRoute<MobileMissedCallsView>(window, QStringLiteral("/missedCalls"));
        // From here the delay before the reset is moved by advance(), so the test need not wait
        // five real seconds.
        FakeClock clock;
        QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
        ConfirmDeleteDialog *ask = nullptr;
        QTRY_VERIFY((ask = ConfirmDeleteDialog::openOver(screen)) != nullptr);
        QCOMPARE(ask->deleteButton()->text(), QStringLiteral("Export"));
        ask->deleteButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(screen->listModel()->summary().exportStatus, ExportStatus::success,
                                  screen_test::networkWaitMs);
        // Dereferenced without a check, which relies on exportedFile being set whenever the status
        // is success.
        const QString file = *screen->listModel()->summary().exportedFile;
        QVERIFY(QFileInfo(file).fileName().startsWith(QStringLiteral("MissedCalls_")));
        QCOMPARE(QFileInfo(file).path(), exports_.path());
        QCOMPARE(compactExportFileMode(file), 0600); // customers' numbers and names: this user's alone
        QCOMPARE(barText(window), QStringLiteral("Excel file created successfully!"));
        auto *bar = window.findChild<MessageBarArea *>(QStringLiteral("messageBar"));
        QCOMPARE(bar->actionButton()->text(), QStringLiteral("SHARE"));
        // 4900 ms is still short of the 5000 ms delay, so the success state stays; the further 200
        // ms bring the total to 5100 ms and the reset must have happened.
        clock.advance(std::chrono::milliseconds(4900));
        QCOMPARE(screen->listModel()->summary().exportStatus, ExportStatus::success);
        clock.advance(std::chrono::milliseconds(200));
        QCOMPARE(screen->listModel()->summary().exportStatus, ExportStatus::initial);
        bar->actionButton()->click(); // the file of that export, after the reset too
        // SHARE hands over the path through the clipboard seam. The comparison with a one-entry
        // list also shows that nothing was copied before the click.
        QCOMPARE(copied_, QStringList{file});

        ExcelExportService::setExportFolder(file); // a file where the folder should be
        QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
        QTRY_VERIFY((ask = ConfirmDeleteDialog::openOver(screen)) != nullptr);
        ask->deleteButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(barText(window), QStringLiteral("Export failed: Failed to generate Excel file"),
                                  screen_test::networkWaitMs);
        // The fake clock is not advanced after the failure, so this reset cannot come from the
        // five-second delay.
        QTRY_COMPARE(screen->listModel()->summary().exportStatus, ExportStatus::initial);
    }

    void theRecordingBarSavesAndShares() {
        QWidget window;
        auto *screen = openRoute<MobileAnsweredCallsView>(window, QStringLiteral("/answeredCalls"));
        // One call with a recording is required. One without is checked only if the server's page
        // holds it, hence the later test on silent.
        AnsweredCallListItem *recorded = nullptr;
        AnsweredCallListItem *silent = nullptr;
        for (auto *item : compactWidgetsOf<AnsweredCallListItem>(screen)) {
            if (item->look().hasListen && !recorded)
                recorded = item;
            if (!item->look().hasListen && !silent)
                silent = item;
        }
        QVERIFY(recorded);
        RecordingActionsBar *bar = recorded->recordingBar();
        QVERIFY(bar->listenButton()->isEnabled());
        QVERIFY(bar->saveButton()->isEnabled());
        if (silent) {
            QVERIFY(!silent->recordingBar()->listenButton()->isEnabled());
            QVERIFY(!silent->recordingBar()->saveButton()->isEnabled());
            QVERIFY(!silent->listenButton()->isEnabled());
        }
        bar->shareButton()->click();
        // Checked right after click(), so the busy state has to be set within the click. That
        // closes the gap in which a second save or share could start before the first one ends.
        QCOMPARE(bar->busyKind(), std::optional(RecordingActionsBar::BusyKind::share));
        QVERIFY(!bar->saveButton()->isEnabled());
        QVERIFY(!bar->shareButton()->isEnabled());
        // busyKind() is an optional, so its negation means that no action is running any more.
        QTRY_VERIFY_WITH_TIMEOUT(!bar->busyKind(), screen_test::networkWaitMs);
        QCOMPARE(copied_.size(), 1);
        QVERIFY(QFile::exists(copied_.first()));
        QVERIFY(copied_.first().startsWith(*recording_files::shareFolder()));
        QVERIFY(QFileInfo(copied_.first()).fileName().startsWith(QStringLiteral("answered_")));
    }

    void theConsoleNeverShowsACallersNumber() {
        // Capturing starts before the first window opens, so the lines of the very first requests
        // are included.
        StdoutCapture console;
        // Gathers every number on the loaded pages of the three lists. Calls without one add an
        // empty string, which is taken out before the search.
        QStringList numbers;
        QWidget missedWindow;
        auto *missed = openRoute<MobileMissedCallsView>(missedWindow, QStringLiteral("/missedCalls"));
        for (int row = 0; row < missed->model()->rowCount(); ++row)
            numbers << missed->model()->row(row).callerNumber.value_or(QString());
        MissedCallListItem *open = nullptr;
        for (auto *item : compactWidgetsOf<MissedCallListItem>(missed))
            if (!open && !MissedCallListItem::isDone(item->call()) && item->call().callerNumber)
                open = item;
        QVERIFY(open);
        const quint64 doneBefore = crm_.mark();
        open->findChild<QAbstractButton *>(QStringLiteral("markDone"))->click();
        const auto marksDone = [&] {
            // The result is kept in a local so that begin() and end() belong to the same
            // container.
            const auto since = crm_.server.requestsSince(doneBefore);
            return int(std::count_if(since.begin(), since.end(), [](const DevServer::RecordedRequest &request) {
                return request.target.startsWith(QLatin1String("/api/reporting/missed-done/"));
            }));
        };
        QTRY_COMPARE_WITH_TIMEOUT(marksDone(), 1, screen_test::networkWaitMs);
        // The server has the request before the client has logged the answer, so the log line is
        // awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(console.text().contains(QStringLiteral("Response received: ")),
                                 screen_test::networkWaitMs);

        QWidget answeredWindow;
        auto *answered = openRoute<MobileAnsweredCallsView>(answeredWindow, QStringLiteral("/answeredCalls"));
        for (int row = 0; row < answered->model()->rowCount(); ++row)
            numbers << answered->model()->row(row).callerNumber.value_or(QString());
        QWidget outboundWindow;
        auto *outbound = openRoute<MobileOutboundView>(outboundWindow, QStringLiteral("/outboundCalls"));
        for (int row = 0; row < outbound->model()->rowCount(); ++row)
            numbers << outbound->model()->row(row).dialedNumber.value_or(QString());

        RecordingActionsBar *bar = nullptr;
        for (auto *item : compactWidgetsOf<AnsweredCallListItem>(answered))
            if (!bar && item->look().hasListen)
                bar = item->recordingBar();
        QVERIFY(bar);
        // Sharing fetches the recording, which puts the output of that path under the same check
        // as the lists.
        bar->shareButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!bar->busyKind(), screen_test::networkWaitMs);
        QCOMPARE(copied_.size(), 1);

        const QString text = console.finish();
        // The requests ran and their lines were captured.
        const QString api = QStringLiteral("http://acme.localhost:%1/api/reporting/").arg(crm_.port);
        // The question mark after each name ties the match to the list request with its query, and
        // the second check wants the status line directly above the request line in the same box.
        for (const char *list : {"missed", "inbound", "outbound"}) { // answered calls are the inbound report
            QVERIFY2(text.contains(QStringLiteral("║ GET ") + api + QLatin1String(list) + QLatin1Char('?')), list);
            QVERIFY2(text.contains(QStringLiteral("║ 200 OK\n║ GET ") + api + QLatin1String(list) + QLatin1Char('?')),
                     list);
        }
        // The line break right after the stars shows that nothing of the path follows the mask.
        QVERIFY(text.contains(QStringLiteral("Making POST request to: ") + api + QStringLiteral("missed-done/***\n")));
        QVERIFY(text.contains(QStringLiteral("║ POST ") + api + QStringLiteral("missed-done/***\n")));
        QVERIFY(text.contains(QStringLiteral("║ Body: {")));
        // No number in any of it, also where a box splits a long line.
        QString joined = text;
        // Joins what a box had split: "+97150", a line break, the border and "1234567" become
        // "+971501234567", which the search can then find.
        joined.replace(QStringLiteral("\n║ "), QString());
        // An empty string is contained in any text, so leaving one in would make the loop below
        // fail for no reason.
        numbers.removeAll(QString());
        numbers.removeDuplicates();
        // Guards against a search that passes because there was hardly anything to look for.
        QVERIFY(numbers.size() > 10);
        for (const QString &number : std::as_const(numbers)) {
            // The plus sign is left off so that a number is also found where it was written
            // without it or percent-encoded as %2B.
            const QString digits = number.startsWith(QLatin1Char('+')) ? number.mid(1) : number;
            QVERIFY2(!joined.contains(digits), qPrintable(number));
        }
    }

    void popUpsOpenTheirListsAndPage() {
        QWidget window;
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        window.resize(400, 800);
        window.show();
        // The task ends when the pop-up closes, so it is kept here and awaited at the end instead
        // of being awaited now, which would block the steps in between.
        QCoro::Task<void> showing = displayOutboundCalls(&window);
        CallListPopup *popup = nullptr;
        QTRY_VERIFY((popup = CallListPopup::openOver(&window)) != nullptr);
        auto *body = compactWidgetsOf<OutboundCallsViewBody>(popup).value(0);
        QVERIFY(body);
        QTRY_VERIFY_WITH_TIMEOUT(body->listModel()->summary().status == CallListStatus::success,
                                 screen_test::networkWaitMs);
        const quint64 before = crm_.mark();
        QScrollBar *scroll = body->rowsArea()->verticalScrollBar();
        // Until the layout gives the list some length, the maximum is 0 and setting the bar to it
        // would not move anything, so no page would be asked for.
        QTRY_VERIFY(scroll->maximum() > 0);
        scroll->setValue(scroll->maximum());
        // Exactly one load of page 2 is expected: reaching the end must not ask for the same page
        // twice.
        QTRY_COMPARE_WITH_TIMEOUT(
            crm_.loadsSince(before, QStringLiteral("/api/reporting/outbound"), QStringLiteral("2")), 1,
            screen_test::networkWaitMs);
        QTest::keyClick(popup, Qt::Key_Escape);
        // Runs the event loop until the coroutine has finished, so it no longer uses the window
        // when that is destroyed. The task can only be moved, not copied.
        QCoro::waitFor(std::move(showing));
        QVERIFY(!CallListPopup::openOver(&window));
    }

    void theAnsweredPopUpTakesTheSidePanelOnlyAbove900_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sidePanel");
        // A width of exactly 900 still belongs to the pop-up; the side panel needs more.
        QTest::newRow("900") << 900 << false;
        QTest::newRow("1200") << 1200 << true;
    }
    void theAnsweredPopUpTakesTheSidePanelOnlyAbove900() {
        QFETCH(int, width);
        QFETCH(bool, sidePanel);
        QWidget window;
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        window.resize(width, 800);
        window.show();
        runDetached(displayAnswerdCalls(&window));
        // Waits for either form to appear, so that a wrong choice fails at the comparison below
        // with the width's row named, not as a timeout.
        QTRY_VERIFY(CallListPopup::openOver(&window) || window.findChild<WindowsSidePanelDialog *>());
        QCOMPARE(window.findChild<WindowsSidePanelDialog *>() != nullptr, sidePanel);
        // Whichever form opened is closed before the window goes out of scope.
        if (auto *popup = CallListPopup::openOver(&window))
            popup->close();
        if (auto *panel = window.findChild<WindowsSidePanelDialog *>())
            panel->pop();
    }

    // Where the clocks go forward, a call made in the skipped hour, or on the rest of that day, shows the time the
    // server wrote, on the card and in the listen dialog; so does a time whose hour rolls over into that gap.
    void callTimesOnADaylightSavingDay_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("callTime");
        QTest::addColumn<QString>("cardTime");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("Asia/Beirut, in the gap at midnight") << QByteArray("Asia/Beirut") << "2024-03-31 00:30:00"
                                                             << "Mar 31  12:30 AM"
                                                             << "Amira Haddad  •  Mar 31, 2024 • 12:30 AM";
        // The two places format the hour differently: the card pads it to two digits, as in 02:05
        // PM, and the dialog does not, as in 2:05 PM.
        QTest::newRow("Asia/Beirut, later that day") << QByteArray("Asia/Beirut") << "2024-03-31 14:05:00"
                                                     << "Mar 31  02:05 PM"
                                                     << "Amira Haddad  •  Mar 31, 2024 • 2:05 PM";
        // 24:30 on March 30 is 00:30 on March 31, an hour that the clocks in Beirut skipped that
        // night. The carried-over time must stay 12:30 AM and not move on to 1:30 AM.
        QTest::newRow("Asia/Beirut, 24:30 rolled over into the gap")
            << QByteArray("Asia/Beirut") << "2024-03-30 24:30:00"
            << "Mar 31  12:30 AM"
            << "Amira Haddad  •  Mar 31, 2024 • 12:30 AM";
        QTest::newRow("Europe/Berlin, in the gap at 02:00") << QByteArray("Europe/Berlin") << "2026-03-29 02:30:00"
                                                            << "Mar 29  02:30 AM"
                                                            << "Amira Haddad  •  Mar 29, 2026 • 2:30 AM";
    }
    void callTimesOnADaylightSavingDay() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, callTime);
        QFETCH(QString, cardTime);
        QFETCH(QString, subtitle);
        // Set before the page is loaded and held to the end of the test, because the times are
        // read and formatted all along the way.
        const ZoneScope inZone(zone);
        const QString missing = QStringLiteral("http://acme.localhost:%1/recordings/none.wav").arg(crm_.port);
        // Has to come before openRoute(), whose first request should already get this one-row
        // page. init() removes the substitute answer before the next row.
        crm_.fault(QStringLiteral("/api/reporting/inbound"), 200, answeredPageWithCallAt(callTime, missing));
        QWidget window;
        auto *screen = openRoute<MobileAnsweredCallsView>(window, QStringLiteral("/answeredCalls"));
        const QList<AnsweredCallListItem *> items = compactWidgetsOf<AnsweredCallListItem>(screen);
        QCOMPARE(items.size(), 1);
        // The card wraps its text in invisible direction marks, which would make a plain
        // comparison fail.
        QCOMPARE(withoutIsolates(items.first()->findChild<QLabel *>(QStringLiteral("timeText"))->text()), cardTime);
        items.first()->openListen();
        // Looked up without waiting, so openListen() has to create the dialog before it returns.
        auto *dialog = window.findChild<CallListenDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->subtitle(), subtitle);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("listenSubtitle"))->text(), subtitle);
        // The recording is not there: the overlay says so and nothing is handed to a player.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->hasError(), screen_test::networkWaitMs);
        dialog->close();
    }

    void screenshots() {
        if (qEnvironmentVariable("KIVORA_SCREENSHOT_DIR").isEmpty())
            QSKIP("no KIVORA_SCREENSHOT_DIR");
        for (const bool dark : {false, true}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            for (const char *language : {"en", "ar"}) {
                const QString suffix = QStringLiteral("_%1_%2").arg(dark ? "dark" : "light", language);
                for (const char *route : {"/missedCalls", "/answeredCalls"}) {
                    QWidget window;
                    // The direction is set before the page is built, so the widgets take it over
                    // from the window as they are added.
                    window.setLayoutDirection(QLatin1String(language) == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                    auto *screen = openRoute<CompactCallListScreen>(window, QString::fromLatin1(route));
                    // openRoute() always sets English, so the language is changed afterwards on
                    // the scope it created; a second scope is not needed.
                    LocalizationsScope::of(&window)->setLocale(AppLocale::fromName(QString::fromLatin1(language)));
                    auto *card = compactWidgetsOf<CompactCallCard>(screen).value(1);
                    card->toggle();
                    // Gives the opening of the card time to finish, so the picture does not show
                    // it half open.
                    QTest::qWait(500);
                    // The slash of the route becomes the separator: "/missedCalls" in light
                    // English gives compact_missedCalls_light_en.
                    save(window, QStringLiteral("compact") + QString::fromLatin1(route).replace('/', '_') + suffix);
                }
                QWidget window;
                window.setLayoutDirection(QLatin1String(language) == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(QString::fromLatin1(language)));
                window.resize(400, 800);
                window.show();
                // The task is not kept, so closing the pop-up at the end of the block is what lets
                // it finish.
                runDetached(displayOutboundCalls(&window));
                CallListPopup *popup = nullptr;
                QTRY_VERIFY((popup = CallListPopup::openOver(&window)) != nullptr);
                auto *body = compactWidgetsOf<OutboundCallsViewBody>(popup).value(0);
                QTRY_VERIFY_WITH_TIMEOUT(body->listModel()->summary().status == CallListStatus::success,
                                         screen_test::networkWaitMs);
                compactWidgetsOf<CompactCallCard>(body).value(0)->toggle();
                QTest::qWait(500);
                save(window, QStringLiteral("compact_outbound_popup") + suffix);
                QTest::mouseClick(body->exportButton(), Qt::LeftButton);
                QTest::qWait(300);
                save(window, QStringLiteral("compact_export_ask") + suffix);
                popup->close();
            }
        }
        // Reached after the last pass, which was dark, so the light theme is put back for whatever
        // runs next.
        ThemeApplier::apply(TAppTheme::lightTheme());
    }
};

// Supplies main(): it creates the application object and one test object, then runs the private
// slots in the order of their declaration. A slot whose name ends in _data is not run as a test
// but feeds rows to the slot of the same name.
QTEST_MAIN(CompactCallListsTest)
#include "test_compact_call_lists.moc"
