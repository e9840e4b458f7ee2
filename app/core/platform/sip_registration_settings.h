#pragma once

#include "libs/sip/ua/ua_settings.h"

#include <QMap>
#include <QString>

#include <optional>

// What one registration asks of the SIP user agent, worked out from the stored account.
struct SipRegistrationSettings {
    QString transport = QStringLiteral("WS"); // always WebSocket, whatever transport is stored
    QString webSocketUrl;
    QMap<QString, QString> webSocketExtraHeaders; // none
    QString webSocketUserAgent;
    bool verifyCertificate = true;
    QString extraCaFile; // trusted besides the system CAs (a private PBX's CA); never turns checks off
    QString uri;
    QString registrarServer;
    QString host;
    QString port;
    QString authorizationUser;
    QString password;
    QString displayName = QStringLiteral("Kivora");
    QString userAgent;
    QString dtmfMode = QStringLiteral("INFO");

    struct Account {
        QString extension;
        QString password;
        std::optional<QString> socketUrl; // blank counts as absent
        QString registerUri;
        std::optional<QString> versionName; // the environment's "WINDOWS_VERSION_NAME"
        QString extraCaFile;
    };
    static SipRegistrationSettings build(const Account &account);

    // "Kivora/Desktop v" + version; "Kivora/Desktop" without one.
    static QString userAgentText(const std::optional<QString> &versionName);

    kivora::sip::UaSettings toUaSettings() const;
};
