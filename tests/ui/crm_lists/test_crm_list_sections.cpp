#include "Features/crm_features/call_logs_features/logic/call_logs_view_handoffs.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_form_page.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/windows_call_logs_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/contact_list_views.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/leads_features/logic/leads_view_handoffs.h"
#include "Features/crm_features/leads_features/presentation/desktop/lead_form_page_frame.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_add_lead_page.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_edit_lead_page.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "core/app/app_environment.h"
#include "core/networking/api_service.h"
#include "core/services/dialpad_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/run_detached.h"
#include "integration/crm_data/crm_test_server.h"

#include "support/screen_test.h"
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <QtTest>

using server_test::await;

namespace crm_list_sections {

using screen_test::click;
using screen_test::networkWaitMs;

// A section's view under the permission holder, as the workspace has it.
template <typename View>
struct ListWindow {
    QWidget window;
    View *view = nullptr;

    explicit ListWindow(QSize size = {1280, 820}) {
        BottomNavigationCubit::Options quiet;
        quiet.interval = std::chrono::hours(1);
        quiet.startSipRegistration = [] {};
        quiet.setAppMode = [](AppMode) {};
        auto *permissions = new BottomNavigationCubit(quiet, &window);
        await(permissions->fetchUserPermissions());
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        view = new View(&window);
        window.layout()->addWidget(view);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Nothing left on its way for the next test.
    ~ListWindow() {
        (void)QTest::qWaitFor(
            [this] {
                const auto &list = view->cubit()->state();
                return !list.isLoading && !list.isLoadingMore && !list.isLoadingStatuses;
            },
            networkWaitMs);
    }
    QScrollBar *bar() const { return view->listScroll()->verticalScrollBar(); }
    QString count() const { return view->countLabel()->text(); }
};

// What tells the list sections apart in the shared cases.
struct Section {
    QString listPath; // "/api/contacts"
    int listFaults;   // requests to listPath before page 1 answers (the call logs' chips come from the list)
    QString noun;     // "contacts", as the count says it
    int total;        // rows the server holds
};

// A request through the application's client that is answered after everything the views sent before it.
void awaitMarkerRequest() { (void)await(openCrmApi()->getPermissions()); }

// One case of a list section: "fits table", "fits grid", "grown tall", "failing first page", "failing next
// page", "failing search" or "load more while search waits".
template <typename View>
void runListCase(CrmTestServer &crm, const Section &section, const QString &which) {
    const QString everything = QStringLiteral("%1 %2 found").arg(section.total).arg(section.noun);
    if (which == QLatin1String("grown tall")) {
        // Page 1 scrolls in the usual window; made so tall that it no longer does, the rest comes by itself.
        ListWindow<View> workspace;
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.view->cubit()->state().isLoading &&
                                     !workspace.view->cubit()->state().filteredRows.isEmpty(),
                                 networkWaitMs);
        QTRY_VERIFY(workspace.bar()->maximum() > 0);
        const quint64 asked = crm.mark();
        QVERIFY(workspace.count() != everything);
        workspace.window.resize(1280, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(workspace.count(), everything, networkWaitMs);
        QCOMPARE(crm.loadsSince(asked, section.listPath, QStringLiteral("2")), 1);
        return;
    }
    if (which == QLatin1String("failing next page")) {
        ListWindow<View> workspace;
        const auto &state = workspace.view->cubit()->state();
        QTRY_VERIFY_WITH_TIMEOUT(!state.isLoading && !state.filteredRows.isEmpty(), networkWaitMs);
        QTRY_VERIFY(workspace.bar()->maximum() > 0);
        const QString firstPage = workspace.count();
        const quint64 asked = crm.mark();
        crm.fault(section.listPath, 500, "<html>down</html>", true);
        workspace.bar()->setValue(workspace.bar()->maximum());
        // The failure stands where the loading footer stood, under the rows, with Retry.
        QWidget *failed = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (failed = workspace.view->content()->template findChild<QWidget *>(QStringLiteral("loadMoreFailed"))),
            networkWaitMs);
        QCOMPARE(failed->template findChild<QLabel *>(QStringLiteral("loadMoreFailedMessage"))->text(),
                 QStringLiteral("Unexpected error: Exception: Unexpected error occurred"));
        QCOMPARE(failed->template findChild<QLabel *>(QStringLiteral("loadMoreFailedMessage"))->textFormat(),
                 Qt::PlainText);
        QVERIFY(!workspace.view->content()->template findChild<QWidget *>(QStringLiteral("loadingMore")));
        QCOMPARE(workspace.count(), firstPage); // the rows stay
        QCOMPARE(crm.loadsSince(asked, section.listPath, QStringLiteral("2")), 1);
        // Another change of the list (its chips again) leaves the failure shown; scrolling at the end does not
        // ask again behind it.
        runDetached(workspace.view->cubit()->fetchStatuses());
        QTRY_VERIFY_WITH_TIMEOUT(!state.isLoadingStatuses, networkWaitMs);
        workspace.bar()->setValue(workspace.bar()->maximum() - 1);
        workspace.bar()->setValue(workspace.bar()->maximum());
        // A next page asked for would be under way at once, and would reach the server before a later request.
        QVERIFY(!state.isLoadingMore);
        awaitMarkerRequest();
        QCOMPARE(crm.loadsSince(asked, section.listPath, QStringLiteral("2")), 1);
        failed = workspace.view->content()->template findChild<QWidget *>(QStringLiteral("loadMoreFailed"));
        QVERIFY(failed);
        click(failed->template findChild<QWidget *>(QStringLiteral("loadMoreRetry")));
        QTRY_COMPARE_WITH_TIMEOUT(workspace.count(), everything, networkWaitMs);
        QCOMPARE(crm.loadsSince(asked, section.listPath, QStringLiteral("2")), 2);
        QTRY_VERIFY(!workspace.view->content()->template findChild<QWidget *>(QStringLiteral("loadMoreFailed")));
        return;
    }
    if (which == QLatin1String("empty next page")) {
        // A next page that brings no rows while the server still promises more: the list says where it stopped
        // and why, with Retry, instead of ending as if complete.
        ListWindow<View> workspace;
        const auto &state = workspace.view->cubit()->state();
        QTRY_VERIFY_WITH_TIMEOUT(!state.isLoading && !state.filteredRows.isEmpty(), networkWaitMs);
        QTRY_VERIFY(workspace.bar()->maximum() > 0);
        const QString firstPage = workspace.count();
        const quint64 asked = crm.mark();
        // Every later page comes empty, also the ones a list that hides rows passes over by itself.
        DevFault empty;
        empty.tenant = QStringLiteral("acme");
        empty.path = section.listPath;
        empty.status = 200;
        empty.body = R"({"status":true,"data":[{"current_page":1,"last_page":2,"data":[]}]})";
        empty.count = -1;
        crm.server.addFault(empty);
        workspace.bar()->setValue(workspace.bar()->maximum());
        QWidget *failed = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (failed = workspace.view->content()->template findChild<QWidget *>(QStringLiteral("loadMoreFailed"))),
            networkWaitMs);
        QCOMPARE(failed->template findChild<QLabel *>(QStringLiteral("loadMoreFailedMessage"))->text(),
                 QStringLiteral("The next page brought no rows, though the server says more follow."));
        QCOMPARE(workspace.count(), firstPage);
        QVERIFY(crm.loadsSince(asked, section.listPath, QStringLiteral("2")) > 0);
        const quint64 retried = crm.mark();
        crm.server.clearFaults();
        click(failed->template findChild<QWidget *>(QStringLiteral("loadMoreRetry")));
        QTRY_COMPARE_WITH_TIMEOUT(workspace.count(), everything, networkWaitMs);
        QCOMPARE(crm.loadsSince(retried, section.listPath, QStringLiteral("2")), 1);
        QTRY_VERIFY(!workspace.view->content()->template findChild<QWidget *>(QStringLiteral("loadMoreFailed")));
        return;
    }
    if (which.startsWith(QLatin1String("fits"))) {
        // So tall that the first page leaves nothing to scroll: every row comes without scrolling.
        ListWindow<View> workspace({1280, 5000});
        workspace.view->setGrid(which == QLatin1String("fits grid"));
        QTRY_COMPARE_WITH_TIMEOUT(workspace.count(), everything, networkWaitMs);
        QTRY_VERIFY(!workspace.view->cubit()->state().isLoadingMore);
        QVERIFY(!workspace.view->cubit()->state().hasMoreData);
        return;
    }
    if (which == QLatin1String("failing first page")) {
        for (int i = 0; i < section.listFaults; ++i)
            crm.fault(section.listPath, 500, R"({"message":"Server busy"})");
        ListWindow<View> workspace;
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->content()->objectName(), QStringLiteral("errorView"), networkWaitMs);
        QWidget *error = workspace.view->content();
        QVERIFY(error->findChild<QLabel *>(QStringLiteral("errorDetail")));
        click(error->findChild<QWidget *>(QStringLiteral("retryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.view->cubit()->state().filteredRows.isEmpty(), networkWaitMs);
        QTRY_VERIFY(workspace.view->content()->objectName() != QLatin1String("errorView"));
        return;
    }
    if (which == QLatin1String("failing search")) {
        ListWindow<View> workspace;
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.view->cubit()->state().isLoading &&
                                     !workspace.view->cubit()->state().filteredRows.isEmpty(),
                                 networkWaitMs);
        for (int i = 0; i < section.listFaults; ++i)
            crm.fault(section.listPath, 500, R"({"message":"Server busy"})");
        workspace.view->searchBox()->setText(QStringLiteral("zq"));
        // The failure is shown with Retry, not the last search's rows under the new text.
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->content()->objectName(), QStringLiteral("errorView"), networkWaitMs);
        QVERIFY(workspace.view->cubit()->state().filteredRows.isEmpty());
        crm.server.clearFaults();
        click(workspace.view->content()->template findChild<QWidget *>(QStringLiteral("retryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.view->cubit()->state().isLoading &&
                                     workspace.view->content()->objectName() != QLatin1String("errorView"),
                                 networkWaitMs);
        QCOMPARE(CrmTestServer::queryValue(crm.targets(section.listPath + QLatin1Char('?')).constLast(), "search"),
                 QStringLiteral("zq"));
        return;
    }
    QCOMPARE(which, QStringLiteral("load more while search waits"));
    ListWindow<View> workspace;
    QTRY_VERIFY_WITH_TIMEOUT(!workspace.view->cubit()->state().isLoading &&
                                 !workspace.view->cubit()->state().filteredRows.isEmpty(),
                             networkWaitMs);
    QTRY_VERIFY(workspace.bar()->maximum() > 0);
    QVERIFY(workspace.view->cubit()->state().hasMoreData);
    const quint64 before = crm.mark();
    // The agent types, and scrolls to the end before the search has started.
    workspace.view->searchBox()->setText(QStringLiteral("zq"));
    workspace.bar()->setValue(workspace.bar()->maximum());
    QVERIFY(!workspace.view->cubit()->state().isLoadingMore);
    QTRY_VERIFY_WITH_TIMEOUT(
        crm.loadsSince(before, section.listPath) > 0 && !workspace.view->cubit()->state().isLoading, networkWaitMs);
    // The search's first page comes first: no next page was asked for while the search waited, which would
    // have joined the new search's rows to the last one's.
    const QStringList asked = crm.targetsSince(before, section.listPath);
    QCOMPARE(CrmTestServer::queryValue(asked.constFirst(), "page"), QStringLiteral("1"));
    QCOMPARE(CrmTestServer::queryValue(asked.constFirst(), "search"), QStringLiteral("zq"));
}

void addListCases() {
    QTest::addColumn<QString>("which");
    for (const char *which : {"fits table", "fits grid", "grown tall", "failing first page", "failing next page",
                              "empty next page", "failing search", "load more while search waits"})
        QTest::newRow(which) << QString::fromLatin1(which);
}
// The part of a section that scrolls its list.
template <typename View>
QScrollArea *listAreaOf(View *view) {
    return view->listScroll();
}
template <>
QScrollArea *listAreaOf(WindowsTicketsView *view) {
    return view->tableScroll();
}

// A list in a page narrower than its table, scrolled sideways to the table's end (where Edit and Delete stand,
// in either direction) and down to where the next page loads: its place down and sideways stays through the
// rebuild for the loading footer and the one for the page that arrives.
template <typename View>
void keepSidewaysPlace() {
    ListWindow<View> workspace({440, 820});
    const auto &state = workspace.view->cubit()->state();
    QTRY_VERIFY_WITH_TIMEOUT(!state.isLoading && !state.filteredRows.isEmpty(), networkWaitMs);
    QScrollArea *area = listAreaOf(workspace.view);
    QScrollBar *down = area->verticalScrollBar();
    QScrollBar *sideways = area->horizontalScrollBar();
    QTRY_VERIFY(down->maximum() > 0);
    QTRY_VERIFY2(sideways->maximum() > 0, "the table fits the page: nothing to scroll sideways");
    // The first page's placement ends on the turn after it, as the agent's first scrolling comes.
    QTest::qWait(50);
    const qsizetype firstPage = state.filteredRows.size();
    const int across = sideways->maximum();
    sideways->setValue(across);
    QCoreApplication::processEvents();
    const int scrolledTo = down->maximum();
    down->setValue(scrolledTo);
    QTRY_VERIFY_WITH_TIMEOUT(state.filteredRows.size() > firstPage, networkWaitMs);
    QTRY_VERIFY(!state.isLoadingMore);
    // What the rebuilds queued has landed.
    QTest::qWait(50);
    QCOMPARE(sideways->value(), across);
    QCOMPARE(down->value(), scrolledTo);
}

void typeIntoLeadForm(QWidget *page, const QString &key, const QString &text) {
    auto *frame = qobject_cast<LeadFormPageFrame *>(page);
    QVERIFY(frame);
    QTRY_VERIFY_WITH_TIMEOUT(frame->formView(), networkWaitMs);
    auto *input = qobject_cast<CrmTextInput *>(frame->formView()->inputFor(key));
    QVERIFY2(input, qPrintable(key));
    input->setText(text);
    Q_EMIT input->edited(text);
}

// The open question over window, once it shows.
ConfirmDeleteDialog *openQuestion(QWidget &window) {
    ConfirmDeleteDialog *question = nullptr;
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT((question = window.findChild<ConfirmDeleteDialog *>()) && question->isVisible(),
                                 networkWaitMs);
    }();
    return question;
}

QStringList labelsOf(QWidget *widget) {
    QStringList texts;
    for (QLabel *label : widget->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// The contacts, leads and call-logs sections against the local server: every row the server holds can be
// reached, a failure is never an empty list, paging keeps the agent's place, and a hand-off of the phone
// panel never replaces changes without asking.
class CrmListSectionsTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;

    void grant(const QStringList &names) {
        DevJson list = DevJson::array();
        for (const QString &name : names)
            list.push_back(name.toStdString());
        crm_.server.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), list);
    }

