#include "core/networking/log_redaction.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>
#include <unordered_map>
#include <vector>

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

// What each key names, worked out once per distinct text in one redaction: an answer repeats the same few keys
// thousands of times, and the phone test lower-cases and splits its text.
class KeyNames {
public:
    bool secret(const std::string &key) { return of(key).secret; }
    bool phone(const std::string &key) { return of(key).phone; }
    bool callRecordNumber(const std::string &key) { return of(key).callRecordNumber; }

private:
    struct Names {
        bool secret;
        bool phone;
        bool callRecordNumber;
    };
    const Names &of(const std::string &key) {
        auto found = known_.find(key);
        if (found == known_.end()) {
            const QString name = QString::fromStdString(key);
            found =
                known_.emplace(key, Names{isSecretName(name), isPhoneName(name), isCallRecordNumberKey(name)}).first;
        }
        return found->second;
    }
    std::unordered_map<std::string, Names> known_;
};

Json withoutSecrets(const Json &value, KeyNames &names) {
    if (value.is_object()) {
        Json copy = Json::object();
        for (const auto &[key, member] : value.items())
            copy[key] = names.secret(key) && !member.is_null() ? Json(mask) : withoutSecrets(member, names);
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json &element : value)
            copy.push_back(withoutSecrets(element, names));
        return copy;
    }
    return value;
}

bool namesPhone(const Json &object, const char *key, KeyNames &names) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() && names.phone(it->get_ref<const std::string &>());
}

Json withoutPhoneNumbers(const Json &value, KeyNames &names) {
    if (value.is_object()) {
        const bool phoneColumn = namesPhone(value, "key", names) || namesPhone(value, "label", names);
        Json copy = Json::object();
        for (const auto &[key, member] : value.items()) {
            const bool masked = names.phone(key) || names.callRecordNumber(key) ||
                                (phoneColumn && (key == "value" || key == "display_value"));
            copy[key] = masked && !member.is_null() ? Json(mask) : withoutPhoneNumbers(member, names);
        }
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json &element : value)
            copy.push_back(withoutPhoneNumbers(element, names));
        return copy;
    }
    return value;
}

} // namespace

Json redactSecrets(const Json &value) {
    KeyNames names;
    return withoutSecrets(value, names);
}

Json redactPhoneNumbers(const Json &value) {
    KeyNames names;
    return withoutPhoneNumbers(value, names);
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

namespace {

// Builds the values of a JSON text that may stop anywhere: whatever was whole before the text ends or breaks
// stays, containers still open are closed where they stood, and a key or text cut short is left out.
class PrefixReader : public nlohmann::json_sax<Json> {
public:
    std::optional<Json> root;
    std::vector<Json *> open; // the containers not closed when the text ended

    bool null() override { return place(Json(nullptr)); }
    bool boolean(bool value) override { return place(Json(value)); }
    bool number_integer(number_integer_t value) override { return place(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return place(Json(value)); }
    bool number_float(number_float_t value, const string_t &) override { return place(Json(value)); }
    bool string(string_t &value) override { return place(Json(std::move(value))); }
    bool binary(binary_t &value) override { return place(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return enter(Json::object()); }
    bool key(string_t &value) override {
        key_ = std::move(value);
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(Json::array()); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    Json *put(Json value) {
        if (open.empty()) {
            root = std::move(value);
            return &*root;
        }
        Json &parent = *open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json &slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool place(Json value) {
        put(std::move(value));
        return !open.empty(); // a whole scalar at the top is the whole document
    }
    bool enter(Json container) {
        // The parent takes no member while this one is open, so the pointer stays good.
        open.push_back(put(std::move(container)));
        return true;
    }
    bool leave() {
        open.pop_back();
        return !open.empty();
    }
    std::string key_;
};

// The masked text of a JSON value, cut after loggedBodyLimit bytes, with how many bytes the cut left out.
struct LoggedText {
    QString text;
    qsizetype leftOut = 0;
};

LoggedText cutForLog(const Json &value) {
    // Masked first, then cut: the cut never lays bare what the masking hides.
    KeyNames names;
    const std::string text = withoutPhoneNumbers(withoutSecrets(value, names), names).dump();
    if (qsizetype(text.size()) <= loggedBodyLimit)
        return {QString::fromStdString(text), 0};
    qsizetype cut = loggedBodyLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[size_t(cut)]) & 0xC0) == 0x80)
        --cut; // not inside a character
    return {QString::fromUtf8(text.data(), cut), qsizetype(text.size()) - cut};
}

} // namespace

QString bodyForLog(const QByteArray &body) {
    if (body.isEmpty())
        return {};
    if (body.size() <= loggedBodyReadLimit) {
        if (const auto parsed = json::tryParse(std::string_view(body.constData(), size_t(body.size())))) {
            const LoggedText logged = cutForLog(*parsed);
            return logged.leftOut ? logged.text + QStringLiteral("… (%1 bytes)").arg(logged.leftOut) : logged.text;
        }
    }
    // Too long to read whole on the UI thread, or not well-formed: what its first loggedBodyReadLimit bytes
    // hold, masked by the same rules.
    const qsizetype read = std::min(body.size(), loggedBodyReadLimit);
    PrefixReader reader;
    Json::sax_parse(body.constData(), body.constData() + read, &reader, nlohmann::detail::input_format_t::json, false);
    if (reader.root && (reader.root->is_object() || reader.root->is_array())) {
        // A field's "key" or "label" may lie past the end: an open field hides its value whatever it names.
        for (Json *container : reader.open) {
            if (!container->is_object() || (container->contains("key") && container->contains("label")))
                continue;
            for (const char *name : {"value", "display_value"}) {
                if (const auto it = container->find(name); it != container->end() && !it->is_null())
                    *it = Json(mask);
            }
        }
        return cutForLog(*reader.root).text + QStringLiteral("… (%1 bytes in all)").arg(body.size());
    }
    // Other text: its first characters, from a bounded prefix (four bytes hold at most one character).
    constexpr qsizetype shown = 200;
    const QString text = QString::fromUtf8(body.left(shown * 4));
    return text.size() > shown || body.size() > shown * 4 ? text.left(shown) + QStringLiteral("…") : text;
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
