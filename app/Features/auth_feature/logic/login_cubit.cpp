#include "Features/auth_feature/logic/login_cubit.h"

#include "Features/auth_feature/data/login_repo_imp.h"
#include "Features/auth_feature/data/saved_users_service.h"
#include "Features/auth_feature/logic/sign_in_context.h"
#include "Features/settings_feature/data/settings_service.h"
#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/error_handler.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "services/error_log_service.h"

namespace {

namespace keys {
const QString accessToken = QStringLiteral("accessToken");
const QString rememberMe = QStringLiteral("rememberMe");
const QString loginCompany = QStringLiteral("loginCompany");
const QString loginEmail = QStringLiteral("loginEmail");
const QString loginPassword = QStringLiteral("loginPassword");
const QString serverMode = QStringLiteral("serverMode");
const QString sipTransport = QStringLiteral("sipTransport");
const QString pbxUrl = QStringLiteral("pbxUrl");
} // namespace keys

SharedPref &prefs() { return SharedPref::preferences(); }

bool onScreen(const QPointer<SignInContext> &context) { return context && context->isOnScreen(); }

QString sipTransportFor(const std::optional<QString> &communicationType) {
    const QString type = communicationType.value_or(QString()).toLower();
    if (type == QLatin1String("distributed") || type == QLatin1String("decentralized") || type == QLatin1String("udp"))
        return QStringLiteral("udp");
    return QStringLiteral("tls");
}

bool isBlank(const std::optional<QString> &value) { return !value || value->trimmed().isEmpty(); }

// Storing is all-or-nothing: an answer without the token or the SIP account stores nothing.
bool canBeStored(const LoginResponse &response) {
    if (!response.data)
        return false;
    const LoginData &data = *response.data;
    return !isBlank(data.accessToken) && data.sip && !isBlank(data.sip->extension) && data.sip->sipPassword &&
           data.sip->registerUrl && data.sip->socketUrl;
}

} // namespace

// Borrowed: the caller keeps the client for longer than the holder.
LoginCubit::LoginCubit(HttpClient &client, QObject *parent)
    : LoginCubit(std::shared_ptr<HttpClient>(std::shared_ptr<HttpClient>(), &client), parent) {}

std::shared_ptr<HttpClient> LoginCubit::makeClient() {
    // The shared client's time-outs, so a server that never answers ends the sign-in instead of
    // leaving the form busy for ever; none of its error hook and logger.
    const HttpClientOptions options{HttpClientFactory::connectTimeout, HttpClientFactory::receiveTimeout};
    return std::shared_ptr<HttpClient>(new HttpClient(options), [](HttpClient *client) { client->deleteLater(); });
}

LoginCubit::LoginCubit(std::shared_ptr<HttpClient> client, QObject *parent)
    : Cubit<LoginState>(LoginState{}, parent), client_(std::move(client)) {
    LoginState next = state();
    next.rememberMe = prefs().getBool(keys::rememberMe);
    if (next.rememberMe) {
        next.company = prefs().getString(keys::loginCompany).value_or(QString()).toLower();
        next.email = prefs().getString(keys::loginEmail).value_or(QString()).toLower();
        next.password = prefs().getString(keys::loginPassword).value_or(QString());
    }
    if (const auto mode = prefs().getString(keys::serverMode))
        next.serverMode = *mode == QLatin1String("local") ? ServerMode::local : ServerMode::cloud;
    next.savedUsers = SavedUsersService::instance().getSavedUsers();
    next.secretsForThisRunOnly = prefs().isOpen() && !prefs().credentialStoreAvailable();
    next.unsavedAtSignOut = unsavedAtSignOut().value();
    emit(std::move(next));
    connect(&unsavedAtSignOut(), &ValueNotifierBase::changed, this, [this] {
        LoginState named = state();
        named.unsavedAtSignOut = unsavedAtSignOut().value();
        emit(std::move(named));
    });
    // The store may also find out later, on a write.
    connect(&prefs(), &SharedPref::credentialStoreUnavailable, this, [this] {
        LoginState lost = state();
        lost.secretsForThisRunOnly = true;
        emit(std::move(lost));
    });
}

QString LoginCubit::companyBaseUrl() const {
    return tenantBaseUrl(state().serverMode == ServerMode::local, state().company);
}

