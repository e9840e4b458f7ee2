#include "Features/crm_features/call_logs_features/logic/call_logs_view_handoffs.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_form_page.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_list_views.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/lead_picker.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/windows_call_logs_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/contact_list_views.h"
#include "Features/crm_features/leads_features/logic/leads_view_handoffs.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_add_lead_page.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/logic/current_permissions.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/layout_screen.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/networking/api_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "integration/crm_data/crm_test_server.h"
#include "services/user_state_reset.h"
#include "support/fake_clock.h"
#include "support/scripted_call.h"

#include "support/screen_test.h"
#include "support/shown_text.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <QtTest>

namespace sip = kivora::sip;
using server_test::await;

namespace {

using screen_test::click;
using screen_test::networkWaitMs;

// The window around the section as the workspace has it: the permission holder above the section's view.
struct CallLogsWindow {
    QWidget window;
    WindowsCallLogsView *view = nullptr;

    explicit CallLogsWindow(QSize size = {1280, 820}) {
        BottomNavigationCubit::Options quiet;
        quiet.interval = std::chrono::hours(1);
        quiet.startSipRegistration = [] {};
        quiet.setAppMode = [](AppMode) {};
        auto *permissions = new BottomNavigationCubit(quiet, &window);
        await(permissions->fetchUserPermissions());
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        view = new WindowsCallLogsView(&window);
        window.layout()->addWidget(view);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Requests still out would time themselves on the clock of a test that has ended.
    ~CallLogsWindow() {
        (void)QTest::qWaitFor(
            [this] {
                const DisplayCallLogState &list = view->cubit()->state();
                const bool pageBusy =
                    page() && (page()->cubit()->state().isLoading || page()->cubit()->state().isSubmitting ||
                               page()->cubit()->state().isLeadsLoading);
                return !list.isLoading && !list.isLoadingMore && !list.isLoadingStatuses && !pageBusy;
            },
            networkWaitMs);
    }

    CallLogFormPage *page() const { return view->inlinePage(); }
    // The add or edit page once its form is on screen.
    CallLogFormPage *formPage() const {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(page() && page()->formView(), networkWaitMs); }();
        return page();
    }
    template <typename T>
    T *input(const char *key) const {
        return qobject_cast<T *>(formPage()->formView()->inputFor(QString::fromLatin1(key)));
    }
    QString barText() const { return view->messageBar()->isShowingBar() ? view->messageBar()->text() : QString(); }
};

// The call-log form the server describes in these tests.
DevJson callLogForm() {
    return DevJson::parse(R"({"fields":[
        {"key":"phone_number","label":"Phone","type":"tel","required":true},
        {"key":"direction","label":"Direction","type":"SELECT","required":true,
         "options":[{"id":"in","name":"Inbound"},{"id":"out","name":"Outbound"},{"name":"Orphan"}]},
        {"key":"call_date","label":"Call Date","type":"datetime","required":true},
        {"key":"subject","label":"Subject","type":"text","required":true},
        {"key":"lead_id","label":"Lead","type":"select","options":[{"id":1,"name":"Not a lead list"}]},
        {"key":"duration","label":"Duration","type":"text"},
        {"key":"reference","label":"Reference","type":"text","required":true,"readOnly":true},
        {"key":"notes","label":"Notes","type":"textarea"}],
        "field_map":{},"rules":[]})");
}

DevJson listedRows() {
    return DevJson::parse(R"([
        {"id":701,"phone_number":"+971501110001","direction":"Incoming","status":"Answered","call_date":"2026-01-05 09:12",
         "subject":"Quote"},
        {"id":702,"phone_number":"+971501110002","direction":"MISSED","status":"No answer","call_date":"2026-01-05 09:30"},
        {"id":703,"phone_number":"+971501110003","direction":"outgoing","status":"Busy","call_date":"2026-01-05 10:02",
         "subject":"Renewal"}])");
}

} // namespace

// The call-logs section, its add and edit pages and the lead picker against the local server, as the
// workspace builds them, with hand-offs from the call controller that start-up registers.
class CallLogScreensTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    DialPanelController *controller_ = nullptr;
    int callsMade_ = 0;

    CallLogStore &store() { return crm_.server.callLogStore(); }
    const std::vector<CallLogStore::Posted> &posted() { return store().posted(QStringLiteral("acme")); }

    // The rights of the agent in these tests: the call logs, and the leads the lead field searches.
    const QStringList callLogRights{
        "crm", "calllogs.browse", "calllogs.create", "calllogs.update", "calllogs.destroy", "leads.browse"};

    void grant(const QStringList &names) {
        DevJson list = DevJson::array();
        for (const QString &name : names)
            list.push_back(name.toStdString());
        crm_.server.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), list);
    }
    void showNumbers(bool show) { await(SharedPref::preferences().setBool(QStringLiteral("showCid"), show)); }

    // An outgoing call to remote that is answered and then ends, as the user agent reports it.
    void finishedOutgoingCall(const QString &remote) {
        auto call = std::make_shared<ScriptedCall>(QStringLiteral("call-%1").arg(++callsMade_),
                                                   sip::CallDirection::Outgoing, remote);
        for (sip::CallState state :
             {sip::CallState::CallInitiation, sip::CallState::Connecting, sip::CallState::Progress,
              sip::CallState::Accepted, sip::CallState::Confirmed, sip::CallState::Ended})
            call->report(*controller_, state, call);
        QVERIFY(!controller_->state().isInCall);
    }

    // The phone panel's "Add Call Log" after a call, until the section shows the new add page.
    CallLogFormPage *handOffFromController(CallLogsWindow &workspace) {
        QPointer<CallLogFormPage> before = workspace.page();
        QSignalSpy switched(controller_, &DialPanelController::sectionRequested);
        controller_->addCallLogFromCall();
        [&] { QTRY_COMPARE_WITH_TIMEOUT(switched.size(), 1, networkWaitMs); }();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(workspace.page() && workspace.page() != before, networkWaitMs); }();
        return workspace.formPage();
    }

    void typeInto(CallLogsWindow &workspace, const char *key, const QString &text) {
        auto *input = workspace.input<CrmTextInput>(key);
        QVERIFY(input);
        if (input->lineEdit())
            QTest::keyClicks(input->lineEdit(), text);
        else
            input->textEdit()->setPlainText(text);
    }

    // The body of the next create or update, once the page has saved it.
    DevJson saveAndReadBody(CallLogsWindow &workspace) {
        const size_t before = posted().size();
        click(workspace.page()->saveButton());
        [&] { QTRY_COMPARE_WITH_TIMEOUT(posted().size(), before + 1, networkWaitMs); }();
        return posted().back().body;
    }

