#pragma once

#include "Features/auth_feature/data/saved_users_service.h"
#include "unit/server/test_support.h"

// Saves `count` accounts of the acme tenant, user1 (named Amira Haddad) last so it comes first.
inline void saveSampleAccounts(int count) {
    for (int i = count; i >= 1; --i) {
        QCoro::Task<void> saving = SavedUsersService::instance().saveUser(SavedUser(
            QStringLiteral("acme"), QStringLiteral("user%1@acme.test").arg(i), QStringLiteral("Pass#%1").arg(i),
            i == 1 ? std::optional<QString>(QStringLiteral("Amira Haddad")) : std::nullopt));
        server_test::await(std::move(saving));
    }
}
