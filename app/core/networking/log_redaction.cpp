#include "core/networking/log_redaction.h"

#include <QStringList>

namespace redaction {

bool isSecretName(QStringView name) {
    static const QStringList fragments{QStringLiteral("password"), QStringLiteral("token"),
                                       QStringLiteral("secret"),   QStringLiteral("authorization"),
                                       QStringLiteral("cookie"),   QStringLiteral("api_key"),
                                       QStringLiteral("apikey"),   QStringLiteral("savedusers")};
    for (const QString &fragment : fragments) {
        if (name.contains(fragment, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Json redactSecrets(const Json &value) {
    if (value.is_object()) {
        Json copy = Json::object();
        for (const auto &[key, member] : value.items())
            copy[key] =
                isSecretName(QString::fromStdString(key)) && !member.is_null() ? Json(mask) : redactSecrets(member);
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json &element : value)
            copy.push_back(redactSecrets(element));
        return copy;
    }
    return value;
}

QString bodyForLog(const QByteArray &body) {
    if (body.isEmpty())
        return {};
    if (const auto parsed = json::tryParse(body.toStdString()))
        return QString::fromStdString(redactSecrets(*parsed).dump());
    constexpr qsizetype shown = 200;
    const QString text = QString::fromUtf8(body);
    return text.size() > shown ? text.left(shown) + QStringLiteral("…") : text;
}

QString headersForLog(const HttpHeaders &headers) {
    QStringList parts;
    for (const auto &[name, value] : headers) {
        const QString key = QString::fromLatin1(name);
        parts << key + QStringLiteral(": ") +
                     (isSecretName(key) ? QString::fromLatin1(mask) : QString::fromLatin1(value));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace redaction
