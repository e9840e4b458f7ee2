#include "Features/auth_feature/presentation/windows/screen_sign_in_context.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "Features/auth_feature/presentation/widgets/sign_in_message_dialog.h"
#include "core/routing/navigation_service.h"

ScreenSignInContext::ScreenSignInContext(QWidget *view) : SignInContext(view), view_(view) {}

bool ScreenSignInContext::isOnScreen() const { return view_ && view_->isVisible(); }

void ScreenSignInContext::showErrorDialog(const QString &title, const QString &message) {
    if (!view_)
        return;
    const QString button = QStringLiteral("Got it");
    SignInMessageDialog::show(view_, SignInMessageDialog::Kind::error, title, message, button);
}

QCoro::Task<bool> ScreenSignInContext::showSuccessDialog(const QString &title, const QString &message, const QString &button) {
    if (!view_)
        co_return false;
    Completer<bool> closed = SignInMessageDialog::show(view_, SignInMessageDialog::Kind::success, title, message, button);
    const bool byButton = co_await closed;
    co_return byButton;
}

void ScreenSignInContext::replaceRoute(const QString &route) {
    Navigator *navigator = NavigationService::instance().navigator();
    if (!navigator)
        return;
    navigator->pushReplacement(AppRouter::generateRoute(RouteSettings{route, std::nullopt}));
}
