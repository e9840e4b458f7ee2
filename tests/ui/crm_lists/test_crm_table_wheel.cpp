/*
 * Turns a mouse wheel over the widgets that scroll sideways in the workspace and checks which
 * scroll bar moves. The helpers map a list's name to its dashboard section, to the area that
 * scrolls it sideways and to the area that scrolls down beneath it. Each data row asks workspace()
 * for the dashboard in one language, openList() for the area, narrows the window, opens the list
 * again and sends the wheel. The server, the sign-in and the preferences are set up once in
 * initTestCase(), and the root view is shared by consecutive rows of the same language.
 */
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_list_views.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/windows_call_logs_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/contact_list_views.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"
#include "Features/crm_features/shared/presentation/call_list_page.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_list_views.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/phone_side_panel.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "dev_server.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include "support/every_right.h"
#include "support/screen_test.h"
#include "support/wheel_turn.h"
#include <QAbstractScrollArea>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <QtTest>
#include <optional>

using server_test::await;

namespace crm_table_wheel {

using screen_test::networkWaitMs;

// The three names whose rows come from a CallListPage and its model. wideArea() uses this to look
// for that page, and the test to decide whether there is a model whose status and row count must
// stay as they were.
bool isCallList(const QString &list) { return list == u"answered" || list == u"missed" || list == u"outbound"; }

// The search starts at the parent, so a scroll area passed in is not its own answer.
// downwardArea() relies on that to climb from one area to the next; without any area above, the
// result is null.
QAbstractScrollArea *scrollingPage(const QWidget *table) {
    for (QWidget *up = table->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up))
            return scroll;
    return nullptr;
}

// The CRM table a section shows, once it is laid out.
QWidget *shownCrmTable(const QWidget *root, const QString &list) {
    // Any name but the three tested here takes the leads view, so "leads" needs no branch of its
    // own.
    QWidget *view = nullptr;
    if (list == u"tickets")
        view = root->findChild<WindowsTicketsView *>();
    else if (list == u"contacts")
        view = root->findChild<WindowsContactsView *>();
    else if (list == u"callLogs")
        view = root->findChild<WindowsCallLogsView *>();
    else
        view = root->findChild<WindowsLeadsView *>();
    // The section's view may not be built yet; a null result makes the caller's wait try again.
    if (!view)
        return nullptr;
    // Hidden tables and those still without a width are passed over, so a view holding more than
    // one table yields the one on show.
    for (QWidget *child : view->findChildren<QWidget *>())
        if ((dynamic_cast<TicketTableView *>(child) || dynamic_cast<ContactTableView *>(child) ||
             dynamic_cast<CallLogTableView *>(child)) &&
            child->isVisibleTo(root) && child->width() > 0)
            return child;
    return nullptr;
}

// The area that scrolls the list sideways, once the list is laid out: a CRM table's page, a call list's rows (once
// there are rows), the attendance log's rows, a row of filter chips, the traffic chart's bars.
QAbstractScrollArea *wideArea(const QWidget *root, const QString &list) {
    // Null means "not ready yet", not "failed": openList() polls this function until an area comes
    // back, so each branch must tolerate widgets that do not exist yet.
    QAbstractScrollArea *area = nullptr;
    if (isCallList(list)) {
        auto *page = root->findChild<CallListPage *>();
        // The rows view exists before its data does. Asking for the widget of item 0 holds the
        // answer back until the first row is there.
        area = page && page->rowsView()->itemWidget(0) ? page->rowsView() : nullptr;
    } else if (list == u"attendance") {
        area = root->findChild<QAbstractScrollArea *>(QStringLiteral("attendanceLogScroll"));
    } else if (list == u"ticket chips") {
        area = root->findChild<QAbstractScrollArea *>(QStringLiteral("ticketChipStrip"));
    } else if (list == u"lead chips") {
        auto *view = root->findChild<WindowsLeadsView *>();
        area = view ? view->findChild<QAbstractScrollArea *>(QStringLiteral("chipScroller")) : nullptr;
    } else if (list == u"traffic") {
        auto *chart = root->findChild<QWidget *>(QStringLiteral("trafficBarChart"));
        // The chart is found by its object name first, so that the scroll area taken is the one
        // inside it and not another on the page.
        area = chart ? chart->findChild<QAbstractScrollArea *>() : nullptr;
    } else if (QWidget *table = shownCrmTable(root, list)) {
        area = scrollingPage(table);
    }
    // Being found is not enough: the width is read later to narrow the window, so an area that is
    // hidden or 0 px wide counts as not there.
    return area && area->isVisibleTo(root) && area->width() > 0 ? area : nullptr;
}

