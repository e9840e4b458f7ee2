/*
 * Drives the contacts section and its add and edit pages through clicks and keystrokes against a
 * local server, then checks both what the widgets show and which requests arrived. One server
 * object lives for the whole run, while sign-in, faults, permissions and the showCid preference
 * are reset before each test. A test therefore changes those first and builds its window or page
 * afterwards, because loading starts with the widget. Answers come asynchronously, so a check that
 * depends on one waits with a QTRY macro, and a plain check right after a click states that the
 * change must be immediate. Request counts are taken from a mark set before the action under test.
 */
#include "Features/crm_features/contacts_features/logic/add_contact_cubit.h"
#include "Features/crm_features/contacts_features/presentation/desktop/contact_list_views.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_add_contact_page.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_edit_contact_page.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "core/app/app_environment.h"
#include "core/networking/api_service.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/dialpad_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "integration/crm_data/crm_test_server.h"

#include "support/screen_test.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <QtTest>

using server_test::await;

namespace {

using screen_test::click;
using screen_test::networkWaitMs;

// The window around a section as the workspace has it: the permission holder above the section's view.
struct ContactsWindow {
    // Parent of the two objects below, so a ContactsWindow on the stack takes the cubit and the
    // view down with it when the test leaves its scope.
    QWidget window;
    BottomNavigationCubit *permissions = nullptr;
    WindowsContactsView *view = nullptr;

    // Builds the section in the order it depends on: permissions are fetched to the end, then the
    // view is created beneath the same window. What a test granted beforehand is what the controls
    // start with.
    explicit ContactsWindow(QSize size = {1280, 820}) {
        BottomNavigationCubit::Options quiet;
        // An hour outlasts a test, so nothing the cubit repeats on this interval adds a request in
        // the middle of one. The two empty callbacks keep SIP registration and the app mode out of
        // the run.
        quiet.interval = std::chrono::hours(1);
        quiet.startSipRegistration = [] {};
        quiet.setAppMode = [](AppMode) {};
        permissions = new BottomNavigationCubit(quiet, &window);
        await(permissions->fetchUserPermissions());
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        view = new WindowsContactsView(&window);
        window.layout()->addWidget(view);
        window.resize(size);
        window.show();
        // Comes last because QVERIFY returns from the constructor when it fails; by then both
        // pointers are set.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // The table or grid the content shows, or nullptr.
    template <typename T>
    T *find() const {
        // Asked for anew on each call, because the section swaps its content between loading,
        // error, table and grid. Tests likewise call find() again after a reload or a toggle
        // instead of keeping the pointer.
        QWidget *content = view->content();
        if (!content)
            return nullptr;
        // The content may be the wanted widget itself or hold it deeper down. dynamic_cast works
        // for a T without Q_OBJECT, which a typed findChildren<T *>() could not tell apart from
        // its base class.
        if (auto *self = dynamic_cast<T *>(content))
            return self;
        for (QWidget *child : content->findChildren<QWidget *>())
            if (auto *found = dynamic_cast<T *>(child))
                return found;
        return nullptr;
    }
    // Tells that loading has ended, not that it succeeded: an error view counts as loaded too.
    bool loaded() const {
        return !view->cubit()->state().isLoading && view->content() &&
               view->content()->objectName() != QLatin1String("loadingView");
    }
    // A hidden bar reads as empty, so text left from an earlier message cannot satisfy a
    // comparison.
    QString barText() const { return view->messageBar()->isShowingBar() ? view->messageBar()->text() : QString(); }
    // Looks for the colour as text in the style sheet, and the search is case-sensitive. If the
    // error colour changes or is spelled in capitals, this has to change with it.
    bool barIsRed() const { return view->messageBar()->styleSheet().contains(QStringLiteral("#ef4444")); }
};

// A null scope gives null, so the result for a row that is not there is the same as for a row
// without the button.
QWidget *buttonIn(QWidget *scope, const QString &name) { return scope ? scope->findChild<QWidget *>(name) : nullptr; }

// Which side of a field its icon sits on, as the user sees it: -1 left, 1 right, 0 without an icon.
int iconSide(QLineEdit *field) {
    // An action added to a line edit is associated with the edit itself as well as with the small
    // button that draws it. The parent test picks that button. For example, a button centred at 14
    // in a field 300 wide lies below 150 and gives -1.
    for (QAction *action : field->actions())
        for (QObject *shown : action->associatedObjects())
            if (auto *button = qobject_cast<QWidget *>(shown);
                button && button->parent() == field && button->isVisible())
                return button->geometry().center().x() < field->width() / 2 ? -1 : 1;
    // Also reached when the icon's button exists but is hidden, so the field has to be on screen
    // before this is asked.
    return 0;
}

// Whether the characters of a field show in their order from left to right.
bool readsLeftToRight(QLineEdit *field) {
    // Starts below zero so that a cursor at x 0 in front of the first character still counts as a
    // step to the right.
    int previous = -1;
    // Text of n characters has n + 1 cursor positions, hence the <=. An empty field has one
    // position and passes. The walk leaves the cursor at the end of the text.
    for (int position = 0; position <= field->text().size(); ++position) {
        field->setCursorPosition(position);
        const int x = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        // In text that runs right to left, x falls from one position to the next. An unchanged x
        // fails as well, so the text must fit the field: once a field scrolls, the cursor no
        // longer moves on.
        if (x <= previous)
            return false;
        previous = x;
    }
    return true;
}

} // namespace

// The contacts section, the add-contact and the edit-contact pages against the local server, as the
// workspace builds them.
class ContactsScreensTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;

