/*
 * Shows the call-history column and the phone-only window as real widgets and checks them against
 * a local DevServer, with the date held by a FakeClock. initTestCase() starts the server, logs in
 * and gives the shared client its token before a view is built. A test then sets its rights and
 * queues its rows, builds a window, calls reload() and reads the visible tiles, separators and
 * buttons through the free helper functions. The server's permissions, the applied theme and the
 * CallHistoryRepository instance outlive a single test, so tests that change rights or theme put
 * them back at their end.
 */
#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/call_history_feature/logic/call_history_display.h"
#include "Features/call_history_feature/presentation/call_history_panel.h"
#include "Features/crm_features/shared/presentation/call_listen_dialog.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/presentation/windows_phone_only_view.h"
#include "core/app/app_environment.h"
#include "core/app/startup_hooks.h"
#include "core/di/service_locator.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/dialpad_service.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/shell/app_wiring.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "dev_server.h"
#include "support/bidi_check.h"
#include "support/drawn_text.h"
#include "support/fake_clock.h"
#include "unit/server/test_support.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using server_test::await;

namespace {

// An upper limit, not a fixed delay: the waits that use it end as soon as their condition holds.
// It covers the history load, the phone-only window's load and the listen dialog's progress.
constexpr int historyWaitMs = 15000;

// Builds one call row in the server's shape. An empty date, linked id, contact or creation time
// becomes JSON null, so a test can leave a fact out. The duration text only pads the seconds to
// two digits: 30 gives "0:30", and 125 would give "0:125", so the test that passes 125 writes its
// own duration_formatted over it.
Json historyRow(const QString &date, const QString &number, const QString &direction, int seconds,
                const QString &linkedId = {}, const QString &contact = {}, const QString &createdAt = {}) {
    Json row{{"call_date", date.isEmpty() ? Json() : Json(date.toStdString())},
             {"phone_number", number.toStdString()},
             {"duration", seconds},
             {"direction", direction.toStdString()},
             {"status", "ANSWERED"},
             {"duration_formatted", QStringLiteral("0:%1").arg(seconds, 2, 10, QLatin1Char('0')).toStdString()},
             {"linkedid", linkedId.isEmpty() ? Json() : Json(linkedId.toStdString())},
             {"contact_name", contact.isEmpty() ? Json() : Json(contact.toStdString())},
             {"created_at", createdAt.isEmpty() ? Json() : Json(createdAt.toStdString())}};
    return row;
}

// Wraps the rows as the call-log endpoint's answer: "data" is an array with one page object, and
// the rows sit in that page's own "data".
QByteArray historyPage(const QList<Json> &rows) {
    // Made an array from the start, so that no rows gives [] and not null.
    Json list = Json::array();
    for (const Json &row : rows)
        list.push_back(row);
    const Json page{{"status", true}, {"data", Json::array({Json{{"current_page", 1}, {"data", list}}})}};
    return QByteArray::fromStdString(page.dump());
}

// Collects the day headings by their accessible name, in the order findChildren() meets them. The
// tests compare whole lists, so a heading too many, a missing one or a changed order all fail.
QStringList separatorTexts(const QWidget *panel) {
    QStringList texts;
    for (QWidget *row : panel->findChildren<QWidget *>(QStringLiteral("historyDateSeparator"))) {
        // Visibility is asked relative to the panel: a separator that is hidden inside it is left
        // out, whatever the state of the window around it.
        if (row->isVisibleTo(panel))
            texts << row->accessibleName();
    }
    return texts;
}

// The tiles on show, without those hidden inside the panel. Callers that take constFirst() need at
// least one row loaded, as it may not be called on an empty list.
QList<QWidget *> tiles(const QWidget *panel) {
    QList<QWidget *> found;
    for (QWidget *tile : panel->findChildren<QWidget *>(QStringLiteral("historyCallTile"))) {
        if (tile->isVisibleTo(panel))
            found << tile;
    }
    return found;
}

// The times and durations in text ("9:12 AM", "02:05") that no isolate holds: set in a right-to-left row as
// they are, "9:12 AM" reads "AM 9:12" and a time and a duration beside each other swap.
QStringList unisolatedTimes(const QString &text) {
    // Matches "9:12 AM", "02:05" and "1:02:03" alike. The search runs over what lies outside the
    // isolates, so a bare "0:30 · 9:00 AM" gives two entries and a properly isolated one gives
    // none.
    static const QRegularExpression time(QStringLiteral("\\d+:\\d{2}(?::\\d{2})?(?:\\s?[AP]M)?"));
    QStringList found;
    for (const QRegularExpressionMatch &match : time.globalMatch(bidi_check::outsideIsolates(text)))
        found << match.captured();
    return found;
}

// The listen dialog's footer chips, "Label: value", in their order.
QStringList listenChipTexts(const QWidget *dialog) {
    QStringList texts;
    for (QWidget *chip : dialog->findChildren<QWidget *>()) {
        // findChildren() matches a name only as a whole, so the chips are picked by the prefix of
        // their object names here.
        if (chip->objectName().startsWith(QStringLiteral("listenChip:")))
            texts << chip->findChildren<QLabel *>().constLast()->text(); // after its icon
    }
    return texts;
}

// Reads one property from each visible tile, with one entry per tile. A property the tile doesn't
// have reads as an empty string, so a wrong name shows up as blanks in the comparison and not as a
// crash.
QStringList tileTexts(const QWidget *panel, const char *property) {
    QStringList texts;
    for (QWidget *tile : tiles(panel))
        texts << tile->property(property).toString();
    return texts;
}

// The names of the rows that offer the action.
QStringList rowsWith(const QWidget *panel, const QString &action) {
    // Looks for the button object and doesn't ask whether it is visible, since a row's actions
    // appear on hover. A row counts as offering an action once the button exists in it.
    QStringList names;
    for (QWidget *tile : tiles(panel)) {
        if (tile->findChild<QAbstractButton *>(action))
            names << tile->property("displayName").toString();
    }
    return names;
}

} // namespace

