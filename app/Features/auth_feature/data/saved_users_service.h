#pragma once

#include "Features/auth_feature/data/models/saved_user.h"

#include <QCoroTask>
#include <QList>

// The saved sign-in accounts under "savedUsers" (a secret key): newest first, at most ten, one per
// company and e-mail.
class SavedUsersService {
public:
    static constexpr qsizetype maxSavedUsers = 10;

    static SavedUsersService &instance();

    QList<SavedUser> getSavedUsers() const;
    QCoro::Task<void> saveUser(SavedUser user);
    QCoro::Task<void> deleteUser(SavedUser user);

private:
    SavedUsersService() = default;
};
