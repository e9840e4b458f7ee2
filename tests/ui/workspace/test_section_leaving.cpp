#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_form_page.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/windows_call_logs_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_add_contact_page.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_edit_contact_page.h"
#include "Features/crm_features/leads_features/presentation/desktop/lead_form_page_frame.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"
#include "Features/crm_features/missed_display/presentation/windows/windows_missed_calls_view.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/layout_screen.h"
#include "Features/layout/presentation/navigation_rail.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/message_bar_area.h"
#include "integration/crm_data/crm_test_server.h"

#include "support/fake_clock.h"
#include "support/screen_test.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <QtTest>

using server_test::await;

namespace {

using screen_test::click;
using screen_test::networkWaitMs;

// The call-log form the server describes here: a subject the agent can change, on a stored call log.
DevJson leavingCallLogForm() {
    return DevJson::parse(R"({"fields":[
        {"key":"phone_number","label":"Phone","type":"tel","required":true},
        {"key":"direction","label":"Direction","type":"SELECT","required":true,
         "options":[{"id":"in","name":"Inbound"},{"id":"out","name":"Outbound"}]},
        {"key":"call_date","label":"Call Date","type":"datetime","required":true},
        {"key":"subject","label":"Subject","type":"text","required":true},
        {"key":"reference","label":"Reference","type":"text","required":true,"readOnly":true},
        {"key":"notes","label":"Notes","type":"textarea"}],
        "field_map":{},"rules":[]})");
}

DevJson leavingCallLogRows() {
    return DevJson::parse(R"([{"id":802,"phone_number":"+971501230000","direction":"out","status":"Answered",
        "call_date":"2025-03-04 10:15","subject":"Renewal","reference":"R-1"}])");
}

// A page of the workspace's sections, as a row names it: "lead add", "ticket edit", "call log add" and so on.
struct LeavingPageKind {
    DashboardSection section = DashboardSection::leads;
    DashboardSection destination = DashboardSection::contacts; // where the agent goes from it
    bool edit = false;
    QString writePath; // the update an edit page sends
    QString discardTitle;
    QString discardText;

    static LeavingPageKind of(const QString &name) {
        LeavingPageKind kind;
        kind.edit = name.endsWith(QLatin1String(" edit"));
        if (name.startsWith(QLatin1String("lead"))) {
            kind.section = DashboardSection::leads;
            kind.discardTitle = QStringLiteral("Discard Lead");
            kind.discardText = QStringLiteral("Discard the lead you are writing?");
        } else if (name.startsWith(QLatin1String("ticket"))) {
            kind.section = DashboardSection::tickets;
            kind.writePath = QStringLiteral("/api/tickets/update/102");
            kind.discardTitle = QStringLiteral("Discard Ticket");
            kind.discardText = QStringLiteral("Discard the ticket you are writing?");
        } else if (name.startsWith(QLatin1String("contact"))) {
            kind.section = DashboardSection::contacts;
            kind.destination = DashboardSection::leads;
            kind.discardTitle = QStringLiteral("Discard Contact");
            kind.discardText = QStringLiteral("Discard the contact you are writing?");
        } else {
            kind.section = DashboardSection::callLogs;
            kind.writePath = QStringLiteral("/api/calllogs/update/802");
            kind.discardTitle = QStringLiteral("Discard Call Log");
            kind.discardText = QStringLiteral("Discard the call log you are writing?");
        }
        return kind;
    }
};

// The application's window showing "/home" for the signed-in agent.
struct LeavingWindow {
    QWidget window;
    LayoutScreen *screen = nullptr;

