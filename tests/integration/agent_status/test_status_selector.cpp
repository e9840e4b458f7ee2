/*
 * Drives the dial panel's status bar against a development server and a Kamailio SIP server, while
 * polling and elapsed time follow a clock the test moves. Set-up signs an agent in and builds one
 * bar that the test slots share. A typical slot clicks a status or changes it on the server,
 * advances the clock by a poll interval, waits in real time for the answer, then compares model,
 * pill, stored preferences and server. The slots depend on their declared order, because the
 * status and preferences left by one are often what the next starts from.
 */
#include "Features/agent_status/logic/status_cubit.h"
#include "Features/agent_status/logic/status_selector_model.h"
#include "Features/agent_status/presentation/compact_status_dropdown.h"
#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/logic/sign_in_context.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_status_bar.h"
#include "core/app/app_environment.h"
#include "core/app/startup_hooks.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client.h"
#include "core/networking/write_answer.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/platform/telephony_hooks.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "dev_server.h"
#include "integration/telephony_sip/telephony_kamailio.h"
#include "services/sip_registration_starter.h"
#include "support/fake_clock.h"
#include "support/optional_text_metatype.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include <QDir>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using kivora::sip::testing::KamailioServer;
using server_test::await;

// Lets the enum be a test data column and be fetched with QFETCH. The macro has to stand outside
// any namespace, before the first use of the type.
Q_DECLARE_METATYPE(StatusState::Kind)

namespace {

// Real time, not the fake clock's. It is an upper bound: the QTRY macros return as soon as their
// condition holds.
constexpr int statusWaitMs = 15000;

// Stands in for the sign-in screen: it claims to be visible, accepts the welcome at once and
// ignores navigation. Error dialogs become lines in errors, so that set-up can print why a sign-in
// failed.
class SilentSignInContext : public SignInContext {
public:
    bool isOnScreen() const override { return true; }
    void showErrorDialog(const QString &title, const QString &message) override {
        errors << title + QStringLiteral(": ") + message;
    }
    QCoro::Task<bool> welcome(QString) override { co_return true; }
    void replaceRoute(const QString &) override {}

    QStringList errors;
};

// The tenants' fixtures with their SIP socket on this test's Kamailio.
QString statusFixturesFor(const QTemporaryDir &dir, const QUrl &socketUrl) {
    const QDir source(QStringLiteral(KIVORA_DEVSERVER_FIXTURES));
    for (const QString &name : source.entryList({QStringLiteral("*.json")})) {
        QFile in(source.filePath(name));
        in.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(in.readAll());
        // The SIP address is known only once Kamailio runs, so the fixed one is swapped in a copy
        // and the source fixtures stay untouched. A file without that text is copied as it is.
        text.replace(QStringLiteral("wss://127.0.0.1:8089/ws"), socketUrl.toString());
        // Leaving the loop body closes and flushes the file, so every copy is complete before the
        // directory is handed to the server.
        QFile out(dir.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8());
    }
    return dir.path();
}

const QString agentEmail = QStringLiteral("agent@acme.test");

} // namespace

// The dial panel's status strip as the program builds it, after a real sign-in: the choice goes to
// the server and stays, the server's changes show within one poll, an offline agent sees the
// offline card, and Retry runs the registration starter once at a time.
class StatusSelectorTest : public QObject {
    Q_OBJECT

    KamailioServer kamailio_;
    // Declared before server_, so reverse destruction removes the directories after the server is
    // gone.
    QTemporaryDir fixtures_;
    QTemporaryDir preferences_;
    DevServer server_;
    quint16 port_ = 0;
    HttpClient signInClient_;
    StartupHooks startupHooks_;
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ as a child widget, so it dangles once the window is reset. model() and
    // pill() go through it and need buildBar() to have run.
    DialPanelStatusBar *bar_ = nullptr;

    StatusSelectorModel *model() const { return bar_->selector()->model(); }
    StatusPill *pill() const { return bar_->selector()->pill(); }

    // One poll period on the application clock; the poll's request then runs on the event loop.
    void nextPoll() {
        // Counted before the clock moves, because advancing may fire the poll at once, and a later
        // count could already include it.
        const qsizetype before = statusRequests(QByteArrayLiteral("GET"));
        clock_->advance(StatusSelectorModel::pollInterval);
        QTRY_VERIFY_WITH_TIMEOUT(statusRequests(QByteArrayLiteral("GET")) > before, statusWaitMs);
        // The request reaching the server is not enough: the model must also have taken the answer
        // before a caller compares anything.
        QTRY_VERIFY_WITH_TIMEOUT(!model()->isCheckingStatus(), statusWaitMs);
    }

