#pragma once

#include "libs/sip/ua/media_session.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>

namespace kivora::sip {

// Everything the user agent needs to reach and register one SIP account.
struct UaSettings {
    QString uri; // the account, e.g. "sip:1001@pbx.example.com"
    QString password;
    QString authorizationUser;   // digest user name; empty means the user part of `uri`
    QUrl webSocketUrl;           // "wss://pbx.example.com:8089/ws"
    QString displayName;         // From display name
    QString userAgent;           // User-Agent header and WebSocket handshake
    QString extraCaFile;         // PEM CA file trusted besides the system CAs (private PBXs)
    QList<IceServer> iceServers; // handed to the media engine unchanged
    // Stable id of this installation for +sip.instance (a UUID); empty derives one from the
    // machine id and the account, which is stable per install and user.
    QString instanceId;
    bool registerOnStart = true;
    bool acceptIncomingRefer = true; // act as transferee when the far end transfers us
    std::chrono::seconds registerExpires{600};
    // After a failed REGISTER that names no Retry-After (a 5xx, no answer at all).
    std::chrono::milliseconds registerRetryDelay = std::chrono::seconds(30);
    std::chrono::milliseconds reconnectInitialDelay = std::chrono::seconds(2);
    std::chrono::milliseconds reconnectMaximumDelay = std::chrono::seconds(30);
    std::chrono::milliseconds keepAliveInterval = std::chrono::seconds(25);
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
    // How long a DTMF digit may wait to go from when it was given, whatever holds it (a connection
    // that is down, or a slow answer to the digit before it), before it fails: sent later, a digit may
    // act on another menu of the far end than the one it was typed for.
    std::chrono::milliseconds dtmfSendWait = std::chrono::seconds(1);
    // RFC 3261 T1; tests shorten it to run timer-driven paths quickly.
    std::chrono::milliseconds timerT1 = std::chrono::milliseconds(500);
};

// Whether running with `wanted` takes a new stack: another account, credentials or server. Anything
// else (timers, ICE servers, preferences) is not worth ending the agent's calls for.
bool needsRestart(const UaSettings &running, const UaSettings &wanted);

} // namespace kivora::sip