private Q_SLOTS:
    void initTestCase() {
        crm_.start();
        sl().reset();
        await(setupInjector());
        controller_ = &startCallController();
        controller_->setStreamOpener([]() -> QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> {
            co_return std::make_shared<kivora::media::MediaStream>(QList<kivora::media::MediaStreamTrackPtr>{});
        });
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    void init() {
        crm_.signIn();
        crm_.server.clearFaults();
        grant(callLogRights);
        showNumbers(true);
        store().setRows(QStringLiteral("acme"), listedRows());
        store().setForm(QStringLiteral("acme"), callLogForm());
        store().setActiveLinkedId(QStringLiteral("acme"), std::nullopt);
    }

    void sectionListsTheShownCalls() {
        CallLogsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(dynamic_cast<CallLogTableView *>(workspace.view->content()), networkWaitMs);
        auto *table = dynamic_cast<CallLogTableView *>(workspace.view->content());
        QCOMPARE(table->columnTitles(), (QStringList{"Phone", "Direction", "Status", "Call Date", "Actions"}));
        QCOMPARE(workspace.view->countLabel()->text(), QStringLiteral("2 call logs found"));
        QCOMPARE(table->rowTexts(1).mid(0, 3), (QStringList{"+971501110003", "outgoing", "Busy"}));
    }

    // A list that cannot be loaded says so and offers Retry instead of claiming there are no call logs.
    void aFailedLoadOffersRetry() {
        for (int i = 0; i < 2; ++i) // the chips' load and page 1
            crm_.fault(QStringLiteral("/api/calllogs"), 500, "<html>down</html>", true);
        CallLogsWindow workspace;
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->content()->objectName(), QStringLiteral("errorView"), networkWaitMs);
        click(workspace.view->content()->findChild<QWidget *>(QStringLiteral("retryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(dynamic_cast<CallLogTableView *>(workspace.view->content()), networkWaitMs);
    }

    // First pages of missed calls alone: the list passes over them by itself until rows show, with no Retry to
    // press, and its chips are those of the rows it shows.
    void hiddenFirstPagesShowTheRowsAfterThemAndTheirChips_data() {
        QTest::addColumn<int>("hiddenPages");
        QTest::newRow("one") << 1;
        QTest::newRow("eight") << 8;
        QTest::newRow("as many as one load passes over") << DisplayCallLogCubit::hiddenPageSkips;
    }
    void hiddenFirstPagesShowTheRowsAfterThemAndTheirChips() {
        QFETCH(int, hiddenPages);
        DevJson rows = DevJson::array();
        int id = 0;
        while (id < 15 * hiddenPages)
            rows.push_back(DevJson{{"id", ++id}, {"phone_number", "+971500000000"}, {"direction", "missed"}});
        for (const char *outcome : {"Quote sent", "Callback"})
            rows.push_back(DevJson{{"id", ++id},
                                   {"phone_number", "+97150111000" + std::to_string(id % 10)},
                                   {"direction", "Incoming"},
                                   {"outcome", outcome},
                                   {"subject", "Renewal"}});
        store().setRows(QStringLiteral("acme"), rows);
        CallLogsWindow workspace;
        const DisplayCallLogCubit *list = workspace.view->cubit();
        QTRY_VERIFY_WITH_TIMEOUT(list->state().response && !list->state().isLoading && !list->state().isLoadingMore &&
                                     !list->state().isLoadingStatuses,
                                 networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(dynamic_cast<CallLogTableView *>(workspace.view->content()), networkWaitMs);
        QVERIFY(!workspace.view->content()->findChild<QWidget *>(QStringLiteral("loadMoreFailed")));
        QCOMPARE(shown_text::labelsShowing(workspace.view, crm::emptyNextPageText), 0);
        QCOMPARE(workspace.view->countLabel()->text(), QStringLiteral("2 call logs found"));
        QTRY_VERIFY(workspace.view->chips());
        QCOMPARE(workspace.view->chips()->chipTexts(), (QStringList{"All", "Callback", "Quote sent"}));
    }

    // More pages of missed calls than one load passes over: the list says where it stopped and goes on from there
    // on Retry, instead of claiming there are no call logs while the server has more.
    void pagesOfHiddenRowsEndInRetryNotInAnEmptyList() {
        DevJson rows = DevJson::array();
        int id = 0;
        while (id < 15 * (DisplayCallLogCubit::hiddenPageSkips + 3))
            rows.push_back(DevJson{{"id", ++id}, {"phone_number", "+971500000000"}, {"direction", "missed"}});
        for (const char *subject : {"Quote", "Renewal"})
            rows.push_back(DevJson{{"id", ++id},
                                   {"phone_number", "+97150111000" + std::to_string(id % 10)},
                                   {"direction", "Incoming"},
                                   {"subject", subject}});
        store().setRows(QStringLiteral("acme"), rows);
        CallLogsWindow workspace;
        QWidget *stopped = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (stopped = workspace.view->content()->findChild<QWidget *>(QStringLiteral("loadMoreFailed"))),
            networkWaitMs);
        QCOMPARE(shown_text::labelsShowing(workspace.view, QStringLiteral("No call logs found")), 0);
        QTRY_COMPARE(shown_text::labelsShowing(stopped, crm::emptyNextPageText), 1);
        const int reached = int(workspace.view->cubit()->state().currentPage);
        QCOMPARE(reached, 1 + DisplayCallLogCubit::hiddenPageSkips);
        const quint64 before = crm_.mark();
        click(stopped->findChild<QAbstractButton *>(QStringLiteral("loadMoreRetry")));
        QTRY_VERIFY_WITH_TIMEOUT(workspace.view->cubit()->state().filteredRows.size() == 2, networkWaitMs);
        const QStringList asked = crm_.targetsSince(before, QStringLiteral("/api/calllogs"));
        QVERIFY(!asked.isEmpty());
        QCOMPARE(CrmTestServer::queryValue(asked.constFirst(), "page"), QString::number(reached + 1));
        QTRY_VERIFY(dynamic_cast<CallLogTableView *>(workspace.view->content()));
        auto *table = dynamic_cast<CallLogTableView *>(workspace.view->content());
        QCOMPARE(table->rowTexts(0).at(0),
                 QStringLiteral("+97150111000") +
                     QString::number((15 * (DisplayCallLogCubit::hiddenPageSkips + 3) + 1) % 10));
        QVERIFY(!workspace.view->content()->findChild<QWidget *>(QStringLiteral("loadMoreFailed")));
    }

    // The header counts the rows shown. While none show and the server says more follow it states no number, not
    // "0 call logs found"; it counts once rows show, or once the list has ended with none.
    void theCountWaitsForShownRowsOrTheEndOfTheList_data() {
        QTest::addColumn<int>("hiddenPages"); // pages of missed calls, which the list hides, before the others
        QTest::addColumn<int>("shownRows");
        QTest::addColumn<QString>("count");      // once the first load has settled
        QTest::addColumn<QString>("afterRetry"); // once Retry has brought the next pages; none: no Retry
        QTest::newRow("more hidden pages than one load passes over")
            << 1 + DisplayCallLogCubit::hiddenPageSkips + 2 << 2 << QString() << "2 call logs found";
        QTest::newRow("hidden pages, then shown rows") << 2 << 2 << "2 call logs found" << QString();
        QTest::newRow("hidden rows alone, the list ended") << 2 << 0 << "0 call logs found" << QString();
    }
    void theCountWaitsForShownRowsOrTheEndOfTheList() {
        QFETCH(int, hiddenPages);
        QFETCH(int, shownRows);
        QFETCH(QString, afterRetry);
        DevJson rows = DevJson::array();
        int id = 0;
        while (id < 15 * hiddenPages)
            rows.push_back(DevJson{{"id", ++id}, {"phone_number", "+971500000000"}, {"direction", "missed"}});
        for (int shown = 0; shown < shownRows; ++shown)
            rows.push_back(DevJson{{"id", ++id}, {"phone_number", "+971501110001"}, {"direction", "Incoming"}});
        store().setRows(QStringLiteral("acme"), rows);
        CallLogsWindow workspace;
        const DisplayCallLogCubit *list = workspace.view->cubit();
        QTRY_VERIFY_WITH_TIMEOUT(list->state().response && !list->state().isLoading && !list->state().isLoadingMore,
                                 networkWaitMs);
        QTEST(workspace.view->countLabel()->text(), "count");
        if (afterRetry.isEmpty())
            return;
        QWidget *stopped = workspace.view->content()->findChild<QWidget *>(QStringLiteral("loadMoreFailed"));
        QVERIFY(stopped);
        click(stopped->findChild<QAbstractButton *>(QStringLiteral("loadMoreRetry")));
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->countLabel()->text(), afterRetry, networkWaitMs);
    }

    // A delete the server refuses says why, and the list stays as the agent had it: the row stays and nothing
    // is loaded anew.
    void aRefusedDeleteShowsTheServersMessage() {
        CallLogsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(dynamic_cast<CallLogTableView *>(workspace.view->content()), networkWaitMs);
        const QPointer<QWidget> list = workspace.view->content();
        const quint64 beforeDelete = crm_.mark();
        crm_.fault(QStringLiteral("/api/calllogs/delete/701"), 200, R"({"status":false,"message":"Locked by QA"})");
        QCoro::Task<bool> deleting = workspace.view->handleDeleteCallLog(QStringLiteral("701"));
        ConfirmDeleteDialog *question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(question = workspace.window.findChild<ConfirmDeleteDialog *>(), networkWaitMs);
        QTRY_VERIFY(question->isVisible());
        click(question->deleteButton());
        QVERIFY(!await(std::move(deleting)));
        QCOMPARE(workspace.barText(), QStringLiteral("Locked by QA"));
        QCOMPARE(workspace.view->countLabel()->text(), QStringLiteral("2 call logs found"));
        QCoreApplication::processEvents();
        QVERIFY(list);
        QCOMPARE(workspace.view->content(), list.data());
        QCOMPARE(crm_.loadsSince(beforeDelete, QStringLiteral("/api/calllogs")), 0);
    }

    // A save the server refuses without saying why still ends with a message that says what came back.
    void aSaveRefusedWithoutTextSaysSo() {
        store().addRow(QStringLiteral("acme"), DevJson::parse(R"({"id":802,"phone_number":"+971501230000",
            "direction":"out","call_date":"2025-03-04 10:15","subject":"Renewal","reference":"R-1"})"));
        CallLogsWindow workspace;
        workspace.view->openEditPage(CallLog::fromJson(DevJson{{"id", 802}}));
        typeInto(workspace, "subject", QStringLiteral("Renewal 2"));
        crm_.fault(QStringLiteral("/api/calllogs/update/802"), 422, "{}");
        click(workspace.formPage()->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Request failed with status: 422"),
                                  networkWaitMs);
        QCOMPARE(workspace.view->mode(), WindowsCallLogsView::PageMode::edit); // what was typed stays
    }

    // A save that fails without the server saying why, on the add and the edit page, still ends with a red bar
    // that says something, and the page stays with what was typed.
    void aSaveFailingWithoutTextSaysSo_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("cutAfter"); // the answer stops after so many bytes; -1: it is whole
        QTest::addColumn<QString>("shown");
        for (const bool edit : {false, true}) {
            const char *page = edit ? "edit" : "add";
            QTest::addRow("%s, connection cut", page)
                << edit << 200 << QByteArray(R"({"status":true})") << qint64(2) << "Connection closed";
            QTest::addRow("%s, 500 without a body", page)
                << edit << 500 << QByteArray() << qint64(-1) << "Request failed with status: 500";
            QTest::addRow("%s, refused with a blank message", page)
                << edit << 200 << QByteArray(R"({"status":false,"message":"  "})") << qint64(-1)
                << "Invalid response from server"; // as a refusal without a message
        }
    }
    void aSaveFailingWithoutTextSaysSo() {
        QFETCH(bool, edit);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, cutAfter);
        QFETCH(QString, shown);
        store().addRow(QStringLiteral("acme"), DevJson::parse(R"({"id":803,"phone_number":"+971501230001",
            "direction":"out","call_date":"2025-03-04 10:15","subject":"Renewal","reference":"R-2"})"));
        CallLogsWindow workspace;
        if (edit)
            workspace.view->openEditPage(CallLog::fromJson(DevJson{{"id", 803}}));
        else
            CallLogsViewHandoffs::instance().handOff(
                {QStringLiteral("0501234567"), QStringLiteral("outgoing"), QStringLiteral("2026-02-03 04:05"), {}});
        typeInto(workspace, "subject", QStringLiteral(" again"));
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = edit ? QStringLiteral("/api/calllogs/update/803") : QStringLiteral("/api/calllogs/create");
        fault.status = status;
        fault.body = body;
        fault.noBody = body.isEmpty();
        fault.cutAfter = cutAfter;
        crm_.server.addFault(fault);
        click(workspace.formPage()->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.barText().isEmpty(), networkWaitMs);
        QCOMPARE(workspace.barText(), shown);
        QVERIFY(workspace.view->messageBar()->styleSheet().contains(QStringLiteral("#ef4444"))); // red
        QCOMPARE(workspace.view->mode(),
                 edit ? WindowsCallLogsView::PageMode::edit : WindowsCallLogsView::PageMode::add);
    }

    void formTakesTwoColumnsAboveNineHundredPixels_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("900") << 900 << 1;
        QTest::newRow("901") << 901 << 2;
    }
    void formTakesTwoColumnsAboveNineHundredPixels() {
        QFETCH(int, width);
        QFETCH(int, columns);
        CallLogsWindow workspace;
        workspace.view->openAddPage();
        RecordFormView *form = workspace.formPage()->formView();
        workspace.window.resize(width, 820); // the form takes the window's width
        QTRY_COMPARE(form->width(), width);
        QCOMPARE(form->columnCount(), columns);
        QWidget *first = form->inputFor(QStringLiteral("phone_number"));
        QWidget *second = form->inputFor(QStringLiteral("direction"));
        const QPoint a = first->mapTo(form, QPoint(0, 0));
        const QPoint b = second->mapTo(form, QPoint(0, 0));
        QCOMPARE(a.y() == b.y() && a.x() < b.x(), columns == 2);
    }

    void directionOfTheHandOffPicksItsOption_data() {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("shown");
        QTest::newRow("incoming") << "incoming"
                                  << "Inbound";
        QTest::newRow("INBOUND") << "INBOUND"
                                 << "Inbound";
        QTest::newRow("outgoing") << "outgoing"
                                  << "Outbound";
        QTest::newRow("other word") << "sideways"
                                    << "";
        QTest::newRow("option without id") << "orphan"
                                           << "";
    }
    void directionOfTheHandOffPicksItsOption() {
        QFETCH(QString, direction);
        QFETCH(QString, shown);
        CallLogsWindow workspace;
        CallLogsViewHandoffs::instance().handOff(
            {QStringLiteral("0501234567"), direction, QStringLiteral("2026-02-03 04:05"), std::nullopt});
        QCOMPARE(workspace.input<CrmSelectInput>("direction")->currentText(), shown);
        QCOMPARE(workspace.input<CrmDateInput>("call_date")->text(), QStringLiteral("2026-02-03 04:05"));
    }

    void callDateDefaultsToTheCurrentMinute() {
        FakeClock clock(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 42)));
        CallLogsWindow workspace;
        workspace.view->openAddPage();
        QCOMPARE(workspace.input<CrmDateInput>("call_date")->text(), QStringLiteral("2026-03-07 09:05"));
        QCOMPARE(workspace.input<CrmTextInput>("phone_number")->text(), QString());
    }

    // Required editable fields block the save; a read-only one is never checked.
    void requiredFieldsSayTheirLabelIsRequired() {
        CallLogsWindow workspace;
        workspace.view->openAddPage();
        const size_t before = posted().size();
        click(workspace.formPage()->saveButton());
        QCOMPARE(workspace.input<CrmTextInput>("subject")->message(), QStringLiteral("Subject is required"));
        QCOMPARE(workspace.input<CrmTextInput>("phone_number")->message(), QStringLiteral("Phone is required"));
        QCOMPARE(workspace.input<CrmTextInput>("reference")->message(), QString());
        QCOMPARE(workspace.input<CrmSelectInput>("direction")->message(), QStringLiteral("Direction is required"));
        QCOMPARE(posted().size(), before);
    }

    // A finished call's hand-off through the call controller fills a new call log that the server receives
    // with the linked id; the next hand-off asks before it replaces a changed page, and brings no linked id
    // of the call before.
    void handOffFromAFinishedCallReachesTheServer() {
        FakeClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 17, 42)));
        CallLogsWindow workspace;
        store().setActiveLinkedId(QStringLiteral("acme"), "1767604323.4242");
        finishedOutgoingCall(QStringLiteral("0501112233"));
        CallLogFormPage *page = handOffFromController(workspace);
        QCOMPARE(workspace.input<CrmTextInput>("phone_number")->text(), QStringLiteral("0501112233"));
        QCOMPARE(workspace.input<CrmSelectInput>("direction")->currentText(), QStringLiteral("Outbound"));
        QCOMPARE(workspace.input<CrmDateInput>("call_date")->text(), QStringLiteral("2026-01-05 09:17"));
        QCOMPARE(page->prefill().linkedId, std::optional<QString>(QStringLiteral("1767604323.4242")));
        typeInto(workspace, "subject", QStringLiteral("Quote"));

        // A second call while this page has changes: the agent is asked first.
        store().setActiveLinkedId(QStringLiteral("acme"), std::nullopt);
        finishedOutgoingCall(QStringLiteral("0509998877"));
        controller_->addCallLogFromCall();
        ConfirmDeleteDialog *question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(question = workspace.window.findChild<ConfirmDeleteDialog *>(), networkWaitMs);
        QTRY_VERIFY(question->isVisible());
        QCOMPARE(question->deleteButton()->text(), QStringLiteral("Discard"));
        QCOMPARE(workspace.page(), page);
        click(question->deleteButton());
        QTRY_VERIFY_WITH_TIMEOUT(workspace.page() != page && workspace.page()->formView(), networkWaitMs);
        QCOMPARE(workspace.input<CrmTextInput>("phone_number")->text(), QStringLiteral("0509998877"));
        QCOMPARE(workspace.input<CrmTextInput>("subject")->text(), QString());
        QVERIFY(!workspace.page()->prefill().linkedId);
        typeInto(workspace, "subject", QStringLiteral("Second"));
        const DevJson second = saveAndReadBody(workspace);
        QVERIFY(!second.contains("linkedid"));
        QCOMPARE(second.value("phone_number", DevJson()), DevJson("0509998877"));
        QTRY_COMPARE(workspace.view->mode(), WindowsCallLogsView::PageMode::list);

        // The first call again, now that the list is shown: saved with its linked id, last.
        store().setActiveLinkedId(QStringLiteral("acme"), "1767604323.4242");
        finishedOutgoingCall(QStringLiteral("0501112233"));
        handOffFromController(workspace);
        typeInto(workspace, "subject", QStringLiteral("Quote"));
        const DevJson first = saveAndReadBody(workspace);
        QCOMPARE(first.dump(), DevJson::parse(R"({"phone_number":"0501112233","direction":"out",
            "call_date":"2026-01-05 09:17","subject":"Quote","linkedid":"1767604323.4242"})")
                                   .dump());
        QTRY_COMPARE(workspace.barText(), QStringLiteral("Call log created successfully!"));
    }

    // Keeping the changed form loses neither call: the new call's page opens once the kept form is saved.
    void aKeptFormDefersTheNextHandOff() {
        FakeClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 17, 42)));
        CallLogsWindow workspace;
        finishedOutgoingCall(QStringLiteral("0501112233"));
        CallLogFormPage *kept = handOffFromController(workspace);
        typeInto(workspace, "subject", QStringLiteral("Quote"));

        finishedOutgoingCall(QStringLiteral("0509998877"));
        controller_->addCallLogFromCall();
        QPointer<ConfirmDeleteDialog> question;
        QTRY_VERIFY_WITH_TIMEOUT(question = workspace.window.findChild<ConfirmDeleteDialog *>(), networkWaitMs);
        QTRY_VERIFY(question->isVisible());
        click(question->cancelButton());
        QTRY_VERIFY(!question || !question->isVisible());
        QCOMPARE(workspace.page(), kept);

        const DevJson first = saveAndReadBody(workspace);
        QCOMPARE(first.value("phone_number", DevJson()), DevJson("0501112233"));
        QTRY_VERIFY_WITH_TIMEOUT(workspace.page() && workspace.page() != kept && workspace.page()->formView(),
                                 networkWaitMs);
        QCOMPARE(workspace.input<CrmTextInput>("phone_number")->text(), QStringLiteral("0509998877"));
    }

    // Where the rail offers no call logs the call's page opens alone over the section in use. A second call
    // while the agent has changed that page asks "Discard Call Log" first, as the section does: kept, the new
    // call waits until the page is closed; discarded, the new call's page takes its place.
    void aChangedPageAloneAsksBeforeTheNextCall_data() {
        QTest::addColumn<bool>("discard");
        QTest::newRow("kept") << false;
        QTest::newRow("discarded") << true;
    }
    void aChangedPageAloneAsksBeforeTheNextCall() {
        QFETCH(bool, discard);
        grant({"crm", "contacts.browse", "calllogs.create"});
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
        QWidget window;
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        auto *screen = new LayoutScreen(&window);
        window.layout()->addWidget(screen);
        window.resize(1440, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DesktopLayout *layout = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            qobject_cast<DashboardLayoutScreen *>(screen->content()) &&
                (layout = qobject_cast<DashboardLayoutScreen *>(screen->content())->desktopLayout()),
            networkWaitMs);
        SectionContent *content = layout->content();
        const auto alonePage = [content] { return qobject_cast<CallLogFormPage *>(content->handOffPage()); };
        // Inputs are made anew as the form redraws: each is looked up when read.
        const auto textOf = [](CallLogFormPage *page, const char *key) {
            auto *input = qobject_cast<CrmTextInput *>(page->formView()->inputFor(QLatin1String(key)));
            return input ? input->text() : QStringLiteral("<no %1>").arg(QLatin1String(key));
        };

        finishedOutgoingCall(QStringLiteral("0501112233"));
        controller_->addCallLogFromCall();
        QPointer<CallLogFormPage> first;
        QTRY_VERIFY_WITH_TIMEOUT((first = alonePage()) && first->formView(), networkWaitMs);
        QVERIFY(!window.findChild<WindowsCallLogsView *>());
        auto *subject = qobject_cast<CrmTextInput *>(first->formView()->inputFor(QStringLiteral("subject")));
        QVERIFY(subject && subject->lineEdit());
        QTest::keyClicks(subject->lineEdit(), QStringLiteral("Quote"));
        QVERIFY(first->isChanged());

        finishedOutgoingCall(QStringLiteral("0509998877"));
        controller_->addCallLogFromCall();
        ConfirmDeleteDialog *question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((question = ConfirmDeleteDialog::openOver(&window)) && question->isVisible(),
                                 networkWaitMs);
        QStringList texts;
        for (const QLabel *label : question->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Discard Call Log")), qPrintable(texts.join(u'|')));
        QCOMPARE(question->deleteButton()->text(), QStringLiteral("Discard"));
        QCOMPARE(alonePage(), first.data());
        click(discard ? question->deleteButton() : question->cancelButton());
        if (!discard) {
            QTRY_VERIFY(!ConfirmDeleteDialog::openOver(&window));
            QCOMPARE(alonePage(), first.data());
            QCOMPARE(textOf(first, "phone_number"), QStringLiteral("0501112233"));
            QCOMPARE(textOf(first, "subject"), QStringLiteral("Quote"));
            QVERIFY(CallLogsViewHandoffs::instance().pendingCallLog.value());
            click(first->findChild<QWidget *>(QStringLiteral("cancelButton")));
        }
        CallLogFormPage *next = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((next = alonePage()) && next != first.data() && next->formView(), networkWaitMs);
        QCOMPARE(textOf(next, "phone_number"), QStringLiteral("0509998877"));
        QCOMPARE(textOf(next, "subject"), QString());
        QVERIFY(!CallLogsViewHandoffs::instance().pendingCallLog.value());
    }

    // A changed call-log page alone asks "Discard Call Log" before anything else takes its place: the agent
    // choosing a section on the rail, a hand-off to a section the rail offers, and a hand-off to the other
    // section that comes while the agent is asked about the next call. Kept, the page stays (and the rail goes
    // back to the section under it); what was handed over opens once the page is done, the newest first.
    // Discarded, what the agent chose or was handed opens at once.
    void aChangedPageAloneAsksBeforeAnythingTakesItsPlace_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("discard");
        for (const char *trigger : {"section chosen", "lead for the rail's section", "lead alone during a question",
                                    "lead alone over the page"}) {
            QTest::addRow("%s, kept", trigger) << QString::fromLatin1(trigger) << false;
            QTest::addRow("%s, discarded", trigger) << QString::fromLatin1(trigger) << true;
        }
    }
    void aChangedPageAloneAsksBeforeAnythingTakesItsPlace() {
        QFETCH(QString, trigger);
        QFETCH(bool, discard);
        const bool railOffersLeads = trigger == u"section chosen" || trigger == u"lead for the rail's section";
        if (railOffersLeads)
            grant({"crm", "contacts.browse", "leads.browse", "leads.create", "calllogs.create"});
        else
            grant({"crm", "contacts.browse", "leads.create", "calllogs.create"});
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
        QWidget window;
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        auto *screen = new LayoutScreen(&window);
        window.layout()->addWidget(screen);
        window.resize(1920, 1000); // room for the page's buttons beside the phone panel of the live call
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DashboardLayoutScreen *dashboard = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dashboard = qobject_cast<DashboardLayoutScreen *>(screen->content())) &&
                                     dashboard->desktopLayout(),
                                 networkWaitMs);
        DashboardSectionCubit *sections = dashboard->sections();
        SectionContent *content = dashboard->desktopLayout()->content();
        QVERIFY(sections->emit(DashboardSection::contacts));
        QTRY_COMPARE(content->shownSection(), DashboardSection::contacts);
        QPointer<QWidget> contacts = content->page();
        const auto questionOpen = [&window] {
            ConfirmDeleteDialog *question = ConfirmDeleteDialog::openOver(&window);
            return question && question->isVisible() ? question : nullptr;
        };
        const auto textOf = [](CallLogFormPage *page, const char *key) {
            auto *input = qobject_cast<CrmTextInput *>(page->formView()->inputFor(QLatin1String(key)));
            return input ? input->text() : QStringLiteral("<no %1>").arg(QLatin1String(key));
        };
        const auto alonePage = [content] { return qobject_cast<CallLogFormPage *>(content->handOffPage()); };

        finishedOutgoingCall(QStringLiteral("0501112233"));
        controller_->addCallLogFromCall();
        QPointer<CallLogFormPage> first;
        QTRY_VERIFY_WITH_TIMEOUT((first = alonePage()) && first->formView(), networkWaitMs);
        auto *subject = qobject_cast<CrmTextInput *>(first->formView()->inputFor(QStringLiteral("subject")));
        QVERIFY(subject && subject->lineEdit());
        QTest::keyClicks(subject->lineEdit(), QStringLiteral("Quote"));
        QVERIFY(first->isChanged());

        // What would take the page's place.
        auto live = std::make_shared<ScriptedCall>(QStringLiteral("live-%1").arg(++callsMade_),
                                                   sip::CallDirection::Outgoing, QStringLiteral("0507776655"));
        const auto leadHandOff = [&] {
            for (sip::CallState state : {sip::CallState::CallInitiation, sip::CallState::Connecting,
                                         sip::CallState::Accepted, sip::CallState::Confirmed})
                live->report(*controller_, state, live);
            controller_->createLeadFromCall();
        };
        auto endLive = qScopeGuard([&] {
            if (controller_->state().isInCall)
                live->report(*controller_, sip::CallState::Ended, live);
        });
        if (trigger == u"section chosen") {
            QVERIFY(sections->emit(DashboardSection::leads));
        } else if (trigger == u"lead for the rail's section") {
            leadHandOff();
        } else if (trigger == u"lead alone over the page") {
            leadHandOff(); // neither section is on the rail: the lead's page alone would take the call log's place
        } else {
            finishedOutgoingCall(QStringLiteral("0509998877"));
            controller_->addCallLogFromCall();
            QTRY_VERIFY_WITH_TIMEOUT(questionOpen(), networkWaitMs);
            leadHandOff(); // comes while the agent is asked
        }
        ConfirmDeleteDialog *question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((question = questionOpen()), networkWaitMs);
        QStringList texts;
        for (const QLabel *label : question->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Discard Call Log")), qPrintable(texts.join(u'|')));
        QCOMPARE(alonePage(), first.data());
        click(discard ? question->deleteButton() : question->cancelButton());
        QTRY_VERIFY(!ConfirmDeleteDialog::openOver(&window)); // gone, with what it held over the window

        const auto leadsSectionAddPage = [&window]() -> QWidget * {
            auto *leads = window.findChild<WindowsLeadsView *>();
            return leads && leads->isVisible() && leads->mode() == WindowsLeadsView::PageMode::add ? leads->inlinePage()
                                                                                                   : nullptr;
        };
        const auto leadPageAlone = [content]() -> WindowsAddLeadPage * {
            return qobject_cast<WindowsAddLeadPage *>(content->handOffPage());
        };
        if (!discard) {
            QCOMPARE(alonePage(), first.data());
            QVERIFY(first->isVisible());
            QCOMPARE(textOf(first, "subject"), QStringLiteral("Quote"));
            QCOMPARE(sections->state(), DashboardSection::contacts); // back where the page was opened
            QCOMPARE(content->page(), contacts.data());
            if (trigger == u"section chosen")
                return;
            if (trigger == u"lead for the rail's section") { // the number waits for the page to be done
                QCOMPARE(LeadsViewHandoffs::instance().pendingPrefillPhone.value(),
                         std::optional<QString>(QStringLiteral("0507776655")));
                QVERIFY(!window.findChild<WindowsLeadsView *>());
                return;
            }
            // The page's header, added to a shown page, appears a turn after the page: the agent clicks it then.
            QPointer<QWidget> cancel = first->findChild<QWidget *>(QStringLiteral("cancelButton"));
            QTRY_VERIFY(cancel && cancel->isVisible());
            click(cancel); // the page is done
        } else {
            QTRY_VERIFY(!first);
        }
        if (trigger == u"section chosen") {
            QTRY_COMPARE(content->shownSection(), DashboardSection::leads);
            QVERIFY(!content->handOffPage());
            return;
        }
        if (trigger == u"lead for the rail's section") {
            QTRY_VERIFY_WITH_TIMEOUT(leadsSectionAddPage(), networkWaitMs);
            QCOMPARE(sections->state(), DashboardSection::leads);
            auto *page = qobject_cast<WindowsAddLeadPage *>(leadsSectionAddPage());
            QVERIFY(page);
            QCOMPARE(page->prefillPhone(), std::optional<QString>(QStringLiteral("0507776655")));
            return;
        }
        // The newest hand-off first, the lead, then the call that waited behind it.
        WindowsAddLeadPage *lead = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((lead = leadPageAlone()) && lead->formView(), networkWaitMs);
        QCOMPARE(lead->prefillPhone(), std::optional<QString>(QStringLiteral("0507776655")));
        QCOMPARE(sections->state(), DashboardSection::contacts);
        if (trigger == u"lead alone over the page")
            return;
        click(lead->findChild<QWidget *>(QStringLiteral("cancelButton")));
        CallLogFormPage *next = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((next = alonePage()) && next != first.data() && next->formView(), networkWaitMs);
        QCOMPARE(textOf(next, "phone_number"), QStringLiteral("0509998877"));
        QVERIFY(!CallLogsViewHandoffs::instance().pendingCallLog.value());
    }

    // While numbers are hidden the number of the call is masked, cannot be copied, and is still saved.
    void hiddenNumbersAreMaskedButSaved() {
        showNumbers(false);
        CallLogsWindow workspace;
        CallLogsViewHandoffs::instance().handOff(
            {QStringLiteral("0501112233"), QStringLiteral("incoming"), QStringLiteral("2026-01-05 09:00"), {}});
        auto *phone = workspace.input<CrmTextInput>("phone_number");
        QVERIFY(!phone->text().contains(QStringLiteral("0501")));
        QVERIFY(phone->lineEdit()->isReadOnly());
        QCOMPARE(phone->lineEdit()->contextMenuPolicy(), Qt::NoContextMenu);
        typeInto(workspace, "subject", QStringLiteral("Private"));
        const DevJson body = saveAndReadBody(workspace);
        QCOMPARE(body.value("phone_number", DevJson()), DevJson("0501112233"));
    }

    // The stored lead and date come back as the page shows them; an emptied field is cleared.
    // The edit page starts from a list row that differs from the stored call log; the update carries exactly
    // what the agent entered, also in a select drawn as a text box because it has no entries.
    void editPageSendsWhatTheAgentChanged_data() {
        QTest::addColumn<QString>("edits"); // input name → text
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing edited: the date keeps its seconds and zone") << R"({})"
                                                                             << R"({})";
        QTest::newRow("the notes emptied are cleared") << R"({"notes":""})"
                                                       << R"({"notes":null})";
        QTest::newRow("the subject changed") << R"({"subject":"Renewal 2"})"
                                             << R"({"subject":"Renewal 2"})";
        QTest::newRow("a select without entries sends what was typed") << R"({"outcome":"Done"})"
                                                                       << R"({"outcome":"Done"})";
    }
    void editPageSendsWhatTheAgentChanged() {
        QFETCH(QString, edits);
        QFETCH(QString, expected);
        DevJson form = callLogForm();
        form["fields"].push_back(DevJson::parse(R"({"key":"outcome","label":"Outcome","type":"select"})"));
        store().setForm(QStringLiteral("acme"), form);
        store().addRow(QStringLiteral("acme"), DevJson::parse(R"({"id":801,"phone_number":"+971501230000",
            "direction":"out","call_date":"2025-03-04T10:15:30.000000Z","subject":"Renewal","lead_id":42,
            "duration":125,"notes":"Old note","reference":"R-1","outcome":"Busy"})"));
        CallLogsWindow workspace;
        // A stale row: the subject and notes changed on the server since the list loaded.
        workspace.view->openEditPage(CallLog::fromJson(DevJson{{"id", 801}, {"subject", "Quote"}, {"notes", nullptr}}));
        QCOMPARE(workspace.input<LeadPickerField>("lead_id")->shownText(), QStringLiteral("Lead #42"));
        QCOMPARE(workspace.input<CrmDateInput>("call_date")->text(), QStringLiteral("2025-03-04 10:15:30"));
        QCOMPARE(workspace.input<CrmSelectInput>("direction")->currentText(), QStringLiteral("Outbound"));
        QCOMPARE(workspace.input<CrmTextInput>("subject")->text(), QStringLiteral("Renewal"));
        const Json edited = Json::parse(edits.toStdString());
        for (const auto &[key, value] : edited.items()) {
            auto *input = workspace.input<CrmTextInput>(key.c_str());
            QVERIFY2(input, key.c_str());
            if (input->lineEdit()) {
                input->lineEdit()->selectAll();
                QTest::keyClick(input->lineEdit(), Qt::Key_Delete);
            }
            typeInto(workspace, key.c_str(), QString::fromStdString(value.get<std::string>()));
        }
        const DevJson body = saveAndReadBody(workspace);
        QCOMPARE(posted().back().path, std::string("/api/calllogs/update/801"));
        QCOMPARE(QString::fromStdString(nlohmann::json::parse(body.dump()).dump()),
                 QString::fromStdString(nlohmann::json::parse(expected.toStdString()).dump()));
        QTRY_COMPARE(workspace.barText(), QStringLiteral("Call log updated successfully!"));
    }

    // The lead field lists the tenant's leads only to an agent who may browse them; without that right it opens no
    // search and asks nothing, while a lead already on the record still shows and the update goes as it would.
    void leadFieldSearchesOnlyWithTheRightToBrowseLeads_data() {
        QTest::addColumn<bool>("browse");
        QTest::newRow("with leads.browse") << true;
        QTest::newRow("without leads.browse") << false;
    }
    void leadFieldSearchesOnlyWithTheRightToBrowseLeads() {
        QFETCH(bool, browse);
        QStringList rights = callLogRights;
        if (!browse)
            rights.removeAll(QStringLiteral("leads.browse"));
        grant(rights);
        store().addRow(QStringLiteral("acme"), DevJson::parse(R"({"id":801,"phone_number":"+971501230000",
            "direction":"out","call_date":"2025-03-04 10:15","subject":"Renewal","lead_id":42,"reference":"R-1"})"));
        const quint64 before = crm_.mark();
        const auto leadRequests = [&] { return crm_.loadsSince(before, QStringLiteral("/api/leads")); };
        CallLogsWindow workspace;
        workspace.view->openAddPage();
        CallLogFormPage *page = workspace.formPage();
        QCOMPARE(workspace.input<LeadPickerField>("lead_id")->box()->isEnabled(), browse);
        click(workspace.input<LeadPickerField>("lead_id")->box());
        page->openLeadSearch(QStringLiteral("lead_id"));
        QCOMPARE(page->leadDialog() != nullptr, browse);
        QCOMPARE(page->cubit()->state().isLeadsLoading, browse);
        if (browse) {
            QTRY_COMPARE_WITH_TIMEOUT(leadRequests(), 1, networkWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!page->cubit()->state().isLeadsLoading, networkWaitMs);
            page->leadDialog()->reject();
            QTRY_VERIFY(!page->leadDialog());
        }

        workspace.view->openEditPage(CallLog::fromJson(DevJson{{"id", 801}}));
        QTRY_VERIFY_WITH_TIMEOUT(workspace.page() && workspace.page() != page, networkWaitMs);
        auto *lead = workspace.input<LeadPickerField>("lead_id");
        QCOMPARE(lead->shownText(), QStringLiteral("Lead #42"));
        QCOMPARE(lead->box()->isEnabled(), browse);
        auto *subject = workspace.input<CrmTextInput>("subject");
        subject->lineEdit()->selectAll();
        QTest::keyClicks(subject->lineEdit(), QStringLiteral("Renewal 2"));
        const DevJson body = saveAndReadBody(workspace);
        QCOMPARE(posted().back().path, std::string("/api/calllogs/update/801"));
        QCOMPARE(QString::fromStdString(body.dump()), QStringLiteral(R"({"subject":"Renewal 2"})"));
        // Neither page asked the server for leads beyond the one search opened with the right.
        QCOMPARE(leadRequests(), browse ? 1 : 0);
    }

    // A failed lead search shows no leads, not the previous search's under the new text.
    void aFailedLeadSearchClearsTheList() {
        FakeClock clock;
        CallLogsWindow workspace;
        workspace.view->openAddPage();
        CallLogFormPage *page = workspace.formPage();
        click(workspace.input<LeadPickerField>("lead_id")->box());
        QTRY_VERIFY(page->leadDialog());
        LeadSearchDialog *dialog = page->leadDialog();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->list()->count() > 0, networkWaitMs);
        crm_.fault(QStringLiteral("/api/leads"), 500, "<html>down</html>", true);
        QTest::keyClicks(dialog->searchBox(), QStringLiteral("Kar"));
        clock.advance(std::chrono::milliseconds(400));
        QVERIFY(page->cubit()->state().isLeadsLoading); // the search for "Kar" is out
        QTRY_VERIFY_WITH_TIMEOUT(!page->cubit()->state().isLeadsLoading, networkWaitMs);
        QVERIFY(page->cubit()->state().leads && page->cubit()->state().leads->isEmpty());
        QTRY_COMPARE(dialog->rowTitles(), QStringList());
        // The failure says why, not "No leads found", and Retry searches the same text again.
        QTRY_VERIFY(dialog->failure()->isVisible());
        QVERIFY(!dialog->emptyLabel()->isVisible());
        QVERIFY(!dialog->failure()->findChild<QLabel *>(QStringLiteral("leadSearchError"))->text().isEmpty());
        crm_.server.clearFaults();
        click(dialog->failure()->findChild<QAbstractButton *>(QStringLiteral("leadSearchRetry")));
        clock.advance(std::chrono::milliseconds(400));
        QTRY_VERIFY_WITH_TIMEOUT(!page->cubit()->state().isLeadsLoading && !dialog->failure()->isVisible(),
                                 networkWaitMs);
        QCOMPARE(CrmTestServer::queryValue(crm_.targets(QStringLiteral("/api/leads?")).constLast(), "search"),
                 QStringLiteral("Kar"));
    }

    // A lead named with markup, and its e-mail, show as they came: in the picker's rows and in the field once
    // chosen.
    void leadPickerShowsLeadTextAsItCame() {
        const QString name = QStringLiteral("<b>x</b><img src=x>");
        const QString email = QStringLiteral("<i>lead@x.test</i>");
        const DevJson lead = {{"id", 501}, {"full_name", name.toStdString()}, {"email", email.toStdString()}};
        const DevJson leadsPage = {{"current_page", 1}, {"last_page", 1}, {"data", DevJson::array({lead})}};
        const DevJson answer = {{"status", true}, {"data", DevJson::array({leadsPage})}};
        crm_.fault(QStringLiteral("/api/leads"), 200, QByteArray::fromStdString(answer.dump()));
        CallLogsWindow workspace;
        workspace.view->openAddPage();
        CallLogFormPage *page = workspace.formPage();
        click(workspace.input<LeadPickerField>("lead_id")->box());
        QTRY_VERIFY(page->leadDialog());
        LeadSearchDialog *dialog = page->leadDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->rowTitles(), QStringList{name}, networkWaitMs);
        QCOMPARE(shown_text::labelsShowing(dialog, name), 1);
        QCOMPARE(shown_text::labelsShowing(dialog, email), 1);
        dialog->choose(0);
        QTRY_VERIFY(!page->leadDialog());
        QCOMPARE(shown_text::labelsShowing(workspace.input<LeadPickerField>("lead_id"), name), 1);
    }

    // The picker lists the first leads, searches 400 ms after the last keystroke and stores the chosen id.
    void leadPickerSearchesAfterAPauseAndStoresTheId() {
        FakeClock clock;
        CallLogsWindow workspace;
        workspace.view->openAddPage();
        CallLogFormPage *page = workspace.formPage();
        const quint64 before = crm_.mark();
        const auto leadRequests = [&] { return crm_.targetsSince(before, QStringLiteral("/api/leads")); };
        click(workspace.input<LeadPickerField>("lead_id")->box());
        QTRY_VERIFY(page->leadDialog());
        LeadSearchDialog *dialog = page->leadDialog();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->list()->count() > 0, networkWaitMs);
        QCOMPARE(leadRequests().last(), QStringLiteral("/api/leads?page=1&per_page=20"));
        QTest::keyClicks(dialog->searchBox(), QStringLiteral("Ka"));
        clock.advance(std::chrono::milliseconds(200));
        QTest::keyClicks(dialog->searchBox(), QStringLiteral("r"));
        clock.advance(std::chrono::milliseconds(399));
        QCOMPARE(int(leadRequests().size()), 1);
        clock.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(int(leadRequests().size()), 2);
        QCOMPARE(leadRequests().last(), QStringLiteral("/api/leads?page=1&per_page=20&search=Kar"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->cubit()->state().isLeadsLoading && dialog->list()->count() > 0, networkWaitMs);
        const QString name = dialog->rowTitles().constFirst();
        const int64_t id = page->cubit()->state().leads->constFirst().id().value();
        dialog->choose(0);
        QTRY_VERIFY(!page->leadDialog());
        QCOMPARE(workspace.input<LeadPickerField>("lead_id")->shownText(), name);
        for (const char *key : {"phone_number", "subject"})
            typeInto(workspace, key, QStringLiteral("0501"));
        QVERIFY(workspace.input<CrmSelectInput>("direction")->pick(QStringLiteral("Inbound")));
        const DevJson body = saveAndReadBody(workspace);
        QCOMPARE(body.value("lead_id", DevJson()), DevJson(std::to_string(id)));
    }

    // A hand-off waiting for the server when the agent signs out hands nothing to the next agent at that
    // desk: "Add Call Log" waiting for the call's linked id opens no call-log form with the last agent's
    // customer, and the caller's look-up that a lead created after the call starts names nobody in the
    // next agent's idle dialer.
    void aSignOutDuringAHandOffHandsNothingOn_data() {
        QTest::addColumn<QString>("handOff");
        QTest::addColumn<QString>("awaited"); // the request the hand-off waits for
        QTest::addColumn<bool>("numbersShown");
        QTest::newRow("Add Call Log") << "add call log"
                                      << "/api/calllogs/active-linkedid" << true;
        QTest::newRow("lead created, numbers shown") << "lead created"
                                                     << "/api/leads" << true;
        QTest::newRow("lead created, numbers hidden") << "lead created"
                                                      << "/api/leads" << false;
    }
    void aSignOutDuringAHandOffHandsNothingOn() {
        QFETCH(QString, handOff);
        QFETCH(QString, awaited);
        QFETCH(bool, numbersShown);
        showNumbers(numbersShown);
        store().setActiveLinkedId(QStringLiteral("acme"), "1767604323.4242");
        // The number of a lead of the fixtures, so the look-up finds it with its first request. The call's own
        // look-up asks nothing: no rights yet.
        const QString number = QStringLiteral("+971552000000");
        currentUserPermissions().setValue({});
        finishedOutgoingCall(number);
        currentUserPermissions().setValue({QStringLiteral("leads.browse"), QStringLiteral("contacts.browse")});
        QSignalSpy switched(controller_, &DialPanelController::sectionRequested);
        const quint64 mark = crm_.mark();
        if (handOff == u"add call log")
            controller_->addCallLogFromCall();
        else
            LeadsViewHandoffs::instance().leadCreatedForPhone.setValue(number); // as the add page announces its save
        forgetSignedInUserState();
        crm_.signIn();
        QTRY_COMPARE_WITH_TIMEOUT(crm_.loadsSince(mark, awaited), 1, networkWaitMs);
        // Marker: sent once the awaited request was answered, so its answer has reached the controller by then.
        (void)await(openCrmApi()->getPermissions());
        QCOMPARE(switched.count(), 0);
        QVERIFY(!CallLogsViewHandoffs::instance().pendingCallLog.value());
        const DialPanelState &dialer = controller_->state();
        QCOMPARE(dialer.crmRecordType, std::nullopt);
        QCOMPARE(dialer.crmLeadId, std::nullopt);
        QCOMPARE(dialer.callerDisplayName, std::nullopt);
    }

    // Pictures of the screens in both themes and directions, for a person to look at; only when
    // KIVORA_CALLLOGS_SHOTS names a folder.
    void renderScreens() {
        const QString folder = qEnvironmentVariable("KIVORA_CALLLOGS_SHOTS");
        if (folder.isEmpty())
            QSKIP("KIVORA_CALLLOGS_SHOTS is not set");
        QDir().mkpath(folder);
        store().addRow(QStringLiteral("acme"), DevJson::parse(R"({"id":901,"phone_number":"+971501230000",
            "direction":"out","call_date":"2025-03-04T10:15:30.000000Z","subject":"Renewal","lead_id":42,
            "duration":125,"notes":"Asked for the fleet quote","reference":"R-1"})"));
        store().setActiveLinkedId(QStringLiteral("acme"), "1767604323.4242");
        for (const bool dark : {false, true}) {
            for (const bool arabic : {false, true}) {
                ThemeData theme = dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme();
                if (arabic)
                    theme = theme.withFontFamily(TAppTheme::arabicFontFamily);
                ThemeApplier::apply(theme);
                QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
                const QString suffix = QStringLiteral("%1-%2.png").arg(dark ? "dark" : "light", arabic ? "ar" : "en");
                auto save = [&](QWidget *widget, const QString &name) {
                    QVERIFY(widget->grab().save(QDir(folder).filePath(name + QLatin1Char('-') + suffix)));
                };
                CallLogsWindow workspace({1280, 820});
                workspace.window.setAutoFillBackground(true);
                QTRY_VERIFY_WITH_TIMEOUT(dynamic_cast<CallLogTableView *>(workspace.view->content()), networkWaitMs);
                QTest::qWait(50);
                save(&workspace.window, QStringLiteral("section-table"));
                workspace.view->setGrid(true);
                QTest::qWait(50);
                save(&workspace.window, QStringLiteral("section-grid"));
                finishedOutgoingCall(QStringLiteral("0501112233"));
                handOffFromController(workspace);
                QTest::qWait(50);
                save(&workspace.window, QStringLiteral("add-from-call"));
                click(workspace.page()->saveButton());
                QTest::qWait(50);
                save(&workspace.window, QStringLiteral("add-checked"));
                workspace.view->openEditPage(CallLog::fromJson(DevJson{{"id", 901}}));
                workspace.formPage();
                QTest::qWait(50);
                save(&workspace.window, QStringLiteral("edit"));
                click(workspace.input<LeadPickerField>("lead_id")->box());
                QTRY_VERIFY_WITH_TIMEOUT(workspace.page()->leadDialog() &&
                                             workspace.page()->leadDialog()->list()->count() > 0,
                                         networkWaitMs);
                QTest::qWait(50);
                save(workspace.page()->leadDialog(), QStringLiteral("lead-picker"));
                workspace.page()->leadDialog()->reject();
            }
        }
        ThemeApplier::apply(TAppTheme::lightTheme());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

QTEST_MAIN(CallLogScreensTest)
#include "test_call_log_screens.moc"