    // Counts polls when given GET and status changes when given POST. Other traffic, such as the
    // control requests of setServerStatus(), has different paths and stays out of the count.
    qsizetype statusRequests(const QByteArray &method) const {
        qsizetype count = 0;
        for (const auto &request : server_.requests()) {
            if (request.method == method &&
                (request.target == u"/api/user-status" || request.target == u"/api/operations/status/update"))
                ++count;
        }
        return count;
    }

    // Goes through real mouse clicks and returns when the update has ended, whether it was
    // accepted, refused or never sent. The name must match the row's object name exactly: "Break"
    // looks for "statusRow:Break". A failed QVERIFY here leaves only this helper; the calling slot
    // goes on.
    void choose(const QString &name) {
        if (!bar_->selector()->isExpanded())
            QTest::mouseClick(pill(), Qt::LeftButton);
        QVERIFY(bar_->selector()->menu()->isVisible());
        QAbstractButton *row =
            bar_->selector()->menu()->findChild<QAbstractButton *>(QStringLiteral("statusRow:") + name);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(!bar_->selector()->isExpanded());
        QTRY_VERIFY_WITH_TIMEOUT(!model()->isUpdating(), statusWaitMs);
    }

    // Gives an empty string both when nothing is selected and when the selected status has no
    // name.
    QString selectedName() const {
        return model()->selectedStatus() ? model()->selectedStatus()->name.value_or(QString()) : QString();
    }

    // Changes the server only. The bar learns of it at the next poll, so callers follow this with
    // nextPoll().
    void setServerStatus(const QString &status) {
        // Through the devserver's control, as a supervisor's change would arrive.
        HttpClient control;
        await(control.post(
            QUrl(QStringLiteral("http://localhost:%1/__dev/agent-status").arg(port_)),
            Json{{"tenant", "acme"}, {"email", agentEmail.toStdString()}, {"status", status.toStdString()}}));
        // Confirms that the server kept the status in the given spelling, which the label
        // comparisons depend on.
        QCOMPARE(server_.agentStatus(QStringLiteral("acme"), agentEmail), status);
    }

    void buildBar() {
        window_ = std::make_unique<QWidget>();
        (new LocalizationsScope(window_.get()))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        bar_ = new DialPanelStatusBar(window_.get());
        layout->addWidget(bar_);
        layout->addStretch();
        window_->resize(320, 260);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Lets a check begun while the bar was built finish, so that the first slot does not
        // mistake it for its own poll.
        QTRY_VERIFY_WITH_TIMEOUT(!model()->isCheckingStatus(), statusWaitMs);
    }

private Q_SLOTS:
    void initTestCase() {
        // The order matters: Kamailio's address goes into the fixtures, the fixtures are loaded
        // before the server starts, and the server's port goes into the service domain.
        telephony_test::startTrustedKamailio(kamailio_);
        server_.loadFixtures(statusFixturesFor(fixtures_, kamailio_.wssUrl()));
        port_ = server_.start();
        QVERIFY(port_ != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port_));
        server_test::openFreshPreferences(preferences_);
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        kivora::media::MediaEngineOptions media;
        media.systemAudio = false;
        MediaEngineProvider::configure(media);
        telephony_test::installFakeWakeLock();
        // Installed before the sign-in, because the agent is expected to be registered with SIP by
        // the time signIn() returns, as checked below without any waiting.
        installTelephonyHooks(startupHooks_, SessionHooks::instance());

        LoginCubit cubit(signInClient_);
        SilentSignInContext context;
        cubit.updateServerMode(ServerMode::local);
        cubit.updateCompany(QStringLiteral("acme"));
        cubit.updateEmail(agentEmail);
        cubit.updatePassword(QStringLiteral("Agent#1001"));
        await(cubit.signIn(&context), 30000);
        QVERIFY2(context.errors.isEmpty(), qPrintable(context.errors.join(QLatin1Char('\n'))));
        QVERIFY(SipServiceFactory::instance().isRegistered());
        // The sign-in must have stored the status list; later slots dereference this preference
        // without checking it.
        QVERIFY(SharedPref::preferences().getString(QStringLiteral("statuses")));

