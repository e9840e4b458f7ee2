/*
 * Derives the settings of one registration from a stored account and passes the user agent its
 * share of them. build normalises the register URI first, because the default socket URL, the
 * registrar and the host all come from it; toUaSettings then copies the finished values.
 */
#include "core/platform/sip_registration_settings.h"

#include "core/platform/sip_address_text.h"

#include <QUrl>

using namespace SipAddressText;

SipRegistrationSettings SipRegistrationSettings::build(const Account &account) {
    SipRegistrationSettings settings;
    const QString uri = normalizeRegisterUri(account.registerUri);
    const bool socketGiven = account.socketUrl && !account.socketUrl->trimmed().isEmpty();
    settings.webSocketUrl = normalizeSocketUrl(socketGiven ? *account.socketUrl : defaultSocketUrl(uri));
    settings.webSocketUserAgent = userAgentText(account.versionName);
    settings.extraCaFile = account.extraCaFile;
    settings.uri = uri;
    settings.registrarServer = ensureSipUri(uri);
    settings.host = extractHostFromRegisterUri(uri);
    settings.port = extractPortFromSocketUrl(settings.webSocketUrl).value_or(QStringLiteral("8089"));
    // The extension is trimmed, but the password below is taken exactly as stored, since spaces
    // may belong to it.
    settings.authorizationUser = account.extension.trimmed();
    settings.password = account.password;
    settings.userAgent = settings.webSocketUserAgent;
    return settings;
}

QString SipRegistrationSettings::userAgentText(const std::optional<QString> &versionName) {
    // Absent and blank versions end up the same; " 2.1 " gives "Kivora/Desktop v2.1".
    const QString version = versionName.value_or(QString()).trimmed();
    return version.isEmpty() ? QStringLiteral("Kivora/Desktop") : QStringLiteral("Kivora/Desktop v") + version;
}

kivora::sip::UaSettings SipRegistrationSettings::toUaSettings() const {
    kivora::sip::UaSettings ua;
    // The stack registers with the domain of the account URI, which is the registrar above.
    ua.uri = ensureSipUri(uri);
    ua.password = password;
    ua.authorizationUser = authorizationUser;
    ua.webSocketUrl = QUrl(webSocketUrl);
    ua.displayName = displayName;
    ua.userAgent = userAgent;
    ua.extraCaFile = extraCaFile;
    return ua;
}