    LeavingWindow() {
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        screen = new LayoutScreen(&window);
        window.layout()->addWidget(screen);
        window.resize(1920, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Function keys are the window's shortcuts: they fire in the active window, as the agent's is.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(QTest::qWaitFor([this] { return layout(); }, networkWaitMs));
    }

    DashboardLayoutScreen *dashboard() const { return qobject_cast<DashboardLayoutScreen *>(screen->content()); }
    DesktopLayout *layout() const { return dashboard() ? dashboard()->desktopLayout() : nullptr; }
    SectionContent *content() const { return layout()->content(); }
    DashboardSectionCubit *sections() const { return dashboard()->sections(); }
    ConfirmDeleteDialog *question() const {
        ConfirmDeleteDialog *dialog = ConfirmDeleteDialog::openOver(&window);
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    // The texts of the message bars on screen.
    QStringList barsShown() const {
        QStringList texts;
        for (MessageBarArea *bar : window.findChildren<MessageBarArea *>())
            if (bar->isVisible() && bar->isShowingBar())
                texts << bar->text();
        return texts;
    }
    // The sections whose rail entries are marked as the one shown.
    QStringList railMarks() const {
        QStringList marked;
        for (const NavItem *item : layout()->findChildren<NavItem *>())
            if (item->isSelected() && item->objectName().startsWith(QLatin1String("railEntry:")))
                marked << item->objectName().mid(QStringLiteral("railEntry:").size());
        return marked;
    }
    // The bars floating over the section area itself (not over the section's page), whatever section is shown.
    QList<MessageBarArea *> sectionAreaBars() const {
        QList<MessageBarArea *> bars;
        for (MessageBarArea *bar : content()->findChildren<MessageBarArea *>())
            if (bar->isVisible() && bar->isShowingBar() && !content()->page()->isAncestorOf(bar))
                bars << bar;
        return bars;
    }
    QString sectionAreaBar() const {
        const QList<MessageBarArea *> bars = sectionAreaBars();
        return bars.isEmpty() ? QString() : bars.constFirst()->text();
    }
};

// How a record is named once its page has gone, from the row's record column: "%1" stands for the first listed
// row's id or, for a lead, its name.
QString leavingRecord(const QString &record, const QString &firstId, const QString &firstLeadName) {
    if (!record.contains(QLatin1String("%1")))
        return record;
    return record.arg(record.startsWith(QLatin1String("Lead ")) ? firstStrongIsolated(firstLeadName) : firstId);
}

bool leavingTicketLoaded(TicketFormPage *page) {
    const AddTicketState &state = page->cubit()->state();
    return !state.isLoadingTicketFields && !state.isLoadingStatuses && !state.isLoadingIndustries &&
           !state.isLoadingSource && !state.isLoadingLanguages && !state.isLoadingOwners && state.leadOwners;
}

// The line the row's page changes: a lead's or a contact's first name, a ticket's name, a call log's subject.
QLineEdit *leavingChangedLine(QWidget *page) {
    CrmTextInput *input = nullptr;
    if (auto *addContact = qobject_cast<WindowsAddContactPage *>(page))
        input = addContact->formView()
                    ? qobject_cast<CrmTextInput *>(addContact->formView()->inputFor(QStringLiteral("first_name")))
                    : nullptr;
    else if (auto *editContact = qobject_cast<WindowsEditContactPage *>(page))
        input = qobject_cast<CrmTextInput *>(editContact->inputFor(QStringLiteral("first_name")));
    else if (auto *lead = qobject_cast<LeadFormPageFrame *>(page))
        input = lead->formView()
                    ? qobject_cast<CrmTextInput *>(lead->formView()->inputFor(QStringLiteral("first_name")))
                    : nullptr;
    else if (auto *ticket = qobject_cast<TicketFormPage *>(page))
        input = dynamic_cast<CrmTextInput *>(ticket->input(ticket_form::Control::name));
    else if (auto *callLog = qobject_cast<CallLogFormPage *>(page))
        input = callLog->formView()
                    ? qobject_cast<CrmTextInput *>(callLog->formView()->inputFor(QStringLiteral("subject")))
                    : nullptr;
    return input ? input->lineEdit() : nullptr;
}

// Runs a delete whose answer the test reads elsewhere.
QCoro::Task<void> leavingDelete(QCoro::Task<bool> deleting) { co_await std::move(deleting); }

CrmFilledButton *leavingSaveButton(QWidget *page) {
    if (auto *addContact = qobject_cast<WindowsAddContactPage *>(page))
        return addContact->saveButton();
    if (auto *editContact = qobject_cast<WindowsEditContactPage *>(page))
        return editContact->updateButton();
    if (auto *lead = qobject_cast<LeadFormPageFrame *>(page))
        return lead->saveButton();
    if (auto *ticket = qobject_cast<TicketFormPage *>(page))
        return ticket->submitButton();
    if (auto *callLog = qobject_cast<CallLogFormPage *>(page))
        return callLog->saveButton();
    return nullptr;
}

} // namespace

// Leaving a section from the rail or by a function key while its add or edit page is open: a changed page
// asks first and is kept as written on Cancel; a save still running is not asked about, and how it ended
// shows over the section area whatever section is shown; a section the rights take away goes without a
// question. Against the local server, in the running workspace.
class SectionLeavingTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;

