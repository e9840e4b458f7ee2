#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Where the contact-centre server lives. Each tenant is a sub-domain of the service domain; the default
// host serves requests made without a tenant. Both come from the environment file keys
// KIVORA_SERVICE_DOMAIN and KIVORA_DEFAULT_HOST (or the process environment), else the built-in defaults.
namespace ServerConfig {
inline constexpr const char *serviceDomainKey = "KIVORA_SERVICE_DOMAIN";
inline constexpr const char *defaultHostKey = "KIVORA_DEFAULT_HOST";

QString serviceDomain();
QString defaultHost();
// Takes the two keys from an environment file's values; missing keys leave the current values.
void applyEnvironment(const QHash<QString, QString> &values);
void setServiceDomain(const QString &domain);
void setDefaultHost(const QString &host);
} // namespace ServerConfig

// A company name goes into a host name, so only a DNS label is accepted: 1-63 lower-case letters, digits
// and hyphens, not beginning or ending with a hyphen.
bool isValidTenantName(const QString &name);

// scheme://tenant.serviceDomain/api, or scheme://defaultHost/api for an empty tenant. The tenant must be
// valid (callers check with isValidTenantName).
QString tenantBaseUrl(bool localMode, const QString &tenant);

// The base URL of the stored session: "serverMode" "local" means http, and the stored "myDomain" selects the
// tenant (a stored name that is not a valid tenant name counts as none).
QString getBaseUrl();
// In local mode the first "https://" of a URL becomes "http://"; everything else is returned unchanged.
std::optional<QString> adjustUrl(const std::optional<QString> &url);
// getBaseUrl without its trailing "/api".
QString getBaseOriginUrl();
