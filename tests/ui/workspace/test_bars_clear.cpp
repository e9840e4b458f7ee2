// The message bars of the workspace in the application's window, beside the open phone panel, at the common laptop
// sizes and in both languages: a bar never lies over the buttons of the form the agent works in, a click on those
// buttons reaches them, and the bar of an outcome that came late stays its whole time wherever the agent goes, long
// enough to read, and a press as it appears leaves it. A save still running at sign-out is waited for, or named on
// the sign-in screen.

#include "Features/auth_feature/presentation/widgets/unsaved_writes_notice.h"
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/phone_side_panel.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "Features/splash_feature/presentation/splash_screen.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/locale/locale_cubit.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/session_manager.h"
#include "core/services/shared_pref.h"
#include "core/services/unsaved_writes.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/message_bar_area.h"
#include "services/error_log_service.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"

#include "support/fake_clock.h"
#include "support/screen_test.h"
#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QUuid>

#include <QtTest>

using server_test::await;

namespace bars_clear {

using screen_test::networkWaitMs;

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// Where a widget lies, in its window's coordinates.
QRect inWindow(const QWidget *widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

QString describe(const QRect &rect) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The message bars showing in window.
QList<MessageBarArea *> barsShown(const QWidget *window) {
    QList<MessageBarArea *> bars;
    for (MessageBarArea *bar : window->findChildren<MessageBarArea *>())
        if (bar->isVisible() && bar->isShowingBar())
            bars << bar;
    return bars;
}

QStringList barTexts(const QWidget *window) {
    QStringList texts;
    for (const MessageBarArea *bar : barsShown(window))
        texts << bar->text();
    return texts;
}

// Why a click on button's middle would not reach it, or empty: a bar over any part of it, or something else on top.
QString whyNotReached(QWidget *button) {
    QWidget *window = button->window();
    if (!button->isVisible())
        return button->objectName() + QStringLiteral(" hidden");
    const QRect place = inWindow(button);
    for (const MessageBarArea *bar : barsShown(window))
        if (inWindow(bar).intersects(place))
            return QStringLiteral("the bar \"%1\" at %2 over %3 at %4")
                .arg(bar->text(), describe(inWindow(bar)), button->objectName(), describe(place));
    QWidget *hit = window->childAt(place.center());
    if (hit != button && !button->isAncestorOf(hit))
        return QStringLiteral("%1 over %2")
            .arg(hit ? QString::fromLatin1(hit->metaObject()->className()) : QStringLiteral("nothing"),
                 button->objectName());
    return {};
}

// A click as the agent makes it: at the widget's middle, through the window, to whatever lies on top there.
void clickOnScreen(QWidget *widget) {
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

// Whether the widget shows on top at its middle, where a click on it lands.
bool onTop(const QWidget *widget) {
    if (!widget || !widget->isVisible())
        return false;
    QWidget *hit = widget->window()->childAt(inWindow(widget).center());
    return hit == widget || widget->isAncestorOf(hit);
}

class BarsClearTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;

    void signIn() {
        SharedPref &store = SharedPref::preferences();
        HttpClient plain;
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", "agent@acme.test"}, {"password", "Agent#1001"}}));
        const Json data = login.json()["data"];
        const QString token = QString::fromStdString(data["access_token"].get<std::string>());
        await(store.setString(QStringLiteral("accessToken"), token));
        await(store.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        await(store.setString(QStringLiteral("statuses"), QString::fromStdString(data["statuses"].dump())));
        await(store.setBool(QStringLiteral("showCid"), true));
        await(store.setString(QStringLiteral("sipExtension"), QStringLiteral("1001")));
        HttpClientFactory::setAuthorizationHeader(token);
    }

    // The application's window on the workspace in the language, with the phone panel open beside the section.
    void openWorkspace(const QString &language, QSize size) {
        signIn();
        await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), language));
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
        root_ = settings_test::showRootView(window_, windowManager_, size, QStringLiteral("/home"));
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_COMPARE(root_->localeCubit()->state().locale.languageCode, language);
        QTRY_VERIFY_WITH_TIMEOUT(dashboard() && dashboard()->desktopLayout(), networkWaitMs);
        QTRY_VERIFY(dashboard()->desktopLayout()->phonePanel() &&
                    dashboard()->desktopLayout()->phonePanel()->isVisible());
    }