    // Replaces the agent's whole list instead of adding to it: the "update only" row counts on the
    // create right from init() being gone. An open window keeps what it fetched, so call this
    // before building one.
    void grant(const QStringList &names) {
        DevJson list = DevJson::array();
        for (const QString &name : names)
            list.push_back(name.toStdString());
        crm_.server.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), list);
    }
    // Waits for the write to finish, so a view built on the next line already reads the new value.
    void showNumbers(bool show) { await(SharedPref::preferences().setBool(QStringLiteral("showCid"), show)); }

private Q_SLOTS:
    // Qt Test runs this once, ahead of the first test. Fonts and theme are in place before a
    // widget exists, and a test that changes the theme has to put the light one back itself.
    void initTestCase() {
        crm_.start();
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    // Qt Test runs this before each test function and again for each data row. Clearing the faults
    // keeps one that an earlier test set but never used up from answering a request here.
    void init() {
        crm_.signIn();
        crm_.server.clearFaults();
        grant({"crm", "contacts.browse", "contacts.create", "contacts.update", "contacts.destroy"});
        showNumbers(true);
    }

    // Both toggles are checked without waiting: switching the layout shows the rows already loaded
    // and must not depend on a new answer from the server.
    void tableAndGridToggle() {
        ContactsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<ContactTableView>(), networkWaitMs);
        // Twenty is one page. The label counts the rows loaded so far, which is why it moves to 40
        // in scrollingToTheEndLoadsPage2.
        QCOMPARE(workspace.view->countLabel()->text(), QStringLiteral("20 contacts found"));
        // "Phone" is among the titles because init() turns showCid on; with it off the column is
        // left out.
        QCOMPARE(workspace.find<ContactTableView>()->columnTitles(),
                 (QStringList{"Name", "Phone", "Email", "Status", "Created At", "Actions"}));
        click(workspace.view->findChild<QWidget *>(QStringLiteral("gridToggle")));
        QVERIFY(workspace.view->isGrid());
        QVERIFY(workspace.find<ContactGridView>());
        QCOMPARE(workspace.find<ContactGridView>()->cardCount(), 20);
        click(workspace.view->findChild<QWidget *>(QStringLiteral("tableToggle")));
        QVERIFY(workspace.find<ContactTableView>());
    }

    // The two rows sit on either side of the limit: two statuses still wrap, a third makes the
    // chips scroll.
    void chipsWrapOrScroll_data() {
        QTest::addColumn<QByteArray>("statuses");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("two wrap") << QByteArray(R"({"status":true,"data":{"user":{"1":"New","2":"Won"}}})") << false;
        QTest::newRow("three scroll") << QByteArray(
                                             R"({"status":true,"data":{"user":{"1":"New","2":"Won","3":"Lost"}}})")
                                      << true;
    }
    void chipsWrapOrScroll() {
        QFETCH(QByteArray, statuses);
        QFETCH(bool, scrolls);
        // Set before the window exists, since the section asks for the statuses on its own while
        // it starts up.
        crm_.fault(QStringLiteral("/api/contacts/all-statuses"), 200, statuses);
        ContactsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.loaded(), networkWaitMs);
        // Contacts and statuses load separately, so loaded() alone does not mean the chips are
        // final.
        QTRY_VERIFY(!workspace.view->cubit()->state().isLoadingStatuses);
        // "All" comes on top of the server's statuses: three of them make 4 chips, two make 3.
        QCOMPARE(workspace.view->chips()->chipTexts().size(), scrolls ? 4 : 3);
        QCOMPARE(workspace.view->chips()->scrolls(), scrolls);
        QCOMPARE(workspace.view->chips()->chipTexts().first(), QStringLiteral("All"));
        if (scrolls)
            QCOMPARE(workspace.view->chips()->scroller()->height(), 52);
    }

    // The fault answers one request only, so the click on Retry reaches the server's normal list
    // without clearing anything.
    void failedLoadShowsRetry() {
        crm_.fault(QStringLiteral("/api/contacts"), 400, R"({"message":"Server busy"})");
        ContactsWindow workspace;
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->content()->objectName(), QStringLiteral("errorView"), networkWaitMs);
        // The list shows a general text here; the "Server busy" from the response body does not
        // come through. The edit page differs and shows the server's own message.
        QCOMPARE(workspace.view->content()->findChild<QLabel *>(QStringLiteral("errorDetail"))->text(),
                 QStringLiteral("Unexpected error: Exception: Unexpected error occurred"));
        click(workspace.view->content()->findChild<QWidget *>(QStringLiteral("retryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<ContactTableView>(), networkWaitMs);
    }

    void scrollingToTheEndLoadsPage2() {
        // Adds contacts so that a second full page is there to load. The loop makes at most 20 and
        // stops at the first one refused, leaving the reason in the cubit's state.
        AddContactCubit creator;
        for (int i = 0; creator.state().addContactEmbeddedError.isEmpty() && i < 20; ++i)
            await(creator.addContactEmbeddedWithData(
                Json{{"first_name", QStringLiteral("Extra %1").arg(i).toStdString()}}));
        ContactsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<ContactTableView>(), networkWaitMs);
        QScrollBar *bar = workspace.view->listScroll()->verticalScrollBar();
        // The scroll range exists only after the layout has run. Moving to a maximum of 0 would be
        // no move at all and would not ask for the next page.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->countLabel()->text(), QStringLiteral("40 contacts found"),
                                  networkWaitMs);

        // Refresh while page 3 is on its way: page 1 wins, the late page is dropped.
        crm_.fault(QStringLiteral("/api/contacts"), 200, {}, false, 800, true);
        QTRY_VERIFY(bar->maximum() > 0);
        // Page 2 has lengthened the list, so its new end lies further down and this is a real move
        // again, which asks for page 3.
        bar->setValue(bar->maximum());
        // The refresh must be clicked while page 3 is still pending. Without this check the test
        // could pass without the two answers ever crossing.
        QTRY_VERIFY(workspace.view->cubit()->state().isLoadingMore);
        click(workspace.view->findChild<QWidget *>(QStringLiteral("refreshButton")));
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->countLabel()->text(), QStringLiteral("20 contacts found"),
                                  networkWaitMs);
        // Marker: a request answered well after the late page.
        crm_.fault(QStringLiteral("/api/contacts/all-statuses"), 200, {}, false, 1600, true);
        // The label already reads 20 before the late page arrives, so it proves nothing yet. This
        // answer is held back by 1600 against 800 for page 3; once it is here, page 3 has had its
        // chance to be appended wrongly.
        await(workspace.view->cubit()->fetchContactStatuses());
        // Rows and label are checked separately, as a late page could slip into the state without
        // the label showing it.
        QCOMPARE(workspace.view->cubit()->state().filteredRows.size(), 20);
        QCOMPARE(workspace.view->countLabel()->text(), QStringLiteral("20 contacts found"));
    }

    // Each row lists the complete grant and then which of the three controls it should bring. Two
    // rows leave out contacts.browse, and the table is still expected to load for them.
    void permissionsDecideTheControls_data() {
        QTest::addColumn<QStringList>("granted");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("remove");
        QTest::newRow("all") << QStringList{"contacts.create", "contacts.update", "contacts.destroy"} << true << true
                             << true;
        QTest::newRow("browse only") << QStringList{"contacts.browse"} << false << false << false;
        QTest::newRow("update only") << QStringList{"contacts.update"} << false << true << false;
    }
    void permissionsDecideTheControls() {
        QFETCH(QStringList, granted);
        QFETCH(bool, add);
        QFETCH(bool, edit);
        QFETCH(bool, remove);
        grant(granted);
        ContactsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<ContactTableView>(), networkWaitMs);
        // One row stands for the table, as the buttons follow the agent's permissions and not the
        // contact.
        QWidget *row = workspace.find<ContactTableView>()->rowWidget(0);
        // The controls are withheld in two ways. The add button has to exist even without the
        // right and is merely hidden, so the test reads isVisible(). The edit and delete buttons
        // are not in the row at all, so the test looks for null.
        QCOMPARE(workspace.view->findChild<QWidget *>(QStringLiteral("addContactButton"))->isVisible(), add);
        // Expected in each data row: calling depends on none of the permissions tested here.
        QVERIFY(buttonIn(row, QStringLiteral("callButton")));
        QCOMPARE(buttonIn(row, QStringLiteral("editButton")) != nullptr, edit);
        QCOMPARE(buttonIn(row, QStringLiteral("deleteButton")) != nullptr, remove);
    }

    // Goes through cancel, refusal and success on the same first row, in that order, because the
    // last step removes it.
    void deleteAsksFirst() {
        // Taken before the first dialog opens, so the later count of delete requests also covers
        // the cancelled attempt.
        const quint64 start = crm_.mark();
        ContactsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<ContactTableView>(), networkWaitMs);
        const QString firstName = workspace.find<ContactTableView>()->rowTexts(0).value(0);
        // Finds the table again on each call, since a reload may have replaced it. The dialog is
        // looked up straight after the click, so it has to be a child of the window by the time
        // click() returns.
        auto deleteFirst = [&] {
            click(buttonIn(workspace.find<ContactTableView>()->rowWidget(0), QStringLiteral("deleteButton")));
            return workspace.window.findChild<ConfirmDeleteDialog *>();
        };
        // Cancel sends nothing.
        ConfirmDeleteDialog *dialog = deleteFirst();
        QVERIFY(dialog);
        click(dialog->cancelButton());
        // Waits until the cancelled dialog is gone; otherwise the next lookup could return the old
        // one instead of the one just opened.
        QTRY_VERIFY(!workspace.window.findChild<ConfirmDeleteDialog *>());
        // A refusal keeps the row and says why in red.
        crm_.fault(QStringLiteral("/api/contacts/delete/101"), 403, R"({"message":"Not allowed"})");
        // The fault is bound to id 101, so the test relies on that contact being in row 0.
        click(deleteFirst()->deleteButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Failed to delete contact: Not allowed"),
                                  networkWaitMs);
        QVERIFY(workspace.barIsRed());
        QCOMPARE(workspace.find<ContactTableView>()->rowTexts(0).value(0), firstName);
        // One request after two dialogs: the refusal sent it, so the cancel sent none.
        QCOMPARE(crm_.loadsSince(start, QStringLiteral("/api/contacts/delete/101")), 1);
        // Success reloads page 1 and says so in green.
        click(deleteFirst()->deleteButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Contact deleted successfully"), networkWaitMs);
        QVERIFY(!workspace.barIsRed());
        // Not waited for, so the reloaded rows have to be in place before the success message
        // appears.
        QVERIFY(workspace.find<ContactTableView>()->rowTexts(0).value(0) != firstName);
    }

    void callFollowsThePhoneRule_data() {
        QTest::addColumn<bool>("showCid");
        QTest::newRow("numbers shown: the dial pad gets the number") << true;
        QTest::newRow("numbers hidden: called by name") << false;
    }
    void callFollowsThePhoneRule() {
        QFETCH(bool, showCid);
        showNumbers(showCid);
        ContactsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<ContactTableView>(), networkWaitMs);
        // Both signals are watched in both cases, because the rule is that exactly one of them
        // fires: the dial pad is filled, or the call is placed.
        QSignalSpy dialPad(&dialpadService(), &DialpadService::numberRequested);
        QList<std::pair<QString, std::optional<QString>>> calls;
        // Limits the connection to this test, since the service outlives it. Declared after the
        // list, it is destroyed first, so the lambda is disconnected before the list it writes to
        // goes away.
        QObject context;
        connect(&dialpadService(), &DialpadService::callRequested, &context,
                [&calls](const QString &number, const std::optional<QString> &name) {
                    calls.append({number, name});
                });
        // A copy, so the expected phone and name stay fixed whatever the click does to the cubit's
        // state.
        const Contact first = workspace.view->cubit()->state().filteredRows.first();
        QCOMPARE(workspace.find<ContactTableView>()->columnTitles().contains(QStringLiteral("Phone")), showCid);
        click(buttonIn(workspace.find<ContactTableView>()->rowWidget(0), QStringLiteral("callButton")));
        if (showCid) {
            QCOMPARE(dialPad.size(), 1);
            QCOMPARE(dialPad.first().first().toString(), first.phone().value_or(QString()));
            QCOMPARE(calls.size(), 0);
            return;
        }
        // The call goes to the dial panel's one rule, with the name for that call alone; the number
        // never reaches the dial field.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().first, first.phone().value_or(QString()));
        QCOMPARE(calls.first().second, first.fullName());
        QCOMPARE(dialPad.size(), 0);
    }

    // Follows one save from the list to the add page and back: a blocked attempt first, then a
    // valid one, with both counted from the same mark.
    void addPageSavesFromTheSection() {
        ContactsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<ContactTableView>(), networkWaitMs);
        click(workspace.view->findChild<QWidget *>(QStringLiteral("addContactButton")));
        QCOMPARE(workspace.view->mode(), WindowsContactsView::PageMode::add);
        auto *page = qobject_cast<WindowsAddContactPage *>(workspace.view->inlinePage());
        // The form is null until the field descriptions have arrived from the server.
        QTRY_VERIFY_WITH_TIMEOUT(page->formView(), networkWaitMs);
        QTRY_COMPARE(page->formView()->columnCount(), 2);
        // A described option without a name is named as the saved record will be: 7 is "Won".
        auto *status = qobject_cast<CrmSelectInput *>(page->formView()->inputFor(QStringLiteral("contact_status_id")));
        QVERIFY(status);
        QCOMPARE(status->itemTexts(), (QStringList{"New", "Qualified", "Won"}));
        // Required fields stop the save before any request.
        const quint64 createsBefore = crm_.mark();
        click(page->saveButton());
        auto *first = qobject_cast<CrmTextInput *>(page->formView()->inputFor(QStringLiteral("first_name")));
        QCOMPARE(first->message(), QStringLiteral("First Name is required"));
        (void)await(openCrmApi()->getPermissions()); // answered after anything the page sent before it
        // Zero proves that the validation stopped the save. The permission request awaited above
        // makes sure that a create sent before it would have been counted by now.
        QCOMPARE(crm_.loadsSince(createsBefore, QStringLiteral("/api/contacts/create")), 0);
        QTest::keyClicks(first->lineEdit(), QStringLiteral("Nadia"));
        QTest::keyClicks(qobject_cast<CrmTextInput *>(page->formView()->inputFor(QStringLiteral("email")))->lineEdit(),
                         QStringLiteral("nadia@example.test"));
        click(page->saveButton());
        // The page closes itself after a successful save; the test does not click anything to
        // return to the list.
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->mode(), WindowsContactsView::PageMode::list, networkWaitMs);
        QCOMPARE(workspace.barText(), QStringLiteral("Contact created successfully!"));
        // Still counted from before the blocked click, so the two clicks on Save together made one
        // request.
        QCOMPARE(crm_.loadsSince(createsBefore, QStringLiteral("/api/contacts/create")), 1);
    }

    // Runs the add page alone, on a field description made for the test. It goes through layout,
    // required fields, dependent choices and the body that is sent; later steps build on the
    // values chosen in earlier ones.
    void formEngineOnTheAddPage() {
        // The fields are listed out of order on purpose, so the layout has to come from panel and
        // order. The first two rules make zone depend on region and street on zone. The last two
        // tie notes to street and zone to notes, which closes a loop.
        crm_.fault(QStringLiteral("/api/contacts/fields"), 200, R"({"status":true,"data":{"create_update_fields":[
            {"key":"notes","label":"Notes","type":"textarea","panel":"extra"},
            {"key":"first_name","label":"First Name","panel":"basic","order":2,"validation":["required"]},
            {"key":"last_name","label":"Last Name","panel":"basic","order":3},
            {"key":"full_name","label":"Full Name","panel":"basic","order":4,"readonly":true},
            {"key":"region","label":"Region","type":"select","is_custom":true,"panel":"address","order":1,"required":true,
             "options":[{"id":1,"name":"North"},{"id":2,"name":"South"}]},
            {"key":"zone","label":"Zone","type":"select","is_custom":true,"panel":"address","order":5},
            {"key":"street","label":"Street","type":"select","is_custom":true,"panel":"address","order":6},
            {"key":"contact_status_id","label":"Status","type":"select","panel":"classification","order":9},
            {"key":"seats","label":"Seats","type":"number","panel":"classification","order":10},
            {"key":"birth_date","label":"Birth","type":"date","panel":"classification","order":11}],
          "rules":[{"field":"zone","when_field":"region","conditions":[{"value":"1","options":[{"id":"a","name":"A"}]}]},
                   {"field":"street","when_field":"zone","conditions":[{"value":"a","options":[{"id":"s","name":"S"}]}]},
                   {"field":"notes","when_field":"street","conditions":[]},
                   {"field":"zone","when_field":"notes","conditions":[]}]}})");
        int saved = 0;
        WindowsAddContactPage page([] {}, [&saved] { ++saved; });
        // Stands in for the calendar dialog, which would otherwise wait for a person. It returns 5
        // March 1990 whatever dates it is given.
        page.setDatePicker([](QWidget *, QDate, QDate, QDate) { return std::optional<QDate>(QDate(1990, 3, 5)); });
        // The widths 901 and 900 mark the exact limit: one pixel above 900 gives two columns, 900
        // itself gives one.
        page.resize(901, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY_WITH_TIMEOUT(page.formView(), networkWaitMs);
        RecordFormView *form = page.formView();
        QTRY_COMPARE(form->columnCount(), 2);
        // Panels are dealt out in turn: address left, basic right, classification left, extra
        // right. In a single column they read in that same sequence.
        QCOMPARE(form->panelColumns(), (QList<QStringList>{{"address", "classification"}, {"basic", "extra"}}));
        page.resize(900, 800);
        QTRY_COMPARE(form->columnCount(), 1);
        QCOMPARE(form->panelColumns(), (QList<QStringList>{{"address", "basic", "classification", "extra"}}));

        // Looks the input up each time, because a field can change its kind when its choices come
        // or go. The cast gives null for an input that is not a select, and the checks with
        // !select(...) rest on that.
        auto select = [&](const char *key) {
            return qobject_cast<CrmSelectInput *>(form->inputFor(QString::fromLatin1(key)));
        };
        // Messages per field; nothing is sent. A required select is checked, yet carries no mark.
        click(page.saveButton());
        // The message is built from the field's label, "Region", and not from its key.
        QTRY_COMPARE(select("region")->message(), QStringLiteral("Region is required"));
        QCOMPARE(qobject_cast<CrmTextInput *>(form->inputFor(QStringLiteral("first_name")))->message(),
                 QStringLiteral("First Name is required"));
        QVERIFY(
            !select("region")->findChild<QLabel *>(QStringLiteral("crmCaption"))->text().contains(QLatin1String("*")));

        // A dependent select offers nothing until its parent is chosen; the fallback statuses fill "Status".
        QVERIFY(!select("zone")); // no choices yet: a numeric text input
        QCOMPARE(select("contact_status_id")->itemTexts(), (QStringList{"Won", "New", "Qualified"}));
        // North has id 1, which meets the rule's value "1" and gives zone the choice A. A has id
        // "a", which in turn gives street the choice S.
        QVERIFY(select("region")->pick(QStringLiteral("North")));
        QTRY_VERIFY(select("zone"));
        QVERIFY(select("zone")->pick(QStringLiteral("A")));
        QTRY_VERIFY(select("street"));
        // street → notes → zone → street is a cycle: the clearing visits each field once and ends.
        QVERIFY(select("street")->pick(QStringLiteral("S")));
        // Region is still North, so zone remains a select and keeps offering A; only its chosen
        // value has been cleared.
        QTRY_VERIFY(select("zone") && select("zone")->currentText().isEmpty());
        QVERIFY(!select("street")); // its parent was cleared: no choices again
        QVERIFY(select("zone")->pick(QStringLiteral("A")));
        QTRY_VERIFY(select("street"));
        QVERIFY(select("street")->pick(QStringLiteral("S")));
        // South has id 2 and no condition in the rules, so zone loses its choices, and street
        // loses its own along with them.
        QVERIFY(select("region")->pick(QStringLiteral("South"))); // the child and the grandchild go
        QTRY_VERIFY(!select("zone") && !select("street"));
        QCOMPARE(select("region")->currentText(), QStringLiteral("South"));

        // The spaces around the name are typed on purpose: the body must carry "Rana" without
        // them.
        QTest::keyClicks(qobject_cast<CrmTextInput *>(form->inputFor(QStringLiteral("first_name")))->lineEdit(),
                         QStringLiteral(" Rana "));
        // Typed as text with a trailing zero, but sent as the number 12.5.
        QTest::keyClicks(qobject_cast<CrmTextInput *>(form->inputFor(QStringLiteral("seats")))->lineEdit(),
                         QStringLiteral("12.50"));
        QVERIFY(select("contact_status_id")->pick(QStringLiteral("Won")));
        QTRY_VERIFY(form->inputFor(QStringLiteral("birth_date")));
        click(qobject_cast<CrmDateInput *>(form->inputFor(QStringLiteral("birth_date")))->box());
        QCOMPARE(qobject_cast<CrmDateInput *>(form->inputFor(QStringLiteral("birth_date")))->text(),
                 QStringLiteral("1990-03-05"));
        click(page.saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, networkWaitMs);
        const auto &requests = crm_.server.requests();
        // Searched from the newest request backwards, because the server object keeps serving from
        // test to test and may hold earlier creates.
        const auto create = std::find_if(requests.rbegin(), requests.rend(), [](const auto &r) {
            return r.target.startsWith(QLatin1String("/api/contacts/create"));
        });
        QVERIFY(create != requests.rend());
        // Json keeps the order of its keys, so this comparison fixes the order as well as the
        // values. The custom choice region goes out as the text "2", the status as the number 7.
        // The read-only full_name is put together from the names, and fields left empty, such as
        // last_name and notes, are not sent.
        QCOMPARE(QString::fromStdString(Json::parse(create->body.toStdString()).dump()),
                 QStringLiteral(R"({"first_name":"Rana","region":"2","contact_status_id":7,"seats":12.5,)"
                                R"("birth_date":"1990-03-05","full_name":"Rana"})"));
        // The success flag stays set through later answers: onSaved ran once.
        await(page.cubit()->fetchContactStatuses());
        QCOMPARE(saved, 1);
    }

    // Covers two places where a refusal can surface: the error view when the field descriptions
    // fail to load, and the floating bar when the save fails.
    void failuresWithoutTextStillShow() {
        crm_.fault(QStringLiteral("/api/contacts/fields"), 422, R"({"errors":[]})");
        WindowsAddContactPage failing([] {}, [] {});
        failing.show();
        QTRY_VERIFY_WITH_TIMEOUT(failing.findChild<QWidget *>(QStringLiteral("errorView")), networkWaitMs);
        // A refusal whose body has no message says which status came back.
        QCOMPARE(failing.findChild<QLabel *>(QStringLiteral("errorDetail"))->text(),
                 QStringLiteral("Request failed with status: 422"));

        // A fresh page loads its form normally, as the first one used up the fault.
        WindowsAddContactPage page([] {}, [] {});
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.formView(), networkWaitMs);
        QTest::keyClicks(
            qobject_cast<CrmTextInput *>(page.formView()->inputFor(QStringLiteral("first_name")))->lineEdit(),
            QStringLiteral("Quiet"));
        QTest::keyClicks(qobject_cast<CrmTextInput *>(page.formView()->inputFor(QStringLiteral("email")))->lineEdit(),
                         QStringLiteral("q@example.test"));
        crm_.fault(QStringLiteral("/api/contacts/create"), 422, R"({"errors":[]})");
        click(page.saveButton());
        // Looked up inside the condition so that it is repeated on each try; the null test comes
        // first because the bar may not exist yet.
        QTRY_VERIFY_WITH_TIMEOUT(page.window()->findChild<CrmFloatingBar *>() &&
                                     page.window()->findChild<CrmFloatingBar *>()->isShowingBar(),
                                 networkWaitMs);
        QCOMPARE(page.window()->findChild<CrmFloatingBar *>()->text(),
                 QStringLiteral("Request failed with status: 422"));
    }

    // The edit page starts from a list row that differs from the stored contact (stale, partial); the form
    // shows the stored contact, and the update carries exactly what the agent changed.
    void editPageSendsWhatTheAgentChanged_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("edits");    // input name → text ("" empties it), or a choice's text
        QTest::addColumn<QString>("expected"); // the body the server received
        // The e-mail differs from the stored one. If the page compared against this row instead of
        // the stored contact, the address would show up as a change in the body.
        const QString stale = R"({"id":103,"first_name":"Layla","last_name":"Saeed","email":"old@example.test"})";
        QTest::newRow("stale row, only the notes edited") << stale << R"({"notes":"Called back"})"
                                                          << R"({"notes":"Called back"})";
        // Fields missing from the row must not be taken for fields the agent emptied, so the
        // expected body is an empty object.
        QTest::newRow("partial row, nothing edited") << R"({"id":103})"
                                                     << R"({})"
                                                     << R"({})";
        // An emptied value is sent as null, not as an empty text and not left out.
        QTest::newRow("a shown value emptied is cleared") << stale << R"({"city":""})"
                                                          << R"({"city":null})";
        // Changing one name also sends the full name. The row has no first name, so the "Layla" in
        // "Layla Haddad" can only come from the stored contact.
        QTest::newRow("a renamed contact sends its names") << R"({"id":103,"last_name":"Old"})"
                                                           << R"({"last_name":"Haddad"})"
                                                           << R"({"last_name":"Haddad","full_name":"Layla Haddad"})";
        // The "custom:" prefix belongs to the input's name on the page; the body uses the bare
        // key, even though the stored value sits inside custom_fields.
        QTest::newRow("a custom value kept in custom_fields emptied is cleared") << stale << R"({"custom:vip_note":""})"
                                                                                 << R"({"vip_note":null})";
        // A custom choice is sent as the text "1", while the built-in source in the next row is
        // sent as the number 1.
        QTest::newRow("a custom choice changed") << stale << R"({"custom:region":"North"})"
                                                 << R"({"region":"1"})";
        QTest::newRow("a stored choice no list offers, replaced") << stale << R"({"contact_source_id":"Web"})"
                                                                  << R"({"contact_source_id":1})";
    }
    void editPageSendsWhatTheAgentChanged() {
        QFETCH(QString, row);
        QFETCH(QString, edits);
        QFETCH(QString, expected);
        // The stored contact as the page will load it. Besides plain values it holds two choices
        // missing from their option lists: source 7, for which the contact carries a name, and
        // tier "legacy", which has none.
        crm_.fault(QStringLiteral("/api/contacts/get/103"), 200, R"({"status":true,"data":{
            "contact":{"id":103,"first_name":"Layla","last_name":"Saeed","email":"layla.saeed@example.test",
                       "notes":"Prefers mornings","city":"Dubai","birth_date":"1990-07-04T00:00:00+03:00",
                       "contact_status_id":2,"region":"2","custom_fields":{"vip_note":"Gold"},
                       "contact_source_id":7,"contact_source":{"id":7,"name":"Fair 2019"},"tier":"legacy"},
            "fields":[{"key":"first_name","label":"First Name"},{"key":"last_name","label":"Last Name"},
                      {"key":"full_name"},{"key":"email","label":"Email","validation":["email"]},{"key":"notes"},
                      {"key":"city"},{"key":"birth_date"},{"key":"contact_status_id"},
                      {"key":"vip_note","label":"VIP note","type":"text","is_custom":true},
                      {"key":"region","label":"Region","type":"select","is_custom":true,
                       "options":[{"id":1,"name":"North"},{"id":2,"name":"South"}]},
                      {"key":"contact_source_id","label":"Source","required":true,"options":[{"id":1,"name":"Web"}]},
                      {"key":"tier","label":"Tier","type":"select","is_custom":true,"required":true,
                       "options":[{"id":"gold","name":"Gold"}]}],
            "rules":[]}})");
        int saved = 0;
        WindowsEditContactPage page(
            Contact::fromJson(Json::parse(row.toStdString())), [] {}, [&saved] { ++saved; });
        page.resize(1100, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY_WITH_TIMEOUT(page.updateButton(), networkWaitMs);
        // The boxes show the stored contact, not the row.
        QCOMPARE(qobject_cast<CrmTextInput *>(page.inputFor(QStringLiteral("email")))->text(),
                 QStringLiteral("layla.saeed@example.test"));
        QCOMPARE(qobject_cast<CrmTextInput *>(page.inputFor(QStringLiteral("notes")))->text(),
                 QStringLiteral("Prefers mornings"));
        QCOMPARE(qobject_cast<CrmTextInput *>(page.inputFor(QStringLiteral("custom:vip_note")))->text(),
                 QStringLiteral("Gold"));
        // The stored time is midnight at +03:00, which is 21:00 on 3 July in UTC. Showing the 4th
        // means that the date is taken as written and not shifted between time zones.
        QCOMPARE(qobject_cast<CrmDateInput *>(page.inputFor(QStringLiteral("birth_date")))->text(),
                 QStringLiteral("4/7/1990"));
        // Stored choices the lists lack stay on offer and selected: by the contact's own name, or as they read.
        QCOMPARE(qobject_cast<CrmSelectInput *>(page.inputFor(QStringLiteral("contact_source_id")))->currentText(),
                 QStringLiteral("Fair 2019"));
        QCOMPARE(qobject_cast<CrmSelectInput *>(page.inputFor(QStringLiteral("custom:tier")))->currentText(),
                 QStringLiteral("legacy"));

        const Json edited = Json::parse(edits.toStdString());
        // Applies the edits the way an agent would: a choice is picked by its visible text, other
        // values are typed.
        for (const auto &[key, value] : edited.items()) {
            QWidget *input = page.inputFor(QString::fromStdString(key));
            // Names the key in the failure message, as the same loop serves all the data rows.
            QVERIFY2(input, key.c_str());
            const QString text = QString::fromStdString(value.get<std::string>());
            if (auto *select = qobject_cast<CrmSelectInput *>(input)) {
                QVERIFY(select->pick(text));
            } else if (auto *box = qobject_cast<CrmTextInput *>(input); box && box->lineEdit()) {
                // Select all and Delete, so that an empty text really empties the box; keyClicks()
                // with nothing to type would leave the old value. Real keys also emit textEdited,
                // which setText() does not.
                box->lineEdit()->selectAll();
                QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
                QTest::keyClicks(box->lineEdit(), text);
            } else {
                // A text input has either a single-line or a multi-line editor. This also stops
                // the test if the input is neither a select nor a text input, before the pointer
                // is used.
                QVERIFY(box && box->textEdit());
                box->textEdit()->selectAll();
                QTest::keyClick(box->textEdit(), Qt::Key_Delete);
                QTest::keyClicks(box->textEdit(), text);
            }
        }
        const quint64 before = crm_.mark();
        // A double click and one more click before the answer is in: an impatient agent must still
        // cause a single update and a single onSaved.
        QTest::mouseDClick(page.updateButton(), Qt::LeftButton);
        click(page.updateButton());
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, networkWaitMs);
        // Holds for the row without edits too: the page still sends its update, with an empty
        // object as the body.
        QCOMPARE(crm_.loadsSince(before, QStringLiteral("/api/contacts/update/103")), 1);
        const auto &requests = crm_.server.requests();
        const auto update = std::find_if(requests.rbegin(), requests.rend(), [](const auto &r) {
            return r.target.startsWith(QLatin1String("/api/contacts/update/103"));
        });
        // nlohmann::json sorts its keys, so unlike the check on the add page this one ignores
        // their order and compares only names and values.
        QCOMPARE(QString::fromStdString(nlohmann::json::parse(update->body.toStdString()).dump()),
                 QString::fromStdString(nlohmann::json::parse(expected.toStdString()).dump()));
    }

    // Until the stored contact has loaded there is no form to save; a failed load says so and offers Retry,
    // and a refused update still ends visibly.
    void editPageWaitsForTheStoredContact() {
        crm_.fault(QStringLiteral("/api/contacts/get/103"), 500, R"({"message":"Server busy"})");
        // The row's first name differs from the one the server holds, so the last check can tell
        // which of the two the form shows.
        WindowsEditContactPage page(
            Contact::fromJson(Json::parse(R"({"id":103,"first_name":"Layla"})")), [] {}, [] {});
        page.resize(1100, 900);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.findChild<QWidget *>(QStringLiteral("errorView")), networkWaitMs);
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("errorDetail"))->text(), QStringLiteral("Server busy"));
        // The update button comes with the form, which is why other tests wait for it as the sign
        // that the contact has loaded.
        QVERIFY(!page.updateButton());

        QSignalSpy states(page.cubit(), &CubitBase::stateChanged);
        // Called on the cubit directly, as the page offers no button to click yet. Even then the
        // call must finish with a reason and not leave the state busy.
        await(page.cubit()->updateContactWithData(103, Json::object()));
        QCOMPARE(states.size(), 2); // busy, then settled with the reason
        QCOMPARE(page.cubit()->state().updateContactError, AddContactCubit::contactNotLoadedText);

        // The 500 answered one request only, so this second load gets the server's own contact
        // 103.
        click(page.findChild<QWidget *>(QStringLiteral("retryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(page.updateButton(), networkWaitMs);
        // The stored contact, not the row's "Layla".
        QCOMPARE(qobject_cast<CrmTextInput *>(page.inputFor(QStringLiteral("first_name")))->text(),
                 QStringLiteral("Sara"));
    }

    // A phone or an e-mail field reads left to right in both languages, yet shows its icon on the side where the
    // form's other fields show theirs: the page's start.
    void addressFieldsKeepThePagesSide_data() {
        QTest::addColumn<bool>("arabic");
        QTest::newRow("en") << false;
        QTest::newRow("ar") << true;
    }
    void addressFieldsKeepThePagesSide() {
        QFETCH(bool, arabic);
        // Set before the widgets are built, so they are laid out in this direction from the start.
        QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // The direction belongs to the whole application. The guard restores it even when a failed
        // check returns early, so later tests do not run mirrored.
        const auto back = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        const Contact row = Contact::fromJson(Json::parse(R"({"id":105,"first_name":"Omar","last_name":"Farouk",
            "email":"omar@example.test","phone":"+971501001111","contact_status_id":2})"));
        QWidget window;
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        auto *edit = new WindowsEditContactPage(
            row, [] {}, [] {}, &window);
        window.layout()->addWidget(edit);
        window.resize(1280, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(edit->updateButton(), networkWaitMs);
        const auto field = [edit](const char *key) {
            // More than one widget may carry the same name, so the first with a visible line edit
            // is taken. The result is null while none is on screen, hence the wait that follows.
            for (QWidget *input : edit->findChildren<QWidget *>(QStringLiteral("input:") + QLatin1String(key)))
                if (auto *line = input->findChild<QLineEdit *>(); line && line->isVisible())
                    return line;
            return static_cast<QLineEdit *>(nullptr);
        };
        QTRY_VERIFY_WITH_TIMEOUT(field("phone") && field("email") && field("first_name"), networkWaitMs);
        QLineEdit *phone = field("phone");
        QLineEdit *email = field("email");
        QLineEdit *name = field("first_name");
        const int pageStart = arabic ? 1 : -1;
        // The name field serves as the reference for the page's side; the phone and the e-mail
        // then have to agree with it.
        QCOMPARE(iconSide(name), pageStart);
        QCOMPARE(iconSide(phone), pageStart);
        QCOMPARE(iconSide(email), pageStart);

        phone->clear();
        phone->setFocus();
        // Spaces and a leading plus have no firm direction of their own. Laid out right to left,
        // this number would appear as "100 50 971+", which is what the check below rules out.
        QTest::keyClicks(phone, QStringLiteral("+971 50 100"));
        // The field must keep the spaces as typed, with no reformatting along the way.
        QCOMPARE(phone->text(), QStringLiteral("+971 50 100"));
        QVERIFY(readsLeftToRight(phone));
        email->clear();
        QTest::keyClicks(email, QStringLiteral("sara.1@example.test"));
        QVERIFY(readsLeftToRight(email));
    }

    // Pictures of every screen in both themes and directions, for a person to look at; only when
    // KIVORA_CONTACTS_SHOTS names a folder.
    void renderScreens() {
        const QString folder = qEnvironmentVariable("KIVORA_CONTACTS_SHOTS");
        // QSKIP leaves the function and reports it as skipped, so an ordinary run opens no windows
        // here and writes no files.
        if (folder.isEmpty())
            QSKIP("KIVORA_CONTACTS_SHOTS is not set");
        QDir().mkpath(folder);
        const Contact row = Contact::fromJson(Json::parse(R"({"id":105,"first_name":"Omar","last_name":"Farouk",
            "email":"omar@example.test","phone":"+971501001111","birth_date":"1990-05-03","contact_status_id":2})"));
        // Two themes times two directions give four rounds of four pictures, 16 files in all.
        for (const bool dark : {false, true}) {
            for (const bool arabic : {false, true}) {
                ThemeData theme = dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme();
                if (arabic)
                    theme = theme.withFontFamily(TAppTheme::arabicFontFamily);
                // Theme and direction are switched before the windows are built, so each picture
                // shows widgets created under those settings.
                ThemeApplier::apply(theme);
                QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
                // Joined to the screen's name in save(), for example section-table-dark-ar.png.
                const QString suffix = QStringLiteral("%1-%2.png").arg(dark ? "dark" : "light", arabic ? "ar" : "en");
                // A picture that cannot be written fails the test, but QVERIFY leaves only this
                // lambda, so the remaining pictures are still taken.
                auto save = [&](QWidget *widget, const QString &name) {
                    QVERIFY(widget->grab().save(QDir(folder).filePath(name + QLatin1Char('-') + suffix)));
                };
                {
                    // The block ends this window before the next one opens, and with it the add
                    // page shown inside it.
                    ContactsWindow workspace({1280, 820});
                    workspace.window.setAutoFillBackground(true);
                    QTRY_VERIFY_WITH_TIMEOUT(workspace.find<ContactTableView>(), networkWaitMs);
                    // Gives pending layout and paint events time to run before the picture is
                    // taken.
                    QTest::qWait(50);
                    save(&workspace.window, QStringLiteral("section-table"));
                    click(workspace.view->findChild<QWidget *>(QStringLiteral("gridToggle")));
                    QTest::qWait(50);
                    save(&workspace.window, QStringLiteral("section-grid"));
                    click(workspace.view->findChild<QWidget *>(QStringLiteral("addContactButton")));
                    auto *add = qobject_cast<WindowsAddContactPage *>(workspace.view->inlinePage());
                    QTRY_VERIFY_WITH_TIMEOUT(add->formView(), networkWaitMs);
                    // Saving the untouched form makes the messages for required fields appear, so
                    // the picture shows them as well.
                    click(add->saveButton());
                    QTest::qWait(50);
                    save(&workspace.window, QStringLiteral("add-contact"));
                }
                {
                    QWidget window;
                    window.setAutoFillBackground(true);
                    (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
                    auto *edit = new WindowsEditContactPage(
                        row, [] {}, [] {}, &window);
                    window.layout()->addWidget(edit);
                    window.resize(1280, 900);
                    window.show();
                    QTRY_VERIFY_WITH_TIMEOUT(edit->updateButton(), networkWaitMs);
                    QTest::qWait(50);
                    save(&window, QStringLiteral("edit-contact"));
                }
            }
        }
        // The theme is otherwise applied only once, in initTestCase(), so what follows needs the
        // light theme and the left-to-right direction put back here.
        ThemeApplier::apply(TAppTheme::lightTheme());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

// Creates the QApplication that the widgets need and runs the private slots as tests. The
// generated .moc has to be included after the class, because a class with Q_OBJECT defined in a
// .cpp file has no header for moc to work from.
QTEST_MAIN(ContactsScreensTest)
#include "test_contacts_screens.moc"
