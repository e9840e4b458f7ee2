/*
 * Runs the SIP registration starter and its network pre-check from stored account to final
 * outcome, without a network. An attempt reads the account from the preferences, looks up the
 * server's host, hands the account to the facade and then watches until the facade reports it
 * registered or ten seconds pass. Tests choose the outcome through the fakes' fields, then pump
 * the event loop and move the clock by hand. Results are read from the recorded calls, the printed
 * text and the shared firewall message. Fixture objects are rebuilt for each data row, while state
 * kept outside them has to be reset explicitly.
 */
#include "core/platform/sip_service_interface.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/shared_pref.h"
#include "services/sip_registration_starter.h"
#include "support/fake_clock.h"
#include "support/optional_text_metatype.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include <QtTest>

using server_test::await;
using OptionalText = std::optional<QString>;

// Lets the outcome be a data column and be fetched again with QFETCH.
Q_DECLARE_METATYPE(HostLookupResult::Outcome)

namespace {

// Expected when the look-up ends with noAddress. These three texts are compared word for word with
// the result and the shared firewall message.
const QString resolveFailure =
    QStringLiteral("Could not resolve server address. Please check Windows Firewall settings.");
// Expected when the look-up gives no answer within five seconds.
const QString timeoutFailure = QStringLiteral("Network timeout. Please check Windows Firewall settings.");
// Expected when the look-up ends with socketError.
const QString socketFailure = QStringLiteral("Network access blocked. Please allow Kivora in Windows Firewall.");

// Answers look-ups as told; `silent` never answers (a resolver that hangs).
class FakeResolver : public HostResolver {
public:
    // The host is recorded before the silent check, so a look-up that hangs is still counted.
    void lookup(const QString &host, QObject *context, std::function<void(HostLookupResult)> done) override {
        hosts << host;
        if (silent)
            return;
        // The answer is queued, so done never runs inside lookup and the caller has to reach the
        // event loop first. The capture copies the answer, so changing the field later doesn't
        // alter a reply already on its way. Qt drops the call if the context object is destroyed
        // before it.
        QMetaObject::invokeMethod(
            context, [done, answer = answer] { done(answer); }, Qt::QueuedConnection);
    }
    QStringList hosts;
    HostLookupResult answer{HostLookupResult::Outcome::addresses, {}};
    bool silent = false;
};

class FakeConnectivity : public ConnectivitySource {
public:
    // A non-empty failure makes the query throw instead of answering, which stands for a broken
    // backend and not for being offline.
    QStringList connectionKinds() override {
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        return kinds;
    }
    QStringList kinds{QStringLiteral("ethernet")};
    QString failure;
};

// The telephony facade as the starter sees it; registration "succeeds" after registerDelay.
class FakeFacade : public SipServiceInterface {
public:
    // Records the call before anything can fail, so an attempt that throws still counts in calls.
    // The exception reaches the caller when it awaits the task. Neither of the two unnamed
    // arguments is recorded.
    QCoro::Task<void> registerAccount(QString extension, QString password, std::optional<QString> socketUrl,
                                      QString transport, QString registerUri, std::optional<QString>,
                                      std::optional<QString>) override {
        // An absent socket URL is written as a marker text, which keeps it distinct from a URL
        // that is present but empty.
        calls << QStringList{extension, password, socketUrl.value_or(QStringLiteral("<none>")), transport, registerUri};
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
        // Restarts the countdown that isRegistered uses. With the default of -1 it is left alone,
        // and the account never becomes registered through this call.
        if (registersAfterLooks >= 0)
            looksUntilRegistered = registersAfterLooks;
        // Worked out anew on each call, so registering with another password withdraws an earlier
        // refusal.
        refused = refusesPassword == password;
        co_return;
    }
    bool credentialsRefused() const override { return refused; }
    // As the account it was registered with; an account set by a test alone has none recorded.
    bool isRegisteredAs(const QString &extension, const QString &password, const std::optional<QString> &socketUrl,
                        const QString &registerUri) const override {
        // Looks at the registered flag only, not at the countdown in isRegistered. An empty
        // registeredAs matches whatever account is asked about; otherwise all four parts must
        // agree. The transport is not compared.
        return registered && (registeredAs.isEmpty() ||
                              registeredAs == QStringList{extension, password,
                                                          socketUrl.value_or(QStringLiteral("<none>")), registerUri});
    }
    // Clears the flag but leaves registeredAs as it was; with the flag off, isRegisteredAs is
    // false regardless.
    QCoro::Task<void> unregister() override {
        ++unregistrations;
        registered = false;
        co_return;
    }
    QCoro::Task<void> makeCall(QString, std::optional<QString>) override { co_return; }
    QCoro::Task<void> endCall() override { co_return; }
    void dispose() override {}
    // Each look uses up one step of the countdown. With registersAfterLooks at 2, the looks after
    // registering give false, false, then true. The counter is then -1 and further looks give
    // false again, so only one look sees the success, unless the registered flag is set.
    bool isRegistered() const override {
        if (registered)
            return true;
        if (looksUntilRegistered < 0)
            return false;
        return looksUntilRegistered-- == 0;
    }
    bool hasActiveCall() const override { return false; }
    SipState sipState() const override { return {}; }
    QString callState() const override { return QStringLiteral("none"); }