// What scrolls down where the list is: the list itself, or the page beneath a row that only scrolls sideways.
QAbstractScrollArea *downwardArea(QAbstractScrollArea *area) {
    // An area whose vertical bar is switched off, such as a strip of chips, cannot take the plain
    // wheel itself, so the search goes on to the page around it. A list with its own vertical bar
    // is returned on the first pass. If no area qualifies, the one passed in comes back, so the
    // result is null only for a null argument.
    for (QAbstractScrollArea *at = area; at; at = scrollingPage(at))
        if (at->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            return at;
    return area;
}

// The middle of what the window shows of an area's viewport: a band below the page's fold shows part or none.
std::optional<QPoint> shownMiddle(const QAbstractScrollArea *area) {
    const QWidget *viewport = area->viewport();
    QRect shown = viewport->rect();
    // Each ancestor's rectangle is moved into the viewport's coordinates and cut away from what is
    // left. A viewport of 400x40 whose top is at y 780 of an 800 px page keeps y 0 to 19, and its
    // middle is (199, 9). With nothing left the result is empty, and the test reports the list as
    // not on view.
    for (const QWidget *up = viewport->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        shown &= QRect(viewport->mapFrom(up, QPoint(0, 0)), up->size());
    return shown.isEmpty() ? std::nullopt : std::optional(shown.center());
}

// Names missing from the table, "leads" and "lead chips" among them, open the leads section
// through the default value. A new list of another section therefore needs an entry here, or the
// test waits on the wrong page.
DashboardSection sectionOf(const QString &list) {
    static const QHash<QString, DashboardSection> sections{
        {QStringLiteral("tickets"), DashboardSection::tickets},
        {QStringLiteral("ticket chips"), DashboardSection::tickets},
        {QStringLiteral("contacts"), DashboardSection::contacts},
        {QStringLiteral("callLogs"), DashboardSection::callLogs},
        {QStringLiteral("answered"), DashboardSection::answeredCalls},
        {QStringLiteral("missed"), DashboardSection::missedCalls},
        {QStringLiteral("outbound"), DashboardSection::outboundCalls},
        {QStringLiteral("attendance"), DashboardSection::attendance},
        {QStringLiteral("traffic"), DashboardSection::traffic}};
    return sections.value(list, DashboardSection::leads);
}

} // namespace crm_table_wheel

using namespace crm_table_wheel;

// Whatever scrolls sideways, beside a ringing call's phone panel: a CRM table, a call-record list, the attendance
// page, a row of filter chips, the traffic chart. The wheel with Shift or Alt scrolls it sideways in both
// languages, and neither pages the rows beneath nor asks for a next page; the plain wheel still scrolls the rows.
class CrmTableWheelTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    // A raw pointer deleted by hand, in workspace() before a rebuild and in cleanupTestCase();
    // both set it to null afterwards.
    ZambrelApp *root_ = nullptr;
    // The language root_ was built in, empty before the first row. A row in the same language
    // reuses the view.
    QString shownLanguage_;

    DashboardLayoutScreen *workspace(const QString &language) {
        // The language is stored before the root view is built, since the view is made anew to
        // take it up. The old root is deleted before its window is reset: a QWidget deletes its
        // children, so the other order could leave root_ pointing at a deleted widget.
        if (language != shownLanguage_) {
            delete root_;
            root_ = nullptr;
            window_.reset();
            await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), language));
            root_ = settings_test::showRootView(window_, windowManager_, {1280, 800}, QStringLiteral("/home"));
            shownLanguage_ = language;
        }
        // The row before narrowed the window until its list was 400 px wide, so a reused window
        // must get its full size back before anything is measured.
        window_->resize(1280, 800);
        DashboardLayoutScreen *home = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    // The panel must be fully open, not halfway through opening, because the width
                    // left for the list depends on it and the test computes the new window width
                    // from that.
                    return (home = root_->findChild<DashboardLayoutScreen *>()) && home->desktopLayout() &&
                           home->desktopLayout()->phonePanel() &&
                           home->desktopLayout()->phonePanel()->openFactor() == 1.0;
                },
                networkWaitMs))
            return nullptr;
        return home;
    }

    // Called twice by the test, before and after the window is narrowed. The area is looked up
    // afresh each time, so callers must go on with the pointer returned last and not with an
    // earlier one.
    QAbstractScrollArea *openList(DashboardLayoutScreen *home, const QString &list) {
        home->sections()->openLanding();
        home->sections()->emit(sectionOf(list));
        QAbstractScrollArea *area = nullptr;
        if (!QTest::qWaitFor([&] { return (area = wideArea(root_, list)); }, networkWaitMs))
            return nullptr;
        QCoreApplication::processEvents();
        // Activating one layout can post a request to the layout around it. Several passes let
        // nested layouts settle before the area is measured.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return area;
    }

