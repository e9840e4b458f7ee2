/*
 * Exercises the tickets section, with its table, board and add and edit form, against a local
 * server, judging by what the screens show and which requests the server received. A typical test
 * sets canned answers, builds a TicketsWindow, waits for the table and then works it with clicks
 * and key presses. The window loads the permissions before it creates the view, so rights and
 * canned answers for the first load must be in place beforehand. A mark taken before an action
 * limits the later count to requests made after it.
 */
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_list_views.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "core/app/app_environment.h"
#include "core/networking/api_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "integration/crm_data/crm_test_server.h"

#include "support/screen_test.h"
#include "support/shown_text.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <QtTest>

using server_test::await;
using ticket_form::Control;

namespace {

using screen_test::click;
using screen_test::networkWaitMs;

// The window around the section as the workspace has it: the permission holder above the section's view.
struct TicketsWindow {
    QWidget window;
    // Both pointers are created with window as their parent, so window deletes them and nothing
    // here does.
    BottomNavigationCubit *permissions = nullptr;
    WindowsTicketsView *view = nullptr;

    // The permissions are awaited before the view is created, so the view never starts without
    // them. Rights granted after this point are not part of that fetch, which is why init() grants
    // them first.
    explicit TicketsWindow(QSize size = {1280, 820}) {
        // The one-hour interval is far longer than a test, so nothing timed by it falls due during
        // one. The two empty functions keep phone registration and mode changes out of the test.
        BottomNavigationCubit::Options quiet;
        quiet.interval = std::chrono::hours(1);
        quiet.startSipRegistration = [] {};
        quiet.setAppMode = [](AppMode) {};
        permissions = new BottomNavigationCubit(quiet, &window);
        await(permissions->fetchUserPermissions());
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        view = new WindowsTicketsView(&window);
        window.layout()->addWidget(view);
        window.resize(size);
        window.setAutoFillBackground(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Looks through what the view shows now: first the content widget itself, which findChildren()
    // would not list, then its descendants. The match is a dynamic_cast, so T needs no Q_OBJECT of
    // its own. The result is null while there is no content or no T in it, so tests poll this to
    // wait for a screen, and ask again after a switch instead of keeping an old pointer.
    template <typename T>
    T *find() const {
        QWidget *content = view->content();
        if (!content)
            return nullptr;
        if (auto *self = dynamic_cast<T *>(content))
            return self;
        for (QWidget *child : content->findChildren<QWidget *>())
            if (auto *found = dynamic_cast<T *>(child))
                return found;
        return nullptr;
    }
    // Reads only the section's own bar and gives an empty string when that bar is not showing, so
    // a comparison can be polled until the bar appears.
    QString barText() const { return view->messageBar()->isShowingBar() ? view->messageBar()->text() : QString(); }
    // Every bar shown over the view: its own, and those of outcomes that came after their page had gone.
    QStringList barTexts() const {
        QStringList texts;
        for (const MessageBarArea *bar : view->findChildren<MessageBarArea *>())
            if (bar->isShowingBar())
                texts << bar->text();
        return texts;
    }
    // Null while the list is shown, since the cast of a null or different page gives null.
    TicketFormPage *page() const { return qobject_cast<TicketFormPage *>(view->inlinePage()); }
};

// True once the form's look-ups are done. The loading flags are also down before a load has begun,
// so the lead owners must have arrived too; a form that has asked for nothing yet does not pass as
// loaded.
bool formLoaded(TicketFormPage *page) {
    const AddTicketState &state = page->cubit()->state();
    return !state.isLoadingTicketFields && !state.isLoadingStatuses && !state.isLoadingIndustries &&
           !state.isLoadingSource && !state.isLoadingLanguages && !state.isLoadingOwners && state.leadOwners;
}

// Works for both kinds of input. A control that is missing or of another kind gives a marker text
// instead of a null access, so the failed comparison says what went wrong.
QString messageOf(TicketFormPage *page, Control control) {
    if (auto *text = dynamic_cast<CrmTextInput *>(page->input(control)))
        return text->message();
    if (auto *select = dynamic_cast<CrmSelectInput *>(page->input(control)))
        return select->message();
    return QStringLiteral("<no input>");
}

// Sees only the rows loaded so far: a ticket on a page that has not been fetched counts as not
// shown.
bool ticketsShowName(DisplayTicketCubit *list, const QString &name) {
    for (const Ticket &row : list->state().filteredRows)
        if (row.name() == name)
            return true;
    return false;
}

bool ticketsShowId(DisplayTicketCubit *list, int64_t id) {
    for (const Ticket &row : list->state().filteredRows)
        if (row.id() == id)
            return true;
    return false;
}

// Takes the first label found inside the input as its caption. A missing input and an input
// without labels both give an empty string, so a check that something is absent from the caption
// needs its own check that the input exists.
QString captionOf(TicketFormPage *page, Control control) {
    QWidget *input = page->input(control);
    const QList<QLabel *> labels = input ? input->findChildren<QLabel *>() : QList<QLabel *>();
    return labels.isEmpty() ? QString() : labels.constFirst()->text();
}

} // namespace

// The tickets section, its board and the add and edit pages against the local server, as the workspace
// builds them.
class TicketsScreensTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;

    // Has to run before a TicketsWindow is built, because the window fetches the permissions in
    // its constructor.
    void grant(const QStringList &names) {
        DevJson list = DevJson::array();
        for (const QString &name : names)
            list.push_back(name.toStdString());
        crm_.server.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), list);
    }
    // Walks the request log from the newest entry back, so a repeated request gives its latest
    // body. The match is by prefix, which lets targets with a query string through. When nothing
    // matches, the result is a null Json, which differs from the empty object that an update
    // without changes sends.
    Json lastBody(const QString &prefix) const {
        for (auto it = crm_.server.requests().crbegin(); it != crm_.server.requests().crend(); ++it)
            if (it->target.startsWith(prefix))
                return Json::parse(it->body.toStdString());
        return Json();
    }
    // Another agent changes the stored ticket through the server, as any update does.
    void otherAgentUpdates(int64_t id, const Json &fields) {
        const HttpResponse answer = crm_.postAsAnotherClient(QStringLiteral("/api/tickets/update/%1").arg(id), fields);
        QCOMPARE(answer.statusCode, 200);
    }
    // The edit page of ticket 102, opened from its row, every list in.
    TicketFormPage *editTicket102(TicketsWindow &workspace) {
        // Row indexes start at 0 and the list starts with #101, so #102 is expected at index 1. If
        // another ticket stands there, or the form does not finish loading in time, the result is
        // null, and callers check for that before they use the page.
        QWidget *row = workspace.find<TicketTableView>()->rowWidget(1);
        if (!workspace.find<TicketTableView>()->rowTexts(1).contains(QStringLiteral("#102")))
            return nullptr;
        click(row->findChild<QWidget *>(QStringLiteral("editTicketButton")));
        TicketFormPage *page = workspace.page();
        if (page && !QTest::qWaitFor([page] { return formLoaded(page); }, networkWaitMs))
            return nullptr;
        return page;
    }
    void ownersWithDashes() {
        // A fault need not be a failure: with status 200 and a body, the server gives this answer
        // in place of its own. Users and groups share one look-up and are told apart by the prefix
        // of their keys, so picking "group-7" is later sent as owned_by "group-7" together with
        // ticket_owner_id 7.
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = QStringLiteral("/api/all-owned-by");
        fault.status = 200;
        fault.body = R"({"status":true,"data":{"user":{"Users":{"user-11":"Amira Haddad","user-12":"Omar Nasser"},
            "Groups":{"group-7":"Sales"}}},"message":"ok","errors":[]})";
        fault.count = -1;
        crm_.server.addFault(fault);
    }

