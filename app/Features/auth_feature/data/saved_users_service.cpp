/*
 * Keeps the account list as one JSON text in the preferences: a change reads the whole list,
 * alters it and writes it back, finishing when the write does.
 */
#include "Features/auth_feature/data/saved_users_service.h"

#include "core/services/shared_pref.h"

namespace {
const QString savedUsersKey = QStringLiteral("savedUsers");
}

SavedUsersService &SavedUsersService::instance() {
    static SavedUsersService service;
    return service;
}

QList<SavedUser> SavedUsersService::getSavedUsers() const {
    return SavedUser::decodeList(SharedPref::preferences().getString(savedUsersKey));
}

QCoro::Task<void> SavedUsersService::saveUser(SavedUser user) {
    QList<SavedUser> users = getSavedUsers();
    // Equality ignores the password, so an older entry of this account goes and the new one takes
    // the front; with ten others stored, mid then drops the last.
    users.removeAll(user);
    users.prepend(user);
    QCoro::Task<void> write =
        SharedPref::preferences().setString(savedUsersKey, SavedUser::encodeList(users.mid(0, maxSavedUsers)));
    co_await std::move(write);
}

QCoro::Task<void> SavedUsersService::deleteUser(SavedUser user) {
    QList<SavedUser> users = getSavedUsers();
    users.removeAll(user);
    QCoro::Task<void> write = SharedPref::preferences().setString(savedUsersKey, SavedUser::encodeList(users));
    co_await std::move(write);
}