        // Polls and the elapsed time run on a clock the test moves.
        clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        // Built after the clock is replaced, so the bar's polling runs on fake time from its
        // start, while the sign-in above ran on real time.
        buildBar();
    }

    // The window goes first, since its widgets have been working on the fake clock and must not
    // outlive it.
    void cleanupTestCase() {
        window_.reset();
        clock_.reset();
    }

    // Rows for judging an answer to a write. The HTTP status alone does not decide: a 200 or 201
    // whose body says false is a failure.
    void writeAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("message");
        QTest::newRow("the server's confirmation")
            << 200 << QByteArray(R"({"status":"success","message":"ok"})") << true << QString();
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"message":"Agent is on a call"})")
                                       << false << "Agent is on a call";
        // The message may also be a list; its single entry is expected as plain text.
        QTest::newRow("status false, message list")
            << 201 << QByteArray(R"({"status":false,"message":["Not allowed"]})") << false << "Not allowed";
        // An empty body with 204 counts as success, so the absence of JSON is not an error here.
        QTest::newRow("no content") << 204 << QByteArray() << true << QString();
    }

    void writeAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, succeeds);
        QFETCH(QString, message);
        HttpResponse response;
        response.statusCode = status;
        response.body = body;
        const ApiResult<Json> result = judgeWriteAnswer(response);
        QCOMPARE(bool(result.value()), succeeds);
        if (!succeeds) {
            QCOMPARE(result.error()->message.value_or(QString()), message);
            // A refusal keeps the HTTP code it came with, even a successful one: the message list
            // row expects 201.
            QCOMPARE(result.error()->code.value_or(0), status);
        }
    }

    void choosingPostsAndThePollKeepsIt() {
        QVERIFY(pill()->isVisible());
        QVERIFY(!bar_->selector()->offlineCard()->isVisible());
        choose(QStringLiteral("Break"));
        QCOMPARE(server_.agentStatus(QStringLiteral("acme"), agentEmail), QStringLiteral("Break"));
        // Looking at the last request works because the fake clock stands still, so no poll is due
        // between the update and this line. The body must match byte for byte, with both name and
        // command.
        QCOMPARE(server_.requests().back().body, QByteArray(R"({"name":"Break","command":"break"})"));
        QCOMPARE(selectedName(), QStringLiteral("Break"));
        QCOMPARE(model()->label(), QStringLiteral("Break"));
        // The poll brings the server's own view, which must confirm the choice and not undo it.
        nextPoll();
        QCOMPARE(selectedName(), QStringLiteral("Break"));
        // The preference holds the position in the stored list: Available is 0, Break 1 and
        // Meeting 2. The fallback of -1 makes a missing value fail.
        QCOMPARE(SharedPref::preferences().getInt(QStringLiteral("currentStatus")).value_or(-1), 1);
        QCOMPARE(pill()->shownText(), QStringLiteral("Break"));
    }

    void theServersChangeShowsWithinOnePoll() {
        setServerStatus(QStringLiteral("meeting"));
        nextPoll();
        // The server's lower-case "meeting" has to find the list entry "Meeting", so matching
        // ignores this difference in case while the label does not hide it.
        QCOMPARE(selectedName(), QStringLiteral("Meeting"));
        QCOMPARE(model()->label(), QStringLiteral("meeting")); // as the server wrote it
        QCOMPARE(SharedPref::preferences().getInt(QStringLiteral("currentStatus")).value_or(-1), 2);
        QCOMPARE(QColor::fromRgba(model()->selectedColor()), QColor::fromRgba(0xFF2196F3));
    }

    void aStalePollNeverOverridesTheChoice() {
        // The next poll is slow and reports what the server held when it was asked.
        DevFault slow;
        slow.path = QStringLiteral("/api/user-status");
        slow.status = 200;
        slow.body = R"({"success":true,"data":"Meeting"})";
        // Real milliseconds, long enough for the click and its update to finish while the poll is
        // still waiting for its answer.
        slow.delay = std::chrono::milliseconds(1500);
        server_.addFault(slow);
        const qsizetype before = statusRequests(QByteArrayLiteral("GET"));
        clock_->advance(StatusSelectorModel::pollInterval);
        QTRY_VERIFY_WITH_TIMEOUT(statusRequests(QByteArrayLiteral("GET")) > before, statusWaitMs);
        // Proves that the poll is in flight before the choice is made; otherwise the slot would
        // not exercise the overlap.
        QVERIFY(model()->isCheckingStatus());
        choose(QStringLiteral("Available"));
        QCOMPARE(selectedName(), QStringLiteral("Available"));
        // By now the late "Meeting" has arrived, and the comparisons after it show that it was
        // dropped in favour of the newer choice.
        QTRY_VERIFY_WITH_TIMEOUT(!model()->isCheckingStatus(), statusWaitMs);
        QCOMPARE(selectedName(), QStringLiteral("Available"));
        QCOMPARE(model()->label(), QStringLiteral("Available"));
        // A fresh poll, asked after the choice, gets the server's real status. This also needs the
        // slow answer to have been used up by a single request.
        nextPoll();
        QCOMPARE(selectedName(), QStringLiteral("Available"));
    }

    // The refusal comes with HTTP 200, so only the body tells it apart from success. The selection
    // and stored index 0 are those the previous slot left.
    void aRefusedChoiceKeepsTheSelection() {
        DevFault refused;
        refused.path = QStringLiteral("/api/operations/status/update");
        refused.status = 200;
        refused.body = R"({"success":false,"message":"Agent is on a call"})";
        server_.addFault(refused);
        choose(QStringLiteral("Meeting"));
        QCOMPARE(selectedName(), QStringLiteral("Available"));
        QCOMPARE(SharedPref::preferences().getInt(QStringLiteral("currentStatus")).value_or(-1), 0);
    }

    void withoutACompanyNoStatusRequestGoes() {
        const QString company = *SharedPref::preferences().getString(QStringLiteral("myDomain"));
        await(SharedPref::preferences().removePreference(QStringLiteral("myDomain")));
        // Counts every request, not only status ones, so a request to an unexpected path would
        // show up too.
        const quint64 before = server_.requestsSeen();
        clock_->advance(StatusSelectorModel::pollInterval);
        // Checked without waiting: with no company stored, the due poll must not even begin.
        QVERIFY(!model()->isCheckingStatus());
        choose(QStringLiteral("Break"));
        QCOMPARE(selectedName(), QStringLiteral("Available"));
        // A marker request: everything sent before it has arrived.
        HttpClient marker;
        try {
            await(marker.post(QUrl(QStringLiteral("http://localhost:%1/__dev/marker").arg(port_)), Json::object()));
        } catch (const HttpException &) {
            // not found: only its arrival counts
        }
        // The single extra request is the marker itself, so neither the poll nor the choice sent
        // anything.
        QCOMPARE(server_.requestsSeen(), before + 1);
        // The company is put back because later slots poll and post again.
        await(SharedPref::preferences().setString(QStringLiteral("myDomain"), company));
    }

    // The upper-case "OFFLINE" must be recognised as well. The card replaces the pill, and setting
    // Available again brings the pill back for the slots that click it.
    void offlineShowsTheOfflineCard() {
        setServerStatus(QStringLiteral("OFFLINE"));
        nextPoll();
        SipOfflineCard *card = bar_->selector()->offlineCard();
        QVERIFY(card->isVisible());
        QVERIFY(!pill()->isVisible());
        QCOMPARE(card->message(), QStringLiteral("You are offline. Re-register to resume calls."));
        setServerStatus(QStringLiteral("Available"));
        nextPoll();
        QVERIFY(!card->isVisible());
        QVERIFY(pill()->isVisible());
    }

    // Covers the changes of format: nothing is appended at 0 s, seconds stand alone up to 59,
    // minutes appear at 60, and from an hour on the seconds are left out. The last row also leaves
    // the one-hour state that the next slot starts from.
    void elapsedTexts_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("under a second") << 0 << "Available";
        QTest::newRow("59 s") << 59 << "Available · 59s";
        QTest::newRow("60 s") << 60 << "Available · 1m 0s";
        QTest::newRow("an hour") << 3600 << "Available · 1h 0m";
    }

    void elapsedTexts() {
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        // As a restart finds it: the change stored, the timer turned on in the settings.
        await(SharedPref::preferences().setBool(QStringLiteral("facility_show_status_timer"), false));
        // The timer is switched off first because the previous row left it on. Switching it on
        // again below makes the model take up the newly stored change time.
        model()->syncTimerSetting();
        // Places the change in the past of the fake clock: with 3600 at 10:00 it is stored as
        // 09:00.
        const QDateTime changedAt = clock_->now().addSecs(-seconds);
        await(SharedPref::preferences().setString(QStringLiteral("statusChangedAt"),
                                                  changedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))));
        await(SharedPref::preferences().setBool(QStringLiteral("facility_show_status_timer"), true));
        model()->syncTimerSetting();
        QCOMPARE(pill()->shownText(), shown);
        // The formatter gives "0s" where the pill shows no time, so values under 60 are built
        // here. For the rest, the text after the separator is used: "Available · 1m 0s" gives "1m
        // 0s".
        QCOMPARE(StatusSelectorModel::formatElapsed(std::chrono::seconds(seconds)),
                 seconds < 60 ? QStringLiteral("%1s").arg(seconds) : shown.section(QStringLiteral(" · "), 1));
    }

    void elapsedTimeRunsOnAndRestartsWithAChange() {
        // Two seconds past the stored hour still read "1h 0m", because seconds are not shown at
        // that length.
        clock_->advance(std::chrono::seconds(2));
        QVERIFY(pill()->shownText().endsWith(QStringLiteral("1h 0m")));
        choose(QStringLiteral("Break"));
        // choose() does not move the fake clock, so exactly five seconds have passed since the
        // change.
        clock_->advance(std::chrono::seconds(5));
        QCOMPARE(pill()->shownText(), QStringLiteral("Break · 5s"));
        await(SharedPref::preferences().setBool(QStringLiteral("facility_show_status_timer"), false));
        model()->syncTimerSetting();
        QCOMPARE(pill()->shownText(), QStringLiteral("Break"));
    }

    void screenshots() {
        const QString dir = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KIVORA_SCREENSHOT_DIR is not set");
        await(SharedPref::preferences().setBool(QStringLiteral("facility_show_status_timer"), true));
        model()->syncTimerSetting();
        // With the 5 s since Break was chosen this makes 80 s, enough for the pill to show both
        // minutes and seconds.
        clock_->advance(std::chrono::seconds(75));
        // Two themes and two languages give four variants with two images each, named like
        // status_menu_dark_ar.png.
        for (const bool dark : {false, true}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                LocalizationsScope::of(window_.get())->setLocale(AppLocale::fromName(language));
                window_->setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                bar_->selector()->setExpanded(true);
                // Real time for the event loop to lay out and paint the opened menu before it is
                // grabbed.
                QTest::qWait(100);
                const QString variant = (dark ? QStringLiteral("dark_") : QStringLiteral("light_")) + language;
                QVERIFY(window_->grab().save(QDir(dir).filePath(QStringLiteral("status_menu_") + variant + ".png")));
                bar_->selector()->setExpanded(false);
                bar_->resize(150, bar_->height());
                window_->resize(150, 260);
                QTest::qWait(50);
                QVERIFY(
                    window_->grab().save(QDir(dir).filePath(QStringLiteral("status_pill_narrow_") + variant + ".png")));
                // Back to the full width, so that the next variant's menu is not grabbed in the
                // narrow window.
                window_->resize(320, 260);
            }
        }
        window_->setLayoutDirection(Qt::LeftToRight);
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    // A missing list is an error, while an empty one loads with nothing selected. An index of -1
    // falls back to the first entry, and valid JSON whose entries are not objects is an error.
    void statusHolderReadsTheStoredList_data() {
        QTest::addColumn<std::optional<QString>>("statuses");
        QTest::addColumn<int>("currentStatus");
        QTest::addColumn<StatusState::Kind>("kind");
        QTest::addColumn<QString>("selected");
        const QString two =
            QStringLiteral(R"([{"name":"Available","command":"available"},{"name":"Break","command":"break"}])");
        QTest::newRow("missing") << std::optional<QString>() << 0 << StatusState::Kind::error << QString();
        QTest::newRow("empty list") << std::optional<QString>(QStringLiteral("[]")) << 0 << StatusState::Kind::loaded
                                    << QString();
        QTest::newRow("second") << std::optional<QString>(two) << 1 << StatusState::Kind::loaded << "Break";
        QTest::newRow("-1: the first") << std::optional<QString>(two) << -1 << StatusState::Kind::loaded << "Available";
        QTest::newRow("not a list of objects")
            << std::optional<QString>(QStringLiteral("[1]")) << 0 << StatusState::Kind::error << QString();
    }

    void statusHolderReadsTheStoredList() {
        QFETCH(std::optional<QString>, statuses);
        QFETCH(int, currentStatus);
        QFETCH(StatusState::Kind, kind);
        QFETCH(QString, selected);
        SharedPref &prefs = SharedPref::preferences();
        // Both preferences are saved and written back at the end, because the bar and the
        // following slots read the same store.
        const QString stored = *prefs.getString(QStringLiteral("statuses"));
        const int64_t current = prefs.getInt(QStringLiteral("currentStatus")).value_or(0);
        // The missing row removes the key altogether, which is a different case from storing an
        // empty list.
        if (statuses)
            await(prefs.setString(QStringLiteral("statuses"), *statuses));
        else
            await(prefs.removePreference(QStringLiteral("statuses")));
        await(prefs.setInt(QStringLiteral("currentStatus"), currentStatus));
        // A holder separate from the bar's model; parseStatuses() gives it its state from the
        // preferences just written, with no server involved.
        StatusCubit holder;
        holder.parseStatuses();
        QCOMPARE(holder.state().kind, kind);
        QCOMPARE(holder.state().selected ? holder.state().selected->name.value_or(QString()) : QString(), selected);
        await(prefs.setString(QStringLiteral("statuses"), stored));
        await(prefs.setInt(QStringLiteral("currentStatus"), current));
    }

    void statusHolderSendsOnlyACompleteStatus() {
        StatusCubit holder;
        holder.parseStatuses();
        // Counted before both updates, so the first must leave the number as it is and the second
        // raise it by exactly one.
        const qsizetype before = statusRequests(QByteArrayLiteral("POST"));
        // A name without a command is incomplete, so the holder has to drop it without a request.
        Status noCommand;
        noCommand.name = QStringLiteral("Break");
        await(holder.updateStatus(noCommand));
        QCOMPARE(statusRequests(QByteArrayLiteral("POST")), before);
        // Copied from the parsed list, so it has both name and command; position 2 is Meeting, the
        // index expected in the preferences below.
        Status meeting = holder.state().statuses.at(2);
        await(holder.updateStatus(meeting), statusWaitMs);
        QCOMPARE(statusRequests(QByteArrayLiteral("POST")), before + 1);
        QCOMPARE(holder.state().selected->name.value_or(QString()), QStringLiteral("Meeting"));
        QCOMPARE(SharedPref::preferences().getInt(QStringLiteral("currentStatus")).value_or(-1), 2);
        QCOMPARE(server_.agentStatus(QStringLiteral("acme"), agentEmail), QStringLiteral("Meeting"));
    }

    void retryRunsTheStarterOnceAtATime() {
        // Drops only the SIP registration and leaves the agent's status alone. That is why the
        // card must show a different text from the one for an offline agent.
        await(SipServiceFactory::instance().unregister(), statusWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!StatusSelectorModel::isSipRegistered(), statusWaitMs);
        SipOfflineCard *card = bar_->selector()->offlineCard();
        QTRY_VERIFY(card->isVisible());
        QCOMPARE(card->message(), QStringLiteral("Calls temporarily unavailable."));
        if (const QString dir = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(window_->grab().save(QDir(dir).filePath(QStringLiteral("sip_offline_card.png"))));

        // Created before the first click, so that no finished attempt can be missed.
        QSignalSpy attempts(&SipRegistrationStarter::instance(), &SipRegistrationStarter::attemptFinished);
        QAbstractButton *retry = card->retryButton();
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(model()->isRetrying());
        // The button has to be disabled as soon as the click returns, since the second click
        // follows without a pause.
        QVERIFY(!retry->isEnabled());
        QTest::mouseClick(retry, Qt::LeftButton); // ignored while the first runs
        // The starter watches the registration on the application clock.
        QDeadlineTimer deadline(30000);
        // Each turn moves the application clock by 500 ms and gives the event loop about 20 ms of
        // real time for the network. The starter's timers therefore run faster than real time,
        // while the 30 s deadline stays real.
        while (model()->isRetrying() && !deadline.hasExpired()) {
            clock_->advance(std::chrono::milliseconds(500));
            QTest::qWait(20);
        }
        QVERIFY(!model()->isRetrying());
        // Two clicks but one finished attempt shows that the second started nothing.
        QCOMPARE(attempts.count(), 1);
        QVERIFY(StatusSelectorModel::isSipRegistered());
        QTRY_VERIFY(!card->isVisible());
        QVERIFY(retry->isEnabled());
    }
};

// Supplies main() with a QApplication and runs the slots in the order of their declaration, which
// the shared state relies on.
QTEST_MAIN(StatusSelectorTest)
#include "test_status_selector.moc"
