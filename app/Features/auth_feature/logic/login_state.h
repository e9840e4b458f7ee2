#pragma once

#include "Features/auth_feature/data/models/saved_user.h"

#include <QList>

#include <optional>

enum class ServerMode { cloud, local };

// What the sign-in views render. Every change other than a selection clears the selected account.
struct LoginState {
    int formKey = nextFormKey();
    bool isLoading = false;
    bool passwordVisibility = false;
    QList<SavedUser> savedUsers;
    std::optional<SavedUser> selectedSavedUser;

    // A copy for the next emit; it drops the selection, which only a selection sets again.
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
