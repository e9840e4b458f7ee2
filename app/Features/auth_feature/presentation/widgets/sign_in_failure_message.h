#pragma once

#include <QString>

struct SignInFailure;

struct SignInMessage {
    QString title;
    QString text;
};

// The dialog words for a failed sign-in, in the language of the view being built (signin::TextLanguage).
SignInMessage signInFailureMessage(const SignInFailure &failure);
