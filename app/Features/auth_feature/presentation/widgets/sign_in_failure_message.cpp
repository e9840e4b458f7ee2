/*
 * Picks the title and text for a failed sign-in from a fixed table of English and Arabic words,
 * and opens a dialog with them. showSignInFailureOnce first compares the failure's serial with the
 * number the view keeps, then builds the message under the view's language and hands it to the
 * context.
 */
#include "Features/auth_feature/presentation/widgets/sign_in_failure_message.h"

#include "Features/auth_feature/logic/login_state.h"
#include "Features/auth_feature/logic/sign_in_context.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QWidget>

namespace {

struct FailureWords {
    SignInFailureKind kind;
    const char *title[2]; // English, Arabic
    const char *text[2];
};

// Searched from the top by kind. A kind without a row here yields an empty title and text.
const FailureWords failureWords[] = {
    {SignInFailureKind::invalidCompanyName,
     {"Sign In Failed", "فشل تسجيل الدخول"},
     {"The company name may only contain letters, digits and hyphens.",
      "يجب أن يتكون اسم الشركة من أحرف وأرقام وشرطات فقط."}},
    // Used when the server gave no words of its own.
    {SignInFailureKind::refused,
     {"Sign In Failed", "فشل تسجيل الدخول"},
     {"Unable to sign in. Please check your credentials and try again.",
      "تعذر تسجيل الدخول. يرجى التحقق من بيانات الاعتماد والمحاولة مرة أخرى."}},
    {SignInFailureKind::invalidResponse,
     {"Sign In Failed", "فشل تسجيل الدخول"},
     {"Invalid response from server", "استجابة غير صالحة من الخادم"}},
    {SignInFailureKind::timedOut,
     {"Sign In Failed", "فشل تسجيل الدخول"},
     {"The server did not answer in time. Please check your connection and try again.",
      "لم يستجب الخادم في الوقت المحدد. يرجى التحقق من الاتصال والمحاولة مرة أخرى."}},
    {SignInFailureKind::unexpected,
     {"Oops! Something Went Wrong", "حدث خطأ غير متوقع"},
     {"An unexpected error occurred. Please check your connection and try again.",
      "حدث خطأ غير متوقع. يرجى التحقق من الاتصال والمحاولة مرة أخرى."}},
};

} // namespace

SignInMessage signInFailureMessage(const SignInFailure &failure) {
    for (const FailureWords &words : failureWords) {
        if (words.kind != failure.kind)
            continue;
        SignInMessage message{signin::text(words.title[0], words.title[1]), signin::text(words.text[0], words.text[1])};
        // The server's words replace only the text; the title still comes from the table. For
        // other kinds serverMessage is ignored even when it is filled.
        if (failure.kind == SignInFailureKind::refused && !failure.serverMessage.isEmpty())
            message.text = failure.serverMessage;
        return message;
    }
    return {};
}

void showSignInFailureOnce(const std::optional<SignInFailure> &failure, int &shownSerial, QWidget *view,
                           SignInContext *context) {
    if (!failure || failure->serial == shownSerial)
        return;
    // Noted before the visibility test, so a failure that arrives while the view is hidden does
    // not pop up when the view is shown later.
    shownSerial = failure->serial;
    if (!view->isVisibleTo(view->window())) // a window hidden to the tray still shows it on return
        return;
    // Has to exist before signInFailureMessage runs, because signin::text reads the innermost
    // TextLanguage and falls back to English without one.
    const signin::TextLanguage language(view);
    const SignInMessage message = signInFailureMessage(*failure);
    context->showErrorDialog(message.title, message.text);
}
