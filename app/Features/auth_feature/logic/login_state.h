#pragma once

#include "Features/auth_feature/data/models/saved_user.h"
#include "core/services/unsaved_writes.h"

#include <QList>
#include <QString>

#include <optional>

enum class ServerMode { cloud, local };

// Why a sign-in ended without a session. The screens word it in their own language.
enum class SignInFailureKind { invalidCompanyName, refused, invalidResponse, timedOut, unexpected };

struct SignInFailure {
    SignInFailureKind kind = SignInFailureKind::unexpected;
    QString serverMessage; // refused: the server's own words, when it sent any
    int serial = 0;        // a new one for every failure, so the same words twice still show twice
};

// What the sign-in views render: the typed form, the saved accounts and the sign-in's progress.
struct LoginState {
    int formKey = nextFormKey();
    bool isLoading = false;
    QString company;
    QString email;
    QString password;
    bool rememberMe = false;
    ServerMode serverMode = ServerMode::cloud;
    bool passwordVisibility = false;
    QList<SavedUser> savedUsers;
    std::optional<SavedUser> selectedSavedUser;
    std::optional<SignInFailure> failure; // the last sign-in's, until the next one starts
    // No credential store on this desktop: secrets, remember-me and saved accounts last for this run only.
    bool secretsForThisRunOnly = false;
    // The agent's writes the sign-outs since the last sign-in left unsaved.
    QList<UnsavedWrite> unsavedAtSignOut;

    // A copy for the next emit without the selection, which only a selection sets again.
    LoginState copyWith() const {
        LoginState next = *this;
        next.selectedSavedUser.reset();
        return next;
    }
    LoginState &withLoading(bool loading) {
        isLoading = loading;
        return *this;
    }
    LoginState &withPasswordVisibility(bool visible) {
        passwordVisibility = visible;
        return *this;
    }
    LoginState &withSavedUsers(QList<SavedUser> users) {
        savedUsers = std::move(users);
        return *this;
    }
    LoginState &withSelection(SavedUser user) {
        selectedSavedUser = std::move(user);
        return *this;
    }

private:
    static int nextFormKey() {
        static int counter = 0;
        return ++counter;
    }
};
