/*
 * Tests each field independently, so one call can report all three; a message left unset means
 * that its field passed.
 */
#include "Features/auth_feature/presentation/windows/sign_in_form_validator.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

SignInFieldErrors SignInFormValidator::validate(const QString &company, const QString &email, const QString &password) {
    SignInFieldErrors errors;
    if (company.trimmed().isEmpty())
        errors.company = signin::text("Company name is required", "اسم الشركة مطلوب");
    if (email.trimmed().isEmpty())
        errors.email = signin::text("Email is required", "البريد الإلكتروني مطلوب");
    // Trimming serves the test alone: a password of spaces fails, one with spaces around other
    // characters passes.
    if (password.trimmed().isEmpty())
        errors.password = signin::text("Password is required", "كلمة المرور مطلوبة");
    return errors;
}
