#include "core/networking/log_redaction.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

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

bool isPhoneName(QStringView name) {
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    for (const QString &token : name.toString().toLower().split(separators, Qt::SkipEmptyParts)) {
        // "CallerIDNum" is how the PBX names the other party's number in live-channel lists.
        if (token == u"tel" || token == u"telephone" || token == u"fax" || token.contains(u"phone") ||
            token.contains(u"mobile") || token.startsWith(u"callerid"))
            return true;
    }
    return false;
}

bool isCallRecordNumberKey(QStringView name) {
    static const QStringList keys{QStringLiteral("caller_number"), QStringLiteral("dialed_number"),
                                  QStringLiteral("numder"),        QStringLiteral("src"),
                                  QStringLiteral("dst"),           QStringLiteral("did"),
                                  QStringLiteral("search")};
    for (const QString &key : keys) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {

bool namesPhone(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() && isPhoneName(QString::fromStdString(it->get<std::string>()));
}

} // namespace

Json redactPhoneNumbers(const Json &value) {
    if (value.is_object()) {
        const bool phoneColumn = namesPhone(value, "key") || namesPhone(value, "label");
        Json copy = Json::object();
        for (const auto &[key, member] : value.items()) {
            const QString name = QString::fromStdString(key);
            const bool masked = isPhoneName(name) || isCallRecordNumberKey(name) ||
                                (phoneColumn && (key == "value" || key == "display_value"));
            copy[key] = masked && !member.is_null() ? Json(mask) : redactPhoneNumbers(member);
        }
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json &element : value)
            copy.push_back(redactPhoneNumbers(element));
        return copy;
    }
    return value;
}

QString requestBodyForLog(const Json &body) {
    if (!body.is_object())
        return QStringLiteral("<%1 withheld>").arg(QString::fromLatin1(body.type_name()));
    QStringList keys;
    for (const auto &[key, member] : body.items())
        keys << QString::fromStdString(key);
    return QStringLiteral("<values withheld; keys: %1>").arg(keys.join(QStringLiteral(", ")));
}

QString requestBodyForLog(const QByteArray &body) {
    if (const auto parsed = json::tryParse(body.toStdString()))
        return requestBodyForLog(*parsed);
    return QStringLiteral("<%1 bytes withheld>").arg(body.size());
}

QString urlForLog(const QUrl &url) {
    QUrl copy(url);
    // A missed call is marked done by its caller's number, in the path.
    static const QRegularExpression doneNumber(QStringLiteral("(/missed-done/)[^/]+"));
    const QString path = copy.path(QUrl::FullyEncoded);
    if (path.contains(doneNumber))
        copy.setPath(QString(path).replace(doneNumber, QStringLiteral("\\1") + QLatin1String(mask)),
                     QUrl::TolerantMode);
    if (!copy.hasQuery())
        return copy.toString();
    QUrlQuery query(copy);
    const auto items = query.queryItems(QUrl::FullyEncoded);
    QUrlQuery masked;
    for (const auto &[key, value] : items) {
        const bool hidden = key == u"phone" || key == u"search" || isPhoneName(key);
        masked.addQueryItem(key, hidden ? QString::fromLatin1(mask) : value);
    }
    copy.setQuery(masked);
    return copy.toString();
}

QString bodyForLog(const QByteArray &body) {
    if (body.isEmpty())
        return {};
    if (const auto parsed = json::tryParse(body.toStdString())) {
        // Masked first, then cut: the cut never lays bare what the masking hides.
        const std::string text = redactPhoneNumbers(redactSecrets(*parsed)).dump();
        if (qsizetype(text.size()) <= loggedBodyLimit)
            return QString::fromStdString(text);
        qsizetype cut = loggedBodyLimit;
        while (cut > 0 && (static_cast<unsigned char>(text[size_t(cut)]) & 0xC0) == 0x80)
            --cut; // not inside a character
        return QString::fromUtf8(text.data(), cut) + QStringLiteral("… (%1 bytes)").arg(qsizetype(text.size()) - cut);
    }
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
