#pragma once

#include <QString>

#include <optional>

// The desktop form's one test before signing in: none of the three fields may be empty or blank.
struct SignInFieldErrors {
    std::optional<QString> company;
    std::optional<QString> email;
    std::optional<QString> password;

    bool isEmpty() const { return !company && !email && !password; }
};

class SignInFormValidator {
public:
    static SignInFieldErrors validate(const QString &company, const QString &email, const QString &password);
};
