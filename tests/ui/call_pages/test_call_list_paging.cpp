/*
 * Builds real list pages in throwaway windows, scrolls, resizes and clicks them as a user would,
 * and checks the rows shown against the requests a local test server recorded. A test opens a
 * window with desktop() or compact(), waits in settled() until page 1 is in, takes a server mark,
 * may plant a fault for the next answer, and then provokes page 2. The mark must come after
 * earlier loads and before the provoking step, since page-2 requests are counted from it. The
 * server object is shared by all tests, so init() resets its faults and the screen mode before
 * each one.
 */
#include "Features/crm_features/answerd_features/presentation/windows/windows_answered_calls_view.h"
#include "Features/crm_features/missed_display/presentation/mobile/mobile_missed_calls_view.h"
#include "Features/crm_features/missed_display/presentation/widgets/missed_call_list_item.h"
#include "Features/crm_features/missed_display/presentation/windows/windows_missed_calls_view.h"
#include "Features/crm_features/outbound_features/presentation/mobile/mobile_outbound_view.h"
#include "Features/crm_features/outbound_features/presentation/windows/windows_outbound_view.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "Features/crm_features/shared/presentation/call_list_popups.h"
#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/compact_call_list.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "core/app/app_environment.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/api_service.h"
#include "core/routing/app_router.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/run_detached.h"
#include "core/widgets/platform_utils.h"
#include "integration/crm_data/crm_test_server.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using server_test::await;

namespace call_list_paging_test {

// The limit for waits on the server. Waits on layout alone use the shorter default of QTRY_VERIFY.
constexpr int pagingWaitMs = 15000;
// Compared with the failure label letter for letter, on desktop and compact alike, which is one
// reason the windows are set to English.
const QString pagingFailedText = QStringLiteral("Unexpected error: Exception: Unexpected error occurred");

// The endpoint of each list, as the server records its requests.
QString pagingEndpointOf(DashboardSection section) {
    // Any section other than missed or answered falls to the outbound endpoint, so a new section
    // needs its own case or its requests are counted under the wrong path.
    switch (section) {
    case DashboardSection::missedCalls:
        return QStringLiteral("/api/reporting/missed");
    case DashboardSection::answeredCalls:
        return QStringLiteral("/api/reporting/inbound");
    default:
        return QStringLiteral("/api/reporting/outbound");
    }
}

// The "popup" value used by the compact test is no route and ends in the last return, which suits
// it because that pop-up shows the outbound list.
QString pagingCompactEndpointOf(const QString &route) {
    if (route == u"/missedCalls")
        return QStringLiteral("/api/reporting/missed");
    if (route == u"/answeredCalls")
        return QStringLiteral("/api/reporting/inbound");
    return QStringLiteral("/api/reporting/outbound");
}

// The rows of a page answer, in whichever of its nestings the list answers.
Json *pagingRowsOf(Json &node) {
    // Walks down through "data" until an object carries "current_page"; that object's "data" holds
    // the rows. For {"data":{"current_page":1,"data":[...]}} the first call finds no
    // "current_page", recurses once and returns the inner array. The result points into node, so
    // edits through it change the answer itself, and it is valid only as long as node is. Null
    // means no page object was met; the caller still has to check that the result is an array.
    if (!node.is_object())
        return nullptr;
    if (node.contains("current_page"))
        return &node["data"];
    return node.contains("data") ? pagingRowsOf(node["data"]) : nullptr;
}

// The widgets of type T under root (the row classes carry no meta-object of their own).
template <typename T>
QList<T *> pagingWidgetsOf(const QWidget *root) {
    // Asks Qt for plain widgets and sorts them by dynamic_cast, as findChildren needs a
    // meta-object to tell T apart. The root itself is not among the results.
    QList<T *> found;
    for (QWidget *child : root->findChildren<QWidget *>())
        if (auto *typed = dynamic_cast<T *>(child))
            found << typed;
    return found;
}

} // namespace call_list_paging_test

using namespace call_list_paging_test;

