#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_list_views.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "core/app/app_environment.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "integration/crm_data/crm_test_server.h"

#include "support/screen_test.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
    BottomNavigationCubit *permissions = nullptr;
    WindowsTicketsView *view = nullptr;

    explicit TicketsWindow(QSize size = {1280, 820}) {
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
    QString barText() const { return view->messageBar()->isShowingBar() ? view->messageBar()->text() : QString(); }
    TicketFormPage *page() const { return qobject_cast<TicketFormPage *>(view->inlinePage()); }
};

bool formLoaded(TicketFormPage *page) {
    const AddTicketState &state = page->cubit()->state();
    return !state.isLoadingTicketFields && !state.isLoadingStatuses && !state.isLoadingIndustries &&
           !state.isLoadingSource && !state.isLoadingLanguages && !state.isLoadingOwners && state.leadOwners;
}

QString messageOf(TicketFormPage *page, Control control) {
    if (auto *text = dynamic_cast<CrmTextInput *>(page->input(control)))
        return text->message();
    if (auto *select = dynamic_cast<CrmSelectInput *>(page->input(control)))
        return select->message();
    return QStringLiteral("<no input>");
}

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

    void grant(const QStringList &names) {
        DevJson list = DevJson::array();
        for (const QString &name : names)
            list.push_back(name.toStdString());
        crm_.server.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), list);
    }
    Json lastBody(const QString &prefix) const {
        for (auto it = crm_.server.requests().crbegin(); it != crm_.server.requests().crend(); ++it)
            if (it->target.startsWith(prefix))
                return Json::parse(it->body.toStdString());
        return Json();
    }
    void ownersWithDashes() {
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
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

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
        click(workspace.view->findChild<QWidget *>(QStringLiteral("boardToggle")));
        auto *board = workspace.find<TicketBoardView>();
        QVERIFY(board);
        using C = ticket_display::KanbanColumn;
        QCOMPARE(board->countText(C::open).toInt() + board->countText(C::waitingForResponse).toInt() +
                     board->countText(C::closed).toInt(),
                 20);
        QCOMPARE(board->cardIds(C::waitingForResponse).constFirst(), QStringLiteral("#103"));
        QCOMPARE(board->cardIds(C::closed).constFirst(), QStringLiteral("#104"));
    }

    // Rows that leave the table without a scroll bar load the next page by themselves.
    void shortRowsStillPage() {
        TicketsWindow workspace({1280, 2400});
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->countLabel()->text(), QStringLiteral("25 tickets found"),
                                  networkWaitMs);
        QVERIFY(!workspace.view->cubit()->state().hasMoreData);
    }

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

    void refusedDeleteShowsServerMessage() {
        TicketsWindow workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
        crm_.fault(QStringLiteral("/api/tickets/delete/102"), 200, R"({"status":false,"message":"Ticket is locked"})");
        QWidget *row = workspace.find<TicketTableView>()->rowWidget(1);
        click(row->findChild<QWidget *>(QStringLiteral("deleteTicketButton")));
        ConfirmDeleteDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = workspace.window.findChild<ConfirmDeleteDialog *>()));
        click(dialog->deleteButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Ticket is locked"), networkWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(workspace.view->countLabel()->text(), QStringLiteral("20 tickets found"),
                                  networkWaitMs);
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
        QVERIFY(captionOf(page, Control::name).startsWith(nameCaption.chopped(2)));
        page->setDatePicker([](QWidget *, QDate initial, QDate first, QDate last) -> std::optional<QDate> {
            if (first != QDate::currentDate() || last != QDate(2100, 1, 1) || initial != first.addDays(7))
                return std::nullopt;
            return QDate(2026, 3, 9);
        });

        click(page->submitButton());
        QCOMPARE(messageOf(page, Control::name), nameMessage);
        const int creates = int(crm_.targets(QStringLiteral("/api/tickets/create")).size());

        auto *name = dynamic_cast<CrmTextInput *>(page->input(Control::name));
        name->lineEdit()->setFocus();
        QTest::keyClicks(name->lineEdit(), QStringLiteral("  Headset broken  "));
        QVERIFY(dynamic_cast<CrmSelectInput *>(page->input(Control::status))->pick(QStringLiteral("Resolved")));
        auto *owner = dynamic_cast<CrmSelectInput *>(page->input(Control::owner));
        QVERIFY(owner->itemTexts().contains(QStringLiteral("Groups")));
        QVERIFY(owner->pick(QStringLiteral("    Sales")));
        page->pickDueDate();
        auto *description = dynamic_cast<CrmTextInput *>(page->input(Control::description));
        description->textEdit()->setFocus();
        QTest::keyClicks(description->textEdit(), QStringLiteral("   "));
        click(page->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Ticket created successfully!"), networkWaitMs);
        QCOMPARE(int(crm_.targets(QStringLiteral("/api/tickets/create")).size()), creates + 1);
        const Json body = lastBody(QStringLiteral("/api/tickets/create"));
        const Json expected = Json{{"name", "Headset broken"},
                                   {"due_date", "2026-03-09"},
                                   {"owned_by", "group-7"},
                                   {"ticket_owner_id", 7},
                                   {"ticket_status_id", 4}};
        QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(expected.dump()));
        QTRY_COMPARE(workspace.view->mode(), WindowsTicketsView::PageMode::list);
    }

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
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("ticketCreatedText"))->text(),
                 QStringLiteral("Jan 02, 2026"));
        // Ticket 102 is owned by user 11, which the look-up knows as "user-11".
        QTRY_COMPARE(dynamic_cast<CrmSelectInput *>(page->input(Control::owner))->currentText(),
                     QStringLiteral("    Amira Haddad"));
        QCOMPARE(dynamic_cast<CrmDateInput *>(page->input(Control::dueDate))->text(), QStringLiteral("Feb 02, 2026"));

        auto *description = dynamic_cast<CrmTextInput *>(page->input(Control::description));
        description->textEdit()->selectAll();
        description->textEdit()->setFocus();
        QTest::keyClick(description->textEdit(), Qt::Key_Delete);
        click(page->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barText(), QStringLiteral("Ticket updated successfully!"), networkWaitMs);
        const Json body = lastBody(QStringLiteral("/api/tickets/update/102"));
        QCOMPARE(body["due_date"], Json("2026-02-02"));
        QCOMPARE(body["owned_by"], Json("user-11"));
        QCOMPARE(body["ticket_owner_id"], Json(11));
        QVERIFY(body.contains("description") && body["description"].is_null());
        QCOMPARE(body["ticket_status_id"], Json(2));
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
                ThemeApplier::apply(theme);
                QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
                const QString suffix = QStringLiteral("%1-%2.png").arg(dark ? "dark" : "light", arabic ? "ar" : "en");
                auto save = [&](QWidget *widget, const QString &name) {
                    QVERIFY(widget->grab().save(QDir(folder).filePath(name + QLatin1Char('-') + suffix)));
                };
                TicketsWindow workspace({1280, 820});
                QTRY_VERIFY_WITH_TIMEOUT(workspace.find<TicketTableView>(), networkWaitMs);
                QTest::qWait(700);
                save(&workspace.window, QStringLiteral("section-table"));
                click(workspace.view->findChild<QWidget *>(QStringLiteral("boardToggle")));
                QTest::qWait(50);
                save(&workspace.window, QStringLiteral("section-board"));
                click(workspace.view->findChild<QWidget *>(QStringLiteral("tableToggle")));
                click(workspace.view->findChild<QWidget *>(QStringLiteral("newTicketButton")));
                QTRY_VERIFY_WITH_TIMEOUT(formLoaded(workspace.page()), networkWaitMs);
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
        ThemeApplier::apply(TAppTheme::lightTheme());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

QTEST_MAIN(TicketsScreensTest)
#include "test_tickets_screens.moc"
