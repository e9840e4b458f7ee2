#pragma once

#include <QString>

#include <optional>

// Clean-up of the SIP addresses that the server hands out. Stored values are written by hand on the
// server side, so they carry web schemes, upper-case "SIP:", ports and URI parameters.
namespace SipAddressText {

// "SIP:1001@https://pbx.example.com" → "sip:1001@pbx.example.com": trims, writes a leading "sip:"
// (any case) back in lower case and drops any run of "http://" / "https://" in front of the host.
QString normalizeRegisterUri(const QString &uri);
// The bare host of a register URI: "sip:1001@pbx.example.com:5060;transport=wss" → "pbx.example.com".
QString extractHostFromRegisterUri(const QString &uri);
// The host the registration will really use: the host of the normalised URI. The network pre-check
// uses it too, so both look at the same name.
QString registrationHost(const QString &uri);
// The explicit port of a socket URL as text; nothing when it has none or does not parse.
std::optional<QString> extractPortFromSocketUrl(const QString &url);
// "sip:" in front unless it starts with it in any case.
QString ensureSipUri(const QString &uri);
// "wss://https://host/ws" and "wss:https://host/ws" → "wss://host/ws"; anything else unchanged (trimmed).
QString normalizeSocketUrl(const QString &url);
// The socket URL used when none is stored: "wss://" + host + ":8089/ws".
QString defaultSocketUrl(const QString &normalizedRegisterUri);

} // namespace SipAddressText