    // One entry per registerAccount call: extension, password, socket URL, transport, register
    // URI.
    QList<QStringList> calls;
    QString failWith;
    bool registered = false;
    int registersAfterLooks = -1; // -1: never
    // Mutable because isRegistered is const in the interface yet has to count its looks.
    mutable int looksUntilRegistered = -1;
    // A password the server answers with 403 (the facade reports it refused).
    QString refusesPassword;
    bool refused = false;
    // Who the facade is registered as: extension, password, socket URL ("<none>"), register URI.
    QStringList registeredAs;
    int unregistrations = 0;
};

} // namespace

// The registration starter against fakes of the resolver, the connectivity query and the facade
// (the real ones need a network and a PBX; the integration tests use those), with a real
// preference store and a clock the test moves.
class RegistrationStarterTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<FakeResolver> resolver_;
    std::shared_ptr<FakeConnectivity> connectivity_;
    std::unique_ptr<NetworkPreCheck> check_;
    FakeFacade facade_;
    // Refers to check_ and facade_ without owning them. As the last member it is destroyed first,
    // while both still exist.
    std::unique_ptr<SipRegistrationStarter> starter_;

    // Waits for the write, so an attempt started on the next line already reads the new value.
    void store(const char *key, const QString &value) {
        await(SharedPref::preferences().setString(QString::fromLatin1(key), value));
    }
    // Leaves out the transport and the socket URL, so attempts with this account register over
    // "tls" and with no socket URL.
    void storeAccount() {
        store("registerUrl", QStringLiteral("sip:1001@pbx.acme.test"));
        store("sipExtension", QStringLiteral("1001"));
        store("sipPassword", QStringLiteral("kivora-demo-1001"));
    }
    // Runs the starter to its end, moving the fake clock while it waits.
    QString run(FakeClock &clock, SipRegistrationStarter::Trigger trigger = SipRegistrationStarter::Trigger::request) {
        // The starter reports its progress on standard output, and that text is what callers
        // check.
        StdoutCapture out;
        bool done = false;
        // The lambda captures nothing and takes all it needs as parameters. The closure is a
        // temporary that is gone after this statement, while the coroutine may still be suspended;
        // parameters live in the coroutine's own frame, captures would not.
        [](SipRegistrationStarter &starter, bool &finished, SipRegistrationStarter::Trigger by) -> QCoro::Task<void> {
            QCoro::Task<void> task = starter.registerSipUA(std::nullopt, std::nullopt, by);
            co_await std::move(task);
            finished = true;
        }(*starter_, done, trigger);
        // At most 200 steps of 100 ms, which is 20 s of fake time and leaves room for a
        // five-second look-up limit followed by the ten-second watch.
        for (int i = 0; i < 200 && !done; ++i) {
            // Delivers queued answers, such as the resolver's, before time moves on. Without this
            // pass a look-up that does answer could run into its time limit.
            QCoreApplication::processEvents();
            clock.advance(std::chrono::milliseconds(100));
        }
        const QString text = out.finish();
        if (!done)
            qWarning("starter did not finish: %s", qPrintable(text));
        return text;
    }

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        resolver_ = std::make_shared<FakeResolver>();
        connectivity_ = std::make_shared<FakeConnectivity>();
        check_ = std::make_unique<NetworkPreCheck>(connectivity_, resolver_);
        // Assigning a new value resets flags, countdown and recorded calls in place. The starter
        // gets the facade through a callback, so it reaches this same object.
        facade_ = FakeFacade();
        starter_ = std::make_unique<SipRegistrationStarter>([this]() -> SipServiceInterface & { return facade_; },
                                                            check_.get());
        // This value lives outside the fixture, so a message left by an earlier row would
        // otherwise still be there.
        lastFirewallError().setValue(std::nullopt);
    }

    // A result can be unreachable without being blocked. Only the failed look-ups set blocked;
    // being offline or having no host says nothing about a firewall.
    void preCheckOutcomes_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<HostLookupResult::Outcome>("outcome");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<OptionalText>("message");
        using O = HostLookupResult::Outcome;
        const QStringList wired{QStringLiteral("ethernet")};
        QTest::newRow("resolves") << "pbx" << wired << O::addresses << false << true << false << OptionalText();
        QTest::newRow("no address") << "pbx" << wired << O::noAddress << false << false << true
                                    << OptionalText(resolveFailure);
        // The outcome in this row is never delivered, because the resolver stays silent.
        QTest::newRow("time-out") << "pbx" << wired << O::addresses << true << false << true
                                  << OptionalText(timeoutFailure);
        QTest::newRow("socket error") << "pbx" << wired << O::socketError << false << false << true
                                      << OptionalText(socketFailure);
        QTest::newRow("offline") << "pbx" << QStringList{QStringLiteral("none")} << O::addresses << false << false
                                 << false << OptionalText(QStringLiteral("No network connection detected"));
        // An empty list of connection kinds is treated like the kind "none".
        QTest::newRow("no connection kinds") << "pbx" << QStringList{} << O::addresses << false << false << false
                                             << OptionalText(QStringLiteral("No network connection detected"));
        QTest::newRow("no host") << "" << wired << O::addresses << false << false << false
                                 << OptionalText(QStringLiteral("No host specified"));
    }
    void preCheckOutcomes() {
        QFETCH(QString, host);
        QFETCH(QStringList, kinds);
        QFETCH(HostLookupResult::Outcome, outcome);
        QFETCH(bool, silent);
        QFETCH(bool, reachable);
        QFETCH(bool, blocked);
        QFETCH(OptionalText, message);
        FakeClock clock;
        connectivity_->kinds = kinds;
        // The same error detail goes with every outcome, yet no expected message contains it: the
        // message depends on the outcome alone.
        resolver_->answer = {outcome, QStringLiteral("Permission denied")};
        resolver_->silent = silent;
        NetworkCheckResult result;
        bool done = false;
        [](NetworkPreCheck &check, QString name, NetworkCheckResult &out, bool &finished) -> QCoro::Task<void> {
            QCoro::Task<NetworkCheckResult> task = check.testRealNetworkConnectivity(name);
            out = co_await std::move(task);
            finished = true;
        }(*check_, host, result, done);
        QCoreApplication::processEvents();
        if (silent) {
            // Brackets the limit from both sides: at 4900 ms the check must still be waiting, and
            // another 100 ms brings it to 5000 ms, where it gives up.
            clock.advance(std::chrono::milliseconds(4900));
            QVERIFY(!done);
            clock.advance(std::chrono::milliseconds(100));
        }
        // Keeps the event loop going until the coroutine has resumed and stored its result.
        QTRY_VERIFY(done);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(result, (NetworkCheckResult{reachable, blocked, message}));
    }

    // An exception from the connectivity query must not escape the check. It becomes an ordinary
    // result with the exception's text in the message, and it is not counted as blocked.
    void connectivityFailureIsANetworkError() {
        connectivity_->failure = QStringLiteral("backend crashed");
        const NetworkCheckResult result = await(check_->testRealNetworkConnectivity(QStringLiteral("pbx")));
        QCOMPARE(result, (NetworkCheckResult{false, false, QStringLiteral("Network error: backend crashed")}));
    }

    void missingAccountStopsQuietly_data() {
        QTest::addColumn<QStringList>("stored"); // key=value
        QTest::addColumn<QString>("line");
        const QString missing =
            QStringLiteral("========================= SIP credentials not found =========================");
        QTest::newRow("nothing stored") << QStringList{} << missing;
        QTest::newRow("no password") << QStringList{"registerUrl=sip:1001@pbx", "sipExtension=1001"} << missing;
        // Neither registerUrl nor pbxUrl is stored here; either one would do as the address.
        QTest::newRow("no address") << QStringList{"sipExtension=1001", "sipPassword=x"} << missing;
        // The extension exists, so the credentials count as found, but trimming leaves nothing of
        // it. That is why this row expects a different line from the others.
        QTest::newRow("blank extension") << QStringList{"pbxUrl=pbx", "sipExtension=   ", "sipPassword=x"}
                                         << "SIP extension is empty, skipping registration";
    }
    void missingAccountStopsQuietly() {
        QFETCH(QStringList, stored);
        QFETCH(QString, line);
        for (const QString &entry : stored) {
            // Only the first two pieces are used, so a value in the table must not contain an
            // equals sign itself.
            const auto parts = entry.split(QLatin1Char('='));
            await(SharedPref::preferences().setString(parts.at(0), parts.at(1)));
        }
        FakeClock clock;
        const QString out = run(clock);
        QVERIFY2(out.contains(line), qPrintable(out));
        QVERIFY(facade_.calls.isEmpty());
        // The run ends before the network check, not merely before registering.
        QVERIFY(resolver_->hosts.isEmpty());
    }

    void registersWithTheStoredAccount_data() {
        QTest::addColumn<QString>("registerUrl");
        QTest::addColumn<QString>("pbxUrl");
        QTest::addColumn<QString>("usedUrl");
        QTest::addColumn<QString>("checkedHost");
        // With both addresses stored, registerUrl wins over pbxUrl. Only the look-up gets a
        // reduced form: the user part, the scheme and port 5060 are removed to leave
        // pbx.acme.test, while the facade receives the URL exactly as stored.
        QTest::newRow("register url") << "SIP:1001@https://pbx.acme.test:5060"
                                      << "other.test"
                                      << "SIP:1001@https://pbx.acme.test:5060"
                                      << "pbx.acme.test";
        QTest::newRow("only pbx url") << ""
                                      << "https://pbx.acme.test"
                                      << "https://pbx.acme.test"
                                      << "pbx.acme.test";
    }
    void registersWithTheStoredAccount() {
        QFETCH(QString, registerUrl);
        QFETCH(QString, pbxUrl);
        QFETCH(QString, usedUrl);
        QFETCH(QString, checkedHost);
        // Leaves the key absent in the second row, rather than storing a blank value under it.
        if (!registerUrl.isEmpty())
            store("registerUrl", registerUrl);
        store("pbxUrl", pbxUrl);
        // The spaces are deliberate: the facade must receive "1001" without them.
        store("sipExtension", QStringLiteral(" 1001 "));
        store("sipPassword", QStringLiteral("kivora-demo-1001"));
        // The first two looks after the call fail and the third succeeds, so the watch has to look
        // repeatedly.
        facade_.registersAfterLooks = 2;
        FakeClock clock;
        const QString out = run(clock);
        QCOMPARE(resolver_->hosts, QStringList{checkedHost});
        QCOMPARE(facade_.calls.size(), 1);
        // No stored transport gives "tls"; no stored socket URL stays absent.
        QCOMPARE(facade_.calls.first(), (QStringList{"1001", "kivora-demo-1001", "<none>", "tls", usedUrl}));
        QVERIFY2(out.contains(QStringLiteral("Starting SIP registration")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("SIP registered successfully")), qPrintable(out));
    }

    // After the server refused the stored password, the poll sends it no more (a PBX locks an
    // extension out after a few); a changed account, or the agent's Retry, registers again.
    void refusedPasswordWaitsForAChangeOrARetry_data() {
        // The number is the total of registerAccount calls, with the first, refused one included.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("registrations");
        QTest::newRow("polls only") << "" << 1;
        QTest::newRow("new password") << "password" << 2;
        QTest::newRow("another extension") << "extension" << 2;
        QTest::newRow("retry") << "retry" << 2;
    }
    void refusedPasswordWaitsForAChangeOrARetry() {
        QFETCH(QString, change);
        QFETCH(int, registrations);
        using Trigger = SipRegistrationStarter::Trigger;
        storeAccount();
        facade_.refusesPassword = QStringLiteral("kivora-demo-1001");
        FakeClock clock;
        // The facade marks the password refused during this call, and the watch reports that
        // instead of running out its ten seconds.
        const QString first = run(clock, Trigger::poll);
        QCOMPARE(facade_.calls.size(), 1);
        QVERIFY2(first.contains(QStringLiteral("SIP registration refused the password")), qPrintable(first));
        // The refusal has to hold over repeated polls, not just for the next one.
        for (int poll = 0; poll < 3; ++poll) {
            const QString out = run(clock, Trigger::poll);
            QVERIFY2(out.contains(QStringLiteral("SIP password was refused; waiting for a changed account or Retry")),
                     qPrintable(out));
        }
        QCOMPARE(facade_.calls.size(), 1);

        if (change == QStringLiteral("password"))
            store("sipPassword", QStringLiteral("kivora-demo-1001-new"));
        else if (change == QStringLiteral("extension"))
            store("sipExtension", QStringLiteral("1009"));
        // Changed accounts go out through an ordinary poll, so the change alone lifts the block.
        // In the retry row nothing has changed, and only the request trigger gets the same
        // password sent a second time.
        run(clock, change == QStringLiteral("retry") ? Trigger::request : Trigger::poll);
        QCOMPARE(facade_.calls.size(), registrations);
    }

    // A refusal that comes after the 10-s watch has given up still keeps the poll from sending the
    // password again, whether the next poll finds it or it is published as it comes (and then
    // overwritten by a failure of another kind); the agent's Retry sends it.
    void lateRefusalStillStopsThePoll_data() {
        // The flags choose how the refusal can be noticed: by asking the facade at the next poll,
        // or from the status change at the moment it is published.
        QTest::addColumn<bool>("published");
        QTest::addColumn<bool>("overwritten");
        QTest::newRow("found by the next poll") << false << false;
        QTest::newRow("published as it comes") << true << false;
        QTest::newRow("published, then another failure") << true << true;
    }
    void lateRefusalStillStopsThePoll() {
        QFETCH(bool, published);
        QFETCH(bool, overwritten);
        using Trigger = SipRegistrationStarter::Trigger;
        storeAccount();
        FakeClock clock;
        // The fake never registers here, so the watch runs its full length and ends with no
        // refusal known yet.
        const QString first = run(clock, Trigger::poll);
        QVERIFY2(first.contains(QStringLiteral("did not reach Ok within 10s")), qPrintable(first));
        QCOMPARE(facade_.calls.size(), 1);

        // The PBX answers 403 to the stored password, later than the watch.
        facade_.refused = true;
        if (published)
            sipStateManager().updateConnectionStatus(SipConnectionStatus::failed, QStringLiteral("Forbidden"));
        // Afterwards neither the facade nor the latest status shows a refusal. The polls below can
        // only hold back if the starter took note when "Forbidden" was published.
        if (overwritten) {
            facade_.refused = false;
            sipStateManager().updateConnectionStatus(SipConnectionStatus::failed, QStringLiteral("Connection lost"));
        }
        for (int poll = 0; poll < 3; ++poll) {
            const QString out = run(clock, Trigger::poll);
            QVERIFY2(out.contains(QStringLiteral("SIP password was refused; waiting for a changed account or Retry")),
                     qPrintable(out));
        }
        QCOMPARE(facade_.calls.size(), 1);
        // A request overrides the remembered refusal although the stored account is unchanged.
        run(clock, Trigger::request);
        QCOMPARE(facade_.calls.size(), 2);
        // The state manager is shared and init doesn't reset it, so the failed status would carry
        // over into later tests.
        sipStateManager().reset();
    }

    // The failed look-up is a warning, not a stop: the message is kept for display and
    // registration goes ahead regardless.
    void blockedPreCheckKeepsItsMessageAndStillRegisters_data() {
        QTest::addColumn<HostLookupResult::Outcome>("outcome");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("message");
        QTest::newRow("no address") << HostLookupResult::Outcome::noAddress << false << resolveFailure;
        QTest::newRow("time-out") << HostLookupResult::Outcome::addresses << true << timeoutFailure;
        QTest::newRow("socket error") << HostLookupResult::Outcome::socketError << false << socketFailure;
    }
    void blockedPreCheckKeepsItsMessageAndStillRegisters() {
        QFETCH(HostLookupResult::Outcome, outcome);
        QFETCH(bool, silent);
        QFETCH(QString, message);
        storeAccount();
        resolver_->answer = {outcome, QStringLiteral("Permission denied")};
        resolver_->silent = silent;
        // The first look after registering succeeds, so the watch adds next to no time.
        facade_.registersAfterLooks = 0;
        FakeClock clock;
        const QString out = run(clock);
        QCOMPARE(lastFirewallError().value(), OptionalText(message));
        QVERIFY2(out.contains(QStringLiteral("⚠️ Network blocked by firewall: ") + message), qPrintable(out));
        QVERIFY(
            out.contains(QStringLiteral("Proceeding with SIP registration despite connectivity pre-check failure")));
        QCOMPARE(facade_.calls.size(), 1);

        // A later passing check clears it.
        resolver_->silent = false;
        resolver_->answer = {HostLookupResult::Outcome::addresses, {}};
        // The second run ends as already registered, without another registerAccount call. Its
        // network check still takes place, and that check is what clears the message.
        facade_.registered = true;
        run(clock);
        QCOMPARE(lastFirewallError().value(), OptionalText());
    }

    void offlineLeavesTheFirewallMessageAlone() {
        storeAccount();
        // Put there beforehand to show that an offline result, which is not a blocked one, neither
        // replaces nor clears an earlier message.
        lastFirewallError().setValue(resolveFailure);
        connectivity_->kinds = {QStringLiteral("none")};
        facade_.registersAfterLooks = 0;
        FakeClock clock;
        const QString out = run(clock);
        QVERIFY2(out.contains(QStringLiteral("No network connectivity detected before SIP registration")),
                 qPrintable(out));
        QCOMPARE(lastFirewallError().value(), OptionalText(resolveFailure));
        // Even with no connection detected, the account is still handed to the facade.
        QCOMPARE(facade_.calls.size(), 1);
    }

    // The network check comes before the question whether the line is already registered, so the
    // firewall message is kept up to date even when nothing needs registering.
    void alreadyRegisteredStillChecksTheNetwork() {
        storeAccount();
        facade_.registered = true;
        FakeClock clock;
        const QString out = run(clock);
        QCOMPARE(resolver_->hosts.size(), 1);
        QVERIFY2(out.contains(QStringLiteral("========================= Already registered =========================")),
                 qPrintable(out));
        QVERIFY(facade_.calls.isEmpty());
    }

    // "Already registered" holds for the stored account on the stored server only; a line of anyone
    // else is unregistered before the stored account registers.
    void alreadyRegisteredMeansAsTheStoredAccount_data() {
        // Entries are extension, password, socket URL and register URI, as isRegisteredAs compares
        // them. The last two rows each differ from the stored account in a single part, which must
        // be enough to give up the line.
        QTest::addColumn<QStringList>("registeredAs");
        QTest::addColumn<bool>("kept");
        const QString uri = QStringLiteral("sip:1001@pbx.acme.test");
        QTest::newRow("the stored account") << QStringList{"1001", "kivora-demo-1001", "<none>", uri} << true;
        QTest::newRow("the previous user's extension")
            << QStringList{"1003", "kivora-demo-1003", "<none>", QStringLiteral("sip:1003@pbx.acme.test")} << false;
        QTest::newRow("another server") << QStringList{"1001", "kivora-demo-1001", "<none>",
                                                       QStringLiteral("sip:1001@pbx.globex.test")}
                                        << false;
        QTest::newRow("another socket") << QStringList{"1001", "kivora-demo-1001", "wss://old.example:8089/ws", uri}
                                        << false;
    }
    void alreadyRegisteredMeansAsTheStoredAccount() {
        QFETCH(QStringList, registeredAs);
        QFETCH(bool, kept);
        storeAccount();
        facade_.registered = true;
        facade_.registeredAs = registeredAs;
        // Matters only where the old line is dropped: unregister clears the registered flag, and
        // the new call then succeeds at the first look.
        facade_.registersAfterLooks = 0;
        FakeClock clock;
        const QString out = run(clock);
        QCOMPARE(out.contains(QStringLiteral("========================= Already registered =========================")),
                 kept);
        // A matching line must not be touched at all, while any other is unregistered exactly
        // once.
        QCOMPARE(facade_.unregistrations, kept ? 0 : 1);
        const QList<QStringList> expected =
            kept ? QList<QStringList>{}
                 : QList<QStringList>{{"1001", "kivora-demo-1001", "<none>", "tls", "sip:1001@pbx.acme.test"}};
        QCOMPARE(facade_.calls, expected);
    }

    // The starter catches what registerAccount throws, prints its text and finishes normally. No
    // watch follows, so the ten-second message must be absent.
    void failingRegisterEndsTheRun() {
        storeAccount();
        facade_.failWith = QStringLiteral("Invalid SIP URI");
        FakeClock clock;
        const QString out = run(clock);
        QVERIFY2(out.contains(QStringLiteral("SIP registration call failed: Invalid SIP URI")), qPrintable(out));
        QVERIFY(!out.contains(QStringLiteral("did not reach Ok")));
    }

    void watchGivesUpAfterTenSeconds() {
        storeAccount();
        FakeClock clock;
        const QDateTime start = clock.now();
        const QString out = run(clock);
        QVERIFY2(out.contains(QStringLiteral(
                     "SIP registration did not reach Ok within 10s — leaving native SDK to keep retrying")),
                 qPrintable(out));
        // Time is read from the fake clock, which run moves in steps of 100 ms. The upper bound
        // therefore allows six steps beyond the ten seconds.
        QVERIFY(start.msecsTo(clock.now()) >= 10000);
        QVERIFY(start.msecsTo(clock.now()) <= 10600);
    }

    void overlappingCallsShareOneAttempt() {
        storeAccount();
        FakeClock clock;
        StdoutCapture out;
        int finished = 0;
        // Captures nothing and gets the starter and counter as parameters, so the suspended
        // coroutines don't depend on the closure.
        auto runOnce = [](SipRegistrationStarter &starter, int &count) -> QCoro::Task<void> {
            QCoro::Task<void> task = starter.registerSipUA();
            co_await std::move(task);
            ++count;
        };
        runOnce(*starter_, finished);
        // The coroutine runs at once up to its first suspension, so the attempt is already under
        // way before any event is processed.
        QVERIFY(starter_->isRunning());
        // The permission poll and a Retry button while the first attempt watches.
        clock.advance(std::chrono::seconds(5));
        // Both calls join the attempt in progress: each finishes when it does, without a look-up
        // or registration of its own, which the counts of 1 below show.
        runOnce(*starter_, finished);
        runOnce(*starter_, finished);
        // 120 steps add 12 s to the five already passed, enough for the ten-second watch to run
        // out.
        for (int i = 0; i < 120 && finished < 3; ++i) {
            QCoreApplication::processEvents();
            clock.advance(std::chrono::milliseconds(100));
        }
        out.finish();
        QCOMPARE(finished, 3);
        QCOMPARE(facade_.calls.size(), 1);
        QCOMPARE(resolver_->hosts.size(), 1);
        QVERIFY(!starter_->isRunning());

        // Once it is over, the next call runs a new attempt.
        facade_.registered = true;
        // The second look-up shows that this call made its own attempt and was not answered from
        // the finished one.
        run(clock);
        QCOMPARE(resolver_->hosts.size(), 2);
    }

    // A sign-in of the next user while an attempt for the previous one still watches: that attempt
    // stops watching, and the sign-in registers its own account instead of returning with the old one.
    void aCallForAnotherAccountRunsItsOwnAttempt() {
        storeAccount();
        FakeClock clock;
        StdoutCapture out;
        int finished = 0;
        auto runOnce = [](SipRegistrationStarter &starter, int &count) -> QCoro::Task<void> {
            QCoro::Task<void> task = starter.registerSipUA();
            co_await std::move(task);
            ++count;
        };
        runOnce(*starter_, finished);
        QTRY_COMPARE(facade_.calls.size(), 1); // the first account is watching, never registered
        // Replaces the whole stored account while the first attempt is still waiting. The second
        // call passes no account, so the preferences are where the starter can see the difference.
        store("registerUrl", QStringLiteral("sip:1003@pbx.globex.test"));
        store("sipExtension", QStringLiteral("1003"));
        store("sipPassword", QStringLiteral("kivora-demo-1003"));
        // The fake reads this only at the next registerAccount call, so looks made for the first
        // account until then still fail.
        facade_.registersAfterLooks = 0;
        runOnce(*starter_, finished);
        for (int i = 0; i < 120 && finished < 2; ++i) {
            QCoreApplication::processEvents();
            clock.advance(std::chrono::milliseconds(100));
        }
        out.finish();
        // The caller for the replaced account must finish too, and not be left waiting on an
        // attempt that was given up.
        QCOMPARE(finished, 2);
        QCOMPARE(facade_.calls.size(), 2);
        QCOMPARE(facade_.calls.last(),
                 (QStringList{"1003", "kivora-demo-1003", "<none>", "tls", "sip:1003@pbx.globex.test"}));
        QVERIFY(!starter_->isRunning());
    }

    // Surrounding spaces are trimmed and one candidate results; a blank extension gives an empty
    // list, not a list holding an empty string.
    void extensionCandidates() {
        QCOMPARE(SipRegistrationStarter::buildSipExtensionCandidates(QStringLiteral(" 1001 ")), QStringList{"1001"});
        QVERIFY(SipRegistrationStarter::buildSipExtensionCandidates(QStringLiteral("  ")).isEmpty());
    }
};

// Runs under a QCoreApplication, which supplies the event loop that the queued answers and
// coroutines need, without requiring a display.
QTEST_GUILESS_MAIN(RegistrationStarterTest)
#include "test_registration_starter.moc"