    static DevJson callLogRows() {
        DevJson rows = DevJson::array();
        for (int i = 0; i < 25; ++i)
            rows.push_back(
                DevJson{{"id", 9000 + i},
                        {"phone_number", QStringLiteral("+9715011100%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                        {"direction", "inbound"},
                        {"notes", "Row " + std::to_string(i)}});
        return rows;
    }

private Q_SLOTS:
    void initTestCase() {
        crm_.start();
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        crm_.signIn();
        // 25 leads: 5 from the fixtures and 20 more.
        const std::shared_ptr<ApiService> api = openCrmApi();
        for (int i = 0; i < 20; ++i) {
            const HttpResponse created = await(api->addLead(
                Json{{"first_name", QStringLiteral("Paged %1").arg(i).toStdString()}, {"last_name", "Lead"}}));
            QCOMPARE(created.statusCode, 200);
        }
    }

    void init() {
        crm_.signIn();
        crm_.server.clearFaults();
        grant({"crm", "contacts.browse", "contacts.create", "contacts.update", "contacts.destroy", "leads.browse",
               "leads.create", "leads.update", "leads.destroy", "calllogs.browse", "calllogs.create", "calllogs.update",
               "calllogs.destroy"});
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), true));
        crm_.server.callLogStore().setRows(QStringLiteral("acme"), callLogRows());
        LeadsViewHandoffs &leads = LeadsViewHandoffs::instance();
        leads.pendingPrefillPhone.setValue(std::nullopt);
        leads.pendingEditLead.setValue(std::nullopt);
        leads.leadCreatedForPhone.setValue(std::nullopt);
        CallLogsViewHandoffs::instance().pendingCallLog.setValue(std::nullopt);
    }

    void contactsList_data() { addListCases(); }
    void contactsList() {
        QFETCH(QString, which);
        runListCase<WindowsContactsView>(crm_, {QStringLiteral("/api/contacts"), 1, QStringLiteral("contacts"), 23},
                                         which);
    }

    void leadsList_data() { addListCases(); }
    void leadsList() {
        QFETCH(QString, which);
        runListCase<WindowsLeadsView>(crm_, {QStringLiteral("/api/leads"), 1, QStringLiteral("leads"), 25}, which);
    }

    void callLogsList_data() { addListCases(); }
    void callLogsList() {
        QFETCH(QString, which);
        runListCase<WindowsCallLogsView>(crm_, {QStringLiteral("/api/calllogs"), 2, QStringLiteral("call logs"), 25},
                                         which);
    }

    // A view so tall that six pages leave nothing to scroll keeps asking: the only end of filling is rows that
    // scroll (or a page that brings none), never a count of pages. Every page answers 20 rows and promises more.
    void aTallViewFillsPastAnyCountOfPages() {
        DevJson rows = DevJson::array();
        for (int i = 0; i < 20; ++i)
            rows.push_back(DevJson{
                {"id", 7000 + i},
                {"full_name", "Filler " + std::to_string(i)},
                {"first_name", "Filler"},
                {"last_name", std::to_string(i)},
                {"index_fields",
                 DevJson::array(
                     {DevJson{{"key", "full_name"}, {"label", "Name"}, {"value", "Filler " + std::to_string(i)}}})}});
        DevJson page{{"current_page", 1}, {"last_page", 1}, {"next_page_url", "/api/contacts?page=2"}, {"data", rows}};
        DevFault endless;
        endless.tenant = QStringLiteral("acme");
        endless.path = QStringLiteral("/api/contacts");
        endless.status = 200;
        endless.body = QByteArray::fromStdString(DevJson{{"status", true}, {"data", DevJson::array({page})}}.dump());
        endless.count = -1;
        crm_.server.addFault(endless);
        ListWindow<WindowsContactsView> workspace({1280, 12000});
        const auto &state = workspace.view->cubit()->state();
        QTRY_VERIFY_WITH_TIMEOUT(state.filteredRows.size() > 120, networkWaitMs); // more than page 1 and 5 more
        QTRY_VERIFY_WITH_TIMEOUT(workspace.bar()->maximum() > 0 && !state.isLoadingMore, networkWaitMs);
        // Once the rows scroll, filling has ended.
        const qsizetype filled = state.filteredRows.size();
        awaitMarkerRequest();
        QCOMPARE(state.filteredRows.size(), filled);
        QVERIFY(!state.isLoadingMore);
    }

    // A server status named with "&" reads as named on its chip: the "&" marks no keyboard shortcut.
    void statusChipsKeepTheirAmpersand() {
        crm_.fault(QStringLiteral("/api/contacts/all-statuses"), 200,
                   R"({"status":true,"data":{"user":{"1":"R&D","2":"Won"}}})");
        ListWindow<WindowsContactsView> workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.view->chips() &&
                                     workspace.view->chips()->chipTexts().contains(QStringLiteral("R&D")),
                                 networkWaitMs);
        for (const QPushButton *chip : workspace.view->chips()->findChildren<QPushButton *>(QStringLiteral("chip")))
            QVERIFY2(QKeySequence::mnemonic(chip->text()).isEmpty(), qPrintable(chip->text()));
    }

    // The next page lands under the rows the agent scrolled to, in the table and in the grid.
    void leadsKeepTheirPlaceWhenAPageArrives_data() {
        QTest::addColumn<bool>("grid");
        QTest::newRow("table") << false;
        QTest::newRow("grid") << true;
    }
    void leadsKeepTheirPlaceWhenAPageArrives() {
        QFETCH(bool, grid);
        ListWindow<WindowsLeadsView> workspace;
        workspace.view->setGrid(grid);
        QTRY_COMPARE_WITH_TIMEOUT(workspace.count(), QStringLiteral("20 leads found"), networkWaitMs);
        QTRY_VERIFY(workspace.bar()->maximum() > 0);
        // Reaching the end asks for the next page at once, which puts the content anew.
        const int scrolledTo = workspace.bar()->maximum();
        workspace.bar()->setValue(scrolledTo);
        QTRY_COMPARE_WITH_TIMEOUT(workspace.count(), QStringLiteral("25 leads found"), networkWaitMs);
        QTRY_VERIFY(!workspace.view->cubit()->state().isLoadingMore);
        QTRY_COMPARE(workspace.bar()->value(), scrolledTo);
    }

    // Every list scrolled sideways keeps that place when its next page loads, in either direction.
    void listsKeepTheirSidewaysPlaceWhenAPageArrives_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("rightToLeft");
        for (const char *section : {"tickets", "leads", "contacts", "callLogs"})
            for (const bool rightToLeft : {false, true})
                QTest::addRow("%s %s", section, rightToLeft ? "ar" : "en")
                    << QString::fromLatin1(section) << rightToLeft;
    }
    void listsKeepTheirSidewaysPlaceWhenAPageArrives() {
        QFETCH(QString, section);
        QFETCH(bool, rightToLeft);
        grant({"crm", "contacts.browse", "contacts.update", "contacts.destroy", "leads.browse", "leads.update",
               "leads.destroy", "calllogs.browse", "calllogs.update", "calllogs.destroy", "tickets.browse",
               "tickets.update", "tickets.destroy"});
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const auto back = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        if (section == u"tickets")
            keepSidewaysPlace<WindowsTicketsView>();
        else if (section == u"leads")
            keepSidewaysPlace<WindowsLeadsView>();
        else if (section == u"contacts")
            keepSidewaysPlace<WindowsContactsView>();
        else
            keepSidewaysPlace<WindowsCallLogsView>();
    }

    // A lead reachable only on its mobile offers Call, which puts that number into the dial pad.
    void aLeadWithOnlyAMobileOffersCall() {
        const std::shared_ptr<ApiService> api = openCrmApi();
        const HttpResponse created = await(api->addLead(Json{{"first_name", "Mobile"},
                                                             {"last_name", "Only"},
                                                             {"email", "mobile.only@example.test"},
                                                             {"mobile", "+971500000123"}}));
        QCOMPARE(created.statusCode, 200);
        const int64_t id = created.json()["data"]["id"].get<int64_t>();
        auto removeIt = qScopeGuard([api, id] { (void)await(api->deleteLead(id)); }); // the others count 25
        ListWindow<WindowsLeadsView> workspace;
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.view->cubit()->state().isLoading, networkWaitMs);
        workspace.view->searchBox()->setText(QStringLiteral("mobile.only"));
        QTRY_COMPARE_WITH_TIMEOUT(workspace.count(), QStringLiteral("1 leads found"), networkWaitMs);
        QSignalSpy numbers(&dialpadService(), &DialpadService::numberRequested);
        QWidget *call = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((call = workspace.view->content()->findChild<QWidget *>(QStringLiteral("callButton"))),
                                 networkWaitMs);
        click(call);
        QCOMPARE(numbers.size(), 1);
        QCOMPARE(numbers.constFirst().constFirst().toString(), QStringLiteral("+971500000123"));
    }

    // A hand-off over a page with changes asks "Discard …" first; kept, the page stays, discarded, the new one
    // opens. An untouched page is replaced without a question.
    void callLogHandOffAsksBeforeReplacingAnEditedPage_data() {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("discard");
        QTest::addColumn<bool>("closedMeanwhile"); // the page is saved and closed while the question is up
        QTest::newRow("edited, kept") << true << false << false;
        QTest::newRow("edited, discarded") << true << true << false;
        QTest::newRow("untouched") << false << false << false;
        QTest::newRow("edited, closed during the question, kept") << true << false << true;
    }
    void callLogHandOffAsksBeforeReplacingAnEditedPage() {
        QFETCH(bool, edited);
        QFETCH(bool, discard);
        QFETCH(bool, closedMeanwhile);
        ListWindow<WindowsCallLogsView> workspace;
        workspace.view->openEditPage(CallLog::fromJson(DevJson{{"id", 9003}}));
        QPointer<CallLogFormPage> page = workspace.view->inlinePage();
        QTRY_VERIFY_WITH_TIMEOUT(page && page->formView(), networkWaitMs);
        if (edited) {
            auto *phone = qobject_cast<CrmTextInput *>(page->formView()->inputFor(QStringLiteral("phone_number")));
            QVERIFY(phone && phone->lineEdit());
            QTest::keyClicks(phone->lineEdit(), QStringLiteral("9"));
            QVERIFY(page->isChanged());
        }
        CallLogsViewHandoffs::instance().handOff(
            {QStringLiteral("0509998877"), QStringLiteral("outgoing"), QStringLiteral("2026-01-05 09:17"), {}});
        if (!edited) {
            QTRY_COMPARE(workspace.view->mode(), WindowsCallLogsView::PageMode::add);
            QVERIFY(!workspace.window.findChild<ConfirmDeleteDialog *>());
            return;
        }
        ConfirmDeleteDialog *question = openQuestion(workspace.window);
        QVERIFY(question);
        QVERIFY2(labelsOf(question).contains(QStringLiteral("Discard Call Log")),
                 qPrintable(labelsOf(question).join('|')));
        QCOMPARE(question->deleteButton()->text(), QStringLiteral("Discard"));
        if (closedMeanwhile)
            workspace.view->backToList(false);
        click(discard ? question->deleteButton() : question->cancelButton());
        if (discard || closedMeanwhile) {
            // Nothing is left to keep once the page has gone: the call's log opens.
            QTRY_COMPARE(workspace.view->mode(), WindowsCallLogsView::PageMode::add);
        } else {
            QTRY_VERIFY(!question->isVisible() || !workspace.window.findChild<ConfirmDeleteDialog *>());
            QCOMPARE(workspace.view->inlinePage(), page.data());
            QCOMPARE(workspace.view->mode(), WindowsCallLogsView::PageMode::edit);
        }
    }

    void leadHandOffAsksBeforeReplacingAnEditedPage_data() {
        QTest::addColumn<bool>("addPage"); // else the edit page of lead 501
        QTest::addColumn<bool>("number");  // a call's number handed over, else the call's lead 502
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("discard");
        QTest::newRow("edit page, lead, kept") << false << false << true << false;
        QTest::newRow("edit page, lead, discarded") << false << false << true << true;
        QTest::newRow("edit page, number, kept") << false << true << true << false;
        QTest::newRow("add page, lead, kept") << true << false << true << false;
        QTest::newRow("add page, lead, discarded") << true << false << true << true;
        QTest::newRow("untouched edit page, lead") << false << false << false << false;
    }
    void leadHandOffAsksBeforeReplacingAnEditedPage() {
        QFETCH(bool, addPage);
        QFETCH(bool, number);
        QFETCH(bool, edited);
        QFETCH(bool, discard);
        ListWindow<WindowsLeadsView> workspace;
        if (addPage)
            workspace.view->openAddPage();
        else
            workspace.view->openEditPage(Lead::withId(501));
        QPointer<QWidget> page = workspace.view->inlinePage();
        QVERIFY(page);
        if (edited)
            typeIntoLeadForm(page, QStringLiteral("first_name"), QStringLiteral("Changed"));
        const WindowsLeadsView::PageMode before = workspace.view->mode();
        LeadsViewHandoffs &handoffs = LeadsViewHandoffs::instance();
        if (number)
            handoffs.pendingPrefillPhone.setValue(QStringLiteral("+971500000077"));
        else
            handoffs.pendingEditLead.setValue(Lead::withId(502));
        const WindowsLeadsView::PageMode after =
            number ? WindowsLeadsView::PageMode::add : WindowsLeadsView::PageMode::edit;
        if (!edited) {
            QTRY_VERIFY(workspace.view->inlinePage() != page.data());
            QCOMPARE(workspace.view->mode(), after);
            QVERIFY(!workspace.window.findChild<ConfirmDeleteDialog *>());
            return;
        }
        ConfirmDeleteDialog *question = openQuestion(workspace.window);
        QVERIFY(question);
        QVERIFY2(labelsOf(question).contains(QStringLiteral("Discard Lead")), qPrintable(labelsOf(question).join('|')));
        QCOMPARE(question->deleteButton()->text(), QStringLiteral("Discard"));
        click(discard ? question->deleteButton() : question->cancelButton());
        if (discard) {
            QTRY_VERIFY(workspace.view->inlinePage() && workspace.view->inlinePage() != page.data());
            QCOMPARE(workspace.view->mode(), after);
            if (!number)
                QVERIFY(qobject_cast<WindowsEditLeadPage *>(workspace.view->inlinePage()));
        } else {
            QTRY_VERIFY(!workspace.window.findChild<ConfirmDeleteDialog *>() ||
                        !workspace.window.findChild<ConfirmDeleteDialog *>()->isVisible());
            QCOMPARE(workspace.view->inlinePage(), page.data());
            QCOMPARE(workspace.view->mode(), before);
        }
    }
};

} // namespace crm_list_sections

QTEST_MAIN(crm_list_sections::CrmListSectionsTest)
#include "test_crm_list_sections.moc"