    void grant(const QStringList &names) {
        DevJson list = DevJson::array();
        for (const QString &name : names)
            list.push_back(name.toStdString());
        crm_.server.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), list);
    }

    static QStringList allRights() {
        return {"crm",
                "contacts.browse",
                "contacts.create",
                "contacts.update",
                "leads.browse",
                "leads.create",
                "leads.update",
                "tickets.browse",
                "tickets.create",
                "tickets.update",
                "calllogs.browse",
                "calllogs.create",
                "calllogs.update"};
    }

    // A list's edit page for the first row it shows, or its add page; none when no row comes.
    template <class ListView>
    static QWidget *openFirstRowOrAddPage(ListView *list, bool edit) {
        if (edit) {
            if (!QTest::qWaitFor([list] { return !list->cubit()->state().filteredRows.isEmpty(); }, networkWaitMs))
                return nullptr;
            list->openEditPage(list->cubit()->state().filteredRows.constFirst());
        } else {
            list->openAddPage();
        }
        return list->inlinePage();
    }

    // Opens the row's page in its section, with its form on screen and every list it offers in.
    QWidget *openPage(LeavingWindow &workspace, const LeavingPageKind &kind) {
        if (!workspace.sections()->emit(kind.section))
            return nullptr;
        QWidget *view = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    view = workspace.content()->shownSection() == kind.section ? workspace.content()->page() : nullptr;
                    return view != nullptr;
                },
                networkWaitMs))
            return nullptr;
        QWidget *page = nullptr;
        if (auto *leads = qobject_cast<WindowsLeadsView *>(view)) {
            page = openFirstRowOrAddPage(leads, kind.edit);
        } else if (auto *tickets = qobject_cast<WindowsTicketsView *>(view)) {
            if (kind.edit) {
                std::optional<Ticket> stored;
                if (!QTest::qWaitFor(
                        [&] {
                            for (const Ticket &ticket : tickets->cubit()->state().filteredRows)
                                if (ticket.id() == 102)
                                    stored = ticket;
                            return stored.has_value();
                        },
                        networkWaitMs))
                    return nullptr;
                tickets->openEditPage(*stored);
            } else {
                tickets->openAddPage();
            }
            page = tickets->inlinePage();
            auto *form = qobject_cast<TicketFormPage *>(page);
            if (!form || !QTest::qWaitFor([form] { return leavingTicketLoaded(form); }, networkWaitMs))
                return nullptr;
        } else if (auto *contacts = qobject_cast<WindowsContactsView *>(view)) {
            page = openFirstRowOrAddPage(contacts, kind.edit);
        } else if (auto *callLogs = qobject_cast<WindowsCallLogsView *>(view)) {
            if (kind.edit)
                callLogs->openEditPage(CallLog::fromJson(DevJson{{"id", 802}}));
            else
                callLogs->openAddPage();
            page = callLogs->inlinePage();
        }
        // The form's header is laid out and shown a turn after the form is built: a click before then hits nothing.
        if (!page || !QTest::qWaitFor(
                         [page] {
                             return leavingChangedLine(page) && leavingSaveButton(page) &&
                                    leavingSaveButton(page)->isVisible();
                         },
                         networkWaitMs))
            return nullptr;
        return page;
    }

    // What the agent does to leave for to: a click on the rail's entry, or the function key bound to it.
    static void leave(LeavingWindow &workspace, const QString &via, DashboardSection to) {
        if (via == QLatin1String("rail")) {
            auto *entry =
                workspace.layout()->findChild<QAbstractButton *>(QStringLiteral("railEntry:") + sectionName(to));
            QVERIFY(entry && entry->isVisible());
            click(entry);
        } else {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClick(focus, to == DashboardSection::contacts ? Qt::Key_F2 : Qt::Key_F3);
        }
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
        grant(allRights());
        await(SharedPref::preferences().setString(QStringLiteral("facility_navigation_shortcuts"),
                                                  QStringLiteral(R"({"contacts": "F2", "leads": "F3"})")));
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), true));
        crm_.server.callLogStore().setRows(QStringLiteral("acme"), leavingCallLogRows());
        crm_.server.callLogStore().setForm(QStringLiteral("acme"), leavingCallLogForm());
        appModeNotifier().setValue(AppMode::dashboardOnly);
    }

    // A changed add or edit page asks "Discard …" before the rail or a function key takes the agent elsewhere.
    // Cancel keeps the section, the page and what was typed; Discard goes where the agent chose.
    void aChangedPageAsksBeforeTheSectionChanges_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("via");
        QTest::addColumn<bool>("discard");
        for (const char *page : {"lead add", "lead edit", "ticket add", "ticket edit", "call log add", "call log edit",
                                 "contact add", "contact edit"})
            for (const char *via : {"rail", "key"})
                QTest::addRow("%s, %s, kept", page, via)
                    << QString::fromLatin1(page) << QString::fromLatin1(via) << false;
        for (const char *page : {"lead edit", "ticket add", "call log edit", "contact edit"})
            QTest::addRow("%s, rail, discarded", page) << QString::fromLatin1(page) << QStringLiteral("rail") << true;
    }
    void aChangedPageAsksBeforeTheSectionChanges() {
        QFETCH(QString, page);
        QFETCH(QString, via);
        QFETCH(bool, discard);
        const LeavingPageKind kind = LeavingPageKind::of(page);
        LeavingWindow workspace;
        if (QTest::currentTestFailed())
            return;
        const QPointer<QWidget> form = openPage(workspace, kind);
        QVERIFY(form);
        const QPointer<QWidget> view = workspace.content()->page();
        QLineEdit *line = leavingChangedLine(form);
        line->setFocus(Qt::OtherFocusReason);
        line->end(false);
        QTest::keyClicks(line, QStringLiteral(" Typed"));
        const QString typed = line->text();

        leave(workspace, via, kind.destination);
        ConfirmDeleteDialog *question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((question = workspace.question()), networkWaitMs);
        QStringList texts;
        for (const QLabel *label : question->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(kind.discardTitle), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(kind.discardText), qPrintable(texts.join(u'|')));
        QCOMPARE(question->deleteButton()->text(), QStringLiteral("Discard"));
        QCOMPARE(workspace.content()->shownSection(), kind.section); // nothing changed while the agent is asked
        QCOMPARE(workspace.content()->page(), view.data());
        QCOMPARE(workspace.railMarks(), QStringList{sectionName(kind.section)});

        click(discard ? question->deleteButton() : question->cancelButton());
        QTRY_VERIFY(!ConfirmDeleteDialog::openOver(&workspace.window));
        if (discard) {
            QTRY_COMPARE(workspace.content()->shownSection(), kind.destination);
            QCOMPARE(workspace.sections()->state(), kind.destination);
            QTRY_VERIFY(!form);
            return;
        }
        QCOMPARE(workspace.sections()->state(), kind.section); // the rail shows where the agent still is
        QCOMPARE(workspace.content()->shownSection(), kind.section);
        QCOMPARE(workspace.content()->page(), view.data());
        QVERIFY(form && form->isVisible());
        QCOMPARE(leavingChangedLine(form)->text(), typed);
    }

    // A page opened and left as it showed goes without a question: the form's own filling is no change.
    void anUnchangedPageGoesWithoutAQuestion_data() {
        QTest::addColumn<QString>("page");
        for (const char *page : {"lead edit", "ticket edit", "call log edit", "contact add", "contact edit"})
            QTest::newRow(page) << QString::fromLatin1(page);
    }
    void anUnchangedPageGoesWithoutAQuestion() {
        QFETCH(QString, page);
        const LeavingPageKind kind = LeavingPageKind::of(page);
        LeavingWindow workspace;
        if (QTest::currentTestFailed())
            return;
        const QPointer<QWidget> form = openPage(workspace, kind);
        QVERIFY(form);
        leave(workspace, QStringLiteral("rail"), kind.destination);
        QTRY_COMPARE(workspace.content()->shownSection(), kind.destination);
        QVERIFY(!workspace.question());
        QTRY_VERIFY(!form);
    }

    // A page whose save still runs is not asked about: the section changes at once, and how the save ended (the
    // server's refusal, or the success) shows over the section area in the section the agent went to.
    void aSaveLeftRunningReportsOverTheSectionArea_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("via");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("refusal"); // the answer's body; none: the server's own answer
        QTest::addColumn<QString>("record");     // as the page named it
        QTest::addColumn<QString>("bar");
        const QByteArray unprocessable = R"({"message":"Name taken"})";
        const QString ticket = QStringLiteral("ticket edit");
        const QString lead = QStringLiteral("lead edit");
        const QString callLog = QStringLiteral("call log edit");
        const QString rail = QStringLiteral("rail");
        const QString key = QStringLiteral("key");
        const QString ticket102 = QStringLiteral("Ticket #102");
        QTest::newRow("ticket refused, rail") << ticket << rail << 422 << unprocessable << ticket102 << "Name taken";
        QTest::newRow("ticket refused, key") << ticket << key << 422 << unprocessable << ticket102 << "Name taken";
        QTest::newRow("ticket stored") << ticket << rail << 200 << QByteArray() << ticket102
                                       << "Ticket updated successfully!";
        // The lead pages say so of any refusal with a status that is not 2xx, here as when the page stays.
        QTest::newRow("lead refused") << lead << rail << 422 << unprocessable << "Lead %1"
                                      << "Unexpected error: Exception: Unexpected error occurred";
        QTest::newRow("lead stored") << lead << key << 200 << QByteArray() << "Lead %1"
                                     << "Lead updated successfully!";
        const QString contact = QStringLiteral("contact edit");
        QTest::newRow("contact refused") << contact << rail << 422 << unprocessable << "Contact #%1"
                                         << "Name taken";
        QTest::newRow("contact stored") << contact << key << 200 << QByteArray() << "Contact #%1"
                                        << "Contact updated successfully!";
        const QString callLog802 = QStringLiteral("Call Log #802");
        QTest::newRow("call log refused") << callLog << rail << 422 << unprocessable << callLog802 << "Name taken";
        QTest::newRow("call log stored") << callLog << key << 200 << QByteArray() << callLog802
                                         << "Call log updated successfully!";
    }
    void aSaveLeftRunningReportsOverTheSectionArea() {
        QFETCH(QString, page);
        QFETCH(QString, via);
        QFETCH(int, status);
        QFETCH(QByteArray, refusal);
        QFETCH(QString, record);
        QFETCH(QString, bar);
        const LeavingPageKind kind = LeavingPageKind::of(page);
        LeavingWindow workspace;
        if (QTest::currentTestFailed())
            return;
        const QPointer<QWidget> form = openPage(workspace, kind);
        QVERIFY(form);
        QString writePath = kind.writePath;
        if (kind.section == DashboardSection::leads) {
            auto *leads = qobject_cast<WindowsLeadsView *>(workspace.content()->page());
            const Lead &first = leads->cubit()->state().filteredRows.constFirst();
            writePath = QStringLiteral("/api/leads/update/%1").arg(*first.id());
            record = leavingRecord(record, QString(), first.fullName().value_or(QString()));
        } else if (kind.section == DashboardSection::contacts) {
            auto *contacts = qobject_cast<WindowsContactsView *>(workspace.content()->page());
            const int64_t id = *contacts->cubit()->state().filteredRows.constFirst().id();
            writePath = QStringLiteral("/api/contacts/update/%1").arg(id);
            record = leavingRecord(record, QString::number(id), QString());
        }
        // The outcome names the record the agent left, as its page did.
        bar = record + QStringLiteral(": ") + bar;
        QLineEdit *line = leavingChangedLine(form);
        line->setFocus(Qt::OtherFocusReason);
        line->end(false);
        QTest::keyClicks(line, QStringLiteral(" Left running"));
        // The answer comes after the agent has gone; a stored one is stored first.
        crm_.fault(writePath, status, refusal, false, 400, refusal.isEmpty());
        const quint64 mark = crm_.mark();
        click(leavingSaveButton(form));
        QTRY_VERIFY(leavingSaveButton(form)->isBusy());

        leave(workspace, via, kind.destination);
        QVERIFY(!workspace.question());
        QTRY_COMPARE(workspace.content()->shownSection(), kind.destination);
        QVERIFY(!workspace.question());
        QTRY_VERIFY(!form);
        QTRY_COMPARE_WITH_TIMEOUT(workspace.sectionAreaBar(), bar, networkWaitMs);
        QCOMPARE(workspace.barsShown(), QStringList{bar});
        QCOMPARE(crm_.targetsSince(mark, writePath).size(), 1);
        QCOMPARE(workspace.content()->shownSection(), kind.destination);
    }

    // A delete still running when the agent leaves the list: the section changes at once, and how the delete
    // ended (the server's refusal, or the success) shows over the section area in the section the agent went to.
    void aDeleteLeftRunningReportsOverTheSectionArea_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("record"); // the row deleted, named as its page would; a call list by its title
        QTest::addColumn<QString>("bar");
        QTest::newRow("lead refused") << "lead" << 403 << "Lead %1"
                                      << "Failed to delete lead: Not allowed";
        QTest::newRow("lead deleted") << "lead" << 200 << "Lead %1"
                                      << "Lead deleted successfully";
        QTest::newRow("contact refused") << "contact" << 403 << "Contact #%1"
                                         << "Failed to delete contact: Not allowed";
        QTest::newRow("ticket refused") << "ticket" << 403 << "Ticket #%1"
                                        << "Not allowed";
        QTest::newRow("ticket deleted") << "ticket" << 200 << "Ticket #%1"
                                        << "Ticket deleted successfully";
        QTest::newRow("call log refused") << "call log" << 403 << "Call Log #%1"
                                          << "Not allowed";
        QTest::newRow("call log deleted") << "call log" << 200 << "Call Log #%1"
                                          << "Call log deleted successfully";
        QTest::newRow("missed call mark refused") << "missed call" << 403 << "Missed Calls"
                                                  << "Failed to mark as done. Please try again.";
        QTest::newRow("missed call marked") << "missed call" << 200 << "Missed Calls"
                                            << "Marked as done";
    }
    void aDeleteLeftRunningReportsOverTheSectionArea() {
        QFETCH(QString, list);
        QFETCH(int, status);
        QFETCH(QString, record);
        QFETCH(QString, bar);
        LeavingPageKind kind = LeavingPageKind::of(list);
        if (list == QLatin1String("missed call"))
            kind.section = DashboardSection::missedCalls;
        grant(allRights() + QStringList{"leads.delete", "contacts.delete", "tickets.delete", "calllogs.delete",
                                        "reporting", "reporting.missied"});
        LeavingWindow workspace;
        if (QTest::currentTestFailed())
            return;
        QVERIFY(workspace.sections()->emit(kind.section));
        QTRY_COMPARE(workspace.content()->shownSection(), kind.section);
        const QPointer<QWidget> view = workspace.content()->page();
        // The write the row's button starts, and the path it goes to: a delete asks first, a mark does not.
        QString path;
        std::function<QCoro::Task<bool>(QString)> remove;
        std::optional<int64_t> id;
        const auto firstId = [](const auto *cubit) -> std::optional<int64_t> {
            if (cubit->state().filteredRows.isEmpty())
                return std::nullopt;
            return cubit->state().filteredRows.constFirst().id();
        };
        QString leadName;
        if (auto *leads = qobject_cast<WindowsLeadsView *>(view)) {
            QTRY_VERIFY_WITH_TIMEOUT((id = firstId(leads->cubit())), networkWaitMs);
            leadName = leads->cubit()->state().filteredRows.constFirst().fullName().value_or(QString());
            remove = [leads](QString idText) { return leads->handleDeleteLead(std::move(idText)); };
            path = QStringLiteral("/api/leads/delete/%1").arg(*id);
        } else if (auto *contacts = qobject_cast<WindowsContactsView *>(view)) {
            QTRY_VERIFY_WITH_TIMEOUT((id = firstId(contacts->cubit())), networkWaitMs);
            remove = [contacts](QString idText) { return contacts->handleDeleteLead(std::move(idText)); };
            path = QStringLiteral("/api/contacts/delete/%1").arg(*id);
        } else if (auto *tickets = qobject_cast<WindowsTicketsView *>(view)) {
            QTRY_VERIFY_WITH_TIMEOUT((id = firstId(tickets->cubit())), networkWaitMs);
            remove = [tickets](QString idText) { return tickets->handleDeleteTicket(std::move(idText)); };
            path = QStringLiteral("/api/tickets/delete/%1").arg(*id);
        } else if (auto *callLogs = qobject_cast<WindowsCallLogsView *>(view)) {
            QTRY_VERIFY_WITH_TIMEOUT((id = firstId(callLogs->cubit())), networkWaitMs);
            remove = [callLogs](QString idText) { return callLogs->handleDeleteCallLog(std::move(idText)); };
            path = QStringLiteral("/api/calllogs/delete/%1").arg(*id);
        }
        WindowsMissedCallsView *missed = view ? view->findChild<WindowsMissedCallsView *>() : nullptr;
        std::optional<MissedCall> call;
        if (missed) {
            const auto firstNotDone = [missed]() -> std::optional<MissedCall> {
                for (int row = 0; row < missed->model()->rowCount(); ++row)
                    if (!missed->model()->row(row).isDone() && missed->model()->row(row).callerNumber)
                        return missed->model()->row(row);
                return std::nullopt;
            };
            QTRY_VERIFY_WITH_TIMEOUT((call = firstNotDone()), networkWaitMs);
            path = QStringLiteral("/api/reporting/missed-done/") + *call->callerNumber;
        }
        QVERIFY(!path.isEmpty());
        bar = leavingRecord(record, id ? QString::number(*id) : QString(), leadName) + QStringLiteral(": ") + bar;
        // The answer comes after the agent has gone; a write the server accepts is done first.
        const QByteArray refusal = status == 200 ? QByteArray() : QByteArray(R"({"message":"Not allowed"})");
        crm_.fault(path, status, refusal, false, 400, status == 200);
        const quint64 mark = crm_.mark();
        if (missed) {
            runDetached(missed->markDone(*call));
        } else {
            runDetached(leavingDelete(remove(QString::number(*id))));
            QTRY_VERIFY(workspace.question());
            click(workspace.question()->deleteButton());
        }
        QTRY_COMPARE(crm_.targetsSince(mark, path).size(), 1);

        leave(workspace, QStringLiteral("rail"), kind.destination);
        QTRY_COMPARE(workspace.content()->shownSection(), kind.destination);
        QTRY_VERIFY(!view);
        QTRY_COMPARE_WITH_TIMEOUT(workspace.sectionAreaBar(), bar, networkWaitMs);
        QCOMPARE(workspace.barsShown(), QStringList{bar});
        QCOMPARE(crm_.targetsSince(mark, path).size(), 1);
        QCOMPARE(workspace.content()->shownSection(), kind.destination);
    }

    // A section the rights no longer offer gives way at once: nothing is asked, even over a changed page, and a
    // save that page left running still reports how it ended.
    void aLostRightAsksNothing_data() {
        QTest::addColumn<bool>("saving");
        QTest::newRow("changed page") << false;
        QTest::newRow("save running, refused") << true;
    }
    void aLostRightAsksNothing() {
        QFETCH(bool, saving);
        const LeavingPageKind kind = LeavingPageKind::of(QStringLiteral("ticket edit"));
        LeavingWindow workspace;
        if (QTest::currentTestFailed())
            return;
        const QPointer<QWidget> form = openPage(workspace, kind);
        QVERIFY(form);
        QLineEdit *line = leavingChangedLine(form);
        line->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(line, QStringLiteral(" Changed"));
        if (saving) {
            crm_.fault(kind.writePath, 422, R"({"message":"Name taken"})", false, 400);
            click(leavingSaveButton(form));
            QTRY_VERIFY(leavingSaveButton(form)->isBusy());
        }

        QStringList rights = allRights();
        rights.removeAll(QStringLiteral("tickets.browse"));
        grant(rights);
        await(workspace.dashboard()->permissions()->fetchUserPermissions());
        QTRY_COMPARE(workspace.content()->shownSection(), DashboardSection::leads);
        QCOMPARE(workspace.sections()->state(), DashboardSection::leads);
        QVERIFY(!workspace.question());
        QTRY_VERIFY(!form);
        QVERIFY(!workspace.question());
        if (saving)
            QTRY_COMPARE_WITH_TIMEOUT(workspace.sectionAreaBar(), QStringLiteral("Ticket #102: Name taken"),
                                      networkWaitMs);
    }

    // Two outcomes that end one right after the other once the agent has left their pages, as in the ticket's refusal
    // and then a lead's deletion: each names its record, and the later one stands beside the earlier instead of
    // replacing it, so both are there to read at once, whole and apart.
    void twoLateOutcomesInARowAreBothSeen() {
        grant(allRights() + QStringList{"leads.delete"});
        const LeavingPageKind kind = LeavingPageKind::of(QStringLiteral("ticket edit"));
        LeavingWindow workspace;
        if (QTest::currentTestFailed())
            return;
        // A ticket's save, whose refusal the server holds back.
        const QPointer<QWidget> form = openPage(workspace, kind);
        QVERIFY(form);
        QLineEdit *line = leavingChangedLine(form);
        line->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(line, QStringLiteral(" Changed"));
        DevFault refused;
        refused.tenant = QStringLiteral("acme");
        refused.path = kind.writePath;
        refused.status = 422;
        refused.body = R"({"message":"The resolution must be at least 50 characters."})";
        refused.held = true;
        crm_.server.addFault(refused);
        click(leavingSaveButton(form));
        QTRY_VERIFY(leavingSaveButton(form)->isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(crm_.server.heldAnswers(), std::size_t(1), networkWaitMs);

        // Off to Leads, where a lead's delete is left running in turn, its answer held too.
        leave(workspace, QStringLiteral("rail"), DashboardSection::leads);
        QTRY_COMPARE(workspace.content()->shownSection(), DashboardSection::leads);
        QTRY_VERIFY(!form);
        const QPointer<WindowsLeadsView> leads = qobject_cast<WindowsLeadsView *>(workspace.content()->page());
        QVERIFY(leads);
        QTRY_VERIFY_WITH_TIMEOUT(!leads->cubit()->state().filteredRows.isEmpty(), networkWaitMs);
        const Lead lead = leads->cubit()->state().filteredRows.constFirst();
        DevFault deleted;
        deleted.tenant = QStringLiteral("acme");
        deleted.path = QStringLiteral("/api/leads/delete/%1").arg(*lead.id());
        deleted.status = 200;
        deleted.applyFirst = true;
        deleted.held = true;
        crm_.server.addFault(deleted);
        runDetached(leavingDelete(leads->handleDeleteLead(QString::number(*lead.id()))));
        QTRY_VERIFY(workspace.question());
        click(workspace.question()->deleteButton());
        QTRY_COMPARE_WITH_TIMEOUT(crm_.server.heldAnswers(), std::size_t(2), networkWaitMs);
        leave(workspace, QStringLiteral("rail"), DashboardSection::contacts);
        QTRY_COMPARE(workspace.content()->shownSection(), DashboardSection::contacts);
        QTRY_VERIFY(!leads);
        QVERIFY(workspace.sectionAreaBars().isEmpty());

        // Both answers come, the refusal first. From here the bars' time moves only when the test moves it.
        FakeClock clock;
        QCOMPARE(crm_.server.releaseHeld(), 2);
        const QString refusal = QStringLiteral("Ticket #102: The resolution must be at least 50 characters.");
        const QString deletion = QStringLiteral("Lead ") + firstStrongIsolated(lead.fullName().value_or(QString())) +
                                 ": Lead deleted successfully";
        QTRY_COMPARE_WITH_TIMEOUT(workspace.barsShown().size(), 2, networkWaitMs);
        QList<MessageBarArea *> bars = workspace.sectionAreaBars();
        QCOMPARE(bars.size(), 2);
        QStringList texts{bars.at(0)->text(), bars.at(1)->text()};
        texts.sort();
        QStringList expected{refusal, deletion};
        expected.sort();
        QCOMPARE(texts, expected);
        // Apart and whole, inside the window.
        const QRect first(bars.at(0)->mapTo(&workspace.window, QPoint()), bars.at(0)->size());
        const QRect second(bars.at(1)->mapTo(&workspace.window, QPoint()), bars.at(1)->size());
        QVERIFY2(!first.intersects(second), qPrintable(QStringLiteral("%1,%2 %3x%4 / %5,%6 %7x%8")
                                                           .arg(first.x())
                                                           .arg(first.y())
                                                           .arg(first.width())
                                                           .arg(first.height())
                                                           .arg(second.x())
                                                           .arg(second.y())
                                                           .arg(second.width())
                                                           .arg(second.height())));
        QVERIFY(workspace.window.rect().contains(first));
        QVERIFY(workspace.window.rect().contains(second));
        for (MessageBarArea *bar : bars) {
            auto *label = bar->findChild<QLabel *>();
            QVERIFY(label);
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(bar->text()));
        }

        // The agent moves on while reading: the next section's page comes under the bars, not over them.
        leave(workspace, QStringLiteral("rail"), DashboardSection::leads);
        QTRY_COMPARE(workspace.content()->shownSection(), DashboardSection::leads);
        QCOMPARE(workspace.sectionAreaBars().size(), 2);
        for (MessageBarArea *bar : workspace.sectionAreaBars()) {
            const QPoint centre = bar->mapTo(&workspace.window, bar->rect().center());
            QWidget *onTop = workspace.window.childAt(centre);
            QVERIFY2(onTop && (onTop == bar || bar->isAncestorOf(onTop)),
                     qPrintable(bar->text() + QStringLiteral(" is under ") +
                                (onTop ? QString::fromLatin1(onTop->metaObject()->className()) : QString())));
        }
        // Each stays its usual time, then goes.
        clock.advance(std::chrono::milliseconds(3900));
        QCOMPARE(workspace.sectionAreaBars().size(), 2);
        clock.advance(std::chrono::milliseconds(200));
        QTRY_VERIFY(workspace.sectionAreaBars().isEmpty());
    }
};

QTEST_MAIN(SectionLeavingTest)
#include "test_section_leaving.moc"
