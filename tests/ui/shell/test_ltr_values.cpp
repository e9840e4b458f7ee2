#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "dev_server.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include "support/bidi_check.h"
#include "support/every_right.h"
#include "support/screen_test.h"
#include "support/screen_walk.h"
#include <QAbstractButton>
#include <QTemporaryDir>

#include <QtTest>

#include <map>

using server_test::await;

namespace ltr_values {

QStringList values(const char *list) { return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts); }

// What each screen shows of the fixtures' numbers, addresses and paths once its server answers are in: the
// walk's proof that it saw them. Every screen the walk reaches has a row; one that shows none has an empty one.
const std::map<QString, QStringList> &expectedValues() {
    static const std::map<QString, QStringList> table = {
        {QStringLiteral("overview"), {}},
        {QStringLiteral("leads"), values("+971552000000 lead0@example.test")},
        {QStringLiteral("leads/addLeadButton"), {}},
        {QStringLiteral("leads/editButton"), values("+971552000000 lead0@example.test")},
        {QStringLiteral("leads/deleteButton"), values("+971552000000 lead0@example.test")},
        {QStringLiteral("contacts"), values("+971501000000 layla.saeed@example.test")},
        {QStringLiteral("contacts/addContactButton"), {}},
        {QStringLiteral("contacts/editButton"), values("+971501000000 layla.saeed@example.test")},
        {QStringLiteral("contacts/deleteButton"), values("+971501000000 layla.saeed@example.test")},
        {QStringLiteral("tickets"), {}},
        {QStringLiteral("tickets/newTicketButton"), {}},
        {QStringLiteral("tickets/editTicketButton"), {}},
        {QStringLiteral("tickets/deleteTicketButton"), {}},
        {QStringLiteral("callLogs"), values("+971501234567 +971556667788")},
        {QStringLiteral("callLogs/addCallLogButton"), {}},
        {QStringLiteral("callLogs/editButton"), values("+971501234567")},
        {QStringLiteral("callLogs/deleteButton"), values("+971501234567 +971556667788")},
        {QStringLiteral("answeredCalls"), values("+971514372708")},
        {QStringLiteral("answeredCalls/play"), values("+971515813832")},
        {QStringLiteral("missedCalls"), values("+971500000777")},
        {QStringLiteral("missedCalls/toggleDetails"), values("+971500000777")},
        {QStringLiteral("outboundCalls"), values("+971514372708")},
        {QStringLiteral("outboundCalls/play"), values("+971515813832")},
        {QStringLiteral("attendance"), values("agent@acme.test")},
        {QStringLiteral("performance"), {}},
        {QStringLiteral("performanceIn"), {}},
        {QStringLiteral("performanceOut"), {}},
        {QStringLiteral("traffic"), {}},
        {QStringLiteral("trafficIn"), {}},
        {QStringLiteral("trafficOut"), {}},
        {QStringLiteral("settings"), values("supervisor@acme.test")},
        {QStringLiteral("/login"), {}},
        {QStringLiteral("/login/typed"), values("supervisor@acme.test")},
        {QStringLiteral("/login/welcome"), {}},
        {QStringLiteral("/forgetPassword"), {}},
        {QStringLiteral("/verification"), {}},
        {QStringLiteral("/home"), values("+971556667788")},
        {QStringLiteral("/qrScanner"), {}},
        {QStringLiteral("/dashboardHome"), {}},
        {QStringLiteral("/displayLeads"), values("+971552000000 lead0@example.test")},
        {QStringLiteral("/displayContacts"), values("+971501000000 layla.saeed@example.test")},
        {QStringLiteral("/displayLeads/crmListCard"), values("+971552000000 lead0@example.test")},
        {QStringLiteral("/displayContacts/crmListCard"), values("+971501000000 layla.saeed@example.test")},
        {QStringLiteral("/displayTickets"), {}},
        {QStringLiteral("/answeredCalls"), values("+971515813832 +97142001001")},
        {QStringLiteral("/missedCalls"), values("+971500000777")},
        {QStringLiteral("/answeredCalls/listenButton"), values("+971515813832")},
        {QStringLiteral("/outboundCalls"), values("+971514372708")},
        {QStringLiteral("/outboundCalls/play"), values("+971515813832")},
        {QStringLiteral("/attendanceReport"), values("agent@acme.test")},
        {QStringLiteral("/performanceReport"), {}},
        {QStringLiteral("/trafficReport"), {}},
        {QStringLiteral("/profile"), {}},
        {QStringLiteral("/settingsPanel"), {}},
    };
    return table;
}

