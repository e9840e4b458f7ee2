/*
 * Turns saved sign-in accounts into JSON text and back, and derives the short texts that stand for
 * an account on screen. encodeList writes the accounts through toJson; decodeList parses that text
 * and passes the elements to fromJson, whose JsonError it catches and answers with an empty list.
 * Keys and the time format must therefore stay the same in toJson and fromJson, or stored accounts
 * no longer load.
 */
#include "Features/auth_feature/data/models/saved_user.h"

#include "core/utils/clock.h"

#include <algorithm>

// Without savedAt the account is stamped with the clock's current time, so one read from JSON
// lacking that key counts as saved at the moment of reading.
SavedUser::SavedUser(QString company, QString email, QString password, std::optional<QString> displayName,
                     std::optional<QDateTime> savedAt)
    : company_(std::move(company)), email_(std::move(email)), password_(std::move(password)),
      displayName_(std::move(displayName)), savedAt_(savedAt ? *savedAt : Clock::instance().now()) {}

QString SavedUser::initials() const {
    if (displayName_ && !displayName_->isEmpty()) {
        // Only the first two parts count: "Ann Mary Lee" gives "AM", while "Ann  Lee" with two
        // spaces splits into "Ann", "" and "Lee" and gives "A".
        const QStringList parts = displayName_->split(QLatin1Char(' '));
        // An empty part (two spaces in a row) adds nothing rather than a blank.
        if (parts.size() >= 2)
            return (parts[0].left(1) + parts[1].left(1)).toUpper();
        return displayName_->left(1).toUpper();
    }
    const qsizetype at = email_.indexOf(QLatin1Char('@'));
    const QString local = at < 0 ? email_ : email_.left(at);
    return local.left(2).toUpper();
}

QString SavedUser::shownName() const {
    const QString name = displayName_.value_or(QString());
    return name.isEmpty() ? email_.section(QLatin1Char('@'), 0, 0) : name;
}

QString SavedUser::nameOrEmail() const {
    const QString name = displayName_.value_or(QString());
    return name.isEmpty() ? email_ : name;
}

Json SavedUser::toJson() const {
    return Json{{"company", company_.toStdString()},
                {"email", email_.toStdString()},
                {"password", password_.toStdString()},
                {"displayName", displayName_ ? Json(displayName_->toStdString()) : Json(nullptr)},
                {"savedAt", savedAt_.toString(Qt::ISODateWithMs).toStdString()}};
}

SavedUser SavedUser::fromJson(const Json &json) {
    if (!json.is_object())
        throw json::JsonError("saved account is not an object");
    std::optional<QString> displayName;
    if (const Json *name = json::field(json, "displayName"); name && !name->is_null()) {
        if (!name->is_string())
            throw json::JsonError("\"displayName\" is not text");
        displayName = QString::fromStdString(name->get<std::string>());
    }
    std::optional<QDateTime> savedAt;
    if (json::field(json, "savedAt")) {
        savedAt = QDateTime::fromString(json::requireString(json, "savedAt"), Qt::ISODateWithMs);
        if (!savedAt->isValid())
            throw json::JsonError("\"savedAt\" is not an ISO 8601 time");
    }
    return SavedUser(json::requireString(json, "company"), json::requireString(json, "email"),
                     json::requireString(json, "password"), displayName, savedAt);
}

QString SavedUser::encodeList(const QList<SavedUser> &users) {
    Json list = Json::array();
    for (const SavedUser &user : users)
        list.push_back(user.toJson());
    return QString::fromStdString(list.dump());
}

QList<SavedUser> SavedUser::decodeList(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return {};
    const auto list = json::tryParse(text->toStdString());
    if (!list || !list->is_array())
        return {};
    QList<SavedUser> users;
    try {
        // One unreadable element drops the whole list, including the accounts already read before
        // it.
        for (const Json &element : *list)
            users << fromJson(element);
    } catch (const json::JsonError &) {
        return {};
    }
    return users;
}

bool sameSavedAccounts(const QList<SavedUser> &a, const QList<SavedUser> &b) {
    // The four-iterator form also compares lengths, so a longer list never equals its own
    // beginning. savedAt is left out: a newer time alone makes no difference.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SavedUser &x, const SavedUser &y) {
        return x.uniqueId() == y.uniqueId() && x.displayName() == y.displayName() && x.password() == y.password();
    });
}
