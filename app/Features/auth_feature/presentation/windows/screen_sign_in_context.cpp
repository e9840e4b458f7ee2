#include "Features/auth_feature/presentation/windows/screen_sign_in_context.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "core/routing/navigation_service.h"
#include "core/shell/app_startup.h"
#include "core/utils/run_detached.h"
#include "core/widgets/app_dialog.h"

#include <memory>

ScreenSignInContext::ScreenSignInContext(QWidget *view) : SignInContext(view), view_(view) {}

// A window hidden to the tray still holds the screen: the agent who brings it back finds the
// welcome and the workspace. Only a view that left its window (a new route, a new arrangement) is gone.
bool ScreenSignInContext::isOnScreen() const { return view_ && view_->isVisibleTo(view_->window()); }

void ScreenSignInContext::showErrorDialog(const QString &title, const QString &message) {
    if (!view_)
        return;
    runDetached(AppDialog::showError(view_, message, title));
}

QCoro::Task<bool> ScreenSignInContext::welcome(QString firstName) {
    if (!view_)
        co_return false;
    QString title;
    QString message;
    QString button;
    {
        const signin::TextLanguage language(view_);
        title = signin::text("Welcome Back", "مرحباً بعودتك");
        message = signin::isEnglish() ? QStringLiteral("Hello %1, you have successfully signed in.").arg(firstName)
                                      : QStringLiteral("مرحباً %1، لقد سجلت الدخول بنجاح.").arg(firstName);
        button = signin::text("Continue", "متابعة");
    }
    // Only the button runs the confirm action; other ways of closing leave the flag off.
    auto confirmed = std::make_shared<bool>(false);
    std::function<void()> onConfirm = [confirmed] { *confirmed = true; };
    QCoro::Task<void> shown = AppDialog::showSuccess(view_, title, message, button, std::move(onConfirm));
    co_await shown;
    co_return *confirmed;
}

void ScreenSignInContext::replaceRoute(const QString &route) {
    Navigator *navigator = NavigationService::instance().navigator();
    if (!navigator)
        return;
    navigator->pushReplacement(AppRouter::generateRoute(RouteSettings{route, std::nullopt}));
}
