/*
 * Builds the server's base URL from two process-wide host settings and the stored session. The
 * settings start from the process environment or built-in defaults, and applyEnvironment may then
 * replace them from a file's values. getBaseUrl reads the preferences on each call, so a changed
 * tenant or mode shows in the next result, not in URLs already handed out.
 */
#include "core/networking/base_url.h"

#include "core/services/shared_pref.h"

#include <QRegularExpression>

namespace {

struct ServerSettings {
    QString serviceDomain = qEnvironmentVariable(ServerConfig::serviceDomainKey, QStringLiteral("kivora.app"));
    QString defaultHost = qEnvironmentVariable(ServerConfig::defaultHostKey, QStringLiteral("portal.kivora.app"));
};

// Built on the first call, which is when the environment is read; later changes come only through
// the setters.
ServerSettings &serverSettings() {
    static ServerSettings settings;
    return settings;
}

// A missing preference does not equal "local", so https is the default.
bool storedLocalMode() {
    return SharedPref::preferences().getString(QStringLiteral("serverMode")) == QLatin1String("local");
}

} // namespace

QString ServerConfig::serviceDomain() { return serverSettings().serviceDomain; }
QString ServerConfig::defaultHost() { return serverSettings().defaultHost; }
void ServerConfig::setServiceDomain(const QString &domain) { serverSettings().serviceDomain = domain; }
void ServerConfig::setDefaultHost(const QString &host) { serverSettings().defaultHost = host; }

void ServerConfig::applyEnvironment(const QHash<QString, QString> &values) {
    // The process environment wins over the installation's file, so one build can be pointed elsewhere.
    const auto apply = [&values](const char *key, void (*set)(const QString &)) {
        if (qEnvironmentVariableIsSet(key))
            return;
        // A missing or blank entry leaves the current value in place.
        if (const auto it = values.find(QLatin1String(key)); it != values.end() && !it->trimmed().isEmpty())
            set(it->trimmed());
    };
    apply(serviceDomainKey, &ServerConfig::setServiceDomain);
    apply(defaultHostKey, &ServerConfig::setDefaultHost);
}

bool isValidTenantName(const QString &name) {
    // The optional group admits a single character; otherwise 1 + 61 + 1 gives the limit of 63.
    static const QRegularExpression label(QStringLiteral("^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?$"));
    return label.match(name).hasMatch();
}

QString tenantBaseUrl(bool localMode, const QString &tenant) {
    const QString scheme = localMode ? QStringLiteral("http") : QStringLiteral("https");
    const QString host =
        tenant.isEmpty() ? ServerConfig::defaultHost() : tenant + QLatin1Char('.') + ServerConfig::serviceDomain();
    return scheme + QStringLiteral("://") + host + QStringLiteral("/api");
}

QString getBaseUrl() {
    QString tenant = SharedPref::preferences().getString(QStringLiteral("myDomain")).value_or(QString());
    // An empty name fails the check too, so a missing tenant and a malformed one both end at the
    // default host.
    if (!isValidTenantName(tenant))
        tenant.clear();
    return tenantBaseUrl(storedLocalMode(), tenant);
}

std::optional<QString> adjustUrl(const std::optional<QString> &url) {
    if (!url || !storedLocalMode() || !url->startsWith(QLatin1String("https://")))
        return url;
    return QStringLiteral("http://") + url->mid(8);
}

QString getBaseOriginUrl() {
    QString base = getBaseUrl().trimmed();
    if (base.endsWith(QLatin1String("/api")))
        base.chop(4);
    return base;
}
