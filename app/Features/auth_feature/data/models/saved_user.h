#pragma once

#include "core/utils/json_utils.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One account offered again on the sign-in screen. Two are the same account when company and e-mail
// match, whatever the password.
class SavedUser {
public:
    SavedUser(QString company, QString email, QString password, std::optional<QString> displayName = std::nullopt,
              std::optional<QDateTime> savedAt = std::nullopt);

    const QString &company() const { return company_; }
    const QString &email() const { return email_; }
    const QString &password() const { return password_; }
    const std::optional<QString> &displayName() const { return displayName_; }
    const QDateTime &savedAt() const { return savedAt_; }

    QString uniqueId() const { return company_ + QLatin1Char('|') + email_; }
    // Two letters for an avatar, from the display name or else the e-mail address.
    QString initials() const;
    // The name the account goes by: the display name, else the e-mail up to its first "@".
    QString shownName() const;
    // The display name, else the whole e-mail address.
    QString nameOrEmail() const;

    bool operator==(const SavedUser &other) const { return uniqueId() == other.uniqueId(); }

    Json toJson() const;
    // Strict: json::JsonError unless company, e-mail and password are texts, the display name text or null and
    // savedAt (when present) an ISO 8601 text.
    static SavedUser fromJson(const Json &json);

    static QString encodeList(const QList<SavedUser> &users);
    // An empty list for nothing, the empty text and anything that does not read completely.
    static QList<SavedUser> decodeList(const std::optional<QString> &text);

private:
    QString company_;
    QString email_;
    QString password_;
    std::optional<QString> displayName_;
    QDateTime savedAt_;
};

// Whether two lists hold the same accounts in the same order with the same display names and passwords:
// everything a view of the list shows or signs in with.
bool sameSavedAccounts(const QList<SavedUser> &a, const QList<SavedUser> &b);

inline size_t qHash(const SavedUser &user, size_t seed = 0) { return qHash(user.uniqueId(), seed); }