// What each CRM list shows of the fixtures' dates and times: created, updated and call dates read left to
// right as the numbers do. These screens must show no date or time outside an isolate.
const std::map<QString, QStringList> &expectedDates() {
    static const std::map<QString, QStringList> table = {
        {QStringLiteral("contacts"), {QStringLiteral("2026-01-02 08:00")}},
        {QStringLiteral("leads"), {QStringLiteral("2026-01-03 10:15")}},
        {QStringLiteral("tickets"), {QStringLiteral("1/1/2026")}},
        {QStringLiteral("callLogs"), {QStringLiteral("2026-01-05 09:12:03")}},
        // The compact call records' times, as the call-record cards show theirs.
        {QStringLiteral("/answeredCalls"), {QStringLiteral("07:41 PM")}},
        {QStringLiteral("/missedCalls"), {QStringLiteral("07:41 PM")}},
    };
    return table;
}

// Screens whose list shows no such value: the button of a row, which tells that the list is in.
const std::map<QString, QString> &rowButtons() {
    static const std::map<QString, QString> table = {{QStringLiteral("tickets"), QStringLiteral("editTicketButton")}};
    return table;
}

// What the walk saw on one screen.
struct LtrScreen {
    QSet<QString> isolated; // values that read left to right
    QStringList unisolated; // places that show a value outside one, in right-to-left text
    QSet<QString> isolatedDates;
    QStringList unisolatedDates;
};

} // namespace ltr_values

using namespace ltr_values;

// In Arabic every phone number, extension, e-mail address and path on every screen reads left to right: the
// walk signs in through the real window with Arabic chosen, opens each route, each section and each section's
// pages and dialogs, and reads every visible label, field, cell and painted text. The SIP registration after
// sign-in is recorded instead of run: there is no registrar here, and no screen's values depend on it.
class LtrValuesTest : public QObject {
    Q_OBJECT

    DevServer server_;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;
    std::map<QString, LtrScreen> seen_;
    QStringList visited_;

