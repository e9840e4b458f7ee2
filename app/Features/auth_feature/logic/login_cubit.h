#pragma once

#include "Features/auth_feature/data/models/login_response.h"
#include "Features/auth_feature/logic/login_state.h"
#include "core/networking/api_error_model.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>

class HttpClient;
class SignInContext;

// The state holder behind the sign-in screens: the typed credentials, remember-me, server mode and saved
// accounts, and the sign-in itself (post, store the session and SIP account, register SIP, save the
// account, greet, open the workspace).
class LoginCubit : public Cubit<LoginState> {
public:
    // client: a plain client of the holder's own, without the shared time-outs, error hook and logger.
    explicit LoginCubit(HttpClient &client, QObject *parent = nullptr);
    // Shares the client with a running sign-in, so a request still in flight when the holder goes can
    // finish and find the holder gone, instead of never resuming.
    explicit LoginCubit(std::shared_ptr<HttpClient> client, QObject *parent = nullptr);
    // A plain client for the constructor above, deleted later: its last owner may be a sign-in resuming
    // from inside the client's own reply.
    static std::shared_ptr<HttpClient> makeClient();

    // The client the holder signs in with.
    HttpClient &client() const { return *client_; }
    const QString &company() const { return company_; }
    const QString &email() const { return email_; }
    const QString &password() const { return password_; }
    bool rememberMe() const { return rememberMe_; }
    bool passwordVisibility() const { return passwordVisibility_; }
    ServerMode serverMode() const { return serverMode_; }
    const QList<SavedUser> &savedUsers() const { return savedUsers_; }

    void updateCompany(const QString &company);
    void updateEmail(const QString &email);
    void updatePassword(const QString &password);
    void updateRememberMe(bool remember);
    void togglePasswordVisibility();
    void updateServerMode(ServerMode mode);
    void selectSavedUser(const SavedUser &user);
    QCoro::Task<void> deleteSavedUser(SavedUser user);

    // A call while a sign-in runs is ignored. Completes when the success steps (and the welcome dialog)
    // are over.
    QCoro::Task<void> signIn(SignInContext *context);

    // scheme://company.serviceDomain/api from the holder's own mode and company.
    QString companyBaseUrl() const;
    QString companyOriginUrl() const;

private:
    QCoro::Task<void> onSignedIn(LoginResponse response, QPointer<SignInContext> context);
    QCoro::Task<void> storeSignInData(const LoginData &data);
    void finishLoading();
    void showError(QPointer<SignInContext> context, const QString &title, const QString &message) const;
    void showSignInFailure(QPointer<SignInContext> context, const ApiErrorModel &error) const;
    void showUnexpectedFailure(QPointer<SignInContext> context) const;

    std::shared_ptr<HttpClient> client_;
    QString company_;
    QString email_;
    QString password_;
    bool rememberMe_ = false;
    bool passwordVisibility_ = false;
    ServerMode serverMode_ = ServerMode::cloud;
    QList<SavedUser> savedUsers_;
    bool signingIn_ = false;
};
