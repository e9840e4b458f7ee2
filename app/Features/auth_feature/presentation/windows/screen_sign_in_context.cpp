#include "Features/auth_feature/presentation/windows/screen_sign_in_context.h"

#include "core/routing/navigation_service.h"
#include "core/shell/app_startup.h"
#include "core/utils/run_detached.h"
#include "core/widgets/app_dialog.h"

#include <memory>

ScreenSignInContext::ScreenSignInContext(QWidget *view) : SignInContext(view), view_(view) {}

bool ScreenSignInContext::isOnScreen() const { return view_ && view_->isVisible(); }

void ScreenSignInContext::showErrorDialog(const QString &title, const QString &message) {
    if (!view_)
        return;
    runDetached(AppDialog::showError(view_, message, title));
}

QCoro::Task<bool> ScreenSignInContext::showSuccessDialog(const QString &title, const QString &message,
                                                         const QString &button) {
    if (!view_)
        co_return false;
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
