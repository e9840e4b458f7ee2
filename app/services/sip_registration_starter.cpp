/*
 * Registers the stored SIP account, one attempt at a time. registerSipUA lets a caller in or makes
 * it wait, attempt reads the preferences, checks the network and calls the facade, and
 * watchRegistration polls the facade for the outcome. Three account snapshots steer this:
 * attemptedAccount_ shows whether the user changed during an attempt, sentAccount_ is the one a
 * refusal belongs to, and refusedAccount_ keeps polls from sending a refused password again. State
 * changes from sipStateManager() bring in refusals that arrive after an attempt has ended.
 */
#include "services/sip_registration_starter.h"

#include "core/networking/base_url.h"
#include "core/platform/sip_address_text.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/shared_pref.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/print_line.h"
#include "services/diagnostics/caught_error.h"

namespace {

// A stored text; blank counts as not stored.
std::optional<QString> storedText(const QString &key) {
    // The text comes back untrimmed; trimming serves the blank test alone.
    std::optional<QString> value = SharedPref::preferences().getString(key);
    if (value && value->trimmed().isEmpty())
        return std::nullopt;
    return value;
}

// The stored account as one value: servers, extension and password.
QStringList storedAccount() {
    // Missing values become empty strings, so two snapshots can be compared as plain lists.
    // Changing any one of the five makes it another account, for instance the same extension with
    // a new password.
    return {storedText(QStringLiteral("registerUrl")).value_or(QString()),
            storedText(QStringLiteral("pbxUrl")).value_or(QString()),
            storedText(QStringLiteral("socketUrl")).value_or(QString()),
            SharedPref::preferences().getString(QStringLiteral("sipExtension")).value_or(QString()),
            SharedPref::preferences().getString(QStringLiteral("sipPassword")).value_or(QString())};
}

} // namespace

ValueNotifier<std::optional<QString>> &lastFirewallError() {
    // Created on first use and never deleted, so references to it stay valid during process exit.
    static auto *notifier = new ValueNotifier<std::optional<QString>>;
    return *notifier;
}

SipRegistrationStarter::SipRegistrationStarter(FacadeSource facade, NetworkPreCheck *preCheck, QObject *parent)
    : QObject(parent), facade_(std::move(facade)), preCheck_(preCheck) {
    // A refusal can come after the attempt's watch has given up (a slow PBX, a re-registration).
    connect(&sipStateManager(), &SipStateManager::stateChanged, this, [this](const SipState &state) {
        // A failed state can have other causes than the password; noteRefusal asks the facade
        // before it marks anything.
        if (state.connectionStatus == SipConnectionStatus::failed)
            noteRefusal();
    });
}

// Does nothing before a first account was sent, as there is none to blame, and nothing when that
// account is marked already. The facade is asked last, so this method does not touch it until a
// registration has gone out.
void SipRegistrationStarter::noteRefusal() {
    // A running attempt records its own outcome when its watch ends.
    if (running_ || !sentAccount_ || refusedAccount_ == sentAccount_ || !facade_().credentialsRefused())
        return;
    printLine(QStringLiteral("SIP registration refused the password"));
    refusedAccount_ = sentAccount_;
}

SipRegistrationStarter &SipRegistrationStarter::instance() {
    // Never deleted. The pre-check has to exist before the starter that takes it, so it gets its
    // parent afterwards. The facade is passed as a function and fetched anew at each use, because
    // the instance behind it may be replaced.
    static auto *starter = [] {
        auto *check =
            new NetworkPreCheck(std::make_shared<SystemConnectivity>(), std::make_shared<SystemHostResolver>());
        auto *created =
            new SipRegistrationStarter([]() -> SipServiceInterface & { return SipServiceFactory::instance(); }, check);
        check->setParent(created);
        return created;
    }();
    return *starter;
}

QCoro::Task<void> SipRegistrationStarter::registerSipUA(std::optional<QString> loginToken,
                                                        std::optional<QString> baseUrl, Trigger trigger) {
    // A loop and not a single test: by the time a woken caller goes on, another may have begun an
    // attempt. If the stored account differs from that one too, this call queues again.
    while (running_) {
        Completer<bool> finished;
        waiters_.push_back(finished);
        co_await finished;
        // That attempt was for the account stored when it began; a sign-in since (the next user,
        // another server) needs an attempt of its own.
        if (storedAccount() == attemptedAccount_)
            co_return;
    }
    running_ = true;
    // Taken before the attempt starts. Waiting callers, the network check and the watch compare
    // the preferences with it to notice a sign-out or a new user.
    attemptedAccount_ = storedAccount();
    QCoro::Task<void> run = attempt(std::move(loginToken), std::move(baseUrl), trigger);
    co_await std::move(run);
    // Must come before the waiters are completed: one that needs its own attempt tests running_
    // again, and would otherwise queue with no attempt left to wake it.
    running_ = false;
    // The list is emptied before the first waiter is woken, so a caller that queues during this
    // loop goes into the new list and not into the one being walked.
    for (Completer<bool> &waiter : std::exchange(waiters_, {}))
        waiter.complete(true);
    Q_EMIT attemptFinished();
}