QString LoginCubit::companyOriginUrl() const { return originUrlOf(state()); }

QString LoginCubit::originUrlOf(const LoginState &form) {
    QString origin = tenantBaseUrl(form.serverMode == ServerMode::local, form.company);
    origin.chop(4); // "/api"
    return origin;
}

void LoginCubit::rememberCredentials(const LoginState &state) const {
    prefs().setString(keys::loginCompany, state.company);
    prefs().setString(keys::loginEmail, state.email);
    prefs().setString(keys::loginPassword, state.password);
}

void LoginCubit::updateCompany(const QString &company) {
    LoginState next = state();
    next.company = company.toLower();
    if (next.rememberMe)
        prefs().setString(keys::loginCompany, next.company);
    emit(std::move(next));
}

void LoginCubit::updateEmail(const QString &email) {
    LoginState next = state();
    next.email = email.toLower();
    if (next.rememberMe)
        prefs().setString(keys::loginEmail, next.email);
    emit(std::move(next));
}

void LoginCubit::updatePassword(const QString &password) {
    LoginState next = state();
    next.password = password;
    if (next.rememberMe)
        prefs().setString(keys::loginPassword, next.password);
    emit(std::move(next));
}

void LoginCubit::updateRememberMe(bool remember) {
    LoginState next = state();
    next.rememberMe = remember;
    prefs().setBool(keys::rememberMe, remember);
    if (remember) {
        next.company = next.company.toLower();
        next.email = next.email.toLower();
        rememberCredentials(next);
    } else {
        prefs().removePreference(keys::loginCompany);
        prefs().removePreference(keys::loginEmail);
        prefs().removePreference(keys::loginPassword);
    }
    emit(std::move(next));
}

void LoginCubit::setPasswordVisibility(bool visible) {
    if (state().passwordVisibility == visible)
        return;
    LoginState next = state();
    next.passwordVisibility = visible;
    emit(std::move(next));
}

void LoginCubit::togglePasswordVisibility() { setPasswordVisibility(!state().passwordVisibility); }

void LoginCubit::updateServerMode(ServerMode mode) {
    if (state().isLoading)
        return; // the sign-in under way stores the server it was sent to
    LoginState next = state();
    next.serverMode = mode;
    prefs().setString(keys::serverMode, mode == ServerMode::local ? QStringLiteral("local") : QStringLiteral("cloud"));
    emit(std::move(next));
}

void LoginCubit::selectSavedUser(const SavedUser &user) {
    LoginState next = state();
    next.company = user.company().toLower();
    next.email = user.email().toLower();
    next.password = user.password();
    next.selectedSavedUser = user;
    if (next.rememberMe)
        rememberCredentials(next);
    emit(std::move(next));
}

QCoro::Task<void> LoginCubit::deleteSavedUser(SavedUser user) {
    QPointer<LoginCubit> self(this);
    const bool wasSelected = state().selectedSavedUser && *state().selectedSavedUser == user;
    QCoro::Task<void> deleting = SavedUsersService::instance().deleteUser(std::move(user));
    co_await std::move(deleting);
    if (!self || isClosed())
        co_return;
    // Removing the picked account clears the mark, not the fields.
    LoginState next = wasSelected ? state().copyWith() : state();
    next.savedUsers = SavedUsersService::instance().getSavedUsers();
    emit(std::move(next));
}

void LoginCubit::fail(SignInFailureKind kind, QString serverMessage) {
    LoginState next = state();
    next.isLoading = false;
    // Counted by the holder: each sign-in clears the last failure, and the screens show a failure whose
    // serial they have not seen, so a serial that started again would hide every failure after the first.
    next.failure = SignInFailure{kind, std::move(serverMessage), ++failures_};
    emit(std::move(next));
}

