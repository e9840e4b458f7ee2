#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using DevJson = nlohmann::ordered_json;

// The in-memory data of every tenant, seeded from one JSON fixture per tenant (<name>.json) and changed by
// requests (issued tokens, agent statuses). Nothing is written back to the fixtures.
class TenantDirectory {
public:
    struct Session {
        QString tenant;
        QString email;
    };

    // Throws std::runtime_error when the folder holds no readable tenant.
    void load(const QString &fixturesDir);

    bool hasTenant(const QString &tenant) const { return tenants_.count(tenant.toStdString()) > 0; }
    const DevJson *tenant(const QString &tenant) const;
    // The fixture user with this e-mail address (any letter case), or nullptr.
    const DevJson *user(const QString &tenant, const QString &email) const;

    // The user's SIP extension as text ("" when none); fixtures give it as a number or a text.
    static std::string extensionOf(const DevJson &user);
    // Every tenant's users with this extension, as (tenant, user).
    std::vector<std::pair<QString, const DevJson *>> usersWithExtension(const std::string &extension) const;

    QString issueToken(const QString &tenant, const QString &email);
    std::optional<Session> session(const QString &tenant, const QString &token) const;
    void revokeToken(const QString &token);
    void revokeTokens(const QString &tenant);

    QString agentStatus(const QString &tenant, const QString &email) const;
    void setAgentStatus(const QString &tenant, const QString &email, const QString &status);

    // The user's permission names: the fixture's, or the ones granted since (null: the fixture's again).
    DevJson permissions(const QString &tenant, const QString &email) const;
    void setPermissions(const QString &tenant, const QString &email, DevJson names);

    // "tenant: email / password" of every seeded account, for the console.
    QStringList demoAccounts() const;

private:
    std::map<std::string, DevJson> tenants_;
    std::map<QString, Session> sessions_;
    std::map<QString, QString> statuses_;    // "tenant|email" → status name
    std::map<QString, DevJson> permissions_; // "tenant|email" → names granted at run time
};