// Takes the file URLs that the program hands to the desktop, in place of the default player.
class FileOpenCatcher : public QObject {
    Q_OBJECT
public:
    // The handler is registered for the whole process, and Qt calls it by the name "open", so that
    // method has to stay a slot that takes a QUrl. The list must outlive the catcher.
    explicit FileOpenCatcher(QStringList *opened) : opened_(opened) {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    // Qt requires a handler to be unset before its object is destroyed. Afterwards file URLs go to
    // the desktop again.
    ~FileOpenCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

public Q_SLOTS:
    // Stores the plain local path, so a test can check the file's ending without the URL scheme.
    void open(const QUrl &url) { *opened_ << url.toLocalFile(); }

private:
    // Not owned. The tests declare their list before the catcher, so the catcher is destroyed
    // first.
    QStringList *opened_;
};

// The call-history column over the process's cache, and the phone-only window around it, as the
// program builds them, against the local contact-centre server.
class PhoneHistoryViewsTest : public QObject {
    Q_OBJECT

    DevServer server_;
    // Zero until the server has started; initTestCase() stops on a zero port.
    quint16 port_ = 0;
    // Holds the preferences of this run. It is a member because QTemporaryDir removes its
    // directory when destroyed, and the preferences are needed until the last test.
    QTemporaryDir dir_;
    // Set at the end of initTestCase() and kept for all tests. The rows dated 2026-03-30 count as
    // today because of it.
    std::unique_ptr<FakeClock> clock_;
    // Empty means that nothing is queued and the server answers from its fixtures. That differs
    // from a queued list with no rows, which would give an empty history.
    std::optional<QList<Json>> servedRows_;

    // The rows the next reload gets from the server, in place of the fixture's.
    void serveHistory(const QList<Json> &rows) { servedRows_ = rows; }

    // Loads the history again and returns when the repository is idle. Queued rows are handed to
    // the server first and then dropped, so they belong to this one reload.
    void reload(CallHistoryPanel *panel) {
        // A load already under way must end first: otherwise it could take the page meant for the
        // refresh below, or its end could be mistaken for the refresh's.
        QTRY_VERIFY_WITH_TIMEOUT(!CallHistoryRepository::instance().isLoading(), historyWaitMs);
        if (servedRows_) {
            // A fault here is simply a prepared answer for one tenant and path. With status 200
            // and a normal page as its body, the program sees an ordinary successful load.
            DevFault page;
            page.tenant = QStringLiteral("acme");
            page.path = QStringLiteral("/api/calllogs");
            page.status = 200;
            page.body = historyPage(*servedRows_);
            server_.addFault(page);
            servedRows_.reset();
        }
        panel->refresh();
        // This relies on refresh() having marked the repository as loading before it returns;
        // otherwise the wait would end at once with the old rows.
        QTRY_VERIFY_WITH_TIMEOUT(!CallHistoryRepository::instance().isLoading(), historyWaitMs);
    }