private Q_SLOTS:
    // The order matters: the server must run before its port is put into the login address, and
    // the preferences must be open before the injector and the settings that follow use them. The
    // token is stored and set as the authorization header before any row builds the workspace.
    void initTestCase() {
        port_ = settings_test::startServerAndShell(server_, windowManager_);
        QVERIFY(port_ != 0);
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), everyRight());
        server_test::openFreshPreferences(preferences_);
        await(setupInjector());
        SharedPref &prefs = SharedPref::preferences();
        await(prefs.setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        await(prefs.setBool(QStringLiteral("showCid"), true));
        // The login goes through a client of its own, as there is no token to send yet.
        HttpClient plain;
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", "agent@acme.test"}, {"password", "Agent#1001"}}));
        const QString token = QString::fromStdString(login.json()["data"]["access_token"].get<std::string>());
        await(prefs.setString(QStringLiteral("accessToken"), token));
        await(prefs.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        await(prefs.setString(QStringLiteral("sipExtension"), QStringLiteral("1001")));
        await(prefs.setString(QStringLiteral("email"), QStringLiteral("agent@acme.test")));
        HttpClientFactory::setAuthorizationHeader(token);
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
    }

    // The widgets go first, and the window manager is unregistered last, while windowManager_, a
    // member of this object, still exists.
    void cleanupTestCase() {
        delete root_;
        root_ = nullptr;
        window_.reset();
        WindowManager::setInstance(nullptr);
    }

    void shiftOrAltWheelScrollsAWideListSideways_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("keys");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("sideways");
        const int shift = int(Qt::ShiftModifier);
        const int alt = int(Qt::AltModifier);
        // Two languages, nine lists and four turns make 72 rows. Language is the outer loop so
        // that the workspace is rebuilt only when it changes, not for each row. An angle of 120 is
        // one notch of a common wheel, as Qt counts in eighths of a degree: 15 degrees times 8.
        for (const char *language : {"en", "ar"})
            for (const char *list : {"leads", "contacts", "tickets", "answered", "missed", "outbound", "attendance",
                                     "ticket chips", "traffic"}) {
                QTest::addRow("%s %s shift", language, list)
                    << QString::fromLatin1(language) << QString::fromLatin1(list) << shift << QPoint(0, -120) << true;
                QTest::addRow("%s %s alt", language, list)
                    << QString::fromLatin1(language) << QString::fromLatin1(list) << alt << QPoint(0, -120) << true;
                // As a window system that turns Alt's wheel sideways itself delivers it.
                QTest::addRow("%s %s alt, turned by the system", language, list)
                    << QString::fromLatin1(language) << QString::fromLatin1(list) << alt << QPoint(-120, 0) << true;
                QTest::addRow("%s %s plain", language, list)
                    << QString::fromLatin1(language) << QString::fromLatin1(list) << 0 << QPoint(0, -120) << false;
            }
    }
    void shiftOrAltWheelScrollsAWideListSideways() {
        QFETCH(QString, language);
        QFETCH(QString, list);
        QFETCH(int, keys);
        QFETCH(QPoint, angle);
        QFETCH(bool, sideways);
        DashboardLayoutScreen *home = workspace(language);
        QVERIFY(home);
        PhonePanelCubit *panel = home->phonePanel();
        // The live call is ended by the guard, so it also ends when a check below returns early
        // and the next row does not start with this one's call.
        panel->setCallLive(true);
        const auto ended = qScopeGuard([panel] { panel->setCallLive(false); });
        QAbstractScrollArea *area = openList(home, list);
        QVERIFY(area);
        // The window narrowed until the list beside the rail and the ringing call's panel is 400 px wide, as at the
        // window's least width with the History open.
        window_->resize(window_->width() - (area->width() - 400), window_->height());
        // With a list 900 px wide, a 1280 px window becomes 1280 - (900 - 400) = 780 px. The list
        // is opened again because the narrower window may lay the section out anew.
        QVERIFY((area = openList(home, list)));
        QScrollBar *across = area->horizontalScrollBar();
        QScrollBar *down = downwardArea(area)->verticalScrollBar();
        // Waited for, since the bar's range follows the layout. Without a range the wheel could
        // not move the bar, and a failure further down would not tell why.
        QTRY_VERIFY2(across->maximum() > 0, "the list fits its page: nothing to scroll sideways");
        CallListModel *calls = isCallList(list) ? root_->findChild<CallListPage *>()->listModel() : nullptr;
        if (calls)
            QTRY_VERIFY_WITH_TIMEOUT(calls->summary().status == CallListStatus::success && down->maximum() > 0,
                                     networkWaitMs);
        // A next page of records would add rows, so an equal count after the turn shows that none
        // was fetched.
        const int rowsBefore = calls ? calls->rowCount() : 0;
        // Both bars start at their minimum, so a turn forward has room to move and the turn back
        // has a known end to reach.
        across->setValue(across->minimum());
        down->setValue(down->minimum());
        // A band that only scrolls sideways is brought on view, as the agent scrolls down to it.
        if (auto *page = qobject_cast<QScrollArea *>(downwardArea(area)); page && page != area)
            page->ensureWidgetVisible(area, 0, 0);
        const std::optional<QPoint> shown = shownMiddle(area);
        QVERIFY2(shown, "the list is not on view");
        const QPoint middle = *shown;
        // The plain wheel scrolls down, or up from a page's end.
        if (!sideways && down->maximum() > 0 && down->value() == down->maximum())
            angle = -angle;
        // Taken after the band was brought on view, because that may have scrolled the page
        // already.
        const int downBefore = down->value();
        wheel_turn::turnAt(area, middle, angle, Qt::KeyboardModifiers(keys));
        // A failed check inside turnAt() returns only from that helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        // The same comparison serves both languages: one notch must raise the bar's value above
        // its minimum, in Arabic too.
        if (sideways) {
            QVERIFY2(across->value() > across->minimum(),
                     qPrintable(QStringLiteral("sideways %1 of %2").arg(across->value()).arg(across->maximum())));
            QCOMPARE(down->value(), downBefore);
            if (calls) {
                QCOMPARE(calls->summary().status, CallListStatus::success);
                QCOMPARE(calls->rowCount(), rowsBefore);
            }
            // And back.
            wheel_turn::turnAt(area, middle, -angle, Qt::KeyboardModifiers(keys));
            // The opposite turn must end exactly at the minimum, which also shows that the first
            // turn moved the list and nothing else did.
            QCOMPARE(across->value(), across->minimum());
        } else {
            // The plain wheel must leave the sideways bar alone. Whether the rows moved is asked
            // only where there is something to scroll down.
            QCOMPARE(across->value(), across->minimum());
            if (down->maximum() > 0)
                QVERIFY2(down->value() != downBefore,
                         qPrintable(QStringLiteral("the plain wheel left the rows at %1 of %2")
                                        .arg(down->value())
                                        .arg(down->maximum())));
        }
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output is included below, after the class
// it describes.
QTEST_MAIN(CrmTableWheelTest)
#include "test_crm_table_wheel.moc"