// Catches what its steps throw and prints it, which registerSipUA relies on: an exception leaving
// here would skip the reset of running_ and leave the waiters hanging.
QCoro::Task<void> SipRegistrationStarter::attempt(std::optional<QString> loginToken, std::optional<QString> baseUrl,
                                                  Trigger trigger) {
    std::exception_ptr failure;
    QString stackTrace;
    try {
        const std::optional<QString> registerUrl = storedText(QStringLiteral("registerUrl"));
        const std::optional<QString> socketUrl = storedText(QStringLiteral("socketUrl"));
        const std::optional<QString> extension = SharedPref::preferences().getString(QStringLiteral("sipExtension"));
        const std::optional<QString> password = SharedPref::preferences().getString(QStringLiteral("sipPassword"));
        const std::optional<QString> transport = storedText(QStringLiteral("sipTransport"));
        const std::optional<QString> pbxUrl = storedText(QStringLiteral("pbxUrl"));
        // Not used by the desktop service; passed on for the facade's sake.
        const std::optional<QString> token =
            loginToken ? loginToken : SharedPref::preferences().getString(QStringLiteral("accessToken"));
        const std::optional<QString> origin = baseUrl ? baseUrl : std::optional<QString>(getBaseOriginUrl());

        // One server address is enough. A missing extension stops here; one made of blanks passes
        // this test and is caught by the empty candidate list below.
        if ((!registerUrl && !pbxUrl) || !extension || !password) {
            printLine(QStringLiteral("========================= SIP credentials not found ========================="));
            co_return;
        }
        const QStringList candidates = buildSipExtensionCandidates(*extension);
        if (candidates.isEmpty()) {
            printLine(QStringLiteral("SIP extension is empty, skipping registration"));
            co_return;
        }
        // Built from the values read above and not read again, so it names exactly what
        // registerAccount is given, even if the preferences change during the waits below.
        const QStringList account{registerUrl.value_or(QString()), pbxUrl.value_or(QString()),
                                  socketUrl.value_or(QString()), *extension, *password};
        // The refusal of the account sent last, whenever it came: the password is not sent again.
        if (sentAccount_ && refusedAccount_ != sentAccount_ && facade_().credentialsRefused())
            refusedAccount_ = sentAccount_;
        // A request forgets the refusal, including one noted just above, and sends the password
        // again. A poll stops when the marked account is the stored one; after a password change
        // the lists differ and the poll goes ahead.
        if (trigger == Trigger::request)
            refusedAccount_.reset();
        else if (refusedAccount_ == account) {
            printLine(QStringLiteral("SIP password was refused; waiting for a changed account or Retry"));
            co_return;
        }
        printLine(QStringLiteral("Starting SIP registration"));

        // registerUrl wins when both are stored. One of the two is present, as tested above.
        const QString registrationUrl = registerUrl ? *registerUrl : *pbxUrl;
        QCoro::Task<NetworkCheckResult> check =
            preCheck_->testRealNetworkConnectivity(extractHostFromRegisterUrl(registrationUrl));
        const NetworkCheckResult network = co_await std::move(check);
        if (storedAccount() != attemptedAccount_) {
            // Signed out, or another user signed in, while the network was checked: this account
            // is nobody's any more, and the next attempt brings the stored one.
            printLine(QStringLiteral("SIP account changed during the network check; not registering it"));
            co_return;
        }
        // The pre-check informs but does not decide: registration goes on in all three cases. A
        // reachable network clears the firewall message, a blocked one replaces it, and a plain
        // lack of network leaves the earlier message standing.
        if (network.reachable) {
            lastFirewallError().setValue(std::nullopt);
        } else {
            if (network.blocked) {
                printLine(QStringLiteral("⚠️ Network blocked by firewall: ") + network.message.value_or(QString()));
                lastFirewallError().setValue(network.message);
            } else {
                printLine(QStringLiteral("No network connectivity detected before SIP registration"));
            }
            printLine(QStringLiteral("Proceeding with SIP registration despite connectivity pre-check failure"));
        }

        // Asked before isRegistered(): the stored account on the same server ends here, so a
        // registration found by the next test belongs to another identity and has to go.
        if (facade_().isRegisteredAs(candidates.constFirst(), *password, socketUrl, registrationUrl)) {
            printLine(QStringLiteral("========================= Already registered ========================="));
            co_return;
        }
        if (facade_().isRegistered()) {
            // The previous user's line, or the same extension on another server: it goes before
            // the stored account registers, so no call leaves or rings under the old identity.
            printLine(QStringLiteral("Registered as another SIP account; unregistering it first"));
            QCoro::Task<void> unregistering = facade_().unregister();
            co_await std::move(unregistering);
        }

        // A call that throws ends the attempt before sentAccount_ is changed, so a refusal
        // reported later is not put down to an account that was not sent.
        std::exception_ptr registerFailure;
        try {
            QCoro::Task<void> registration =
                facade_().registerAccount(candidates.constFirst(), *password, socketUrl,
                                          transport.value_or(QStringLiteral("tls")), registrationUrl, token, origin);
            co_await std::move(registration);
        } catch (...) {
            registerFailure = std::current_exception();
        }
        if (registerFailure) {
            printLine(QStringLiteral("SIP registration call failed: ") +
                      CaughtError::fromException(registerFailure).text);
            co_return;
        }
        // From here on a refusal reported by the facade counts against this account, also when it
        // comes after the watch has ended.
        sentAccount_ = account;

        QCoro::Task<void> watch = watchRegistration();
        co_await std::move(watch);
        // The watch returns no result, so the facade is asked once more. If the user changed
        // during the watch, the mark still goes to the account that was sent and not to the one
        // stored now.
        if (facade_().credentialsRefused())
            refusedAccount_ = account;
    } catch (...) {
        failure = std::current_exception();
        stackTrace = currentStackTrace();
    }
    if (failure) {
        printLine(QStringLiteral("Error in registerSipUA: ") + CaughtError::fromException(failure).text);
        printLine(QStringLiteral("Stack trace: ") + stackTrace);
    }
}