    void visit(const QString &screen, const QWidget *view) {
        const auto expected = expectedValues().find(screen);
        if (expected != expectedValues().end()) {
            // The screen's answers are in once all it shows of them is there.
            (void)QTest::qWaitFor(
                [&] {
                    const QSet<QString> shown = bidi_check::ltrReadingValues(view);
                    for (const QString &value : expected->second)
                        if (!shown.contains(value))
                            return false;
                    return true;
                },
                screen_test::networkWaitMs);
        }
        if (const auto dates = expectedDates().find(screen); dates != expectedDates().end()) {
            (void)QTest::qWaitFor(
                [&] {
                    const QSet<QString> shown = bidi_check::ltrReadingDates(view);
                    for (const QString &date : dates->second)
                        if (!shown.contains(date))
                            return false;
                    return true;
                },
                screen_test::networkWaitMs);
        }
        if (const auto row = rowButtons().find(screen); row != rowButtons().end()) {
            (void)QTest::qWaitFor(
                [&] {
                    for (const QAbstractButton *button : view->findChildren<QAbstractButton *>(row->second))
                        if (button->isVisibleTo(view->window()))
                            return true;
                    return false;
                },
                screen_test::networkWaitMs);
        }
        // Pictures to look at, when KIVORA_SCREENSHOT_DIR names a folder.
        QVERIFY(settings_test::saveScreenshot(view->window(),
                                              QStringLiteral("arabic-") + QString(screen).replace(u'/', u'_')));
        LtrScreen &seen = seen_[screen];
        seen.isolated = bidi_check::ltrReadingValues(view);
        seen.unisolated = bidi_check::unisolatedLtrValues(view);
        seen.isolatedDates = bidi_check::ltrReadingDates(view);
        seen.unisolatedDates = bidi_check::unisolatedDates(view);
        qInfo().noquote() << screen << "isolates" << QStringList(seen.isolated.begin(), seen.isolated.end()).join(u' ')
                          << "\n  not isolated:" << seen.unisolated.join(QStringLiteral("\n    ")) << "\n  dates:"
                          << QStringList(seen.isolatedDates.begin(), seen.isolatedDates.end()).join(u' ')
                          << "\n  dates not isolated:" << seen.unisolatedDates.join(QStringLiteral("\n    "));
    }

private Q_SLOTS:
    void initTestCase() {
        server_.loadFixtures();
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("supervisor@acme.test"), everyRight());
        const quint16 port = server_.start();
        QVERIFY(port != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        StartupHooks startup;
        installApplicationHooks(startup, SessionHooks::instance());
        WindowManager::setInstance(&windowManager_);
        server_test::openFreshPreferences(preferences_);
        await(setupInjector());
        SessionHooks::instance().registerSip = [](QString, QString) -> QCoro::Task<void> { co_return; };
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        // Arabic from the first start, as an agent who chose it before.
        await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), QStringLiteral("ar")));
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
        // Wide enough for the phone panel to keep its history column, whose rows hold numbers.
        root_ = settings_test::showRootView(window_, windowManager_, {1920, 1080}, QStringLiteral("/login"));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::layoutDirection(), Qt::RightToLeft, screen_test::networkWaitMs);
        const auto visitor = [this](const QString &screen, QWidget *view) { visit(screen, view); };
        screen_walk::signIn(
            root_, {QStringLiteral("acme"), QStringLiteral("supervisor@acme.test"), QStringLiteral("Super#1002")},
            visitor, screen_test::networkWaitMs);
        QVERIFY(!QTest::currentTestFailed());

        screen_walk::Walk walk(root_);
        walk.sections(visitor, screen_test::networkWaitMs);
        QVERIFY(!QTest::currentTestFailed());
        // The splash screen opens the workspace again by itself after a while, over whatever is shown then.
        walk.routes(visitor, {QStringLiteral("/")}, screen_test::networkWaitMs);
        visited_ = walk.visited();
        qInfo().noquote() << "not walked:" << walk.skipped().join(QStringLiteral("; "));
    }

    void cleanupTestCase() {
        delete root_;
        window_.reset();
        WindowManager::setInstance(nullptr);
    }

    void theWalkKnowsEveryScreenItReached() {
        QStringList unknown;
        for (const QString &screen : visited_)
            if (!expectedValues().count(screen))
                unknown << screen;
        QVERIFY2(unknown.isEmpty(),
                 qPrintable(QStringLiteral("screens without a row of expected values: ") + unknown.join(u' ')));
    }

    void eachScreenShowsItsValuesLeftToRight_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("values");
        for (const auto &[screen, values] : expectedValues())
            QTest::newRow(qPrintable(screen)) << screen << values;
    }

    void eachScreenShowsItsValuesLeftToRight() {
        QFETCH(QString, screen);
        QFETCH(QStringList, values);
        QVERIFY2(seen_.count(screen), qPrintable(screen + QStringLiteral(" was not reached")));
        const LtrScreen &seen = seen_.at(screen);
        QStringList missing;
        for (const QString &value : values)
            if (!seen.isolated.contains(value))
                missing << value;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not shown left to right: ") + missing.join(u' ')));
        QVERIFY2(
            seen.unisolated.isEmpty(),
            qPrintable(QStringLiteral("%1 places show a value that reads backwards:\n  ").arg(seen.unisolated.size()) +
                       seen.unisolated.join(QStringLiteral("\n  "))));
    }

    void eachListShowsItsDatesLeftToRight_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("dates");
        for (const auto &[screen, dates] : expectedDates())
            QTest::newRow(qPrintable(screen)) << screen << dates;
    }

    void eachListShowsItsDatesLeftToRight() {
        QFETCH(QString, screen);
        QFETCH(QStringList, dates);
        QVERIFY2(seen_.count(screen), qPrintable(screen + QStringLiteral(" was not reached")));
        const LtrScreen &seen = seen_.at(screen);
        QStringList missing;
        for (const QString &date : dates)
            if (!seen.isolatedDates.contains(date))
                missing << date;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not shown left to right: ") + missing.join(u' ')));
        QVERIFY2(
            seen.unisolatedDates.isEmpty(),
            qPrintable(
                QStringLiteral("%1 places show a date that reads backwards:\n  ").arg(seen.unisolatedDates.size()) +
                seen.unisolatedDates.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(LtrValuesTest)
#include "test_ltr_values.moc"