QCoro::Task<void> LoginCubit::signIn(SignInContext *rawContext) {
    if (state().isLoading)
        co_return;
    QPointer<LoginCubit> self(this);
    QPointer<SignInContext> context(rawContext);
    LoginState started = state();
    started.company = started.company.toLower();
    started.email = started.email.toLower();
    started.isLoading = true;
    started.failure.reset();
    emit(started);

    if (!started.company.isEmpty() && !isValidTenantName(started.company)) {
        fail(SignInFailureKind::invalidCompanyName);
        co_return;
    }

    std::optional<ApiResult<LoginResponse>> result;
    bool unexpected = false;
    // The frame keeps the client, so the request may end after the holder is gone.
    const std::shared_ptr<HttpClient> client = client_;
    try {
        ApiService api(*client, adjustUrl(tenantBaseUrl(started.serverMode == ServerMode::local, started.company)));
        LoginRepoImp repository(api);
        QCoro::Task<ApiResult<LoginResponse>> login =
            repository.login(LoginRequestBody{started.email, started.password, QString()});
        result = co_await std::move(login);
    } catch (...) {
        printLine(QStringLiteral("[LoginCubit] Sign-in failed: ") + errorText(std::current_exception()));
        unexpected = true;
    }
    if (!self || isClosed())
        co_return;
    if (unexpected) {
        fail(SignInFailureKind::unexpected);
        co_return;
    }
    if (!result->value() && result->error()->message == QLatin1String(ResponseMessage::TIMEOUT)) {
        fail(SignInFailureKind::timedOut);
        co_return;
    }
    if (!result->value() && LoginRepoImp::isUnreadableAnswer(*result->error())) {
        fail(SignInFailureKind::invalidResponse);
        co_return;
    }
    // A failure that only the error table could name ("defaultError"): no words for the agent.
    if (!result->value() && result->error()->message == QLatin1String(ResponseMessage::DEFAULT)) {
        fail(SignInFailureKind::unexpected);
        co_return;
    }
    if (!result->value()) {
        fail(SignInFailureKind::refused,
             result->error()->message.value_or(QString()).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed());
        co_return;
    }
    if (!canBeStored(*result->value())) {
        fail(SignInFailureKind::invalidResponse);
        co_return;
    }

    bool failed = false;
    try {
        QCoro::Task<void> steps = onSignedIn(*result->value(), context, started);
        co_await std::move(steps);
    } catch (...) {
        printLine(QStringLiteral("[LoginCubit] Sign-in steps failed: ") + errorText(std::current_exception()));
        failed = true;
    }
    if (!self || isClosed())
        co_return;
    if (failed)
        fail(SignInFailureKind::unexpected);
}

