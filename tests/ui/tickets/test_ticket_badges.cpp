/*
 * Drives the application's root view against a local development server and checks that the
 * visible ticket badges show their full text within their frames. The setup runs once: it starts
 * the server, signs in over HTTP and stores the session in fresh preferences, which the data rows
 * then share. Each row that runs here stores its language, builds a new root view, moves to the
 * tickets section and picks the table or the board. It then compares what the badges draw with the
 * text they hold, and reports the faults of all badges together.
 */
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "core/utils/bidi_text.h"
#include "dev_server.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include "support/drawn_text.h"
#include "support/every_right.h"
#include "support/scaled_run.h"
#include "support/screen_test.h"
#include <QLabel>
#include <QTemporaryDir>
#include <algorithm>

#include <QtTest>

using server_test::await;

namespace ticket_badges {

using screen_test::networkWaitMs;

// What is wrong with how a badge shows its text: cut, or drawn past the room its frame leaves.
QString badgeFault(QLabel *badge) {
    // Isolate characters are taken out of both texts, so a difference in direction marks alone
    // does not count as a cut text.
    const QString full = withoutIsolates(badge->property("fullText").toString());
    const QString shown = withoutIsolates(badge->text());
    if (shown != full)
        return QStringLiteral("\"%1\" shows as \"%2\" in %3 px").arg(full, shown).arg(badge->width());
    // The runs as the label draws them, against the inside of its border and padding.
    const QRectF room = QRectF(badge->contentsRect()).adjusted(-0.5, 0, 0.5, 0);
    // Only the left and right edges are checked, with half a pixel of slack on each side for
    // fractional positions: in a contents rectangle from 8 to 60, a run may reach from 7.5 to
    // 60.5.
    for (const drawn_text::DrawnRun &run : drawn_text::runsOf(badge))
        if (run.box.left() < room.left() || run.box.right() > room.right())
            return QStringLiteral("\"%1\" is drawn over %2..%3, past its room %4..%5 (%6 px wide)")
                .arg(full)
                .arg(run.box.left())
                .arg(run.box.right())
                .arg(room.left())
                .arg(room.right())
                .arg(badge->width());
    // An empty string means no fault; the caller tests for that.
    return {};
}

} // namespace ticket_badges

using namespace ticket_badges;

// The tickets' status and priority badges in the application's root view show their whole text inside their frame,
// in the table and on the board, in both languages, at 1×, 1.5× and 2× scale (each scale but the test's own in a run
// of its own).
class TicketBadgesTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    // Deleted by hand, before a row builds its view and again at cleanup, where it goes ahead of
    // window_.
    ZambrelApp *root_ = nullptr;

private Q_SLOTS:
    void initTestCase() {
        port_ = settings_test::startServerAndShell(server_, windowManager_);
        QVERIFY(port_ != 0);
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), everyRight());
        server_test::openFreshPreferences(preferences_);
        await(setupInjector());
        SharedPref &prefs = SharedPref::preferences();
        await(prefs.setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        // The sign-in goes out before there is a token. The token in its answer is then used
        // twice: stored in the preferences and set as the authorization header.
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
        // Cleared while windowManager_, a member of this test, still exists, so the shared pointer
        // does not outlive it.
        WindowManager::setInstance(nullptr);
    }

    void badgesShowTheirWholeText_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("board");
        // Three scales, two languages and two layouts give 12 rows, with names such as "1.5 ar
        // board".
        for (const char *scale : {"1", "1.5", "2"})
            for (const char *language : {"en", "ar"})
                for (const bool board : {false, true})
                    QTest::addRow("%s %s %s", scale, language, board ? "board" : "table")
                        << QString::fromLatin1(scale) << QString::fromLatin1(language) << board;
    }
    void badgesShowTheirWholeText() {
        QFETCH(QString, scale);
        QFETCH(QString, language);
        QFETCH(bool, board);
        // Qt settles its scale factor when the application starts, so a row cannot change it for
        // itself.
        if (scaled_run::ranElsewhere(scale, __FILE__, "badgesShowTheirWholeText"))
            return;
        // Stored before the new root view is built, so that the view starts in this row's
        // language.
        await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), language));
        delete root_;
        root_ = settings_test::showRootView(window_, windowManager_, {1920, 1080}, QStringLiteral("/home"));
        DashboardLayoutScreen *home = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((home = root_->findChild<DashboardLayoutScreen *>()), networkWaitMs);
        home->sections()->emit(DashboardSection::tickets);
        WindowsTicketsView *tickets = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tickets = root_->findChild<WindowsTicketsView *>()), networkWaitMs);
        tickets->setBoard(board);
        // A table built before the switch keeps its (hidden) badges beside the board's, so any shown badge will do.
        const auto badgeShown = [tickets] {
            const QList<QLabel *> badges = tickets->findChildren<QLabel *>(QStringLiteral("ticketBadge"));
            return std::any_of(badges.cbegin(), badges.cend(), [](const QLabel *badge) { return badge->isVisible(); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(badgeShown(), networkWaitMs);
        QCoreApplication::processEvents();
        // Handling one layout request can post another for a parent or child, so a few passes let
        // nested layouts settle before anything is measured.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        settings_test::saveScreenshot(
            window_.get(), QStringLiteral("ticket_badges_%1_%2_%3").arg(scale, language, board ? "board" : "table"));
        QStringList faults;
        int shown = 0;
        for (QLabel *badge : tickets->findChildren<QLabel *>(QStringLiteral("ticketBadge"))) {
            if (!badge->isVisibleTo(tickets) || badge->property("fullText").toString().isEmpty())
                continue;
            ++shown;
            if (const QString fault = badgeFault(badge); !fault.isEmpty())
                faults << fault;
        }
        // Without this, a row in which every badge was skipped would pass with an empty fault
        // list.
        QVERIFY(shown > 0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(TicketBadgesTest)
#include "test_ticket_badges.moc"
