#pragma once

#include <QString>

#include <optional>

// Field rules of the compact sign-in form.
struct CValidator {
    // The message of the first rule the password breaks, or nothing when it passes.
    static std::optional<QString> validatePassword(const std::optional<QString> &value);
};