// sent: the form as the sign-in sent it. The fields stay live during the waits, and a retyped password
// or a picked account must not become the stored session or the saved and remembered credentials.
// "Remember me" alone is taken as the box shows it: it says whether to remember, not what.
QCoro::Task<void> LoginCubit::onSignedIn(LoginResponse response, QPointer<SignInContext> context, LoginState sent) {
    QPointer<LoginCubit> self(this);
    const LoginData &data = *response.data;
    QCoro::Task<void> storing = storeSignInData(data, sent);
    co_await std::move(storing);
    // A new session: what the last one left unsaved has been told.
    unsavedAtSignOut().setValue({});
    if (!self || isClosed())
        co_return;

    if (const auto &registerSip = SessionHooks::instance().registerSip) {
        std::exception_ptr failure;
        try {
            QCoro::Task<void> registration = registerSip(*data.accessToken, originUrlOf(sent));
            co_await std::move(registration);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            printLine(QStringLiteral("[LoginCubit] SIP auto-registration failed: ") + errorText(failure));
        if (!self || isClosed())
            co_return;
    }

    // The box as it shows now, as storing took it: an untick during the waits leaves nothing remembered.
    if (state().rememberMe)
        rememberCredentials(sent);

    const QString firstName = data.user ? data.user->firstName().value_or(QString()) : QString();
    const QString lastName = data.user ? data.user->lastName().value_or(QString()) : QString();
    const QString fullName = (firstName + QLatin1Char(' ') + lastName).trimmed();
    std::optional<QString> displayName;
    if (!fullName.isEmpty())
        displayName = fullName;
    QCoro::Task<void> saving =
        SavedUsersService::instance().saveUser(SavedUser(sent.company, sent.email, sent.password, displayName));
    co_await std::move(saving);
    if (!self || isClosed())
        co_return;
    LoginState next = state();
    next.isLoading = false;
    next.savedUsers = SavedUsersService::instance().getSavedUsers();
    emit(std::move(next));

    if (!onScreen(context))
        co_return;
    QCoro::Task<bool> dialog = context->welcome(firstName);
    const bool continued = co_await std::move(dialog);
    if (!self || isClosed())
        co_return;
    // A signed-in agent always enters the workspace, whatever screen the company names ("dashboard"
    // included): its redirect picks the section the rights give, or the restricted screen.
    if (continued && onScreen(context))
        context->replaceRoute(QStringLiteral("/home"));
}

QCoro::Task<void> LoginCubit::storeSignInData(const LoginData &data, const LoginState &sent) {
    // Copied before the first wait: storing is all-or-nothing, so it runs to its end even if the holder goes.
    QPointer<LoginCubit> self(this);
    const QString company = sent.company;
    const ServerMode serverMode = sent.serverMode;
    SharedPref &store = prefs();
    QCoro::Task<void> tokenWrite = store.setString(keys::accessToken, *data.accessToken);
    co_await std::move(tokenWrite);
    // Set at once, so nothing in between goes out without the new token.
    HttpClientFactory::setAuthorizationHeader(*data.accessToken);
    store.setBool(QStringLiteral("isAuthenticated"), true);
    // "Remember me" as the box shows it now, not as it was when the request left: the agent may untick it
    // at a shared desk while the request waits. The box stores every change, so once the holder has gone
    // the stored flag is its last word.
    if (self && !self->isClosed())
        store.setBool(keys::rememberMe, state().rememberMe);

    auto userText = [&](std::optional<QString> value) { return value.value_or(QString()); };
    store.setString(QStringLiteral("firstName"), data.user ? userText(data.user->firstName()) : QString());
    store.setString(QStringLiteral("lastName"), data.user ? userText(data.user->lastName()) : QString());
    store.setString(QStringLiteral("email"), data.user ? userText(data.user->email()) : QString());

    const SipInfo &sip = *data.sip;
    store.setString(QStringLiteral("sipExtension"), sip.extension->trimmed());
    store.setString(QStringLiteral("sipPassword"), *sip.sipPassword);
    store.setString(QStringLiteral("registerUrl"), *sip.registerUrl);
    store.setString(QStringLiteral("socketUrl"), *sip.socketUrl);
    store.setString(QStringLiteral("myDomain"), company);
    // The server the session lives on, even when the toggle moved during the wait.
    store.setString(keys::serverMode,
                    serverMode == ServerMode::local ? QStringLiteral("local") : QStringLiteral("cloud"));
    const QString pbx = sip.pbxUrl.value_or(QString()).trimmed();
    store.setString(keys::pbxUrl, pbx.isEmpty() ? company : pbx);
    store.setString(keys::sipTransport, sipTransportFor(sip.sipCommunicationType));

    const QString transport = store.getString(keys::sipTransport).value_or(QStringLiteral("tls"));
    QString pbxUrl = store.getString(keys::pbxUrl).value_or(QString());
    if (pbxUrl.trimmed().isEmpty()) {
        pbxUrl = company;
        store.setString(keys::pbxUrl, pbxUrl);
    }
    printLine(QStringLiteral("[LoginCubit] SIP cache ready: transport=") + transport + QStringLiteral(", pbxUrl=") +
              pbxUrl);

    const bool showCid = data.uiConstructor && data.uiConstructor->showCid.value_or(false);
    store.setBool(QStringLiteral("showCid"), showCid);
    // The console and the log follow the tenant's choice from now on.
    ErrorLogService::setHideCallerNumbers(!showCid);
    QCoro::Task<void> autoAnswer = SettingsService::instance().setAutoAnswerForced(data.autoAnswerSetting() == true);
    co_await std::move(autoAnswer);

    if (const auto &resetApiService = SessionHooks::instance().resetApiService)
        resetApiService();
    printLine(QStringLiteral("Show.Cid: ") +
              (store.getBool(QStringLiteral("showCid")) ? QStringLiteral("true") : QStringLiteral("false")));

    Json statuses = nullptr;
    if (data.statuses) {
        statuses = Json::array();
        for (const Status &status : *data.statuses)
            statuses.push_back(status.toJson());
    }
    store.setString(QStringLiteral("statuses"), QString::fromStdString(statuses.dump()));
    // No status chosen yet: the key goes rather than reading 0, which is a real choice (the list's
    // first status), so the first connection still moves the agent to Available.
    QCoro::Task<void> lastWrite = store.removePreference(QStringLiteral("currentStatus"));
    co_await std::move(lastWrite);
}