// How the call lists page, desktop and compact, offscreen against the local contact-centre server: a first
// page that leaves nothing to scroll brings the next ones, a failed next page shows with its Retry, rows marked
// done while a page loads show it, and a recording save stays busy across a next page.
class CallListPagingTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;

    // A request through the application's client, answered after anything the lists sent before it.
    static void awaitMarkerRequest() { (void)await(openCrmApi()->getPermissions()); }
    // Requests for page 2 of endpoint since the mark.
    int pageTwoSince(quint64 mark, const QString &endpoint) const {
        // Counts requests, not answers, so a page 2 that failed or is still held back counts too.
        return crm_.loadsSince(mark, endpoint, QStringLiteral("2"));
    }

    // Returns a shown window whose page may still be loading; call settled() before using the
    // list. The layout makes the page a child of the window, so dropping the returned pointer
    // destroys the page as well.
    std::unique_ptr<QWidget> desktop(DashboardSection section, QSize size) {
        auto window = std::make_unique<QWidget>();
        (new LocalizationsScope(window.get()))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(createSectionPage(section, {}, nullptr));
        window->resize(size);
        window->show();
        return window;
    }

    // The compact counterpart of desktop(), built through the router with no route arguments. The
    // tests force compact screens before they call it.
    std::unique_ptr<QWidget> compact(const QString &route, QSize size) {
        auto window = std::make_unique<QWidget>();
        (new LocalizationsScope(window.get()))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(AppRouter::generateRoute({route, std::nullopt})->buildPage());
        window->resize(size);
        window->show();
        return window;
    }

    // Finds the first widget of type Page under the window and waits for its list to finish
    // loading. The checks sit in a lambda because the QtTest macros leave with a bare return,
    // which a function returning a pointer cannot do. A failed check therefore ends only the
    // lambda: the test is marked failed, but the caller still gets the pointer, which is null if
    // no such page was found.
    template <typename Page>
    Page *settled(const QWidget &window) {
        auto *page = pagingWidgetsOf<Page>(&window).value(0);
        [&] {
            QVERIFY(page);
            QTRY_VERIFY_WITH_TIMEOUT(page->listModel()->summary().status == CallListStatus::success, pagingWaitMs);
        }();
        return page;
    }

    // The height a window needs for page 1 of the list to leave nothing to scroll, measured in a window of
    // the usual size.
    int desktopHeightForPageOne(DashboardSection section, int width) {
        // The scroll bar's maximum is the part of the rows that does not fit, so a window taller
        // by that much shows them all, and 200 more leaves room to spare. With a maximum of 650
        // the result is 900 + 650 + 200 = 1750. The 0 returned without a page fails the caller's
        // check that the height exceeds 900.
        auto window = desktop(section, {width, 900});
        auto *page = settled<CallListPage>(*window);
        if (!page)
            return 0;
        return 900 + page->rowsView()->verticalScrollBar()->maximum() + 200;
    }

    int compactHeightForPageOne(const QString &route) {
        auto window = compact(route, {400, 800});
        auto *screen = settled<CompactCallListScreen>(*window);
        if (!screen)
            return 0;
        // Measured once every row of page 1 is placed: the missed list's rows are taller than its first
        // scroll range says.
        [&] {
            QTRY_VERIFY(screen->listModel()->rowCount() > 0 &&
                        screen->rowWidgetCount() == screen->listModel()->rowCount());
        }();
        QWidget *holder = screen->rowsArea()->widget();
        // Applies any pending layout now, so the size hints read below count the rows just placed.
        holder->layout()->activate();
        const QWidget *viewport = screen->rowsArea()->viewport();
        // Rows whose height depends on their width can need more than the minimum hint, so the
        // larger of the two is taken, at the width the viewport really gives.
        int needed = holder->minimumSizeHint().height();
        if (holder->hasHeightForWidth())
            needed = std::max(needed, holder->heightForWidth(viewport->width()));
        // Only the overflow is added to the 800 the window already has. With 2100 needed and a
        // viewport of 650, that is 800 + 1450 + 200 = 2450; rows that already fit give 1000.
        return 800 + std::max(0, needed - viewport->height()) + 200;
    }

