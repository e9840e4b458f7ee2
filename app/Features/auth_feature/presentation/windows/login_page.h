#pragma once

#include <QWidget>

class LoginCubit;
class WindowsLogin;

// The page of "/login": owns the sign-in state holder for as long as it lives and shows the desktop sign-in
// screen over it. The holder's plain HTTP client is shared with a sign-in in flight, which may outlive the page.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    LoginCubit &cubit() const { return *cubit_; }
    WindowsLogin *windowsLogin() const { return login_; }

private:
    LoginCubit *cubit_;
    WindowsLogin *login_;
};
