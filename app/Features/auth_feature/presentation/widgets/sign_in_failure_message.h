#pragma once

#include <QString>

#include <optional>

class QWidget;
class SignInContext;
struct SignInFailure;

struct SignInMessage {
    QString title;
    QString text;
};

// The dialog words for a failed sign-in, in the language of the view being built (signin::TextLanguage).
SignInMessage signInFailureMessage(const SignInFailure &failure);

// Shows a failure of the state in a dialog once. shownSerial is the view's note of the last one it
// saw; a view that cannot be seen notes a failure without showing it.
void showSignInFailureOnce(const std::optional<SignInFailure> &failure, int &shownSerial, QWidget *view,
                           SignInContext *context);