    DashboardLayoutScreen *dashboard() const { return root_->findChild<DashboardLayoutScreen *>(); }
    SectionContent *sectionArea() const { return dashboard()->desktopLayout()->content(); }

    WindowsTicketsView *openTickets() {
        if (!dashboard()->sections()->emit(DashboardSection::tickets))
            return nullptr;
        WindowsTicketsView *view = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    view = sectionArea()->shownSection() == DashboardSection::tickets
                               ? qobject_cast<WindowsTicketsView *>(sectionArea()->page())
                               : nullptr;
                    return view && !view->cubit()->state().filteredRows.isEmpty();
                },
                networkWaitMs))
            return nullptr;
        return view;
    }

    // The edit page of the listed ticket, with its form in and its buttons on screen.
    static TicketFormPage *openTicket(WindowsTicketsView *view, int64_t id) {
        std::optional<Ticket> listed;
        for (const Ticket &ticket : view->cubit()->state().filteredRows)
            if (ticket.id() == id)
                listed = ticket;
        if (!listed)
            return nullptr;
        view->openEditPage(*listed);
        auto *page = qobject_cast<TicketFormPage *>(view->inlinePage());
        if (!page || !QTest::qWaitFor(
                         [page] {
                             const AddTicketState &state = page->cubit()->state();
                             return !state.isLoadingTicketFields && !state.isLoadingStatuses && state.leadOwners &&
                                    page->submitButton()->isVisible();
                         },
                         networkWaitMs))
            return nullptr;
        return page;
    }

    static void changeName(TicketFormPage *page, const QString &added) {
        QLineEdit *line = dynamic_cast<CrmTextInput *>(page->input(ticket_form::Control::name))->lineEdit();
        line->setFocus(Qt::OtherFocusReason);
        line->end(false);
        QTest::keyClicks(line, added);
    }

    // Ticket 102's update, its answer (status and body) held back by the server, left running as the agent closes its
    // page; with openPage, on the page left open, which openPage then holds.
    bool leaveAnUpdateRunning(WindowsTicketsView *view, int status, const QByteArray &body,
                              QPointer<TicketFormPage> *openPage = nullptr) {
        QPointer<TicketFormPage> page = openTicket(view, 102);
        if (!page)
            return false;
        changeName(page, QStringLiteral(" Changed"));
        DevFault held;
        held.tenant = QStringLiteral("acme");
        held.path = QStringLiteral("/api/tickets/update/102");
        held.status = status;
        held.body = body;
        held.applyFirst = status == 200; // stored, then answered
        held.held = true;
        server_.addFault(held);
        screen_test::click(page->submitButton());
        if (!QTest::qWaitFor([&] { return page->submitButton()->isBusy() && server_.heldAnswers() == 1; },
                             networkWaitMs))
            return false;
        if (openPage) {
            *openPage = page;
            return true;
        }
        screen_test::click(page->findChild<QAbstractButton *>(QStringLiteral("cancelButton")));
        return QTest::qWaitFor([&] { return !page; });
    }

    static QString oneLineRefusal() { return QStringLiteral("The resolution must be at least 50 characters."); }

    // Ticket 102's update, its refusal held back by the server, left running as the agent closes its page.
    void leaveARefusalRunning(WindowsTicketsView *view, const QString &reason = oneLineRefusal()) {
        const Json body{{"message", reason.toStdString()}};
        QVERIFY(leaveAnUpdateRunning(view, 422, QByteArray::fromStdString(body.dump())));
        QCOMPARE(server_.heldAnswers(), std::size_t(1));
    }

    // The settings' Sign Out, confirmed in its dialog, as the agent does it.
    void confirmSignOut() {
        QVERIFY(dashboard()->sections()->emit(DashboardSection::settings));
        QAbstractButton *button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = window_->findChild<QAbstractButton *>(QStringLiteral("signOutButton"))) &&
                                     button->isVisible(),
                                 networkWaitMs);
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = window_->findChild<QWidget *>(QStringLiteral("signOutDialog"))));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("confirmSignOut")), Qt::LeftButton);
    }

    LoginPage *signInScreen() const { return root_->findChild<LoginPage *>(); }

    // What the sign-in screen names as not saved, without the marks that keep each part in its direction.
    QStringList namedUnsaved() const {
        LoginPage *page = signInScreen();
        auto *notice = page ? page->findChild<UnsavedWritesNotice *>() : nullptr;
        if (!notice || !notice->isVisible())
            return {};
        QStringList lines;
        for (const QString &line : notice->lines())
            lines << withoutIsolates(line);
        return lines;
    }

    // A line in the log from which loggedUnsaved reads.
    static QString markTheLog() {
        const QString mark = QStringLiteral("[BarsClearTest] mark %1").arg(QUuid::createUuid().toString());
        await(ErrorLogService::instance().log(mark, LogSeverity::info));
        return mark;
    }

    // The log's warnings of writes a sign-out left unsaved since mark, by record.
    static QStringList loggedUnsaved(const QString &mark) {
        QStringList records{QStringLiteral("<mark not in the recent entries>")};
        for (const LogEntry &entry : ErrorLogService::instance().recentEntries()) {
            if (entry.message == mark)
                records.clear();
            else if (entry.message.startsWith(QLatin1String("[LateWrites] Not saved at sign-out: ")) && entry.context)
                records << QString::fromStdString(entry.context->value("record", std::string()));
        }
        return records;
    }

    // How many sign-out requests the server has had since mark.
    int logoutsSince(quint64 mark) const {
        int logouts = 0;
        for (const auto &request : server_.requestsSince(mark))
            logouts += request.target == QLatin1String("/api/logout") ? 1 : 0;
        return logouts;
    }

    static bool showsWaitingBar(const QWidget *window) {
        for (const QString &text : barTexts(window))
            if (text.startsWith(QLatin1String("Finishing your saves before signing out")))
                return true;
        return false;
    }

    // A picture of the window when KIVORA_SCREENSHOT_DIR names a folder.
    void save(const QString &name) { QVERIFY(settings_test::saveScreenshot(window_.get(), name)); }

    static QString refusalBar() { return QStringLiteral("Ticket #102: ") + oneLineRefusal(); }

    // The common laptop sizes, in both languages.
    static void sizes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char *language : {"en", "ar"})
            for (const QSize size : {QSize(1280, 800), QSize(1366, 768)})
                QTest::addRow("%s %s", language, qPrintable(sizeName(size))) << QString::fromLatin1(language) << size;
    }

    // Whether a ticket was written (created or updated) since mark, or the one at path.
    bool ticketWritten(quint64 mark, const QString &path = {}) const {
        for (const auto &request : server_.requestsSince(mark)) {
            if (path.isEmpty() ? request.target.startsWith(QLatin1String("/api/tickets/update")) ||
                                     request.target.startsWith(QLatin1String("/api/tickets/create"))
                               : request.target == path)
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        port_ = settings_test::startServerAndShell(server_, windowManager_);
        QVERIFY(port_ != 0);
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        await(setupInjector()); // the registry's shared ApiService tells the server of a sign-out
    }

    void cleanupTestCase() { WindowManager::setInstance(nullptr); }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        server_.clearFaults();
        DevJson rights = DevJson::array();
        for (const char *name : {"phone", "crm", "tickets.browse", "tickets.create", "tickets.update", "leads.browse"})
            rights.push_back(name);
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), rights);
        unsavedAtSignOut().setValue({});
    }

    void cleanup() {
        server_.releaseHeld();
        QTRY_VERIFY(!SessionManager::instance().isRunning());
        delete root_;
        root_ = nullptr;
        window_.reset();
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
    }

    // The refusal of one ticket's update comes while the agent edits another: its bar stands above the form's
    // Cancel and Update, and the click on Update saves.
    void aLateRefusalLeavesTheOpenFormsButtonsFree_data() { sizes_data(); }
    void aLateRefusalLeavesTheOpenFormsButtonsFree() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        openWorkspace(language, size);
        if (QTest::currentTestFailed())
            return;
        WindowsTicketsView *view = openTickets();
        QVERIFY(view);
        leaveARefusalRunning(view);
        if (QTest::currentTestFailed())
            return;
        TicketFormPage *page = openTicket(view, 101);
        QVERIFY(page);
        changeName(page, QStringLiteral(" Checked"));
        auto *cancel = page->findChild<QAbstractButton *>(QStringLiteral("cancelButton"));
        QVERIFY(cancel);

        FakeClock clock; // the bar stays until the test moves time
        QCOMPARE(server_.releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(barTexts(window_.get()), QStringList{refusalBar()}, networkWaitMs);
        QTRY_VERIFY(!page->graphicsEffect()); // the form has faded in
        save(QStringLiteral("late_refusal_over_form_%1_%2").arg(language, sizeName(size)));
        for (QWidget *button : {static_cast<QWidget *>(cancel), static_cast<QWidget *>(page->submitButton())})
            QTRY_VERIFY2(whyNotReached(button).isEmpty(), qPrintable(whyNotReached(button)));

        // Answered, but not stored: the fixture's ticket stays as it is for the next row.
        DevFault answered;
        answered.tenant = QStringLiteral("acme");
        answered.path = QStringLiteral("/api/tickets/update/101");
        answered.status = 200;
        answered.body = R"({"message":"Ticket updated"})";
        server_.addFault(answered);
        const quint64 mark = server_.requestsSeen();
        clickOnScreen(page->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(ticketWritten(mark, QStringLiteral("/api/tickets/update/101")), networkWaitMs);
        // The refusal is still there to read.
        QVERIFY(barTexts(window_.get()).contains(refusalBar()));
    }

    // A late outcome's bar over the tickets list: a form the agent opens then comes under it, its buttons free.
    void aFormOpenedUnderALateOutcomeKeepsItsButtonsFree_data() { sizes_data(); }
    void aFormOpenedUnderALateOutcomeKeepsItsButtonsFree() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        openWorkspace(language, size);
        if (QTest::currentTestFailed())
            return;
        WindowsTicketsView *view = openTickets();
        QVERIFY(view);
        leaveARefusalRunning(view);
        if (QTest::currentTestFailed())
            return;
        FakeClock clock;
        QCOMPARE(server_.releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(barTexts(window_.get()), QStringList{refusalBar()}, networkWaitMs);
        MessageBarArea *bar = barsShown(window_.get()).constFirst();
        QVERIFY(onTop(bar));

        QPointer<TicketFormPage> page = openTicket(view, 101);
        QVERIFY(page);
        QTRY_VERIFY(onTop(bar));
        auto *cancel = page->findChild<QAbstractButton *>(QStringLiteral("cancelButton"));
        for (QWidget *button : {static_cast<QWidget *>(cancel), static_cast<QWidget *>(page->submitButton())})
            QTRY_VERIFY2(whyNotReached(button).isEmpty(), qPrintable(whyNotReached(button)));
        clickOnScreen(cancel);
        QTRY_VERIFY(!page);
        QCOMPARE(barTexts(window_.get()), QStringList{refusalBar()});
    }

    // A late outcome's bar over the tickets list stays its whole time as the agent goes to another section.
    void aLateOutcomeStaysItsTimeWhereverTheAgentGoes_data() { sizes_data(); }
    void aLateOutcomeStaysItsTimeWhereverTheAgentGoes() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        openWorkspace(language, size);
        if (QTest::currentTestFailed())
            return;
        QPointer<WindowsTicketsView> view = openTickets();
        QVERIFY(view);
        leaveARefusalRunning(view);
        if (QTest::currentTestFailed())
            return;
        FakeClock clock;
        QCOMPARE(server_.releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(barTexts(window_.get()), QStringList{refusalBar()}, networkWaitMs);
        QPointer<MessageBarArea> bar = barsShown(window_.get()).constFirst();
        QVERIFY(onTop(bar));
        clock.advance(std::chrono::milliseconds(1000));

        // Off to the leads from the rail while the bar is read: the list goes, the bar stays over the section shown
        // now.
        auto *entry = dashboard()->desktopLayout()->findChild<QAbstractButton *>(QStringLiteral("railEntry:") +
                                                                                 sectionName(DashboardSection::leads));
        QVERIFY(entry && entry->isVisible());
        clickOnScreen(entry);
        QTRY_COMPARE(sectionArea()->shownSection(), DashboardSection::leads);
        QTRY_VERIFY(!view);
        QVERIFY(bar);
        QCOMPARE(barTexts(window_.get()), QStringList{refusalBar()});
        QTRY_VERIFY(onTop(bar));
        QTRY_VERIFY(!window_->findChild<QWidget *>(QStringLiteral("sectionCrossFade")));
        save(QStringLiteral("late_refusal_after_leaving_%1_%2").arg(language, sizeName(size)));

        // Its whole time, then it goes.
        clock.advance(std::chrono::milliseconds(2900));
        QCOMPARE(barTexts(window_.get()), QStringList{refusalBar()});
        clock.advance(std::chrono::milliseconds(200));
        QTRY_VERIFY(barTexts(window_.get()).isEmpty());
    }

    // A late outcome's bar comes up just as the agent clicks where it appears: a press within half a second of its
    // showing was meant for what lay there and leaves it to be read; a later one takes it away. Neither does anything
    // else.
    void aPressAsALateOutcomeAppearsLeavesIt_data() {
        QTest::addColumn<int>("after"); // ms after the bar showed
        QTest::addColumn<bool>("taken");
        QTest::newRow("at once") << 0 << false;
        QTest::newRow("0.45 s later") << 450 << false;
        QTest::newRow("0.55 s later") << 550 << true;
    }
    void aPressAsALateOutcomeAppearsLeavesIt() {
        QFETCH(int, after);
        QFETCH(bool, taken);
        openWorkspace(QStringLiteral("en"), QSize(1366, 768));
        if (QTest::currentTestFailed())
            return;
        WindowsTicketsView *view = openTickets();
        QVERIFY(view);
        leaveARefusalRunning(view);
        if (QTest::currentTestFailed())
            return;
        FakeClock clock;
        QCOMPARE(server_.releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(barTexts(window_.get()), QStringList{refusalBar()}, networkWaitMs);
        const quint64 mark = server_.requestsSeen();
        clock.advance(std::chrono::milliseconds(after));
        QPointer<MessageBarArea> bar = barsShown(window_.get()).constFirst();
        clickOnScreen(bar);
        if (taken) {
            QTRY_VERIFY(barTexts(window_.get()).isEmpty());
        } else {
            QVERIFY2(bar && bar->isShowingBar(), "the press took the bar away");
            // A second press just as soon is no different.
            clickOnScreen(bar);
            QCOMPARE(barTexts(window_.get()), QStringList{refusalBar()});
            QVERIFY(onTop(bar));
            // It still goes at its time.
            clock.advance(readingTime(refusalBar()) - std::chrono::milliseconds(after));
            QTRY_VERIFY(barTexts(window_.get()).isEmpty());
        }
        QCOMPARE(sectionArea()->shownSection(), DashboardSection::tickets);
        QVERIFY(!view->inlinePage());
        QVERIFY(!ticketWritten(mark));
    }

    // A refusal stays long enough to read its words: a line its 4 s, a longer one longer, and each then goes.
    void aRefusalStaysLongEnoughToRead_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("staysMs");  // shown at least this long
        QTest::addColumn<int>("goneByMs"); // and gone by then
        QTest::newRow("one line") << oneLineRefusal() << 3950 << 4050;
        QTest::newRow("three lines") << "The resolution must say what was done, by whom and when, and quote the "
                                        "customer's confirmation: tickets closed without it are reopened by the "
                                        "quality team at the end of each working day."
                                     << 12000 << 20050;
    }
    void aRefusalStaysLongEnoughToRead() {
        QFETCH(QString, reason);
        QFETCH(int, staysMs);
        QFETCH(int, goneByMs);
        openWorkspace(QStringLiteral("en"), QSize(1366, 768));
        if (QTest::currentTestFailed())
            return;
        WindowsTicketsView *view = openTickets();
        QVERIFY(view);
        leaveARefusalRunning(view, reason);
        if (QTest::currentTestFailed())
            return;
        FakeClock clock;
        QCOMPARE(server_.releaseHeld(), 1);
        const QString shown = QStringLiteral("Ticket #102: ") + reason;
        QTRY_COMPARE_WITH_TIMEOUT(barTexts(window_.get()), QStringList{shown}, networkWaitMs);
        save(QStringLiteral("late_refusal_%1_chars").arg(shown.size()));
        clock.advance(std::chrono::milliseconds(staysMs));
        QCOMPARE(barTexts(window_.get()), QStringList{shown});
        clock.advance(std::chrono::milliseconds(goneByMs - staysMs));
        QTRY_VERIFY(barTexts(window_.get()).isEmpty());
    }

    // The agent signs out from the settings while a ticket's update they left runs: the sign-out says it waits, and
    // the server hears of it only once the update has been answered, or its time is up. What was not saved is named
    // on the sign-in screen and in the log; a stored one is not.
    void aSignOutWaitsForASaveStillRunning_data() {
        QTest::addColumn<int>("status"); // of the held answer; 0: none before the sign-out's time is up
        QTest::addColumn<QStringList>("named");
        QTest::newRow("stored") << 200 << QStringList();
        QTest::newRow("refused") << 422 << QStringList{QStringLiteral("• Ticket #102: ") + oneLineRefusal()};
        QTest::newRow("no answer in time")
            << 0
            << QStringList{QStringLiteral(
                   "• Ticket #102: no answer came before you were signed out, so it may not have been saved")};
    }
    void aSignOutWaitsForASaveStillRunning() {
        QFETCH(int, status);
        QFETCH(QStringList, named);
        openWorkspace(QStringLiteral("en"), QSize(1366, 768));
        if (QTest::currentTestFailed())
            return;
        WindowsTicketsView *view = openTickets();
        QVERIFY(view);
        const Json refusal{{"message", oneLineRefusal().toStdString()}};
        QVERIFY(leaveAnUpdateRunning(view, status == 0 ? 200 : status,
                                     status == 422 ? QByteArray::fromStdString(refusal.dump()) : QByteArray()));
        QCOMPARE(server_.heldAnswers(), std::size_t(1));
        const QString logged = markTheLog();

        FakeClock clock; // the sign-out's wait moves only when the test moves time
        const quint64 mark = server_.requestsSeen();
        confirmSignOut();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(showsWaitingBar(window_.get()));
        save(QStringLiteral("sign_out_waits"));
        QVERIFY(SessionManager::instance().isRunning());
        clock.advance(SignOutPlan::agentWritesBound - std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
        QVERIFY(showsWaitingBar(window_.get()));
        QVERIFY(!signInScreen());
        QCOMPARE(logoutsSince(mark), 0);

        const quint64 answered = server_.requestsSeen();
        if (status != 0)
            QCOMPARE(server_.releaseHeld(), 1);
        else
            clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY_WITH_TIMEOUT(signInScreen(), networkWaitMs);
        QTRY_VERIFY(!SessionManager::instance().isRunning());
        QCOMPARE(logoutsSince(mark), 1);
        QCOMPARE(logoutsSince(answered), 1);
        QTRY_COMPARE(namedUnsaved(), named);
        save(QStringLiteral("sign_in_names_unsaved_%1").arg(status));
        QCOMPARE(loggedUnsaved(logged), named.isEmpty() ? QStringList() : QStringList{QStringLiteral("Ticket #102")});
    }

    // A 401 signs the agent out at once, while a ticket's update still runs, left by its page or on it: the sign-in
    // screen names it as cut off, and so does the log.
    void aForcedSignOutNamesTheSaveItCutOff_data() {
        QTest::addColumn<bool>("pageOpen");
        QTest::newRow("page closed while it saved") << false;
        QTest::newRow("page open") << true;
    }
    void aForcedSignOutNamesTheSaveItCutOff() {
        QFETCH(bool, pageOpen);
        openWorkspace(QStringLiteral("en"), QSize(1366, 768));
        if (QTest::currentTestFailed())
            return;
        WindowsTicketsView *view = openTickets();
        QVERIFY(view);
        QPointer<TicketFormPage> page;
        QVERIFY(leaveAnUpdateRunning(view, 200, QByteArray(), pageOpen ? &page : nullptr));
        QCOMPARE(server_.heldAnswers(), std::size_t(1));
        const QString logged = markTheLog();

        // The server ends the session; the workspace's next request meets the 401.
        FakeClock clock; // the splash screen's time
        server_.revokeTokens(QStringLiteral("acme"));
        QTRY_VERIFY_WITH_TIMEOUT(root_->findChild<SplashScreen *>(), networkWaitMs);
        clock.advance(std::chrono::seconds(3));
        QTRY_VERIFY_WITH_TIMEOUT(signInScreen(), networkWaitMs);
        QTRY_VERIFY(!SessionManager::instance().isRunning());
        const QStringList cutOff{
            QStringLiteral("• Ticket #102: no answer came before you were signed out, so it may not have been saved")};
        QTRY_COMPARE(namedUnsaved(), cutOff);
        QCOMPARE(loggedUnsaved(logged), QStringList{QStringLiteral("Ticket #102")});
    }
};

} // namespace bars_clear

QTEST_MAIN(bars_clear::BarsClearTest)
#include "test_bars_clear.moc"
