#include "core/platform/sip_address_text.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString sipScheme = QStringLiteral("sip:");

QString withoutWebSchemes(const QString &text) {
    static const QRegularExpression webSchemes(QStringLiteral("^(?:https?://)+"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString rest = text;
    return rest.remove(webSchemes);
}

} // namespace

namespace SipAddressText {

QString normalizeRegisterUri(const QString &uri) {
    QString rest = uri.trimmed();
    const bool hadScheme = rest.startsWith(sipScheme, Qt::CaseInsensitive);
    if (hadScheme)
        rest = rest.mid(sipScheme.size());
    // Only the part after the first "@" is cleaned; the user part stays as written.
    if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0)
        rest = rest.left(at) + QLatin1Char('@') + withoutWebSchemes(rest.mid(at + 1));
    else
        rest = withoutWebSchemes(rest);
    return hadScheme ? sipScheme + rest : rest;
}

QString extractHostFromRegisterUri(const QString &uri) {
    QString host = uri.trimmed();
    // Must go before the colon cut below, or "sip:pbx.example.com" would yield "sip".
    if (host.startsWith(sipScheme, Qt::CaseInsensitive))
        host = host.mid(sipScheme.size());
    if (const qsizetype at = host.lastIndexOf(QLatin1Char('@')); at >= 0)
        host = host.mid(at + 1);
    if (const qsizetype semicolon = host.indexOf(QLatin1Char(';')); semicolon >= 0)
        host = host.left(semicolon);
    if (const qsizetype colon = host.indexOf(QLatin1Char(':')); colon >= 0)
        host = host.left(colon);
    return host;
}

QString registrationHost(const QString &uri) { return extractHostFromRegisterUri(normalizeRegisterUri(uri)); }

std::optional<QString> extractPortFromSocketUrl(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const int port = parsed.port();
    if (port <= 0)
        return std::nullopt;
    return QString::number(port);
}

QString ensureSipUri(const QString &uri) {
    return uri.startsWith(sipScheme, Qt::CaseInsensitive) ? uri : sipScheme + uri;
}

QString normalizeSocketUrl(const QString &url) {
    static const QRegularExpression doubledWithSlashes(QStringLiteral("^(wss?://)(?:https?://)+"),
                                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression doubledWithoutSlashes(QStringLiteral("^(wss?):(?:https?://)+"),
                                                          QRegularExpression::CaseInsensitiveOption);
    QString text = url.trimmed();
    text.replace(doubledWithSlashes, QStringLiteral("\\1"));
    text.replace(doubledWithoutSlashes, QStringLiteral("\\1://"));
    return text;
}

QString defaultSocketUrl(const QString &normalizedRegisterUri) {
    return QStringLiteral("wss://") + extractHostFromRegisterUri(normalizedRegisterUri) + QStringLiteral(":8089/ws");
}

} // namespace SipAddressText