    // Sets the test agent's rights on the server. The tests call it before they build the
    // phone-only window, which loads after that, and finish with an empty list so that no right is
    // carried into the next test.
    void grant(const QStringList &permissions) {
        // Created as an array, so that an empty grant sends [] and not null.
        DevJson names = DevJson::array();
        for (const QString &name : permissions)
            names.push_back(name.toStdString());
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), names);
    }

    // Makes the top-level host for a view. The scope and the layout are children of the window and
    // go with it. The scope has to exist before the view is added, so the view finds its language
    // above it. The margins are zero so that the view gets the full width, which the divider's
    // limits and the narrow-column cases are reckoned from.
    std::unique_ptr<QWidget> window(QSize size, const QString &language = QStringLiteral("en")) {
        auto window = std::make_unique<QWidget>();
        (new LocalizationsScope(window.get()))->setLocale(AppLocale::fromName(language));
        // The direction is set beside the locale, and code that switches the language later has to
        // do both as well.
        window->setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
        window->resize(size);
        return window;
    }

    // Shows the phone-only window and waits until it has loaded. It reports failure as a null
    // pointer, because QVERIFY would only leave this helper and can't be used in a function that
    // returns a value; callers check the pointer themselves. The window owns the view.
    WindowsPhoneOnlyView *showPhoneOnly(QWidget &window) {
        auto *view = new WindowsPhoneOnlyView(&window);
        window.layout()->addWidget(view);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
        const bool loaded = QTest::qWaitFor([view] { return !view->isLoading(); }, historyWaitMs);
        return loaded ? view : nullptr;
    }

    // Drags by dx in ten equal moves: for -150 the pointer goes to -15, -30 and so on to -150 from
    // the middle of the divider.
    void dragDivider(HistoryColumnDivider *divider, int dx) {
        const QPointF start(divider->width() / 2.0, divider->height() / 2.0);
        // The events go straight to the divider, so the real pointer plays no part. sendEvent()
        // returns after the event is handled, so each move has taken effect before the next is
        // sent.
        auto send = [divider](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, divider->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(divider, &event);
        };
        // Qt tells the button that caused an event from the buttons held during it. A press has
        // the left button as both, a move has no cause but the left button held, and a release has
        // the left button as cause and none held.
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // In steps, as a pointer moves; the column follows each one.
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, start + QPointF(double(dx) * i / steps, 0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::LeftButton, Qt::NoButton);
    }

    // Writes a picture of the widget only when the screenshot directory is set, so normal runs
    // pass through here with no effect. If the directory is set but the picture can't be written,
    // the test fails.
    void save(QWidget &widget, const QString &name) {
        const QString dir = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(widget.grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }

private Q_SLOTS:
    // The order matters: the port has to be known before the service domain and the login address
    // can be made, the preferences have to be open before they are written, and the token has to
    // be there before the ApiService is used.
    void initTestCase() {
        server_.loadFixtures();
        port_ = server_.start();
        QVERIFY(port_ != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port_));
        server_test::openFreshPreferences(dir_);
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        StartupHooks startup;
        SessionHooks session;
        installApplicationHooks(startup, session); // the desktop's player is reached as the program reaches it
        SharedPref &prefs = SharedPref::preferences();
        // These choose the local server and the tenant that owns the fixtures, and let callers'
        // numbers be shown. The test for hidden numbers passes its own options and leaves this
        // preference alone.
        await(prefs.setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        await(prefs.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        await(prefs.setBool(QStringLiteral("showCid"), true));
        // The login goes through a client of its own, as the shared one has no token yet.
        HttpClient plain;
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", "agent@acme.test"}, {"password", "Agent#1001"}}));
        const QString token = QString::fromStdString(login.json()["data"]["access_token"].get<std::string>());
        await(prefs.setString(QStringLiteral("accessToken"), token));
        // The shared client is fetched before its header is set, and the ApiService below is built
        // on the client from the same factory.
        HttpClientFactory::getClient();
        HttpClientFactory::setAuthorizationHeader(token);
        sl().registerSingleton<ApiService>(std::make_shared<ApiService>(HttpClientFactory::getClient()));
        // The day after the clocks went forward in this test's zone.
        clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 30), QTime(10, 0)));
    }

    // Runs before each test and each data row, so a page prepared for one can't answer the next.
    // It leaves the permissions alone, which is why the tests clear those themselves.
    void init() { server_.clearFaults(); }

    // The days of a clock change are not 24 hours long, so taking 24 hours off today's midnight
    // fails at both. In spring it lands on March 28 at 23:00, one day too far; in autumn it lands
    // on October 25 at 01:00, which would miss a call at 00:10. A date that can't be read comes
    // back as it is.
    void yesterdayIsThePreviousCalendarDay_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("callDate");
        QTest::addColumn<QString>("text");
        QTest::newRow("after the spring change") << QDate(2026, 3, 30) << "2026-03-29 23:30:00"
                                                 << "Yesterday";
        QTest::newRow("after the autumn change") << QDate(2026, 10, 26) << "2026-10-25 00:10:00"
                                                 << "Yesterday";
        QTest::newRow("two days before") << QDate(2026, 3, 30) << "2026-03-28 12:00:00"
                                         << "Saturday, Mar 28, 2026";
        QTest::newRow("unreadable") << QDate(2026, 3, 30) << "last week"
                                    << "last week";
    }

    // Passes today in as an argument, so neither the fake clock nor the server takes part.
    void yesterdayIsThePreviousCalendarDay() {
        QFETCH(QDate, today);
        QFETCH(QString, callDate);
        QFETCH(QString, text);
        QCOMPARE(call_history_display::dateSeparatorText(callDate, today, true), text);
    }

    void daySeparatorsAndTimes() {
        // Two calls today, one yesterday and two on March 1, 2025, which gives three separators
        // for five rows. The last row has no call date, so its day and time come from the creation
        // time: it shows 9:00 AM and joins row 103 under the same heading.
        serveHistory(
            {historyRow(QStringLiteral("2026-03-30 09:00:00"), QStringLiteral("100"), QStringLiteral("inbound"), 30),
             historyRow(QStringLiteral("2026-03-30 08:00:00"), QStringLiteral("101"), QStringLiteral("outbound"), 30),
             historyRow(QStringLiteral("2026-03-29 14:05:00"), QStringLiteral("102"), QStringLiteral("outbound"), 30),
             historyRow(QStringLiteral("2025-03-01 14:05:00"), QStringLiteral("103"), QStringLiteral("inbound"), 30),
             historyRow(QString(), QStringLiteral("104"), QStringLiteral("inbound"), 30, QString(), QString(),
                        QStringLiteral("2025-03-01T09:00:00"))});
        auto host = window({300, 700});
        auto *panel = new CallHistoryPanel(host.get());
        host->layout()->addWidget(panel);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        reload(panel);
        QCOMPARE(panel->face(), QStringLiteral("list"));
        QCOMPARE(tileTexts(panel, "displayName"), QStringList({"100", "101", "102", "103", "104"}));
        QCOMPARE(tileTexts(panel, "timeText"), QStringList({"9:00 AM", "8:00 AM", "2:05 PM", "2:05 PM", "9:00 AM"}));
        // Each row's duration and time: both read left to right in either language.
        const QStringList details = tileTexts(panel, "detailsText");
        // The marks are stripped for this comparison only; the loop after it checks the text with
        // them in place.
        QVERIFY(withoutIsolates(details.constFirst()).endsWith(QStringLiteral(" · 9:00 AM")));
        for (const QString &text : details)
            QVERIFY2(unisolatedTimes(text).isEmpty(), qPrintable(text));
        QCOMPARE(separatorTexts(panel), QStringList({"Today", "Yesterday", "Saturday, Mar 1, 2025"}));
        QCOMPARE(panel->countText(), QStringLiteral("5 calls"));
        save(*host, QStringLiteral("history_light_en"));

        // The filter "In" keeps the incoming rows; "Out" with none would show the empty face.
        QTest::mouseClick(panel->findChild<QAbstractButton *>(QStringLiteral("historyFilter:incoming")),
                          Qt::LeftButton);
        QTRY_COMPARE(tileTexts(panel, "displayName"), QStringList({"100", "103", "104"}));
        QCOMPARE(panel->countText(), QStringLiteral("3 calls"));
        // All rows are needed again: the separator check at the end expects yesterday's row, which
        // is an outgoing call.
        panel->selectFilter(QStringLiteral("all"));

        // The same panel goes through both themes and both languages with no reload in between, so
        // its texts have to follow a change of language by themselves.
        for (const bool dark : {false, true}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                LocalizationsScope::of(host.get())->setLocale(AppLocale::fromName(language));
                host->setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                QTest::qWait(30);
                // The first row as the pointer rests on it: its actions fade in.
                QWidget *first = tiles(panel).constFirst();
                QTest::mouseMove(first, QPoint(first->width() / 2, first->height() / 2));
                // Gives the fade time to finish, so that the picture shows the actions fully
                // drawn.
                QTest::qWait(250);
                save(*host, QStringLiteral("history_") + (dark ? "dark_" : "light_") + language);
            }
        }
        ThemeApplier::apply(TAppTheme::lightTheme());
        // The loop ends in Arabic, so the second separator, "Yesterday" before, must now be in
        // that language.
        QCOMPARE(separatorTexts(panel).at(1), QStringLiteral("أمس"));
    }

    // With the pointer on a row, its actions stand clear of every text the row draws: the name and the duration
    // and time under it end before them, in either language, down to the history's narrowest column.
    void hoverActionsStandClearOfTheRowsTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Makes six cases, named after both values, such as "ar 260".
        for (const char *language : {"en", "ar"})
            for (const int width : {260, 300, 360})
                QTest::addRow("%s %d", language, width) << QString::fromLatin1(language) << width;
    }
    void hoverActionsStandClearOfTheRowsTexts() {
        QFETCH(QString, language);
        QFETCH(int, width);
        // The first row has a long contact name and the second has none and shows its number, so
        // both kinds of name are measured against the actions.
        serveHistory({historyRow(QStringLiteral("2026-03-30 09:30:00"), QStringLiteral("+971501234567"),
                                 QStringLiteral("inbound"), 47, QString(), QStringLiteral("Amira Haddad Al-Mansouri")),
                      historyRow(QStringLiteral("2026-03-30 08:05:00"), QStringLiteral("+97150765"),
                                 QStringLiteral("outbound"), 47)});
        auto host = window({width, 700}, language);
        auto *panel = new CallHistoryPanel(host.get());
        host->layout()->addWidget(panel);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        reload(panel);
        QCOMPARE(tiles(panel).size(), 2);
        // Overlaps are collected over both rows and reported together, so one run shows them all.
        QStringList faults;
        for (QWidget *tile : tiles(panel)) {
            const QPointF middle(tile->width() / 2.0, tile->height() / 2.0);
            // The enter event is sent to the tile directly, so the result doesn't depend on where
            // the real pointer is.
            QEnterEvent enter(middle, middle, tile->mapToGlobal(middle));
            QApplication::sendEvent(tile, &enter);
            QList<QRect> actions;
            // Only buttons that show after the enter event count. Their boxes are mapped into the
            // tile's coordinates, which the drawn text is compared in.
            for (QAbstractButton *button : tile->findChildren<QAbstractButton *>())
                if (button->isVisibleTo(tile))
                    actions << QRect(button->mapTo(tile, QPoint()), button->size());
            // With no action on show nothing could overlap, and the test would pass without having
            // checked anything.
            QVERIFY(!actions.isEmpty());
            for (const drawn_text::DrawnRun &run : drawn_text::runsOf(tile)) {
                // A run that holds only direction marks or spaces draws nothing to read, so it may
                // lie under an action.
                if (withoutIsolates(run.text).trimmed().isEmpty())
                    continue;
                for (const QRect &action : actions)
                    if (run.box.intersects(QRectF(action)))
                        faults << QStringLiteral("\"%1\" (%2..%3) under an action (%4..%5)")
                                      .arg(withoutIsolates(run.text))
                                      .arg(run.box.left())
                                      .arg(run.box.right())
                                      .arg(action.left())
                                      .arg(action.right());
            }
            // Ends the hover, so the first row is back at rest before the next one is measured.
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(tile, &leave);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    // Each direction has its own right and "reporting.listen" covers both. "Zero Call" is in none
    // of the lists: a call with no duration can't be listened to, whatever the right.
    void listenNeedsTheRightAndADuration_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("listenable");
        QTest::newRow("inbound only") << QStringList{"calllogs.browse", "reporting.inbound"} << QStringList{"In Call"};
        QTest::newRow("outbound only") << QStringList{"calllogs.browse", "reporting.outbound"}
                                       << QStringList{"Out Call"};
        QTest::newRow("every recording") << QStringList{"calllogs.browse", "reporting.listen"}
                                         << QStringList{"In Call", "Out Call"};
        QTest::newRow("no reporting right") << QStringList{"calllogs.browse"} << QStringList{};
    }

    void listenNeedsTheRightAndADuration() {
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, listenable);
        grant(permissions);
        // All three rows have a linked id, so direction and duration are what decide. The third is
        // incoming with 0 seconds and must stay out even where "In Call" is allowed.
        serveHistory({historyRow(QStringLiteral("2026-03-30 09:00:00"), QStringLiteral("200"),
                                 QStringLiteral("inbound"), 30, QStringLiteral("l-in"), QStringLiteral("In Call")),
                      historyRow(QStringLiteral("2026-03-30 08:00:00"), QStringLiteral("201"),
                                 QStringLiteral("outbound"), 20, QStringLiteral("l-out"), QStringLiteral("Out Call")),
                      historyRow(QStringLiteral("2026-03-30 07:00:00"), QStringLiteral("202"),
                                 QStringLiteral("inbound"), 0, QStringLiteral("l-zero"), QStringLiteral("Zero Call"))});
        // The phone-only window provides the permission holder the column reads.
        auto host = window({1000, 700});
        WindowsPhoneOnlyView *view = showPhoneOnly(*host);
        QVERIFY(view);
        CallHistoryPanel *panel = view->historyPanel();
        QVERIFY(panel->isVisible());
        reload(panel);
        QCOMPARE(tileTexts(panel, "displayName"), QStringList({"In Call", "Out Call", "Zero Call"}));
        QCOMPARE(rowsWith(panel, QStringLiteral("historyListen")), listenable);
        // Calling back depends on neither the reporting rights nor the duration, so all three rows
        // offer it in each case.
        QCOMPARE(rowsWith(panel, QStringLiteral("historyCall")), QStringList({"In Call", "Out Call", "Zero Call"}));
        grant({});
    }

    // Queues no rows, so the history comes from the server's fixtures and the recording is fetched
    // from the server too.
    void listenOpensTheDialogWithTheRecording() {
        grant({QStringLiteral("calllogs.browse"), QStringLiteral("reporting.listen")});
        auto host = window({1000, 700});
        WindowsPhoneOnlyView *view = showPhoneOnly(*host);
        QVERIFY(view);
        CallHistoryPanel *panel = view->historyPanel();
        reload(panel);
        // The desktop's player is not started here: file URLs come to the test.
        QStringList played;
        FileOpenCatcher catcher(&played);
        QWidget *first = tiles(panel).constFirst();
        QTest::mouseClick(first->findChild<QAbstractButton *>(QStringLiteral("historyListen")), Qt::LeftButton);
        auto *dialog = host->findChild<CallListenDialog *>();
        QVERIFY(dialog);
        // The recording is checked after the progress has reached 100, since before that it may
        // still be on its way.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->progress(), 100, historyWaitMs);
        QVERIFY(dialog->hasRecording());
        QCOMPARE(played.size(), 1);
        QVERIFY(played.constFirst().endsWith(QStringLiteral(".wav")));
        // The server's row: user_name "Amira Haddad", talktime 121 s, ringtime 4 s, duration 125 s.
        QCOMPARE(dialog->subtitle(), QStringLiteral("Amira Haddad  •  Jan 5, 2026 • 9:12 AM"));
        // The seconds are split into minutes and seconds: 121 is 2m 1s and 125 is 2m 5s, while 4
        // has no minute part.
        QCOMPARE(listenChipTexts(dialog),
                 QStringList({"Agent: Amira Haddad", "Talk: 2m 1s", "Ring: 4s", "Total: 2m 5s"}));
        save(*host, QStringLiteral("listen_dialog_light_en"));
        dialog->close();
        grant({});
    }

    // The dialog tells what the row holds: a value the row lacks has no chip, and the caller's number is never
    // named as the agent. A call in the hour the clocks skip keeps its time.
    void listenShowsWhatTheRowHolds_data() {
        QTest::addColumn<QString>("callDate");
        QTest::addColumn<QStringList>("facts"); // user_name, talktime_formatted, ringtime_formatted, duration_formatted
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("tileTime");
        // The texts are turned into the chips' form: "02:01" becomes "2m 1s", and "00:04" becomes
        // "4s" with its zero minutes dropped.
        const QStringList every{"Amira Haddad", "02:01", "00:04", "02:05"};
        const QStringList everyChip{"Agent: Amira Haddad", "Talk: 2m 1s", "Ring: 4s", "Total: 2m 5s"};
        QTest::newRow("every fact") << "2026-03-30 09:00:00" << every << "Amira Haddad  •  Mar 30, 2026 • 9:00 AM"
                                    << everyChip << "9:00 AM";
        // Without a name the subtitle starts at the date, with no bullet left in front.
        QTest::newRow("no agent name") << "2026-03-30 09:00:00" << QStringList{"", "02:01", "00:04", "02:05"}
                                       << "Mar 30, 2026 • 9:00 AM"
                                       << QStringList{"Talk: 2m 1s", "Ring: 4s", "Total: 2m 5s"} << "9:00 AM";
        // A name of spaces counts as no name, though it reaches the program as a string and not as
        // null.
        QTest::newRow("a blank agent name")
            << "2026-03-30 09:00:00" << QStringList{"  ", "02:01", "00:04", "02:05"} << "Mar 30, 2026 • 9:00 AM"
            << QStringList{"Talk: 2m 1s", "Ring: 4s", "Total: 2m 5s"} << "9:00 AM";
        // Talk and ring time are not worked out from the total: if the row lacks them, their chips
        // are left out.
        QTest::newRow("only the duration") << "2026-03-30 09:00:00" << QStringList{"Amira Haddad", "", "", "02:05"}
                                           << "Amira Haddad  •  Mar 30, 2026 • 9:00 AM"
                                           << QStringList{"Agent: Amira Haddad", "Total: 2m 5s"} << "9:00 AM";
        // 2:30 on this date doesn't exist on the local clock, so turning it into a local moment
        // could shift the hour. The time has to be shown as it was written.
        QTest::newRow("in the hour the clocks skip")
            << "2026-03-29 02:30:00" << every << "Amira Haddad  •  Mar 29, 2026 • 2:30 AM" << everyChip << "2:30 AM";
        // With the AM ending the subtitle keeps the date text just as the row has it, while the
        // tile still shows 2:30 AM.
        QTest::newRow("12-hour time in the hour the clocks skip")
            << "2026-03-29 02:30:00 AM" << every << "Amira Haddad  •  2026-03-29 02:30:00 AM" << everyChip << "2:30 AM";
    }

    void listenShowsWhatTheRowHolds() {
        QFETCH(QString, callDate);
        QFETCH(QStringList, facts);
        QFETCH(QString, subtitle);
        QFETCH(QStringList, chips);
        QFETCH(QString, tileTime);
        grant({QStringLiteral("calllogs.browse"), QStringLiteral("reporting.listen")});
        // The contact and the number differ from the agent's name, so either of them appearing as
        // the agent would fail the comparison.
        Json row = historyRow(callDate, QStringLiteral("+971501234567"), QStringLiteral("inbound"), 125,
                              QStringLiteral("1767604323.101"), QStringLiteral("Layla Saeed"));
        // In the order of the "facts" column, as the loop pairs the two by index. Each case must
        // give four entries.
        const char *keys[] = {"user_name", "talktime_formatted", "ringtime_formatted", "duration_formatted"};
        for (int i = 0; i < 4; ++i)
            row[keys[i]] = facts.at(i).isEmpty() ? Json() : Json(facts.at(i).toStdString());
        serveHistory({row});
        auto host = window({1000, 700});
        WindowsPhoneOnlyView *view = showPhoneOnly(*host);
        QVERIFY(view);
        CallHistoryPanel *panel = view->historyPanel();
        reload(panel);
        QCOMPARE(tileTexts(panel, "timeText"), QStringList{tileTime});
        QStringList played;
        FileOpenCatcher catcher(&played);
        QTest::mouseClick(tiles(panel).constFirst()->findChild<QAbstractButton *>(QStringLiteral("historyListen")),
                          Qt::LeftButton);
        auto *dialog = host->findChild<CallListenDialog *>();
        QVERIFY(dialog);
        // Compared right after the click, before the download can end: the subtitle and the chips
        // come from the row, not from the recording.
        QCOMPARE(dialog->subtitle(), subtitle);
        QCOMPARE(listenChipTexts(dialog), chips);
        // Waits for the end, so that the recording is opened while the catcher still takes file
        // URLs.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->progress(), 100, historyWaitMs);
        dialog->close();
        grant({});
    }

    // With numbers hidden, a caller with no contact name is shown as "Customer", while a known
    // contact keeps the name. Copy and call would give the number away, so neither row has those
    // buttons.
    void withoutShowCidNamesStayPrivate() {
        serveHistory(
            {historyRow(QStringLiteral("2026-03-30 09:00:00"), QStringLiteral("300"), QStringLiteral("inbound"), 30),
             historyRow(QStringLiteral("2026-03-30 08:00:00"), QStringLiteral("301"), QStringLiteral("outbound"), 30,
                        QString(), QStringLiteral("Dana"))});
        auto host = window({300, 600});
        CallHistoryPanel::Options options;
        options.showCid = false;
        auto *panel = new CallHistoryPanel(options, host.get());
        host->layout()->addWidget(panel);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        reload(panel);
        QCOMPARE(tileTexts(panel, "displayName"), QStringList({"Customer", "Dana"}));
        QVERIFY(rowsWith(panel, QStringLiteral("historyCopy")).isEmpty());
        QVERIFY(rowsWith(panel, QStringLiteral("historyCall")).isEmpty());
    }

    void callBackHandsTheNumberToTheDialPad() {
        serveHistory({historyRow(QStringLiteral("2026-03-30 09:00:00"), QStringLiteral("+971500000001"),
                                 QStringLiteral("inbound"), 30)});
        auto host = window({300, 600});
        auto *panel = new CallHistoryPanel(host.get());
        host->layout()->addWidget(panel);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        reload(panel);
        // The spy is set up after the load and just before the click, so the one signal it counts
        // is the click's.
        QSignalSpy numbers(&DialpadService::instance(), &DialpadService::numberRequested);
        QTest::mouseClick(tiles(panel).constFirst()->findChild<QAbstractButton *>(QStringLiteral("historyCall")),
                          Qt::LeftButton);
        QCOMPARE(numbers.count(), 1);
        // The number is passed on as the server sent it, with its plus sign.
        QCOMPARE(numbers.constFirst().constFirst().toString(), QStringLiteral("+971500000001"));
    }

    // The widest column is the window less 292, at most 500 and never under the minimum of 200.
    // 1000 - 292 = 708 is cut to 500, 700 - 292 = 408 stands, and 480 - 292 = 188 is raised to
    // 200.
    void dividerClamps_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("widest");
        QTest::newRow("wide window: 500") << 1000 << 500;
        QTest::newRow("700: window - 292") << 700 << 408;
        QTest::newRow("480: no room to widen") << 480 << 200;
    }

    void dividerClamps() {
        QFETCH(int, windowWidth);
        QFETCH(int, widest);
        grant({QStringLiteral("crm"), QStringLiteral("calllogs.browse")});
        auto host = window({windowWidth, 700});
        WindowsPhoneOnlyView *view = showPhoneOnly(*host);
        QVERIFY(view);
        QVERIFY(view->divider()->isVisible());
        // The column starts at 220, or at its widest if that is less, as in the 480 window where
        // it starts at 200.
        QCOMPARE(view->historyPanel()->width(), qMin(220, widest));
        // Both drags overshoot on purpose. From 220, a move of -150 would give 70 and stops at
        // 200; from there +600 would give 800 and stops at the widest.
        dragDivider(view->divider(), -150);
        QCOMPARE(view->historyWidth(), 200);
        // The view's own figure and the panel's real width are both checked, with no wait, so the
        // new width must be applied during the drag.
        QCOMPARE(view->historyPanel()->width(), 200);
        dragDivider(view->divider(), 600);
        QCOMPARE(view->historyWidth(), widest);
        QCOMPARE(view->historyPanel()->width(), widest);
        QVERIFY(!view->isDraggingDivider());
        grant({});
    }

    // The right to use the phone alone is not enough for the column. The panel and the divider can
    // still be reached through the view, but they must be hidden.
    void withoutTheRightThereIsNoHistoryColumn() {
        grant({QStringLiteral("crm")});
        auto host = window({1000, 700});
        WindowsPhoneOnlyView *view = showPhoneOnly(*host);
        QVERIFY(view);
        QVERIFY(!view->historyPanel()->isVisible());
        QVERIFY(!view->divider()->isVisible());
        grant({});
    }

    void theVeilAndTheBackActionCloseTheSettings() {
        grant({QStringLiteral("crm"), QStringLiteral("calllogs.browse")});
        auto host = window({1000, 700});
        WindowsPhoneOnlyView *view = showPhoneOnly(*host);
        QVERIFY(view);
        // Right after opening the panel has not slid in yet: the veil takes the tap.
        QTest::mouseClick(view->settingsButton(), Qt::LeftButton);
        QVERIFY(view->showSettings());
        QTest::mouseClick(view->settingsLayer(), Qt::LeftButton, {}, QPoint(10, 10));
        // Checked with no wait: the settings layer is gone as soon as the tap is handled.
        QVERIFY(!view->showSettings());
        QVERIFY(!view->settingsLayer()->isVisible());

        QTest::mouseClick(view->settingsButton(), Qt::LeftButton);
        QWidget *panel = view->settingsLayer()->findChild<QWidget *>(QStringLiteral("CompactSettingsView"));
        // The panel has finished sliding in when its x reaches 0. Waiting for that gives a steady
        // picture and lets the close button be tried in its final place.
        QTRY_COMPARE(panel->x(), 0);
        save(*host, QStringLiteral("phone_only_settings_light_en"));
        QTest::mouseClick(panel->findChild<QAbstractButton *>(QStringLiteral("settingsClose")), Qt::LeftButton);
        QVERIFY(!view->showSettings());
        QVERIFY(!view->settingsLayer()->isVisible());
        grant({});
    }

    // Checks only that the windows load; its use is the pictures, so it is skipped when there is
    // nowhere to put them.
    void phoneOnlyScreenshots() {
        if (qEnvironmentVariable("KIVORA_SCREENSHOT_DIR").isEmpty())
            QSKIP("KIVORA_SCREENSHOT_DIR is not set");
        grant({QStringLiteral("crm"), QStringLiteral("calllogs.browse")});
        for (const bool dark : {false, true}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                // A new window for each theme and language, so each picture shows a view built in
                // that state and not one switched over to it.
                auto host = window({900, 640}, language);
                WindowsPhoneOnlyView *view = showPhoneOnly(*host);
                QVERIFY(view);
                reload(view->historyPanel());
                QTest::qWait(100);
                save(*host, QStringLiteral("phone_only_") + (dark ? "dark_" : "light_") + language);
            }
        }
        // The theme applies to the whole program, so the light one is put back for whatever runs
        // next.
        ThemeApplier::apply(TAppTheme::lightTheme());
        grant({});
    }
};

// Makes the application object and runs the private slots in the order they are declared, with
// initTestCase() first. The moc file is included after it because classes with Q_OBJECT are
// defined in this source file.
QTEST_MAIN(PhoneHistoryViewsTest)
#include "test_phone_history_views.moc"