private Q_SLOTS:
    void initTestCase() {
        crm_.start();
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        // The theme is set once for the whole run, so a test that changes it has to put the light
        // one back, as renderScreens() does.
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    // Qt Test calls this before every data row, not just once for each test function. A canned
    // answer that one row set but did not use up would otherwise reach the next row's requests.
    void init() {
        crm_.signIn();
        crm_.server.clearFaults();
        grant({"crm", "tickets.browse", "tickets.create", "tickets.update", "tickets.destroy"});
    }

    void tableThenBoard() {
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        QCOMPARE(workspace.view->countLabel()->text(), QStringLiteral("20 tickets found"));
        const QStringList first = workspace.find<TicketTableView>()->rowTexts(0);
        QVERIFY2(first.contains(QStringLiteral("#101")) && first.contains(QStringLiteral("Low")) &&
                     first.contains(QStringLiteral("Open")),
                 qPrintable(first.join(QLatin1Char('|'))));
        // No wait follows the click: the board has to be there as soon as the click is handled,
        // built from the rows the table had already loaded.
        click(workspace.view->findChild<QWidget *>(QStringLiteral("boardToggle")));
        auto *board = workspace.find<TicketBoardView>();
        QVERIFY(board);
        using C = ticket_display::KanbanColumn;
        // The columns share out the loaded rows, so they add up to the 20 of page 1, not to the 25
        // that the server holds over two pages. A ticket missing from the columns or placed in two
        // of them would change the sum.
        QCOMPARE(board->countText(C::open).toInt() + board->countText(C::waitingForResponse).toInt() +
                     board->countText(C::closed).toInt(),
                 20);
        QCOMPARE(board->cardIds(C::waitingForResponse).constFirst(), QStringLiteral("#103"));
        QCOMPARE(board->cardIds(C::closed).constFirst(), QStringLiteral("#104"));
    }

    // Rows that leave the table without a scroll bar load the next page by themselves.
    void shortRowsStillPage() {
        // At this height the 20 rows of page 1 leave no scroll bar, so no scrolling could ever ask
        // for page 2. The count still has to reach 25, after which no more data is expected.
        TicketsWindow workspace({1280, 2400});
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->countLabel()->text(), QStringLiteral("25 tickets found"),
                                  networkWaitMs);
        QVERIFY(!workspace.view->cubit()->state().hasMoreData);
    }

    // A page 1 that scrolls, then a window made so tall that it no longer does, brings page 2 by itself. A next
    // page that fails shows its failure with Retry under the rows, and only Retry asks for it again. A failing
    // page 1 is an error with Retry, never an empty list, and a next page is not asked for while a search waits.
    void tablePaging_data() {
        QTest::addColumn<QString>("which");
        // These names are also the values tablePaging() compares with to choose its branch, so a
        // changed name has to be changed there too. The last one, "failing next page", is the
        // branch left over when the other three do not match.
        for (const char *which :
             {"grown tall", "failing next page", "failing first page", "load more while search waits"})
            QTest::newRow(which) << QString::fromLatin1(which);
    }
    void tablePaging() {
        QFETCH(QString, which);
        const QString path = QStringLiteral("/api/tickets");
        // This answer has to be in place before the window is built, because building it starts
        // the load of page 1.
        if (which == QLatin1String("failing first page"))
            crm_.fault(path, 500, R"({"message":"Server busy"})");
        TicketsWindow workspace;
        // Kept as a reference and read again after each step, so that the waits below follow the
        // cubit's current state and not a copy from the start.
        const DisplayTicketState &state = workspace.view->cubit()->state();
        // Runs on every way out, failed checks included. It is declared after the window, so it is
        // destroyed first, and a load still under way can finish before the view and its cubit go.
        auto settle = qScopeGuard(
            [&] { (void)QTest::qWaitFor([&] { return !state.isLoading && !state.isLoadingMore; }, networkWaitMs); });
        if (which == QLatin1String("failing first page")) {
            // The content itself must be the error view, not a table without rows. Retry is then
            // expected to bring the server's own 20 tickets, so the canned failure has to be used
            // up by the first request.
            QTRY_COMPARE_WITH_TIMEOUT(workspace.view->content()->objectName(), QStringLiteral("errorView"),
                                      networkWaitMs);
            QCOMPARE(workspace.view->content()->findChild<QLabel *>(QStringLiteral("errorDetail"))->text(),
                     QStringLiteral("Unexpected error: Exception: Unexpected error occurred"));
            QVERIFY(state.filteredRows.isEmpty());
            click(workspace.view->content()->findChild<QWidget *>(QStringLiteral("retryButton")));
            QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
            QCOMPARE(workspace.view->countLabel()->text(), QStringLiteral("20 tickets found"));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        QScrollBar *bar = workspace.view->tableScroll()->verticalScrollBar();
        // The remaining branches need rows that overflow the window. Without a scroll bar page 2
        // would load by itself, as in shortRowsStillPage(), and the counts below would be off.
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(workspace.view->countLabel()->text(), QStringLiteral("20 tickets found"));
        // Taken after page 1 has arrived, so the counts below cover only what each branch sets
        // off.
        const quint64 asked = crm_.mark();
        if (which == QLatin1String("grown tall")) {
            workspace.window.resize(1280, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(workspace.view->countLabel()->text(), QStringLiteral("25 tickets found"),
                                      networkWaitMs);
            // One resize must lead to a single request for page 2, even if the layout changes in
            // several steps on the way to the new height.
            QCOMPARE(crm_.loadsSince(asked, path, QStringLiteral("2")), 1);
            return;
        }
        if (which == QLatin1String("load more while search waits")) {
            // The agent types, and scrolls to the end before the search has started.
            QVERIFY(state.hasMoreData);
            workspace.view->searchBox()->setText(QStringLiteral("refund"));
            bar->setValue(bar->maximum());
            // There is more data and the bar is at its end, so only the waiting search can hold
            // back a load here.
            QVERIFY(!state.isLoadingMore);
            QTRY_VERIFY_WITH_TIMEOUT(crm_.loadsSince(asked, path) > 0 && !state.isLoading, networkWaitMs);
            // The search's first page comes first: a next page asked for while the search waited would have
            // joined the new search's rows to the last one's.
            const QString first = crm_.targetsSince(asked, path).constFirst();
            QCOMPARE(CrmTestServer::queryValue(first, "page"), QStringLiteral("1"));
            QCOMPARE(CrmTestServer::queryValue(first, "search"), QStringLiteral("refund"));
            return;
        }
        // The body is HTML, not JSON. The message expected below is the same as for the JSON
        // failure of page 1, so nothing of the body may show through.
        crm_.fault(path, 500, "<html>down</html>", true);
        bar->setValue(bar->maximum());
        QWidget *failed = nullptr;
        // The table is looked up anew on each try, and a try without a table counts as not yet, so
        // the poll never goes through a stale or null pointer.
        QTRY_VERIFY_WITH_TIMEOUT(
            (failed = workspace.find<TicketTableView>()
                          ? workspace.find<TicketTableView>()->findChild<QWidget *>(QStringLiteral("loadMoreFailed"))
                          : nullptr),
            networkWaitMs);
        QCOMPARE(failed->findChild<QLabel *>(QStringLiteral("loadMoreFailedMessage"))->text(),
                 QStringLiteral("Unexpected error: Exception: Unexpected error occurred"));
        QCOMPARE(workspace.find<TicketTableView>()->rowCount(), 20); // the rows stay
        QCOMPARE(crm_.loadsSince(asked, path, QStringLiteral("2")), 1);
        // Setting a scroll bar to the value it already has sends no signal, so the bar moves one
        // step away first to make the return to the end a real scroll.
        bar->setValue(bar->maximum() - 1);
        bar->setValue(bar->maximum());
        // A next page asked for would be under way at once, and would reach the server before a later request.
        QVERIFY(!state.isLoadingMore);
        (void)await(openCrmApi()->getPermissions());
        QCOMPARE(crm_.loadsSince(asked, path, QStringLiteral("2")), 1);
        click(failed->findChild<QWidget *>(QStringLiteral("loadMoreRetry")));
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->countLabel()->text(), QStringLiteral("25 tickets found"),
                                  networkWaitMs);
        // Two requests in all: the one that failed and the one from Retry. The scroll in between
        // added none.
        QCOMPARE(crm_.loadsSince(asked, path, QStringLiteral("2")), 2);
        QVERIFY(!workspace.find<TicketTableView>()->findChild<QWidget *>(QStringLiteral("loadMoreFailed")));
    }

    // The first row has a name but no id, the second has id 5. The second serves as the
    // counter-check: it does offer the button, so the missing button in the first row comes from
    // the missing id and not from the rights.
    void rowWithoutIdOffersNoDelete() {
        crm_.fault(QStringLiteral("/api/tickets"), 200,
                   R"({"status":true,"data":[{"current_page":1,"last_page":1,"data":[{"name":"Orphan"},{"id":5}]}]})");
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        auto *table = workspace.find<TicketTableView>();
        QVERIFY(table->rowTexts(0).contains(QStringLiteral("#N/A")));
        QVERIFY(!table->rowWidget(0)->findChild<QWidget *>(QStringLiteral("deleteTicketButton")));
        QVERIFY(table->rowWidget(1)->findChild<QWidget *>(QStringLiteral("deleteTicketButton")));
    }

    // A delete the server refuses changes nothing on the list the agent was on: the table or board stays as it
    // was, with the row and every page loaded, and the section's bar gives the server's reason.
    void refusedDeleteKeepsTheList_data() {
        QTest::addColumn<QString>("shown");
        QTest::newRow("table") << "table";
        QTest::newRow("board") << "board";
        QTest::newRow("table with its next page") << "two pages";
    }
    void refusedDeleteKeepsTheList() {
        QFETCH(QString, shown);
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        QString count = QStringLiteral("20 tickets found");
        // The last case scrolls to the end to load page 2, raising the expected count from 20 to
        // 25. A list that was rebuilt from page 1 after the refusal would fall back to 20 and be
        // noticed.
        if (shown == u"board") {
            click(workspace.view->findChild<QWidget *>(QStringLiteral("boardToggle")));
            QVERIFY(workspace.find<TicketBoardView>());
        } else if (shown == u"two pages") {
            QScrollBar *bar = workspace.view->tableScroll()->verticalScrollBar();
            QTRY_VERIFY(bar->maximum() > 0);
            bar->setValue(bar->maximum());
            count = QStringLiteral("25 tickets found");
            QTRY_COMPARE_WITH_TIMEOUT(workspace.view->countLabel()->text(), count, networkWaitMs);
            QTRY_VERIFY(!workspace.view->cubit()->state().isLoadingMore);
        }
        // A QPointer turns null when its widget is destroyed. Together with the comparison against
        // the current content below, it shows that the very same widget is still in place and not
        // a new one built in its stead.
        const QPointer<QWidget> list = workspace.view->content();
        // The question mark limits the count to loads of the list; the delete request, whose path
        // goes on after "tickets", is left out.
        const qsizetype listRequests = crm_.targets(QStringLiteral("/api/tickets?")).size();
        // The refusal is in the body, while the HTTP status is 200, so the view has to read the
        // "status" field to notice it.
        crm_.fault(QStringLiteral("/api/tickets/delete/102"), 200, R"({"status":false,"message":"Ticket is locked"})");
        // The task runs until its dialog asks for confirmation and is kept here meanwhile.
        // Awaiting it at once would never end, since the click that answers the dialog comes from
        // this same function.
        QCoro::Task<bool> deleting = workspace.view->handleDeleteTicket(QStringLiteral("102"));
        ConfirmDeleteDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = workspace.window.findChild<ConfirmDeleteDialog *>()));
        click(dialog->deleteButton());
        QVERIFY(!await(std::move(deleting)));
        QCOMPARE(workspace.barText(), QStringLiteral("Ticket is locked"));
        // Gives a rebuild that was queued the chance to happen before the checks that nothing
        // changed.
        QCoreApplication::processEvents();
        QVERIFY(list);
        QCOMPARE(workspace.view->content(), list.data());
        QCOMPARE(workspace.view->countLabel()->text(), count);
        QVERIFY(ticketsShowId(workspace.view->cubit(), 102));
        QCOMPARE(crm_.targets(QStringLiteral("/api/tickets?")).size(), listRequests); // nothing reloaded
    }

    // A ticket whose subject and status name look like markup shows both as they came: in the table (with the
    // full-value tooltip), on the board and in the edit page's header.
    void ticketTextShowsAsItCame_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("atLeast");
        QTest::newRow("table") << "table" << 4; // two subjects, two status badges
        QTest::newRow("board") << "board" << 4;
        QTest::newRow("edit page header") << "edit" << 2; // the subject under the title, the status badge
    }
    void ticketTextShowsAsItCame() {
        QFETCH(QString, where);
        QFETCH(int, atLeast);
        // Holds a formatting tag and an image tag. A label that read it as markup would show only
        // a bold x and an image place, not these characters.
        const QString marker = QStringLiteral("<b>x</b><img src=x>");
        const Json status = {{"id", 1}, {"name", marker.toStdString()}};
        Json rows = Json::array();
        // The order matters for the edit case: 102 comes second, at row index 1, where
        // editTicket102() looks for it.
        for (const int id : {101, 102})
            rows.push_back({{"id", id},
                            {"name", marker.toStdString()},
                            {"ticket_priority_id", 1},
                            {"ticket_status_id", 1},
                            {"ticket_status", status},
                            {"created_at", "2026-01-02T08:30:00.000000Z"}});
        DevFault page;
        page.tenant = QStringLiteral("acme");
        page.path = QStringLiteral("/api/tickets");
        page.status = 200;
        page.body = QByteArray::fromStdString(
            Json{{"status", true}, {"data", Json::array({{{"current_page", 1}, {"last_page", 1}, {"data", rows}}})}}
                .dump());
        page.count = -1;
        crm_.server.addFault(page);
        // Wide enough that the status column's share holds the whole status badge.
        TicketsWindow workspace({1600, 820});
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        QWidget *shown = workspace.find<TicketTableView>();
        if (where == u"board") {
            click(workspace.view->findChild<QWidget *>(QStringLiteral("boardToggle")));
            shown = workspace.find<TicketBoardView>();
        } else if (where == u"edit") {
            shown = editTicket102(workspace);
        }
        QVERIFY(shown);
        // Elided cells take their text once laid out.
        QTRY_VERIFY_WITH_TIMEOUT(shown_text::labelsShowing(shown, marker) >= atLeast, networkWaitMs);
        // Checked only after enough labels show the marker, since labels that are still empty
        // would pass this check without proving anything.
        QCOMPARE(shown_text::labelsRenderingAsMarkup(shown, QStringLiteral("<img")), 0);
        if (where == u"table") {
            // Each visible label whose tooltip gives the full marker adds one. Two tickets are
            // listed, so two are expected.
            int tips = 0;
            for (const QLabel *label : shown->findChildren<QLabel *>())
                tips += label->isVisible() && shown_text::ofToolTip(label->toolTip()) == marker;
            QCOMPARE(tips, 2);
        }
    }

    // A required drop-down is drawn without the mark; a required text box keeps it.
    void dropDownsCarryNoRequiredMark() {
        // All three fields are marked as required here, so a missing mark on the drop-downs cannot
        // come from the metadata.
        crm_.fault(QStringLiteral("/api/tickets/fields"), 200,
                   R"({"status":true,"data":{"required_fields":[],"optional_fields":[],"create_update_fields":[
                       {"key":"name","label":"Subject","type":"text","required":true,"nullable":false,"options":[]},
                       {"key":"ticket_status_id","label":"Status","type":"select","required":true,"nullable":false,
                        "options":[]},
                       {"key":"ticket_priority_id","label":"Priority","type":"select","required":true,
                        "nullable":false,"options":[]}]}})");
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        click(workspace.view->findChild<QWidget *>(QStringLiteral("newTicketButton")));
        TicketFormPage *page = workspace.page();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(formLoaded(page), networkWaitMs);
        // "Subject" is the metadata's label; without metadata the caption starts with "Ticket
        // Name". This wait therefore shows that the metadata has reached the form before the marks
        // are checked.
        QTRY_VERIFY(captionOf(page, Control::name).startsWith(QStringLiteral("Subject")));
        QVERIFY2(captionOf(page, Control::name).contains(u'*'), qPrintable(captionOf(page, Control::name)));
        for (const Control choice : {Control::status, Control::priority}) {
            // A missing input would give an empty caption, which has no asterisk either, so the
            // drop-down itself is checked first.
            QVERIFY(dynamic_cast<CrmSelectInput *>(page->input(choice)));
            QVERIFY2(!captionOf(page, choice).contains(u'*'), qPrintable(captionOf(page, choice)));
        }
    }

    void addPageChecksAndSends_data() {
        QTest::addColumn<bool>("metadata");
        QTest::addColumn<QString>("nameMessage");
        QTest::addColumn<QString>("nameCaption");
        QTest::newRow("with metadata") << true << "Please enter subject"
                                       << "Subject *";
        QTest::newRow("without metadata") << false << "Please enter ticket name"
                                          << "Ticket Name *";
    }
    // Submits twice: first with an empty form, which must stop at the name, then with the form
    // filled in, which must send exactly one create. Without metadata the form falls back to its
    // own labels and messages, but the body it sends has to be the same.
    void addPageChecksAndSends() {
        QFETCH(bool, metadata);
        QFETCH(QString, nameMessage);
        QFETCH(QString, nameCaption);
        ownersWithDashes();
        if (!metadata)
            crm_.fault(QStringLiteral("/api/tickets/fields"), 500, R"({"message":"down"})");
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        click(workspace.view->findChild<QWidget *>(QStringLiteral("newTicketButton")));
        TicketFormPage *page = workspace.page();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(formLoaded(page), networkWaitMs);
        QTRY_VERIFY(dynamic_cast<CrmSelectInput *>(page->input(Control::owner)));
        // Cuts off the space and the asterisk, so "Subject *" is compared as "Subject" and "Ticket
        // Name *" as "Ticket Name".
        QVERIFY(captionOf(page, Control::name).startsWith(nameCaption.chopped(2)));
        // Stands in for the calendar and also checks what it is offered: today as the first day, 1
        // January 2100 as the last, and a week from today as the preset. On 1 May the preset would
        // have to be 8 May. If anything differs it returns no date, and due_date is then missing
        // from the body compared below. The date it does return is fixed, so that body does not
        // depend on the day of the run.
        page->setDatePicker([](QWidget *, QDate initial, QDate first, QDate last) -> std::optional<QDate> {
            if (first != QDate::currentDate() || last != QDate(2100, 1, 1) || initial != first.addDays(7))
                return std::nullopt;
            return QDate(2026, 3, 9);
        });

        click(page->submitButton());
        QCOMPARE(messageOf(page, Control::name), nameMessage);
        // Exactly one create is expected after this mark, so a request that the refused submit had
        // set off and that arrived late would be counted as a second one.
        const quint64 creates = crm_.mark();

        auto *name = dynamic_cast<CrmTextInput *>(page->input(Control::name));
        name->lineEdit()->setFocus();
        // The spaces around the name are typed on purpose: the body must carry "Headset broken"
        // without them.
        QTest::keyClicks(name->lineEdit(), QStringLiteral("  Headset broken  "));
        QVERIFY(dynamic_cast<CrmSelectInput *>(page->input(Control::status))->pick(QStringLiteral("Resolved")));
        auto *owner = dynamic_cast<CrmSelectInput *>(page->input(Control::owner));
        // The owner list holds the headings "Users" and "Groups" in among the owners, whose names
        // are indented by four spaces. A pick has to give the text with that indent.
        QVERIFY(owner->itemTexts().contains(QStringLiteral("Groups")));
        QVERIFY(owner->pick(QStringLiteral("    Sales")));
        page->pickDueDate();
        auto *description = dynamic_cast<CrmTextInput *>(page->input(Control::description));
        description->textEdit()->setFocus();
        // A description of nothing but spaces counts as empty, so the expected body has no
        // description key.
        QTest::keyClicks(description->textEdit(), QStringLiteral("   "));
        click(page->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Ticket created successfully!"), networkWaitMs);
        QCOMPARE(crm_.loadsSince(creates, QStringLiteral("/api/tickets/create")), 1);
        const Json body = lastBody(QStringLiteral("/api/tickets/create"));
        // The whole body is compared, so an extra key fails as surely as a missing one. The one
        // pick "Sales" accounts for two keys, owned_by "group-7" and ticket_owner_id 7, and
        // "Resolved" is sent as status 4.
        const Json expected = Json{{"name", "Headset broken"},
                                   {"due_date", "2026-03-09"},
                                   {"owned_by", "group-7"},
                                   {"ticket_owner_id", 7},
                                   {"ticket_status_id", 4}};
        QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(expected.dump()));
        QTRY_COMPARE(workspace.view->mode(), WindowsTicketsView::PageMode::list);
    }

    // Checks first that the page shows what ticket 102 holds, then changes one field only, so that
    // the update's body shows whether untouched fields are left out.
    void editPagePrefillsAndUpdates() {
        ownersWithDashes();
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        QWidget *row = workspace.find<TicketTableView>()->rowWidget(1);
        click(row->findChild<QWidget *>(QStringLiteral("editTicketButton")));
        TicketFormPage *page = workspace.page();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(formLoaded(page), networkWaitMs);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("ticketIdText"))->text(), QStringLiteral("#102"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("ticketFormSubtitle"))->text(),
                 QStringLiteral("Refund not received"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("ticketStatusBadge"))->text(), QStringLiteral("In_Progress"));
        // The page wraps this date in isolate characters, so the expected text has to be wrapped
        // the same way or the two would differ although they look alike.
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("ticketCreatedText"))->text(),
                 ltrIsolated(QStringLiteral("Jan 02, 2026")));
        // Ticket 102 is owned by user 11, which the look-up knows as "user-11".
        QTRY_COMPARE(dynamic_cast<CrmSelectInput *>(page->input(Control::owner))->currentText(),
                     QStringLiteral("    Amira Haddad"));
        QCOMPARE(dynamic_cast<CrmDateInput *>(page->input(Control::dueDate))->text(), QStringLiteral("Feb 02, 2026"));

        auto *description = dynamic_cast<CrmTextInput *>(page->input(Control::description));
        // Emptying a box that had a value must be sent as null. This differs from the add page,
        // where an empty description is simply left out.
        description->textEdit()->selectAll();
        description->textEdit()->setFocus();
        QTest::keyClick(description->textEdit(), Qt::Key_Delete);
        click(page->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Ticket updated successfully!"), networkWaitMs);
        // Only the emptied description: the due date, the owner and the status stay as the server has them.
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/api/tickets/update/102")).dump()),
                 QStringLiteral(R"({"description":null})"));
    }

    // The list row the page starts from may be stale: another agent changed the ticket since the list loaded,
    // or the server keeps a due time the page shows only as a day. Only what the agent changed goes out, so
    // the server keeps the rest; what they emptied goes as null.
    void editPageSendsOnlyChanges_data() {
        QTest::addColumn<QByteArray>("stored");  // ticket 102 when the list loads
        QTest::addColumn<QByteArray>("changed"); // what another agent changes after that
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("notes only, status, priority and owner changed since")
            << QByteArray("{}")
            << QByteArray(R"({"ticket_status_id":4,"ticket_priority_id":3,"owned_by_type":"user","owned_by_id":12,
                "ticket_owner_id":12})")
            << "notes" << QByteArray(R"({"notes":"Called back"})");
        QTest::newRow("notes only, due date with a time")
            << QByteArray(R"({"due_date":"2025-03-05 14:30:00"})") << QByteArray("{}") << "notes"
            << QByteArray(R"({"notes":"Called back"})");
        // The update is still sent when nothing has changed, with an empty object as its body.
        QTest::newRow("same day picked keeps the time")
            << QByteArray(R"({"due_date":"2025-03-05 14:30:00"})") << QByteArray("{}") << "sameDay" << QByteArray("{}");
        QTest::newRow("another day picked")
            << QByteArray(R"({"due_date":"2025-03-05 14:30:00"})") << QByteArray(R"({"ticket_status_id":4})")
            << "otherDay" << QByteArray(R"({"due_date":"2026-03-09"})");
        QTest::newRow("emptied description, notes added since")
            << QByteArray("{}") << QByteArray(R"({"notes":"Added by a colleague"})") << "emptyDescription"
            << QByteArray(R"({"description":null})");
        QTest::newRow("picked status, priority changed since")
            << QByteArray("{}") << QByteArray(R"({"ticket_priority_id":4})") << "status"
            << QByteArray(R"({"ticket_status_id":4})");
        QTest::newRow("picked owner, status changed since")
            << QByteArray("{}") << QByteArray(R"({"ticket_status_id":4})") << "owner"
            << QByteArray(R"({"owned_by":"group-7","ticket_owner_id":7})");
    }
    void editPageSendsOnlyChanges() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, changed);
        QFETCH(QString, action);
        QFETCH(QByteArray, sent);
        ownersWithDashes();
        // Comes before the window, so the list row that the edit page starts from carries these
        // values.
        crm_.storeFixtureTicket(102, Json::parse(stored.toStdString()));
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        // The place of this call matters: the list has loaded and the page is not open yet, so the
        // page starts from a row that no longer matches the server.
        otherAgentUpdates(102, Json::parse(changed.toStdString()));
        TicketFormPage *page = editTicket102(workspace);
        QVERIFY(page);
        // Returning the preset picks the day the page already shows. For a stored 2025-03-05
        // 14:30:00 that is 5 March 2025 without its time, which must not be taken for a change.
        // The other date, 9 March 2026, is a real one.
        page->setDatePicker([action](QWidget *, QDate initial, QDate, QDate) -> std::optional<QDate> {
            return action == QLatin1String("sameDay") ? initial : QDate(2026, 3, 9);
        });
        if (action == QLatin1String("notes")) {
            auto *notes = dynamic_cast<CrmTextInput *>(page->input(Control::notes));
            notes->textEdit()->setFocus();
            QTest::keyClicks(notes->textEdit(), QStringLiteral("Called back"));
        } else if (action == QLatin1String("sameDay") || action == QLatin1String("otherDay")) {
            page->pickDueDate();
        } else if (action == QLatin1String("emptyDescription")) {
            auto *description = dynamic_cast<CrmTextInput *>(page->input(Control::description));
            description->textEdit()->selectAll();
            description->textEdit()->setFocus();
            QTest::keyClick(description->textEdit(), Qt::Key_Delete);
        } else if (action == QLatin1String("status")) {
            QVERIFY(dynamic_cast<CrmSelectInput *>(page->input(Control::status))->pick(QStringLiteral("Resolved")));
        } else if (action == QLatin1String("owner")) {
            // Waits until the stored owner shows, so the pick is made from a filled list and is a
            // true change of owner.
            QTRY_COMPARE(dynamic_cast<CrmSelectInput *>(page->input(Control::owner))->currentText(),
                         QStringLiteral("    Amira Haddad"));
            QVERIFY(dynamic_cast<CrmSelectInput *>(page->input(Control::owner))->pick(QStringLiteral("    Sales")));
        }
        const quint64 updates = crm_.mark();
        click(page->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Ticket updated successfully!"), networkWaitMs);
        QCOMPARE(crm_.loadsSince(updates, QStringLiteral("/api/tickets/update/102")), 1);
        // The comparison is of text, and dump() writes no spaces, so the expected bodies in the
        // data have to be written just as compactly.
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/api/tickets/update/102")).dump()),
                 QString::fromLatin1(sent));
    }

    // An answer that comes while the agent works on the page changes only the control it serves: the same
    // widgets stay, with the text typed, the caret, the focus and an open list.
    void lateAnswerKeepsControls_data() {
        QTest::addColumn<bool>("openList");
        QTest::newRow("typing in the name") << false;
        QTest::newRow("status list open") << true;
    }
    void lateAnswerKeepsControls() {
        QFETCH(bool, openList);
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        click(workspace.view->findChild<QWidget *>(QStringLiteral("newTicketButton")));
        TicketFormPage *page = workspace.page();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(formLoaded(page), networkWaitMs);
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus check at the end depends on this.
        workspace.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&workspace.window));
        // These pointers are taken before the late answer and compared with the page's inputs
        // after it: equal pointers show that the controls were kept and not built again.
        auto *name = dynamic_cast<CrmTextInput *>(page->input(Control::name));
        auto *status = dynamic_cast<CrmSelectInput *>(page->input(Control::status));
        auto *severity = dynamic_cast<CrmSelectInput *>(page->input(Control::severity));
        QVERIFY(name && status && severity);
        name->lineEdit()->setFocus();
        QTest::keyClicks(name->lineEdit(), QStringLiteral("Head"));
        if (openList) {
            status->comboBox()->showPopup();
            QTRY_VERIFY(status->comboBox()->view()->isVisible());
        }
        // The answer has four severities, and the wait below uses that number to tell that it has
        // arrived.
        crm_.fault(QStringLiteral("/api/tickets/all-severities"), 200,
                   R"({"status":true,"data":{"user":{"1":"Minor","2":"Major","3":"Critical","4":"Blocker"}},
                   "message":"ok","errors":[]})");
        // Started without being awaited, so the fetch runs beside the page as a late answer would,
        // and the test follows it through the cubit's state.
        runDetached(page->cubit()->fetchSeverities());
        // The severities load under the flag isLoadingSource, which is why that flag is watched
        // here.
        QTRY_VERIFY_WITH_TIMEOUT(
            !page->cubit()->state().isLoadingSource && page->cubit()->state().severities.size() == 4, networkWaitMs);
        QVERIFY(page->input(Control::name) == name);
        QVERIFY(page->input(Control::status) == status);
        QTRY_VERIFY(page->input(Control::severity) == severity);
        QVERIFY(severity->itemTexts().contains(QStringLiteral("Blocker")));
        // With the list open, the row ends here: the caret and typing checks belong to the other
        // row. The list is closed first, so it is not left open when the window goes.
        if (openList) {
            QVERIFY(status->comboBox()->view()->isVisible());
            status->comboBox()->hidePopup();
            return;
        }
        QVERIFY(QApplication::focusWidget() == name->lineEdit());
        // Four characters of "Head" have been typed, so the caret stands at 4. Typing "set" must
        // then give "Headset"; a caret that had moved or a text that had become selected would
        // give something else.
        QCOMPARE(name->lineEdit()->cursorPosition(), 4);
        QTest::keyClicks(name->lineEdit(), QStringLiteral("set"));
        QCOMPARE(name->text(), QStringLiteral("Headset"));
    }

    // A list that arrives after the agent picked from it keeps the pick: the drop-down shows what is sent.
    void pickSurvivesNewList_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        // Both new lists leave out the picked "Resolved", which has id 4: the metadata offers only
        // 7 and 8, the look-up only 1 and 2.
        QTest::newRow("metadata choices after the pick")
            << "/api/tickets/fields"
            << QByteArray(R"({"status":true,"data":{"create_update_fields":[{"key":"name","label":"Subject",
                "required":true},{"key":"ticket_status_id","label":"Status","options":[{"id":7,"name":"Reopened"},
                {"id":8,"name":"Waiting"}]}]}})");
        QTest::newRow("status look-up after the pick")
            << "/api/tickets/all-statuses"
            << QByteArray(R"({"status":true,"data":{"user":{"1":"Open","2":"In_Progress"}},"message":"ok",
                "errors":[]})");
    }
    void pickSurvivesNewList() {
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        click(workspace.view->findChild<QWidget *>(QStringLiteral("newTicketButton")));
        TicketFormPage *page = workspace.page();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(formLoaded(page), networkWaitMs);
        // Looks the input up on each use, since the new list may bring a new widget; this test is
        // about the value and not about the control that shows it.
        auto status = [page] { return dynamic_cast<CrmSelectInput *>(page->input(Control::status)); };
        QVERIFY(status()->pick(QStringLiteral("Resolved")));
        crm_.fault(path, 200, answer);
        // Only the request whose answer was just replaced is repeated, so the new list comes from
        // that source alone.
        if (path.endsWith(QLatin1String("fields")))
            runDetached(page->cubit()->fetchTicketFields());
        else
            runDetached(page->cubit()->fetchContactStatuses());
        // "Closed" is in neither of the new lists, so its absence shows that the new list has
        // taken over. "Resolved" cannot serve as the sign, because it has to stay.
        QTRY_VERIFY_WITH_TIMEOUT(!page->cubit()->state().isLoadingTicketFields &&
                                     !page->cubit()->state().isLoadingStatuses && status() &&
                                     !status()->itemTexts().contains(QStringLiteral("Closed")),
                                 networkWaitMs);
        QCOMPARE(status()->currentText(), QStringLiteral("Resolved"));
        auto *name = dynamic_cast<CrmTextInput *>(page->input(Control::name));
        name->lineEdit()->setFocus();
        QTest::keyClicks(name->lineEdit(), QStringLiteral("Kept pick"));
        click(page->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Ticket created successfully!"), networkWaitMs);
        // 4 is the id of the picked "Resolved", which the new list no longer has. An id from that
        // list would mean that the pick had been replaced behind the shown text.
        QCOMPARE(lastBody(QStringLiteral("/api/tickets/create"))["ticket_status_id"], Json(4));
    }

    // A value ticket 102 holds that its list lacks, at the start or in a list that comes later, stays on offer
    // and selected: the form shows what the record holds, a required choice does not block Update, and the
    // untouched choice sends nothing. A name it was listed under stays with it.
    void storedValueStaysSelected_data() {
        QTest::addColumn<QByteArray>("fields"); // the metadata when the page opens; empty: the server's own
        QTest::addColumn<QByteArray>("owners"); // the owner look-up when the page opens
        QTest::addColumn<QString>("path");      // the list answered anew once the page is open; empty: none
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("shown");
        const QByteArray owners(R"({"status":true,"data":{"user":{"Users":{"user-11":"Amira Haddad",
            "user-12":"Omar Nasser"},"Groups":{"group-7":"Sales"}}},"message":"ok","errors":[]})");
        // The metadata of the name and of one required choice, with its own options.
        const auto fieldsRequiring = [](const char *key, const Json &options) {
            // Only the name and the one choice under test are listed, both required. If the stored
            // value were dropped, the required choice would be empty and Update would be held
            // back.
            const Json fields =
                Json::array({Json{{"key", "name"}, {"label", "Subject"}, {"required", true}},
                             Json{{"key", key}, {"label", "Chosen"}, {"required", true}, {"options", options}}});
            return QByteArray::fromStdString(
                Json{{"status", true}, {"data", {{"create_update_fields", fields}}}}.dump());
        };
        // Ticket 102 is "In_Progress", which is neither of the two choices offered here.
        QTest::newRow("status missing from the metadata's choices, required")
            << fieldsRequiring("ticket_status_id", Json::array({Json{{"id", 7}, {"name", "Reopened"}},
                                                                Json{{"id", 8}, {"name", "Waiting"}}}))
            << owners << QString() << QByteArray() << int(Control::status) << "In_Progress";
        // The metadata gives no options of its own, so the choices come from the priority look-up.
        // The later list drops "Normal", which the ticket holds.
        QTest::newRow("priority missing from a priority list that comes later, required")
            << fieldsRequiring("ticket_priority_id", Json::array()) << owners << "/api/tickets/all-priorities"
            << QByteArray(R"({"status":true,"data":{"user":{"1":"Low","3":"High"}},"message":"ok","errors":[]})")
            << int(Control::priority) << "Normal";
        QTest::newRow("owner missing from an owner list that comes later")
            << QByteArray() << owners << "/api/all-owned-by"
            << QByteArray(R"({"status":true,"data":{"user":{"Users":{"user-12":"Omar Nasser"}}},"message":"ok",
                "errors":[]})")
            << int(Control::owner) << "    Amira Haddad";
        // The owner never had a name in any list the page saw, so it is shown as "Unknown", with
        // the same indent as the other owners.
        QTest::newRow("owner the look-up never listed, required")
            << fieldsRequiring("owned_by", Json::array())
            << QByteArray(R"({"status":true,"data":{"user":{"Users":{"user-12":"Omar Nasser"},
                "Groups":{"group-7":"Sales"}}},"message":"ok","errors":[]})")
            << QString() << QByteArray() << int(Control::owner) << "    Unknown";
    }
    void storedValueStaysSelected() {
        QFETCH(QByteArray, fields);
        QFETCH(QByteArray, owners);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(int, control);
        QFETCH(QString, shown);
        crm_.storeFixtureTicket(102, Json::object());
        // An empty value leaves the server's own metadata in place; setting it as an answer would
        // serve an empty body instead.
        if (!fields.isEmpty())
            crm_.fault(QStringLiteral("/api/tickets/fields"), 200, fields);
        crm_.fault(QStringLiteral("/api/all-owned-by"), 200, owners);
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        TicketFormPage *page = editTicket102(workspace);
        QVERIFY(page);
        auto select = [page, control] { return dynamic_cast<CrmSelectInput *>(page->input(Control(control))); };
        if (!path.isEmpty()) {
            // The value has to be listed first; otherwise the later list would not be taking
            // anything away, and the case would prove nothing.
            QTRY_VERIFY(select()->itemTexts().contains(shown)); // listed so when the page opened
            crm_.fault(path, 200, answer);
            // The form already counts as loaded before the new fetch begins, so formLoaded() alone
            // could pass too early. At least two state changes are asked for as well, one for the
            // start of the load and one for its end, and the spy is set up before the fetch so
            // that it misses neither.
            QSignalSpy lists(page->cubit(), &CubitBase::stateChanged);
            if (path.endsWith(QLatin1String("all-owned-by")))
                runDetached(page->cubit()->fetchLeadOwners());
            else
                runDetached(page->cubit()->fetchTicketPriority());
            QTRY_VERIFY_WITH_TIMEOUT(lists.size() >= 2 && formLoaded(page), networkWaitMs);
        }
        QTRY_COMPARE(select()->currentText(), shown);
        // Notes are the only field touched. The update must go through although the list lacks the
        // stored value, and its body must not mention the choice.
        auto *notes = dynamic_cast<CrmTextInput *>(page->input(Control::notes));
        notes->textEdit()->setFocus();
        QTest::keyClicks(notes->textEdit(), QStringLiteral("Called back"));
        click(page->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Ticket updated successfully!"), networkWaitMs);
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/api/tickets/update/102")).dump()),
                 QStringLiteral(R"({"notes":"Called back"})"));
    }

    // Cancel while a create or update runs: the section reports how it ended and reloads its list then, so a
    // stored ticket is seen and not created twice.
    void writeLeftRunningIsReported_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("bar");
        // Named as the page named the ticket: the agent has left it.
        QTest::newRow("update") << true << 200 << "Ticket #102: Ticket updated successfully!";
        QTest::newRow("create") << false << 200 << "New Ticket: Ticket created successfully!";
        QTest::newRow("refused update") << true << 422 << "Ticket #102: Name taken";
    }
    void writeLeftRunningIsReported() {
        QFETCH(bool, edit);
        QFETCH(int, status);
        QFETCH(QString, bar);
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        TicketFormPage *page = nullptr;
        if (edit) {
            page = editTicket102(workspace);
        } else {
            click(workspace.view->findChild<QWidget *>(QStringLiteral("newTicketButton")));
            page = workspace.page();
            QTRY_VERIFY_WITH_TIMEOUT(formLoaded(page), networkWaitMs);
        }
        QVERIFY(page);
        auto *name = dynamic_cast<CrmTextInput *>(page->input(Control::name));
        // In an edit the name box is filled, so its text is selected for the typing to replace it.
        // On the add page there is nothing to select.
        name->lineEdit()->selectAll();
        name->lineEdit()->setFocus();
        QTest::keyClicks(name->lineEdit(), QStringLiteral("Left running"));
        const QString write = edit ? QStringLiteral("/api/tickets/update/102") : QStringLiteral("/api/tickets/create");
        // Set only once the form is open, so that it meets the write itself. In the refused case
        // it carries the reason that must appear after the ticket's name, as in "Ticket #102: Name
        // taken".
        crm_.fault(write, status, status == 200 ? QByteArray() : QByteArray(R"({"message":"Name taken"})"), false, 400,
                   status == 200);
        click(page->submitButton());
        // Cancel has to come while the write is still running. Without this wait it could come
        // before the write had started, or the page could have closed by itself.
        QTRY_VERIFY(page->submitButton()->isBusy());
        click(page->findChild<QWidget *>(QStringLiteral("cancelButton")));
        QCOMPARE(workspace.view->mode(), WindowsTicketsView::PageMode::list);
        // The page that sent the write is gone by now, so every bar over the view is searched and
        // not only the section's own.
        QTRY_VERIFY_WITH_TIMEOUT(workspace.barTexts().contains(bar), networkWaitMs);
        // Looks only at requests that came after the write, so the load made when the window
        // opened cannot pass for the reload.
        QTRY_VERIFY_WITH_TIMEOUT(
            !crm_.targetsAfter(write, QStringLiteral("/api/"), QStringLiteral("tickets")).isEmpty(), networkWaitMs);
        const QStringList reloads = crm_.targetsAfter(write, QStringLiteral("/api/"), QStringLiteral("tickets"));
        // The reload must start from the first page again, not go on from where the list had got
        // to.
        QCOMPARE(CrmTestServer::queryValue(reloads.constFirst(), "page"), QStringLiteral("1"));
        // The updated row comes back with the reload; a created one may land on a later page.
        if (edit && status == 200)
            QTRY_VERIFY_WITH_TIMEOUT(ticketsShowName(workspace.view->cubit(), QStringLiteral("Left running")),
                                     networkWaitMs);
    }

    // Pictures of every screen in both themes and directions, for a person to look at; only when
    // KIVORA_TICKETS_SHOTS names a folder.
    void renderScreens() {
        const QString folder = qEnvironmentVariable("KIVORA_TICKETS_SHOTS");
        if (folder.isEmpty())
            QSKIP("KIVORA_TICKETS_SHOTS is not set");
        QDir().mkpath(folder);
        ownersWithDashes();
        for (const bool dark : {false, true}) {
            for (const bool arabic : {false, true}) {
                ThemeData theme = dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme();
                if (arabic)
                    theme = theme.withFontFamily(TAppTheme::arabicFontFamily);
                // Theme and direction apply to the whole application, so they are set before the
                // window is built, and it is drawn with them from the start.
                ThemeApplier::apply(theme);
                QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
                // Gives file names such as "section-table-dark-ar.png", so the four rounds do not
                // overwrite each other's pictures.
                const QString suffix = QStringLiteral("%1-%2.png").arg(dark ? "dark" : "light", arabic ? "ar" : "en");
                auto save = [&](QWidget *widget, const QString &name) {
                    QVERIFY(widget->grab().save(QDir(folder).filePath(name + QLatin1Char('-') + suffix)));
                };
                TicketsWindow workspace({1280, 820});
                QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
                // Fixed waits are enough here, since the pictures are not compared with anything;
                // they only give the screen time to settle.
                QTest::qWait(700);
                save(&workspace.window, QStringLiteral("section-table"));
                click(workspace.view->findChild<QWidget *>(QStringLiteral("boardToggle")));
                QTest::qWait(50);
                save(&workspace.window, QStringLiteral("section-board"));
                click(workspace.view->findChild<QWidget *>(QStringLiteral("tableToggle")));
                click(workspace.view->findChild<QWidget *>(QStringLiteral("newTicketButton")));
                QTRY_VERIFY_WITH_TIMEOUT(formLoaded(workspace.page()), networkWaitMs);
                // Submitting the empty form on purpose puts the message for the missing name into
                // the picture.
                click(workspace.page()->submitButton());
                QTest::qWait(500);
                save(&workspace.window, QStringLiteral("add-ticket"));
                workspace.view->backToList(false);
                QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
                workspace.view->openEditPage(workspace.view->cubit()->state().filteredRows.at(2));
                QTRY_VERIFY_WITH_TIMEOUT(formLoaded(workspace.page()), networkWaitMs);
                QTest::qWait(500);
                save(&workspace.window, QStringLiteral("edit-ticket"));
            }
        }
        // Both settings outlast the windows, and initTestCase() sets the theme only once, so they
        // are put back for whatever runs next.
        ThemeApplier::apply(TAppTheme::lightTheme());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

QTEST_MAIN(TicketsScreensTest)
#include "test_tickets_screens.moc"
