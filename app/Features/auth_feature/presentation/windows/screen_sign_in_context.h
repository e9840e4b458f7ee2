#pragma once

#include "Features/auth_feature/logic/sign_in_context.h"

#include <QPointer>
#include <QWidget>

// The sign-in logic's view of a sign-in screen: its dialogs appear over the screen's window and its
// navigation goes through the application's navigator. It counts as gone once the view is hidden within
// its window or destroyed; hiding the whole window (to the tray) does not count.
class ScreenSignInContext : public SignInContext {
public:
    explicit ScreenSignInContext(QWidget *view);

    bool isOnScreen() const override;
    void showErrorDialog(const QString &title, const QString &message) override;
    QCoro::Task<bool> welcome(QString firstName) override;
    void replaceRoute(const QString &route) override;

private:
    QPointer<QWidget> view_;
};