// Checks first and waits afterwards, so a registration that is already up ends the watch at once.
// With 10 s and steps of 500 ms there are about 20 checks, the last near 9.5 s.
QCoro::Task<void> SipRegistrationStarter::watchRegistration() {
    const QDateTime deadline = Clock::instance().now().addMSecs(std::chrono::milliseconds(watchTimeout).count());
    while (Clock::instance().now() < deadline) {
        if (storedAccount() != attemptedAccount_)
            co_return; // signed out or replaced: a caller waiting for this attempt goes on with its own
        // Asked each time: a crash clean-up may replace the facade meanwhile.
        if (facade_().isRegistered()) {
            printLine(QStringLiteral("SIP registered successfully"));
            co_return;
        }
        if (facade_().credentialsRefused()) {
            printLine(QStringLiteral("SIP registration refused the password"));
            co_return;
        }
        co_await timers::delay(watchInterval);
    }
    // Running out of time is not treated as a failure: nothing is unregistered or marked. A
    // refusal that comes later reaches noteRefusal through the state signal.
    printLine(QStringLiteral("SIP registration did not reach Ok within 10s — leaving native SDK to keep retrying"));
}

QString SipRegistrationStarter::extractHostFromRegisterUrl(const QString &url) {
    return SipAddressText::registrationHost(url);
}

// Gives one entry or none: " 101 " becomes {"101"}, blanks alone become {}. Callers must test for
// empty before they take the first entry.
QStringList SipRegistrationStarter::buildSipExtensionCandidates(const QString &extension) {
    const QString trimmed = extension.trimmed();
    return trimmed.isEmpty() ? QStringList{} : QStringList{trimmed};
}

QCoro::Task<void> registerSipUA(std::optional<QString> loginToken, std::optional<QString> baseUrl) {
    QCoro::Task<void> run = SipRegistrationStarter::instance().registerSipUA(std::move(loginToken), std::move(baseUrl));
    co_await std::move(run);
}

// Without a token or base URL the attempt falls back to the stored accessToken and
// getBaseOriginUrl().
QCoro::Task<void> pollSipRegistration() {
    QCoro::Task<void> run = SipRegistrationStarter::instance().registerSipUA(std::nullopt, std::nullopt,
                                                                             SipRegistrationStarter::Trigger::poll);
    co_await std::move(run);
}
