/*
 * Keeps the tenants' fixtures in memory together with what requests change: sessions, agent
 * statuses and granted permissions. load() has to run first, as lookups of tenants and users read
 * what it stored. Run-time values live in maps of their own and are looked up before the fixture,
 * so the fixture data stays as loaded and serves as the fallback. The status and permission maps
 * share one key, the tenant and the lower-case e-mail address joined by "|".
 */
#include "tenant_directory.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUuid>

#include <stdexcept>

namespace {
std::string lower(const QString &text) { return text.toLower().toStdString(); }
} // namespace

void TenantDirectory::load(const QString &fixturesDir) {
    const QDir dir(fixturesDir);
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        // Broken JSON makes parse() throw its own exception, which also derives from
        // std::exception, so the first bad file stops the loading.
        DevJson fixture = DevJson::parse(file.readAll().toStdString());
        // The name is stored in lower case but looked up as given, so callers have to pass tenant
        // names in lower case. "Acme.json" is found as "acme".
        tenants_[QFileInfo(name).completeBaseName().toLower().toStdString()] = std::move(fixture);
    }
    if (tenants_.empty())
        throw std::runtime_error("no tenant fixtures in " + fixturesDir.toStdString());
}

// The pointer leads into the stored fixture, not to a copy, so it must not be kept across another
// load(), which may replace the data.
const DevJson *TenantDirectory::tenant(const QString &tenant) const {
    const auto it = tenants_.find(tenant.toStdString());
    return it == tenants_.end() ? nullptr : &it->second;
}

// The number 1001 and the text "1001" both give "1001", so callers can compare extensions without
// knowing how the fixture wrote them. Any other type counts as none.
std::string TenantDirectory::extensionOf(const DevJson &user) {
    const DevJson extension = user.value("extension", DevJson());
    if (extension.is_string())
        return extension.get<std::string>();
    if (extension.is_number_integer())
        return std::to_string(extension.get<int64_t>());
    return {};
}

std::vector<std::pair<QString, const DevJson *>>
TenantDirectory::usersWithExtension(const std::string &extension) const {
    std::vector<std::pair<QString, const DevJson *>> found;
    // Users without an extension yield "" too, so without this an empty search would return all of
    // them.
    if (extension.empty())
        return found;
    for (const auto &[name, fixture] : tenants_) {
        const auto users = fixture.find("users");
        if (users == fixture.end() || !users->is_array())
            continue;
        for (const DevJson &candidate : *users)
            if (extensionOf(candidate) == extension)
                found.emplace_back(QString::fromStdString(name), &candidate);
    }
    return found;
}

const DevJson *TenantDirectory::user(const QString &tenantName, const QString &email) const {
    const DevJson *fixture = tenant(tenantName);
    if (!fixture)
        return nullptr;
    const auto users = fixture->find("users");
    if (users == fixture->end() || !users->is_array())
        return nullptr;
    for (const DevJson &candidate : *users) {
        if (lower(QString::fromStdString(candidate.value("email", ""))) == lower(email))
            return &candidate;
    }
    return nullptr;
}

// Does not check that the account exists, which is up to the caller. Each call adds a session, so
// earlier tokens of the same user stay valid until they are revoked.
QString TenantDirectory::issueToken(const QString &tenant, const QString &email) {
    const QString token = QStringLiteral("dev-") + QUuid::createUuid().toString(QUuid::Id128);
    sessions_[token] = Session{tenant, email.toLower()};
    return token;
}

std::optional<TenantDirectory::Session> TenantDirectory::session(const QString &tenant, const QString &token) const {
    const auto it = sessions_.find(token);
    // A token counts only for the tenant it was issued to. Used with another one, it gets the same
    // answer as an unknown token.
    if (it == sessions_.end() || it->second.tenant != tenant)
        return std::nullopt;
    return it->second;
}

void TenantDirectory::revokeToken(const QString &token) { sessions_.erase(token); }

void TenantDirectory::revokeTokens(const QString &tenant) {
    std::erase_if(sessions_, [&](const auto &entry) { return entry.second.tenant == tenant; });
}

QString TenantDirectory::agentStatus(const QString &tenant, const QString &email) const {
    const auto it = statuses_.find(tenant + QLatin1Char('|') + email.toLower());
    if (it != statuses_.end())
        return it->second;
    // The parameter hides the method of the same name, hence this->. Until a status is set, the
    // first of the fixture's "statuses" applies, or "offline" if there are none.
    const DevJson *fixture = this->tenant(tenant);
    const DevJson statuses = fixture ? fixture->value("statuses", DevJson::array()) : DevJson::array();
    return statuses.empty() ? QStringLiteral("offline")
                            : QString::fromStdString(statuses.front().value("name", "offline"));
}

void TenantDirectory::setAgentStatus(const QString &tenant, const QString &email, const QString &status) {
    statuses_[tenant + QLatin1Char('|') + email.toLower()] = status;
}

DevJson TenantDirectory::permissions(const QString &tenant, const QString &email) const {
    const auto it = permissions_.find(tenant + QLatin1Char('|') + email.toLower());
    if (it != permissions_.end())
        return it->second;
    const DevJson *account = user(tenant, email);
    return account ? account->value("permissions", DevJson::array()) : DevJson::array();
}

void TenantDirectory::setPermissions(const QString &tenant, const QString &email, DevJson names) {
    const QString key = tenant + QLatin1Char('|') + email.toLower();
    // Null and an empty list differ: null removes the entry so that the fixture's names apply
    // again, while an empty list is stored and leaves the user with no permissions.
    if (names.is_null())
        permissions_.erase(key);
    else
        permissions_[key] = std::move(names);
}

QStringList TenantDirectory::demoAccounts() const {
    QStringList accounts;
    // The map sorts by tenant name, and the users follow in fixture order.
    for (const auto &[name, fixture] : tenants_) {
        for (const DevJson &user : fixture.value("users", DevJson::array())) {
            accounts << QStringLiteral("%1: %2 / %3")
                            .arg(QString::fromStdString(name), QString::fromStdString(user.value("email", "")),
                                 QString::fromStdString(user.value("password", "")));
        }
    }
    return accounts;
}
