/*
 * Checks a sign-in password rule by rule and returns at the first one broken, so the order decides
 * which message shows.
 */
#include "Features/auth_feature/logic/c_validator.h"

#include <QRegularExpression>

std::optional<QString> CValidator::validatePassword(const std::optional<QString> &value) {
    if (!value || value->isEmpty())
        return QStringLiteral("Password is required.");
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    // Tested before the length: "a b" is told about spaces, not about its three characters.
    if (value->contains(whiteSpace))
        return QStringLiteral("Password cannot contain spaces.");
    if (value->size() < 6)
        return QStringLiteral("Password must be at least 6 characters.");
    if (!value->contains(digit))
        return QStringLiteral("Password must contain at least one number.");
    return std::nullopt;
}
