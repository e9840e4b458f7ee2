#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_list_views.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/windows_call_logs_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/contact_list_views.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"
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
#include <QAbstractScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <QtTest>

using server_test::await;

namespace crm_table_wheel {

using screen_test::networkWaitMs;

// The table a section shows, once it is laid out.
QWidget *shownTable(const QWidget *root, const QString &section) {
    QWidget *view = nullptr;
    if (section == u"tickets")
        view = root->findChild<WindowsTicketsView *>();
    else if (section == u"contacts")
        view = root->findChild<WindowsContactsView *>();
    else if (section == u"callLogs")
        view = root->findChild<WindowsCallLogsView *>();
    else
        view = root->findChild<WindowsLeadsView *>();
    if (!view)
        return nullptr;
    for (QWidget *child : view->findChildren<QWidget *>())
        if ((dynamic_cast<TicketTableView *>(child) || dynamic_cast<ContactTableView *>(child) ||
             dynamic_cast<CallLogTableView *>(child)) &&
            child->isVisibleTo(root) && child->width() > 0)
            return child;
    return nullptr;
}

QAbstractScrollArea *scrollingPage(const QWidget *table) {
    for (QWidget *up = table->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up))
            return scroll;
    return nullptr;
}

DashboardSection sectionOf(const QString &name) {
    if (name == u"tickets")
        return DashboardSection::tickets;
    if (name == u"contacts")
        return DashboardSection::contacts;
    if (name == u"callLogs")
        return DashboardSection::callLogs;
    return DashboardSection::leads;
}

// One notch of the wheel with the pointer at point of the page's rows, delivered as the window system does: to
// the widget under the pointer, passed up while ignored.
void turnWheelAt(QAbstractScrollArea *page, QPoint point, QPoint angle, Qt::KeyboardModifiers keys) {
    QWidget *window = page->window();
    const QPoint inWindow = page->viewport()->mapTo(window, point);
    QWidget *under = window->childAt(inWindow);
    QVERIFY2(under == page->viewport() || page->viewport()->isAncestorOf(under), "the pointer is not over the rows");
    QWheelEvent wheel(under->mapFrom(window, inWindow), window->mapToGlobal(inWindow), QPoint(), angle, Qt::NoButton,
                      keys, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
}

} // namespace crm_table_wheel

using namespace crm_table_wheel;

// A CRM table wider than its page, beside a ringing call's phone panel: the wheel with Shift or Alt scrolls it
// sideways, in both languages; the plain wheel still scrolls the rows.
class CrmTableWheelTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;
    QString shownLanguage_;

    DashboardLayoutScreen *workspace(const QString &language) {
        if (language != shownLanguage_) {
            delete root_;
            root_ = nullptr;
            window_.reset();
            await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), language));
            root_ = settings_test::showRootView(window_, windowManager_, {1280, 800}, QStringLiteral("/home"));
            shownLanguage_ = language;
        }
        window_->resize(1280, 800);
        DashboardLayoutScreen *home = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return (home = root_->findChild<DashboardLayoutScreen *>()) && home->desktopLayout() &&
                           home->desktopLayout()->phonePanel() &&
                           home->desktopLayout()->phonePanel()->openFactor() == 1.0;
                },
                networkWaitMs))
            return nullptr;
        return home;
    }

    QWidget *openTable(DashboardLayoutScreen *home, const QString &section) {
        home->sections()->openLanding();
        home->sections()->emit(sectionOf(section));
        QWidget *table = nullptr;
        if (!QTest::qWaitFor([&] { return (table = shownTable(root_, section)); }, networkWaitMs))
            return nullptr;
        QCoreApplication::processEvents();
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return table;
    }

private Q_SLOTS:
    void initTestCase() {
        port_ = settings_test::startServerAndShell(server_, windowManager_);
        QVERIFY(port_ != 0);
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), everyRight());
        server_test::openFreshPreferences(preferences_);
        await(setupInjector());
        SharedPref &prefs = SharedPref::preferences();
        await(prefs.setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        await(prefs.setBool(QStringLiteral("showCid"), true));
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

    void cleanupTestCase() {
        delete root_;
        root_ = nullptr;
        window_.reset();
        WindowManager::setInstance(nullptr);
    }

    void shiftOrAltWheelScrollsAWideTableSideways_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("keys");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("sideways");
        const int shift = int(Qt::ShiftModifier);
        const int alt = int(Qt::AltModifier);
        for (const char *language : {"en", "ar"})
            for (const char *section : {"leads", "contacts", "tickets"}) {
                QTest::addRow("%s %s shift", language, section)
                    << QString::fromLatin1(language) << QString::fromLatin1(section) << shift << QPoint(0, -120)
                    << true;
                QTest::addRow("%s %s alt", language, section)
                    << QString::fromLatin1(language) << QString::fromLatin1(section) << alt << QPoint(0, -120) << true;
                // As a window system that turns Alt's wheel sideways itself delivers it.
                QTest::addRow("%s %s alt, turned by the system", language, section)
                    << QString::fromLatin1(language) << QString::fromLatin1(section) << alt << QPoint(-120, 0) << true;
                QTest::addRow("%s %s plain", language, section)
                    << QString::fromLatin1(language) << QString::fromLatin1(section) << 0 << QPoint(0, -120) << false;
            }
    }
    void shiftOrAltWheelScrollsAWideTableSideways() {
        QFETCH(QString, language);
        QFETCH(QString, section);
        QFETCH(int, keys);
        QFETCH(QPoint, angle);
        QFETCH(bool, sideways);
        DashboardLayoutScreen *home = workspace(language);
        QVERIFY(home);
        PhonePanelCubit *panel = home->phonePanel();
        panel->setCallLive(true);
        const auto ended = qScopeGuard([panel] { panel->setCallLive(false); });
        QWidget *table = openTable(home, section);
        QVERIFY(table);
        QAbstractScrollArea *page = scrollingPage(table);
        QVERIFY(page);
        // The window narrowed until the page beside the rail and the ringing call's panel is 400 px wide, as at the
        // window's least width with the History open.
        window_->resize(window_->width() - (page->width() - 400), window_->height());
        QVERIFY((table = openTable(home, section)));
        QVERIFY((page = scrollingPage(table)));
        QScrollBar *across = page->horizontalScrollBar();
        QScrollBar *down = page->verticalScrollBar();
        QTRY_VERIFY2(across->maximum() > 0, "the table fits its page: nothing to scroll sideways");
        across->setValue(across->minimum());
        down->setValue(down->minimum());
        const int downBefore = down->value();
        const QPoint middle = page->viewport()->rect().center();
        turnWheelAt(page, middle, angle, Qt::KeyboardModifiers(keys));
        if (QTest::currentTestFailed())
            return;
        if (sideways) {
            QVERIFY2(across->value() > across->minimum(),
                     qPrintable(QStringLiteral("sideways %1 of %2").arg(across->value()).arg(across->maximum())));
            QCOMPARE(down->value(), downBefore);
            // And back.
            turnWheelAt(page, middle, -angle, Qt::KeyboardModifiers(keys));
            QCOMPARE(across->value(), across->minimum());
        } else {
            QCOMPARE(across->value(), across->minimum());
            if (down->maximum() > 0)
                QVERIFY(down->value() > downBefore);
        }
    }
};

QTEST_MAIN(CrmTableWheelTest)
#include "test_crm_table_wheel.moc"
