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
// account, greet, open the workspace). A sign-in that fails leaves its kind in the state for the screens.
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

    // Typing keeps a picked account marked; only another pick or its removal changes the mark.
    void updateCompany(const QString &company);
    void updateEmail(const QString &email);
    void updatePassword(const QString &password);
    void updateRememberMe(bool remember);
    void setPasswordVisibility(bool visible);
    void togglePasswordVisibility();
    void updateServerMode(ServerMode mode);
    // Fills the form with the account's values; signs nothing in.
    void selectSavedUser(const SavedUser &user);
    QCoro::Task<void> deleteSavedUser(SavedUser user);

    // A call while a sign-in runs is ignored. Completes when the success steps (and the welcome dialog)
    // are over.
    QCoro::Task<void> signIn(SignInContext *context);

    // scheme://company.serviceDomain/api from the holder's own mode and company.
    QString companyBaseUrl() const;
    QString companyOriginUrl() const;

private:
    QCoro::Task<void> onSignedIn(LoginResponse response, QPointer<SignInContext> context, LoginState sent);
    QCoro::Task<void> storeSignInData(const LoginData &data, const LoginState &sent);
    // scheme://company.serviceDomain of a form, such as the one a sign-in sent.
    static QString originUrlOf(const LoginState &form);
    void rememberCredentials(const LoginState &state) const;
    void fail(SignInFailureKind kind, QString serverMessage = {});

    std::shared_ptr<HttpClient> client_;
    int failures_ = 0; // sign-in failures so far: the serial of the last one
};
