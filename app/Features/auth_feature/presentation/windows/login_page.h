#pragma once

#include "core/app/app_mode.h"

#include <QWidget>

class CustomScaffold;
class LoginCubit;
class WindowsLogin;

// The page of "/login": owns the sign-in state holder for as long as it lives and shows the sign-in
// screen over it in the page frame, which on the desktop shows the desktop screen. The holder's plain
// HTTP client is shared with a sign-in in flight, which may outlive the page.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    LoginCubit &cubit() const { return *cubit_; }
    WindowsLogin *windowsLogin() const { return login_; }

    // The window arrangement the sign-in page shows in: the one start-up gives (phone only when the
    // compact mode is stored, else the workspace's).
    static AppMode signInArrangement();

private:
    LoginCubit *cubit_;
    WindowsLogin *login_ = nullptr; // the desktop body, built by the frame
    CustomScaffold *scaffold_;
};