private Q_SLOTS:
    void initTestCase() {
        // Runs once, before any window is made. Test mode turns the standard paths to separate
        // test locations, so the user's own settings and files are left alone.
        QStandardPaths::setTestModeEnabled(true);
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        crm_.start();
    }

    void init() {
        // Runs before every test and every data row. A test that stops early cannot tidy up after
        // itself, so compact mode and planted faults, such as a page still held back, are cleared
        // here.
        PlatformUtils::forceCompactScreens(false);
        crm_.server.clearFaults();
        crm_.signIn();
    }

    // Desktop pages.

    void aFirstPageThatFitsBringsTheNextOnes_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("cards");
        QTest::addColumn<bool>("grown"); // opened at the usual size, then made tall
        // Each list gives two rows, six in all. The section travels as an int, which QFETCH can
        // carry without registering the enum as a meta-type.
        for (const auto &[section, name] : {std::pair{DashboardSection::missedCalls, "missed"},
                                            std::pair{DashboardSection::answeredCalls, "answered"},
                                            std::pair{DashboardSection::outboundCalls, "outbound"}}) {
            QTest::addRow("%s, table, opened tall", name) << int(section) << false << false;
            QTest::addRow("%s, cards, made tall", name) << int(section) << true << true;
        }
    }
    // A list whose rows all fit gives no scrolling to ask for page 2, so the list has to ask by
    // itself. The table rows open in a window already tall enough; the cards rows become fully
    // visible only after a resize.
    void aFirstPageThatFitsBringsTheNextOnes() {
        QFETCH(int, section);
        QFETCH(bool, cards);
        QFETCH(bool, grown);
        const auto list = DashboardSection(section);
        const QString endpoint = pagingEndpointOf(list);
        constexpr int width = 1400;
        int tall = 0;
        // Measured for the table only. Cards have another height, so that case reads its own
        // scroll range further down, after the switch.
        if (!cards) {
            tall = desktopHeightForPageOne(list, width);
            QVERIFY(tall > 900);
        }
        // Taken after the measuring window has come and gone, so nothing that window asked for is
        // counted.
        const quint64 pageTwoBefore = crm_.mark();
        auto window = desktop(list, {width, grown ? 900 : tall});
        auto *page = settled<CallListPage>(*window);
        QScrollBar *bar = page->rowsView()->verticalScrollBar();
        if (grown) {
            if (cards)
                page->setViewMode(CallRowsView::Mode::cards);
            QTRY_VERIFY(bar->maximum() > 0);
            QCOMPARE(pageTwoSince(pageTwoBefore, endpoint), 0); // it scrolls: nothing more yet
            // The same sum as in desktopHeightForPageOne, with the range of the cards now shown.
            window->resize(width, 900 + bar->maximum() + 200);
        }
        QTRY_COMPARE_WITH_TIMEOUT(pageTwoSince(pageTwoBefore, endpoint), 1, pagingWaitMs);
        // Pages bring 25 rows, so 50 means page 2 has been added. More is allowed, because a
        // window still not filled goes on to page 3.
        QTRY_VERIFY_WITH_TIMEOUT(page->listModel()->rowCount() >= 50, pagingWaitMs);
        // Filling ends once the rows scroll; every page asked for was appended once.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && page->listModel()->summary().status == CallListStatus::success,
                                 pagingWaitMs);
        // The marker goes out after whatever the list has sent, so once it is answered a second
        // request for page 2 would already be on record. Without it the count below could be read
        // too early.
        awaitMarkerRequest();
        QCOMPARE(page->listModel()->summary().status, CallListStatus::success);
        QCOMPARE(pageTwoSince(pageTwoBefore, endpoint), 1);
    }

    void aFailedNextPageShowsItsErrorWithRetry_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("cards");
        for (const auto &[section, name] : {std::pair{DashboardSection::missedCalls, "missed"},
                                            std::pair{DashboardSection::answeredCalls, "answered"},
                                            std::pair{DashboardSection::outboundCalls, "outbound"}}) {
            QTest::addRow("%s, table", name) << int(section) << false;
            QTest::addRow("%s, cards", name) << int(section) << true;
        }
    }
    // Page 1 is let in before the fault is planted, so the fault meets the request for page 2.
    void aFailedNextPageShowsItsErrorWithRetry() {
        QFETCH(int, section);
        QFETCH(bool, cards);
        const auto list = DashboardSection(section);
        const QString endpoint = pagingEndpointOf(list);
        auto window = desktop(list, {1400, 900});
        auto *page = settled<CallListPage>(*window);
        if (cards)
            page->setViewMode(CallRowsView::Mode::cards);
        QScrollBar *bar = page->rowsView()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        const quint64 pageTwoBefore = crm_.mark();
        // The fault is not cleared before Retry is clicked, so the test counts on the 500
        // answering a single request.
        crm_.fault(endpoint, 500, "<html>down</html>", true);
        bar->setValue(bar->maximum());
        QWidget *failed = nullptr;
        // The assignment is inside the condition so that each poll looks the widget up afresh; it
        // appears only once the failed answer has been handled.
        QTRY_VERIFY_WITH_TIMEOUT((failed = page->rowsView()->findChild<QWidget *>(QStringLiteral("loadMoreFailed"))),
                                 pagingWaitMs);
        QCOMPARE(failed->findChild<QLabel *>(QStringLiteral("loadMoreFailedMessage"))->text(), pagingFailedText);
        QCOMPARE(page->listModel()->rowCount(), 25); // the rows stay
        QVERIFY(!page->rowsView()->findChild<QWidget *>(QStringLiteral("loadingMore")));
        // The failure belongs at the end of the rows and must not replace the page with a state
        // view.
        QVERIFY(!page->stateView());
        QCOMPARE(pageTwoSince(pageTwoBefore, endpoint), 1);

        // Scrolling at the end does not ask again behind the shown failure; Retry does.
        bar->setValue(bar->maximum() - 1);
        // The step off the end and back matters: a scroll bar set to the value it already has
        // emits no signal, and the list would have nothing to react to.
        bar->setValue(bar->maximum());
        awaitMarkerRequest();
        QCOMPARE(pageTwoSince(pageTwoBefore, endpoint), 1);
        failed->findChild<QPushButton *>(QStringLiteral("loadMoreRetry"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->listModel()->rowCount(), 50, pagingWaitMs);
        // One request that failed and one from Retry.
        QCOMPARE(pageTwoSince(pageTwoBefore, endpoint), 2);
        QTRY_VERIFY(!page->rowsView()->findChild<QWidget *>(QStringLiteral("loadMoreFailed")));
    }

    void markingDoneWhileANextPageLoadsShowsOnTheRows() {
        auto window = desktop(DashboardSection::missedCalls, {1400, 900});
        auto *page = settled<WindowsMissedCallsView>(*window);
        auto *model = page->model();
        QScrollBar *bar = page->rowsView()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Page 2 is answered as usual, long after the mark-done.
        crm_.fault(QStringLiteral("/api/reporting/missed"), 200, {}, false, 120000, true);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(page->listModel()->summary().status, CallListStatus::loadingMore);
        // Searches upward from the last row, since the view has just been scrolled to its end. The
        // row must have a widget, a mark-done button and a number; with 25 rows the search starts
        // at 24 and stops at the first match.
        int target = -1;
        for (int row = model->rowCount() - 1; row >= 0 && target < 0; --row) {
            QWidget *item = page->rowsView()->itemWidget(row);
            if (item && item->findChild<QAbstractButton *>(QStringLiteral("markDone")) && model->row(row).callerNumber)
                target = row;
        }
        QVERIFY(target >= 0);
        // A copy, because the row in the model changes when it is marked done.
        const QString number = *model->row(target).callerNumber;
        page->rowsView()->itemWidget(target)->findChild<QAbstractButton *>(QStringLiteral("markDone"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(model->row(target).isDone(), pagingWaitMs);
        // Still loading here proves that the row changed by the click and not through the arrival
        // of page 2.
        QCOMPARE(page->listModel()->summary().status, CallListStatus::loadingMore);
        // Marking goes by number, so every row with the same caller must show the badge and lose
        // its button, not just the clicked one. Rows without a widget or with another number are
        // passed over.
        for (int row = 0; row < model->rowCount(); ++row) {
            QWidget *item = page->rowsView()->itemWidget(row);
            if (!item || model->row(row).callerNumber != number)
                continue;
            QVERIFY2(item->findChild<QWidget *>(QStringLiteral("doneBadge")), qPrintable(QString::number(row)));
            QVERIFY(!item->findChild<QWidget *>(QStringLiteral("markDone")));
        }
    }

    // The rows are served without the listed keys, so the busy state has to stay with its row even
    // when those cannot identify the call.
    void aSaveUnderWayStaysBusyAfterANextPage_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<QStringList>("dropped"); // keys taken from every row of page 1
        QTest::newRow("answered without linkedid") << int(DashboardSection::answeredCalls)
                                                   << QStringList{QStringLiteral("linkedid"), QStringLiteral("callid")};
        QTest::newRow("outbound without linkedid or time")
            << int(DashboardSection::outboundCalls)
            << QStringList{QStringLiteral("linkedid"), QStringLiteral("callid"), QStringLiteral("call_time"),
                           QStringLiteral("time")};
    }
    void aSaveUnderWayStaysBusyAfterANextPage() {
        QFETCH(int, section);
        QFETCH(QStringList, dropped);
        const auto list = DashboardSection(section);
        const QString endpoint = pagingEndpointOf(list);
        // Fetches a genuine first page with a separate client, using the signed-in user's token.
        // This has to precede the fault, which would otherwise be spent on this request instead of
        // on the page under test.
        HttpClient plain;
        plain.setDefaultHeader("Authorization",
                               "Bearer " + SharedPref::preferences().getString("accessToken")->toUtf8());
        Json answer =
            await(plain.get(QUrl(QStringLiteral("http://acme.localhost:%1%2").arg(crm_.port).arg(endpoint)))).json();
        // Points into answer, so the keys erased below are gone from what dump() writes. Erasing a
        // key a row does not have does nothing.
        Json *rows = pagingRowsOf(answer);
        QVERIFY(rows && rows->is_array() && !rows->empty());
        for (Json &row : *rows)
            for (const QString &key : dropped)
                row.erase(key.toStdString());
        crm_.fault(endpoint, 200, QByteArray::fromStdString(answer.dump()));

        auto window = desktop(list, {1400, 900});
        auto *page = settled<CallListPage>(*window);
        // Looks the button up on every call, because row widgets are replaced when the view is
        // switched and a kept pointer would go stale. Null means the row has no widget or no save
        // button.
        auto saveButton = [page](int row) -> call_page::SquareButton * {
            QWidget *item = page->rowsView()->itemWidget(row);
            return item ? static_cast<call_page::SquareButton *>(
                              item->findChild<QAbstractButton *>(QStringLiteral("save")))
                        : nullptr;
        };
        // Not every row need offer a save, so the first that does is used.
        int row = 0;
        while (row < page->listModel()->rowCount() && !saveButton(row))
            ++row;
        QVERIFY(saveButton(row));
        QTest::mouseClick(saveButton(row), Qt::LeftButton);
        QTRY_VERIFY(saveButton(row)->isBusy());
        // The save waits on its dialog while the next page arrives.
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = window->findChild<QFileDialog *>(QStringLiteral("recordingSaveDialog"))) &&
                                     dialog->isVisible(),
                                 pagingWaitMs);
        QScrollBar *bar = page->rowsView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(page->listModel()->rowCount(), 50, pagingWaitMs);
        // The rows made again, as a switch of the view does.
        page->setViewMode(CallRowsView::Mode::cards);
        // Back in the table the row has a newly made button, so a busy one shows that the state is
        // kept outside the widget.
        page->setViewMode(CallRowsView::Mode::table);
        bar->setValue(0);
        QVERIFY(saveButton(row));
        QVERIFY(saveButton(row)->isBusy());
        // Cancelling the dialog ends the save, after which the button must be free again.
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(saveButton(row) && !saveButton(row)->isBusy(), pagingWaitMs);
    }

    // Compact screens.

    void compactFirstPageThatFitsBringsTheNext_data() {
        // "popup" is a marker the test body turns into a call to displayOutboundCalls, not a route
        // to build.
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("grown"); // opened at phone size, then made tall
        QTest::newRow("missed") << "/missedCalls" << false;
        QTest::newRow("answered") << "/answeredCalls" << false;
        QTest::newRow("outbound") << "/outboundCalls" << false;
        QTest::newRow("outbound pop-up") << "popup" << false;
        QTest::newRow("answered, made tall") << "/answeredCalls" << true;
    }
    // The compact form of the filling test, with the row widgets counted as well as the requests.
    void compactFirstPageThatFitsBringsTheNext() {
        QFETCH(QString, route);
        QFETCH(bool, grown);
        PlatformUtils::forceCompactScreens(true);
        const bool popup = route == u"popup";
        const QString endpoint = pagingCompactEndpointOf(route);
        // The pop-up is measured by way of the outbound page, which shows the same list. A failed
        // measurement gives 0 and stops at the next check.
        const int tall = compactHeightForPageOne(popup ? QStringLiteral("/outboundCalls") : route);
        QVERIFY(tall > 800);
        const quint64 pageTwoBefore = crm_.mark();
        std::unique_ptr<QWidget> window;
        CompactCallListScreen *screen = nullptr;
        // The window starts empty and the pop-up opens over it. The call runs detached so the test
        // can go on while the pop-up is up, and openOver is polled until it is there. The list is
        // then found among the window's own descendants.
        if (popup) {
            window = std::make_unique<QWidget>();
            (new LocalizationsScope(window.get()))->setLocale(AppLocale::fromName(QStringLiteral("en")));
            window->resize(400, tall);
            window->show();
            runDetached(displayOutboundCalls(window.get()));
            QTRY_VERIFY(CallListPopup::openOver(window.get()));
            screen = settled<OutboundCallsViewBody>(*window);
        } else {
            window = compact(route, {400, grown ? 800 : tall});
            screen = settled<CompactCallListScreen>(*window);
        }
        QVERIFY(screen);
        // The window opens at 800, where page 1 must scroll and page 2 must not be asked for, and
        // only then grows to the measured height.
        if (grown) {
            QTRY_VERIFY(screen->rowsArea()->verticalScrollBar()->maximum() > 0);
            QCOMPARE(pageTwoSince(pageTwoBefore, endpoint), 0); // it scrolls: nothing more yet
            window->resize(400, tall);
        }
        QTRY_COMPARE_WITH_TIMEOUT(pageTwoSince(pageTwoBefore, endpoint), 1, pagingWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen->rowWidgetCount() >= 50, pagingWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen->rowsArea()->verticalScrollBar()->maximum() > 0 &&
                                     screen->listModel()->summary().status == CallListStatus::success,
                                 pagingWaitMs);
        awaitMarkerRequest();
        QCOMPARE(pageTwoSince(pageTwoBefore, endpoint), 1);
        // Closes the pop-up while the window it lies over still exists.
        if (auto *open = CallListPopup::openOver(window.get()))
            open->close();
    }

    void compactFailedNextPageShowsItsErrorWithRetry_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("missed") << "/missedCalls";
        QTest::newRow("answered") << "/answeredCalls";
        QTest::newRow("outbound") << "/outboundCalls";
    }
    void compactFailedNextPageShowsItsErrorWithRetry() {
        QFETCH(QString, route);
        PlatformUtils::forceCompactScreens(true);
        const QString endpoint = pagingCompactEndpointOf(route);
        auto window = compact(route, {400, 800});
        auto *screen = settled<CompactCallListScreen>(*window);
        QScrollBar *bar = screen->rowsArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        const quint64 pageTwoBefore = crm_.mark();
        // As on desktop, planted after page 1 is in and relied on to answer one request, so that
        // Retry succeeds.
        crm_.fault(endpoint, 500, "<html>down</html>", true);
        bar->setValue(bar->maximum());
        QWidget *failed = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failed = screen->rowsArea()->findChild<QWidget *>(QStringLiteral("loadMoreFailed"))),
                                 pagingWaitMs);
        QCOMPARE(failed->findChild<QLabel *>(QStringLiteral("loadMoreFailedMessage"))->text(), pagingFailedText);
        QCOMPARE(screen->rowWidgetCount(), 25);
        QVERIFY(!screen->rowsArea()->findChild<QWidget *>(QStringLiteral("loadingMoreRow")));
        // The agent scrolls on to Retry. A change of theme makes the rows and the failure again, and leaves the list
        // at its end, Retry in view.
        QWidget *viewport = screen->rowsArea()->viewport();
        // Looks the failure view up again each time and stores it in failed, since a change of
        // theme replaces the widget. The whole view must lie inside the viewport: in one 650 high,
        // a view 60 high may start at 590 (last pixel 649), but not at 591.
        const auto retryInView = [&] {
            failed = screen->loadMoreFailedView();
            return failed && failed->isVisible() &&
                   viewport->rect().contains(QRect(failed->mapTo(viewport, QPoint()), failed->size()));
        };
        // The failure is found as soon as it is made; it shows, and the rows' holder and the scroll range take it
        // in, only on the loop's next turns (a widget added to a shown layout is shown later, and a list inside a
        // scroll area lays out one level per pass). The agent scrolls once it is there.
        QTRY_VERIFY(failed->isVisible());
        // Each pass delivers the layout requests posted so far, and laying out one level posts the
        // request for the level above, hence several passes before the range is final.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bar->setValue(bar->maximum());
        QVERIFY(retryInView());
        const int end = bar->value();
        // Restores the light theme however the test ends, a failed check included. initTestCase
        // applies it only once, so the dark one would otherwise carry over into later tests.
        const auto light = qScopeGuard([] { ThemeApplier::apply(TAppTheme::lightTheme()); });
        ThemeApplier::apply(TAppTheme::darkTheme());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Had the rebuild reset the position or shortened the range, the value would differ from
        // the one noted before the change.
        QCOMPARE(bar->value(), end);
        QVERIFY(retryInView());
        // failed was refreshed by the check just above, so this clicks the Retry made after the
        // theme change.
        failed->findChild<QPushButton *>(QStringLiteral("loadMoreRetry"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(screen->rowWidgetCount(), 50, pagingWaitMs);
        QCOMPARE(pageTwoSince(pageTwoBefore, endpoint), 2);
        QVERIFY(!screen->rowsArea()->findChild<QWidget *>(QStringLiteral("loadMoreFailed")));
    }

    // The compact form of the mark-done test: page 2 is held back so that the mark must reach rows
    // already on screen without help from a new answer.
    void compactMarkingDoneWhileANextPageLoadsShowsOnTheRow() {
        PlatformUtils::forceCompactScreens(true);
        auto window = compact(QStringLiteral("/missedCalls"), {400, 800});
        auto *screen = settled<MobileMissedCallsView>(*window);
        QScrollBar *bar = screen->rowsArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        crm_.fault(QStringLiteral("/api/reporting/missed"), 200, {}, false, 120000, true);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(screen->listModel()->summary().status, CallListStatus::loadingMore);
        // Searches from the top, over the row widgets themselves. The row must not be done yet and
        // must have a number that is not empty, as the number is what ties the rows together
        // below.
        int target = -1;
        for (int row = 0; row < screen->rowWidgetCount() && target < 0; ++row) {
            auto *item = dynamic_cast<MissedCallListItem *>(screen->rowWidget(row));
            if (item && !MissedCallListItem::isDone(item->call()) && item->call().callerNumber &&
                !item->call().callerNumber->isEmpty())
                target = row;
        }
        QVERIFY(target >= 0);
        auto *item = dynamic_cast<MissedCallListItem *>(screen->rowWidget(target));
        const QString number = *item->call().callerNumber;
        item->findChild<QAbstractButton *>(QStringLiteral("markDone"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(MissedCallListItem::isDone(screen->model()->row(target)), pagingWaitMs);
        // Page 2 is still out, so no rows have been added and the index in target still names the
        // clicked row.
        QCOMPARE(screen->listModel()->summary().status, CallListStatus::loadingMore);
        // The call each row widget holds is checked, not just the model, and for every row with
        // the same number. A row that is no MissedCallListItem fails the test.
        for (int row = 0; row < screen->rowWidgetCount(); ++row) {
            auto *shown = dynamic_cast<MissedCallListItem *>(screen->rowWidget(row));
            QVERIFY(shown);
            if (shown->call().callerNumber == number)
                QVERIFY2(MissedCallListItem::isDone(shown->call()), qPrintable(QString::number(row)));
        }
    }
};

// Supplies main() with a QApplication. The class is declared in a source file, so its generated
// moc code has to be included here, after the class.
QTEST_MAIN(CallListPagingTest)
#include "test_call_list_paging.moc"
